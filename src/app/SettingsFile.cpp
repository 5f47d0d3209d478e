#include "app/SettingsFile.h"

#include "app/SafeFileWriter.h"
#include "app/SettingsFolderLock.h"
#include "model/FileText.h"

#include <sys/stat.h>

namespace
{
    constexpr const char* rootTag = "PROPERTIES";
    constexpr const char* valueTag = "VALUE";
    constexpr const char* nameAttribute = "name";
    constexpr const char* valueAttribute = "val";

    /** What a look at the file found. */
    struct FileContent
    {
        enum class Kind { missing, readable, damaged, inaccessible };

        Kind kind = Kind::missing;
        juce::MemoryBlock bytes;
        juce::StringPairArray values;
    };

    FileContent readContent (const juce::File& file, bool ignoreCaseOfKeys)
    {
        FileContent content;
        content.values.setIgnoresCase (ignoreCaseOfKeys);

        if (! file.exists())
            return content;

        // A file that is there but cannot be read now (permissions, a folder in its place) is
        // not known to be damaged: it is neither replaced nor set aside.
        if (! file.existsAsFile() || ! file.loadFileAsData (content.bytes))
        {
            content.kind = FileContent::Kind::inaccessible;
            return content;
        }

        if (auto values = SettingsFile::parse (content.bytes.getData(), content.bytes.getSize(), ignoreCaseOfKeys))
        {
            content.kind = FileContent::Kind::readable;
            content.values = *values;
        }
        else
        {
            content.kind = FileContent::Kind::damaged;
        }

        return content;
    }

    /** JUCE's single-line writer dereferences a null line end when an element follows text
        inside its parent (it indents that element as if lines were on), so such XML must never
        be written on one line. Settings values never mix text and elements. */
    bool mixesTextAndElements (const juce::XmlElement& element)
    {
        bool hasText = false, hasElements = false;

        for (auto* child : element.getChildIterator())
        {
            if (child->isTextElement())
                hasText = true;
            else if (mixesTextAndElements (*child))
                return true;
            else
                hasElements = true;
        }

        return hasText && hasElements;
    }

    /** The value as the XML element a settings file stores it as, when it is XML that reads
        back as exactly the same text; any other value is stored as an attribute, so every value
        comes back from the file as it was set. */
    std::unique_ptr<juce::XmlElement> asStoredElement (const juce::String& value)
    {
        if (! value.startsWithChar ('<') || ! SettingsFile::isReadableXmlText (value))
            return {};

        auto element = juce::parseXML (value);

        if (element == nullptr || mixesTextAndElements (*element) || element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) != value)
            return {};

        return element;
    }
}

//==============================================================================
bool SettingsFile::Stamp::operator== (const Stamp& other) const noexcept
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
        && modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
}

SettingsFile::Stamp SettingsFile::Stamp::of (const juce::File& file)
{
    Stamp stamp;
    struct stat info {};

    if (file.getFullPathName().isEmpty() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return stamp;

    // Every save replaces the file by renaming a new one over it, so the inode alone tells a new
    // content; size and time also catch a file changed in place by another tool.
    stamp.exists = true;
    stamp.device = (juce::uint64) info.st_dev;
    stamp.inode = (juce::uint64) info.st_ino;
    stamp.size = (juce::int64) info.st_size;
   #if JUCE_MAC
    stamp.modifiedSeconds = (juce::int64) info.st_mtimespec.tv_sec;
    stamp.modifiedNanoseconds = (juce::int64) info.st_mtimespec.tv_nsec;
   #else
    stamp.modifiedSeconds = (juce::int64) info.st_mtim.tv_sec;
    stamp.modifiedNanoseconds = (juce::int64) info.st_mtim.tv_nsec;
   #endif
    return stamp;
}

//==============================================================================
SettingsFile::SettingsFile (const juce::File& fileToUse, const Options& optionsToUse)
    : juce::PropertiesFile (juce::File(), optionsToUse),
      file (fileToUse),
      millisecondsBeforeSaving (optionsToUse.millisecondsBeforeSaving),
      doNotSave (optionsToUse.doNotSave),
      ignoreCaseOfKeys (optionsToUse.ignoreCaseOfKeyNames),
      lastRead (optionsToUse.ignoreCaseOfKeyNames)
{
    readAtStart();
}

SettingsFile::SettingsFile (const Options& optionsToUse)
    : SettingsFile (optionsToUse.getDefaultFile(), optionsToUse)
{
}

SettingsFile::~SettingsFile()
{
    saveTimer.stopTimer();
    saveIfNeeded (SaveOccasion::atQuit);
}

//==============================================================================
juce::String SettingsFile::getValue (juce::StringRef keyName, const juce::String& defaultReturnValue) const
{
    refreshIfChanged();
    return PropertySet::getValue (keyName, defaultReturnValue);
}

int SettingsFile::getIntValue (juce::StringRef keyName, int defaultReturnValue) const
{
    refreshIfChanged();
    return PropertySet::getIntValue (keyName, defaultReturnValue);
}

double SettingsFile::getDoubleValue (juce::StringRef keyName, double defaultReturnValue) const
{
    refreshIfChanged();
    return PropertySet::getDoubleValue (keyName, defaultReturnValue);
}

bool SettingsFile::getBoolValue (juce::StringRef keyName, bool defaultReturnValue) const
{
    refreshIfChanged();
    return PropertySet::getBoolValue (keyName, defaultReturnValue);
}

bool SettingsFile::containsKey (juce::StringRef keyName) const
{
    refreshIfChanged();
    return PropertySet::containsKey (keyName);
}

std::unique_ptr<juce::XmlElement> SettingsFile::getXmlValue (juce::StringRef keyName) const
{
    const auto text = getValue (keyName);

    if (! isReadableXmlText (text))
        return {};

    return juce::parseXML (text);
}

//==============================================================================
bool SettingsFile::saveIfNeeded (SaveOccasion occasion)
{
    return ! needsToBeSaved() || save (occasion);
}

int SettingsFile::getLockWaitMs (SaveOccasion occasion) const noexcept
{
    // Once a holder has kept the lock past one wait it is stalled, not merely saving: further
    // tries during the session only look, so a stalled program costs this one no more pauses.
    switch (occasion)
    {
        case SaveOccasion::duringSession:   return folderBusy ? 0 : sessionLockWaitMs;
        case SaveOccasion::beforeRiskyWork: return folderBusy ? 0 : riskyWorkLockWaitMs;
        case SaveOccasion::atQuit:          return quitLockWaitMs;
    }

    return 0;
}

void SettingsFile::putOffUntilFolderIsFree()
{
    folderBusy = true;
    setNeedsToBeSaved (true);
    saveTimer.startTimer (retryAfterMs);
}

bool SettingsFile::save (SaveOccasion occasion)
{
    saveTimer.stopTimer();

    if (doNotSave || file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    const SettingsFolderLock folderLock (file.getParentDirectory(), getLockWaitMs (occasion));

    // Writing while another program merges could undo its save. During the session the changes
    // simply wait for the next try; at quit there is no next try, so after the long wait the
    // save goes ahead rather than losing this program's changes.
    if (folderLock.isHeldElsewhere() && occasion != SaveOccasion::atQuit)
    {
        putOffUntilFolderIsFree();
        return false;
    }

    folderBusy = folderLock.isHeldElsewhere();

    const auto stamp = Stamp::of (file);
    const auto content = readContent (file, ignoreCaseOfKeys);
    auto fresh = content.values;

    switch (content.kind)
    {
        case FileContent::Kind::missing:
        case FileContent::Kind::readable:
            break;

        case FileContent::Kind::inaccessible:
            return false;

        case FileContent::Kind::damaged:
            // Damaged since it was last read: what this object last read stands in for it, and
            // the damaged bytes are kept (a save that cannot keep them does not replace them).
            if (keepBeside (content.bytes) == juce::File())
                return false;

            fresh = lastRead;
            break;
    }

    const auto result = merge (fresh, lastRead, copyOfValues());
    setValues (result);
    lastRead = fresh;
    lastSeen = stamp;

    if (content.kind != FileContent::Kind::damaged && result == fresh)
    {
        setNeedsToBeSaved (false);
        return true;
    }

    if (! write (result))
    {
        setNeedsToBeSaved (true);
        return false;
    }

    lastRead = result;
    lastSeen = Stamp::of (file);
    setNeedsToBeSaved (false);
    return true;
}

bool SettingsFile::reload()
{
    lastSeen = {};
    refresh();
    return true;
}

void SettingsFile::propertyChanged()
{
    sendChangeMessage();
    setNeedsToBeSaved (true);

    if (millisecondsBeforeSaving > 0)
        saveTimer.startTimer (millisecondsBeforeSaving);
    else if (millisecondsBeforeSaving == 0)
        saveIfNeeded();
}

//==============================================================================
juce::File SettingsFile::getLastGoodCopy() const
{
    return file.getSiblingFile (file.getFileName() + ".backup");
}

juce::File SettingsFile::keepCopyOfFile()
{
    // The copy goes under a name of its own and never replaces the settings, so it is made even
    // when the lock stays with another program: the state it keeps could be gone by the next save.
    const SettingsFolderLock folderLock (file.getParentDirectory(), riskyWorkLockWaitMs);
    juce::MemoryBlock bytes;

    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};

    return keepBeside (bytes);
}

juce::File SettingsFile::keepBeside (const juce::MemoryBlock& bytes) const
{
    const auto stem = file.getFileName() + ".unreadable";

    // The same bytes kept once are enough (another program may have met the same damage).
    for (int number = 1; number < 1000; ++number)
    {
        const auto copy = file.getSiblingFile (number == 1 ? stem : stem + "-" + juce::String (number));

        if (! copy.exists())
            return SafeFileWriter::replaceWithData (copy, bytes.getData(), bytes.getSize()) ? copy : juce::File();

        juce::MemoryBlock kept;

        if (copy.loadFileAsData (kept) && kept == bytes)
            return copy;
    }

    return {};
}

//==============================================================================
void SettingsFile::readAtStart()
{
    const auto stamp = Stamp::of (file);
    const auto content = readContent (file, ignoreCaseOfKeys);

    switch (content.kind)
    {
        case FileContent::Kind::missing:
        case FileContent::Kind::inaccessible:
            lastSeen = stamp;
            return;

        case FileContent::Kind::readable:
        {
            adopt (content.values, stamp);

            // Files written before the last good copy existed, or by another writer, get one now.
            const auto copy = getLastGoodCopy();
            juce::MemoryBlock copied;

            if (! copy.loadFileAsData (copied) || copied != content.bytes)
            {
                // Only a convenience (the next save writes the copy too): not worth a wait.
                const SettingsFolderLock folderLock (file.getParentDirectory(), 0);

                if (! folderLock.isHeldElsewhere() && Stamp::of (file) == stamp)
                    SafeFileWriter::replaceWithData (copy, content.bytes.getData(), content.bytes.getSize());
            }

            return;
        }

        case FileContent::Kind::damaged:
            recoverFromUnreadableFile();
            return;
    }
}

void SettingsFile::recoverFromUnreadableFile()
{
    const SettingsFolderLock folderLock (file.getParentDirectory(), riskyWorkLockWaitMs);
    const auto stamp = Stamp::of (file);
    const auto content = readContent (file, ignoreCaseOfKeys);

    // Another program may have mended it meanwhile.
    if (content.kind != FileContent::Kind::damaged)
    {
        adopt (content.values, stamp);
        return;
    }

    lastSeen = stamp;

    const auto lastGood = readContent (getLastGoodCopy(), ignoreCaseOfKeys);
    lostAtStart = lastGood.kind != FileContent::Kind::readable;

    if (! lostAtStart)
        setValues (lastGood.values);

    // The recovered values are what this object read, whether or not the file can be replaced
    // now: only what it changes from here on is its own, so a later merge never puts these values
    // back over what another program saves meanwhile.
    lastRead = copyOfValues();

    if (folderLock.isHeldElsewhere())
    {
        putOffUntilFolderIsFree();
        return;
    }

    // The file is replaced only once its bytes are kept; until then the next save deals with it.
    unreadableCopy = keepBeside (content.bytes);

    if (unreadableCopy != juce::File() && write (lastRead))
    {
        lastSeen = Stamp::of (file);
        return;
    }

    setNeedsToBeSaved (true);
}

void SettingsFile::refreshIfChanged() const
{
    // Reading a key may bring in what another program saved; that is a refreshed cache, not a
    // change made by this object.
    if (Stamp::of (file) != lastSeen)
        const_cast<SettingsFile&> (*this).refresh();
}

void SettingsFile::refresh()
{
    const auto stamp = Stamp::of (file);
    const auto content = readContent (file, ignoreCaseOfKeys);

    switch (content.kind)
    {
        case FileContent::Kind::missing:
        case FileContent::Kind::readable:
            adopt (content.values, stamp);
            return;

        // Keep what is known; the next save deals with the file.
        case FileContent::Kind::damaged:
        case FileContent::Kind::inaccessible:
            lastSeen = stamp;
            return;
    }
}

void SettingsFile::adopt (const juce::StringPairArray& fresh, const Stamp& stamp)
{
    setValues (merge (fresh, lastRead, copyOfValues()));
    lastRead = fresh;
    lastSeen = stamp;
}

bool SettingsFile::write (const juce::StringPairArray& values)
{
    const auto text = format (values);

    if (! SafeFileWriter::replaceWithText (file, text))
        return false;

    // The file itself is safe now; a failed copy only leaves the older copy.
    SafeFileWriter::replaceWithText (getLastGoodCopy(), text);
    return true;
}

juce::StringPairArray SettingsFile::copyOfValues()
{
    const juce::ScopedLock sl (getLock());
    return getAllProperties();
}

void SettingsFile::setValues (const juce::StringPairArray& values)
{
    const juce::ScopedLock sl (getLock());
    getAllProperties() = values;
}

//==============================================================================
bool SettingsFile::isReadableXmlText (const juce::String& text)
{
    // JUCE's reader expands the entities of a document type declaration without a limit (and
    // loops on ones that name themselves); settings never have one.
    return FileText::isValidText (text)
        && FileText::isReadableXml (text.toRawUTF8(), text.getNumBytesAsUTF8())
        && ! text.containsIgnoreCase ("<!DOCTYPE");
}

std::optional<juce::StringPairArray> SettingsFile::parse (const void* data, size_t numBytes, bool ignoreCaseOfKeys)
{
    const auto text = FileText::decode (data, numBytes);

    if (! text.has_value() || ! isReadableXmlText (*text))
        return std::nullopt;

    juce::XmlDocument document (*text);
    const auto root = document.getDocumentElement();

    if (root == nullptr || ! root->hasTagName (rootTag) || document.getLastParseError().isNotEmpty())
        return std::nullopt;

    // JUCE's reader takes a file cut short after a complete element as far as it goes; only a
    // file that ends with the end of its root is whole.
    const auto trimmed = text->trimEnd();
    const auto whole = trimmed.endsWith ("</" + juce::String (rootTag) + ">")
                    || (root->getNumChildElements() == 0 && trimmed.endsWith ("/>"));

    if (! whole)
        return std::nullopt;

    juce::StringPairArray values (ignoreCaseOfKeys);

    for (auto* element : root->getChildWithTagNameIterator (valueTag))
    {
        const auto name = element->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            continue;

        const auto* child = element->getFirstChildElement();

        if (child != nullptr && mixesTextAndElements (*child))
            return std::nullopt;

        const auto value = child != nullptr ? child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                            : element->getStringAttribute (valueAttribute);

        // Character references can spell what is no text (a lone surrogate, a code point past
        // U+10FFFF); such a file is as damaged as one with invalid bytes.
        if (! FileText::isValidText (name) || ! FileText::isValidText (value))
            return std::nullopt;

        values.set (name, value);
    }

    return values;
}

juce::String SettingsFile::format (const juce::StringPairArray& values)
{
    juce::XmlElement root (rootTag);

    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = root.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, values.getAllKeys()[i]);

        if (auto child = asStoredElement (values.getAllValues()[i]))
            element->addChildElement (child.release());
        else
            element->setAttribute (valueAttribute, values.getAllValues()[i]);
    }

    return root.toString();
}

juce::StringPairArray SettingsFile::merge (const juce::StringPairArray& fresh,
                                           const juce::StringPairArray& lastReadValues,
                                           const juce::StringPairArray& current)
{
    auto result = fresh;

    for (int i = 0; i < current.size(); ++i)
    {
        const auto& key = current.getAllKeys()[i];
        const auto& value = current.getAllValues()[i];

        if (! lastReadValues.containsKey (key) || lastReadValues.getValue (key, {}) != value)
            result.set (key, value);
    }

    for (const auto& key : lastReadValues.getAllKeys())
        if (! current.containsKey (key))
            result.remove (juce::StringRef (key));

    return result;
}
