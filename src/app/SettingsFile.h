#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

/*  A settings file that several programs (or several copies of one) may use at once, and that
    survives a full disk and a damaged file. Both the shared ApplicationSettings file and each
    program's standalone settings file are one.

    juce::PropertiesFile reads its file once and writes its whole copy back on every save, so the
    last program to save undoes what the others saved meanwhile; it writes through a writer that
    does not check every write (a nearly full disk cuts the file short), and its XML reader hangs
    for ever on some damaged files. This class keeps the PropertiesFile interface that callers
    and JUCE's own components use, with these differences:

    - Saving takes an inter-process lock on the file's folder (SettingsFolderLock), reads the
      file as it is now, applies only the keys this object changed (set or removed) since it
      last read or wrote the file, and writes the result through SafeFileWriter (beside the
      file, checked, then renamed). Two programs that change different keys both keep their
      change. While another program keeps the lock, a save during the session writes nothing
      and tries again later (see SaveOccasion); only the save at quit goes ahead without it.
    - Reading a key through this class first reads the file again when it changed on disk since
      it was last seen, so a key read after another program's save is current. (Reads through
      a juce::PropertySet or juce::PropertiesFile reference see the copy as last read; changes
      made through such a reference are still saved, since changes are found by comparing.)
    - The file is read only when it is valid strict UTF-8 and XML that JUCE's reader can finish,
      with a complete "PROPERTIES" root. A file that is not is never taken as empty settings:
      its bytes are kept beside it under a name of their own (see getUnreadableCopy) and the
      last good copy, which every save writes beside the file, takes its place. The values it
      gives count as read, not as changes of this object, also while the damaged file cannot
      be replaced yet.

    The base object is given no file of its own, so JUCE's reading and writing never run; the
    file is the one getFile of this class names. Message thread only.
*/
class SettingsFile : public juce::PropertiesFile
{
public:
    /** Reads the file now. Of the options, ignoreCaseOfKeyNames, doNotSave and
        millisecondsBeforeSaving are used; the file is always XML. */
    SettingsFile (const juce::File& file, const Options& options);
    explicit SettingsFile (const Options& options);

    /** Saves any change not yet saved, as the save at quit. */
    ~SettingsFile() override;

    //==============================================================================
    // Reads that see the file as it is now (see above).
    juce::String getValue (juce::StringRef keyName, const juce::String& defaultReturnValue = {}) const;
    int getIntValue (juce::StringRef keyName, int defaultReturnValue = 0) const;
    double getDoubleValue (juce::StringRef keyName, double defaultReturnValue = 0.0) const;
    bool getBoolValue (juce::StringRef keyName, bool defaultReturnValue = false) const;
    bool containsKey (juce::StringRef keyName) const;

    /** The key's value as XML, or nothing when it is absent or not readable XML (a value is
        checked as the file is before JUCE's reader sees it). */
    std::unique_ptr<juce::XmlElement> getXmlValue (juce::StringRef keyName) const;

    //==============================================================================
    /** When a save happens, which decides how long it waits for the folder lock while another
        program holds it, and what it does when the lock stays there. */
    enum class SaveOccasion
    {
        /** A change saved while the program runs: a short wait, and none while the other
            program has already kept the lock past one. If the lock stays taken, nothing is
            written; the changes wait and are tried again every retryAfterMs until saved. */
        duringSession,

        /** Right before the program runs code that may end it (a plug-in scan or load): as a
            session save, with a wait long enough for another program's ordinary save to end.
            Writing without the lock could undo that save, and waiting for a stalled holder would
            hold the window before every plug-in file; the changes then wait as above. */
        beforeRiskyWork,

        /** The last save: a long wait, then the save goes ahead without the lock, since there
            is no later try. */
        atQuit
    };

    static constexpr int sessionLockWaitMs = 50;
    static constexpr int riskyWorkLockWaitMs = 250;
    static constexpr int quitLockWaitMs = 5000;
    static constexpr int retryAfterMs = 1000;

    /** Merges this object's changes into the file as it is now and writes it (see above).
        False when the write failed or was put off because another program holds the folder
        lock; the changes then stay to be saved again. */
    bool save (SaveOccasion occasion = SaveOccasion::duringSession);

    /** Saves when there are changes not yet saved. */
    bool saveIfNeeded (SaveOccasion occasion = SaveOccasion::duringSession);

    /** Reads the file again (keeping the changes not yet saved). */
    bool reload();

    const juce::File& getFile() const noexcept { return file; }

    //==============================================================================
    /** Where the bytes of a file found unreadable at start were kept; the empty file when the
        file was readable (or missing), and also when another program held the folder lock at
        start (the first save keeps the bytes then, before it replaces the file). */
    const juce::File& getUnreadableCopy() const noexcept { return unreadableCopy; }

    /** True when the file was unreadable at start and no good copy was there to take its
        place, so the settings started empty. */
    bool startedWithoutItsSettings() const noexcept { return lostAtStart; }

    /** Keeps a copy of the file as it is now beside it, under a name no later save uses (for a
        value in it that the program could not use). Returns the copy, or the empty file when
        there was nothing to copy or the copy could not be written. */
    juce::File keepCopyOfFile();

    /** The sibling that holds the last good copy of the file. */
    juce::File getLastGoodCopy() const;

    //==============================================================================
    /** The keys and values of a settings file's bytes, or nothing when they are not a complete,
        readable settings file. */
    static std::optional<juce::StringPairArray> parse (const void* data, size_t numBytes, bool ignoreCaseOfKeys = false);

    /** The file's text for the keys and values, in JUCE's settings XML (values that are XML
        are stored as child elements). */
    static juce::String format (const juce::StringPairArray& values);

    /** Whether a value may be handed to JUCE's XML reader. */
    static bool isReadableXmlText (const juce::String& text);

    /** The values after the file was read as `fresh`: `fresh` with every key that `current`
        changed since `lastRead` applied (set, or removed). */
    static juce::StringPairArray merge (const juce::StringPairArray& fresh,
                                        const juce::StringPairArray& lastRead,
                                        const juce::StringPairArray& current);

protected:
    void propertyChanged() override;

private:
    /** What identifies the file's present content without reading it. */
    struct Stamp
    {
        bool exists = false;
        juce::uint64 device = 0, inode = 0;
        juce::int64 size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;

        bool operator== (const Stamp& other) const noexcept;
        bool operator!= (const Stamp& other) const noexcept { return ! operator== (other); }
        static Stamp of (const juce::File& file);
    };

    struct SaveTimer : juce::Timer
    {
        explicit SaveTimer (SettingsFile& o) : owner (o) {}
        void timerCallback() override { owner.saveIfNeeded(); }
        SettingsFile& owner;
    };

    int getLockWaitMs (SaveOccasion occasion) const noexcept;
    void putOffUntilFolderIsFree();
    void readAtStart();
    void refreshIfChanged() const;
    void refresh();
    void adopt (const juce::StringPairArray& fresh, const Stamp& stamp);
    void recoverFromUnreadableFile();
    bool write (const juce::StringPairArray& values);
    juce::File keepBeside (const juce::MemoryBlock& bytes) const;
    juce::StringPairArray copyOfValues();
    void setValues (const juce::StringPairArray& values);

    const juce::File file;
    const int millisecondsBeforeSaving;
    const bool doNotSave;
    const bool ignoreCaseOfKeys;

    juce::StringPairArray lastRead;   // the file's values as this object last read or wrote them
    Stamp lastSeen;
    juce::File unreadableCopy;
    bool lostAtStart = false;
    bool folderBusy = false;   // the last try found the folder locked by another program
    SaveTimer saveTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
