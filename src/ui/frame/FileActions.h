#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "app/ApplicationSettings.h"

class Database;
class KelvaraStudioAudioProcessor;
class RootData;
class TuningData;

/**
    What a file action ended with, and what the user is to be told about it.

    A failed action changed nothing of the state; a done action may still carry a
    report (the files of an import that were skipped, the rows an export left out).
    An empty title means there is nothing to show.
*/
struct FileActionResult
{
    bool succeeded = true;
    juce::String title;
    juce::String message;

    bool hasReport() const noexcept { return title.isNotEmpty() || message.isNotEmpty(); }

    static FileActionResult done() { return {}; }
    static FileActionResult doneWithReport (const juce::String& title, const juce::String& message) { return { true, title, message }; }
    static FileActionResult failed (const juce::String& title, const juce::String& message) { return { false, title, message }; }
};

/**
    The file actions of the settings menu, without any dialog: each takes the file
    (or files) the user chose and returns what the menu should report.

    The formats:
      - preset (".preset"): exactly the processor's state blob;
      - tuning file (".tuning"): the current tuning's "Tuning" node as XML text, as
        juce::XmlElement::toString writes it by default (CR LF line ends);
      - user tunings (".xml"): a "UserTunings" element holding one "Tuning" element
        per scale of the user database, in list order, in the same XML form;
      - Scala (".scl"): the current scale as ScaleData::toScalaSCLFile writes it,
        UTF-8 without byte-order mark, CR LF line ends.

    Nothing is lost on a failure: a file that cannot be read, is too large, or is
    not of the expected kind leaves the state, the preset name and the undo history
    as they were; a file that cannot be written stays as it was (SafeFileWriter
    writes and checks a temporary file first) and nothing else changes.

    The folder keys of ApplicationSettings follow the user: a load or import writes
    the chosen folder as soon as a file was chosen (the next chooser opens there
    again, also after a bad file), a save or export only once the file is written.

    Message thread only; the database and file access blocks while it lasts.
*/
class FileActions
{
public:
    /** The largest files the actions read whole into memory. Anything larger is refused
        with a message rather than allocated. */
    struct Limits
    {
        juce::int64 maxPresetBytes = 256 * 1024 * 1024;      // hosted instrument states can be big
        juce::int64 maxTuningFileBytes = 16 * 1024 * 1024;
        juce::int64 maxUserTuningsBytes = 256 * 1024 * 1024;
        juce::int64 maxScalaBytes = 16 * 1024 * 1024;
    };

    /** Works on the processor's state blob, root state, undo manager and user database. */
    explicit FileActions (KelvaraStudioAudioProcessor& processor);

    /** The same over the single pieces; the state owner gives and takes the state blob. */
    FileActions (juce::AudioProcessor& stateOwner, RootData& rootData, juce::UndoManager& undoManager,
                 Database& userDatabase);

    FileActionResult savePreset (const juce::File& file);
    FileActionResult loadPreset (const juce::File& file);
    FileActionResult saveTuningFile (const juce::File& file);
    FileActionResult loadTuningFile (const juce::File& file);
    FileActionResult exportUserTunings (const juce::File& file);
    FileActionResult importUserTunings (const juce::File& file);
    FileActionResult importScala (const juce::Array<juce::File>& files);
    FileActionResult exportScala (const juce::File& file);

    /** The text of a tuning file for the tuning (format above). */
    static juce::String createTuningFileText (const TuningData& tuning);

    /** Whether the element is a tuning that can be loaded: a "Tuning" with a "Scale". */
    static bool isTuningElement (const juce::XmlElement& element);

    Limits limits;

    // The texts the actions report.
    static constexpr const char* savingErrorTitle = "Error whilst saving";
    static constexpr const char* savingErrorMessage = "Couldn't write to the specified file!";
    static constexpr const char* loadingErrorTitle = "Error whilst loading";
    static constexpr const char* loadingErrorMessage = "Couldn't read from the specified file!";
    static constexpr const char* notAPresetMessage = "The file is not a preset.";
    static constexpr const char* unreadableInstrumentStateMessage = "The instrument's state in the preset could not be read.";
    static constexpr const char* notATuningFileMessage = "The file is not a tuning file.";
    static constexpr const char* userTuningsErrorTitle = "Import error";
    static constexpr const char* invalidUserTuningsMessage = "Invalid user tunings file.";
    static constexpr const char* importErrorsTitle = "Import errors";
    static constexpr const char* exportErrorsTitle = "Export errors";
    static constexpr const char* noFilesTitle = "Error";
    static constexpr const char* noFilesMessage = "No files found!";

private:
    enum class ReadProblem { none, unreadable, tooLarge };

    /** Reads the file whole when it exists as a file no larger than the limit. */
    static ReadProblem readWhole (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);
    static juce::String tooLargeMessage (const juce::File& file);

    /** Reads and parses an XML file, or says why it could not; null without a problem when the
        file is not XML (or not valid text in its encoding). */
    std::unique_ptr<juce::XmlElement> readXml (const juce::File& file, juce::int64 maxBytes, ReadProblem& problem);

    static juce::String toXmlFileText (const juce::XmlElement& element);
    static bool writeText (const juce::File& file, const juce::String& text);
    static bool canBeWritten (const juce::File& file);

    /** Reads one Scala file; gives back its scale, or null with an error line. */
    std::unique_ptr<class ScaleData> readScalaFile (const juce::File& file, juce::StringArray& errors);

    void setPresetName (const juce::File& file);
    void rememberFolder (const char* key, const juce::File& file);

    juce::AudioProcessor& stateOwner;
    RootData& rootData;
    juce::UndoManager& undoManager;
    Database& userDatabase;
    juce::SharedResourcePointer<ApplicationSettings> settings;

    JUCE_DECLARE_NON_COPYABLE (FileActions)
};
