#include "ui/frame/FileActions.h"

#include "app/SafeFileWriter.h"
#include "database/Database.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "model/ChangeBatch.h"
#include "model/FileText.h"
#include "model/IDs.h"
#include "model/QuotedText.h"
#include "model/RootData.h"
#include "model/ScalaFile.h"
#include "model/ScaleData.h"
#include "model/TuningData.h"

namespace
{
    /** Files are replaced with Windows line ends on every system, so that a file reads
        the same wherever it was written. */
    constexpr const char* fileLineEnd = "\r\n";

    juce::String unreadableDatabaseMessage (const juce::String& reason)
    {
        return "Couldn't read the user database (" + reason + "). Nothing was exported.";
    }

    enum class FileRead { done, unreadable, tooLarge };

    /** Reads the whole of a file known to exist as a file, when it is no larger than maxBytes. */
    FileRead readExistingFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
    {
        // The size is asked of the open file only: an import reads thousands of files, and each
        // question is a call into the system.
        juce::FileInputStream stream (file);

        if (! stream.openedOk())
            return FileRead::unreadable;

        if (stream.getTotalLength() > maxBytes)
            return FileRead::tooLarge;

        // The size is checked again while reading: the file may grow after the check.
        data.reset();
        stream.readIntoMemoryBlock (data, maxBytes + 1);

        if ((juce::int64) data.getSize() > maxBytes)
        {
            data.reset();
            return FileRead::tooLarge;
        }

        return FileRead::done;
    }
}

FileActions::FileActions (KelvaraStudioAudioProcessor& processor)
    : FileActions (processor, processor.rootData, processor.undoManager, processor.userDatabase)
{
}

FileActions::FileActions (juce::AudioProcessor& stateOwnerToUse, RootData& rootDataToUse,
                          juce::UndoManager& undoManagerToUse, Database& userDatabaseToUse)
    : stateOwner (stateOwnerToUse),
      rootData (rootDataToUse),
      undoManager (undoManagerToUse),
      userDatabase (userDatabaseToUse)
{
}

//==============================================================================
FileActionResult FileActions::savePreset (const juce::File& file)
{
    juce::MemoryBlock blob;
    stateOwner.getStateInformation (blob);

    if (! canBeWritten (file) || ! SafeFileWriter::replaceWithData (file, blob.getData(), blob.getSize()))
        return FileActionResult::failed (savingErrorTitle, savingErrorMessage);

    setPresetName (file);
    rememberFolder (ApplicationSettings::mostRecentSaveDirectoryKey, file);
    undoManager.clearUndoHistory();
    return FileActionResult::done();
}

FileActionResult FileActions::loadPreset (const juce::File& file)
{
    rememberFolder (ApplicationSettings::mostRecentLoadDirectoryKey, file);

    juce::MemoryBlock blob;

    switch (readWhole (file, limits.maxPresetBytes, blob))
    {
        case ReadProblem::unreadable: return FileActionResult::failed (loadingErrorTitle, loadingErrorMessage);
        case ReadProblem::tooLarge:   return FileActionResult::failed (loadingErrorTitle, tooLargeMessage (file));
        case ReadProblem::none:       break;
    }

    // The processor ignores what it cannot parse but takes any element it can: a foreign
    // blob would reset the whole state to defaults. Only a state of this program is handed on.
    switch (KelvaraStudioAudioProcessor::checkState (blob.getData(), blob.getSize()))
    {
        case KelvaraStudioAudioProcessor::StateCheck::notAState:
            return FileActionResult::failed (loadingErrorTitle, notAPresetMessage);

        // A preset of this program all the same: saying it is none would send the user looking
        // for the wrong file.
        case KelvaraStudioAudioProcessor::StateCheck::unreadableInstrumentState:
            return FileActionResult::failed (loadingErrorTitle, unreadableInstrumentStateMessage);

        case KelvaraStudioAudioProcessor::StateCheck::state:
            break;
    }

    stateOwner.setStateInformation (blob.getData(), (int) blob.getSize());
    setPresetName (file);
    undoManager.clearUndoHistory();
    return FileActionResult::done();
}

FileActionResult FileActions::saveTuningFile (const juce::File& file)
{
    if (rootData.currentTuning == nullptr || ! writeText (file, createTuningFileText (*rootData.currentTuning)))
        return FileActionResult::failed (savingErrorTitle, savingErrorMessage);

    rememberFolder (ApplicationSettings::mostRecentSaveDirectoryKey, file);
    setPresetName (file);
    undoManager.clearUndoHistory();
    return FileActionResult::done();
}

FileActionResult FileActions::loadTuningFile (const juce::File& file)
{
    rememberFolder (ApplicationSettings::mostRecentLoadDirectoryKey, file);

    auto problem = ReadProblem::none;
    auto xml = readXml (file, limits.maxTuningFileBytes, problem);

    if (problem == ReadProblem::unreadable)
        return FileActionResult::failed (loadingErrorTitle, loadingErrorMessage);

    if (problem == ReadProblem::tooLarge)
        return FileActionResult::failed (loadingErrorTitle, tooLargeMessage (file));

    // Copying a tuning made from anything else would replace the current one with defaults.
    if (xml == nullptr || ! isTuningElement (*xml) || rootData.currentTuning == nullptr)
        return FileActionResult::failed (loadingErrorTitle, notATuningFileMessage);

    const TuningData loaded (juce::ValueTree::fromXml (*xml), nullptr);
    rootData.currentTuning->setState (loaded);
    undoManager.clearUndoHistory();
    return FileActionResult::done();
}

FileActionResult FileActions::exportUserTunings (const juce::File& file)
{
    juce::ValueTree userTunings (IDs::UserTunings);
    juce::StringArray skipped;

    // A library that cannot be read whole (damaged, locked, not a database) must not
    // replace the chosen file, perhaps the user's last backup, with a part of it.
    const auto list = userDatabase.listScales ({});

    if (list.error.isNotEmpty())
        return FileActionResult::failed (exportErrorsTitle, unreadableDatabaseMessage (list.error));

    for (const auto& entry : list.scales)
    {
        const auto id = juce::String::fromUTF8 (entry.id.c_str());

        if (auto tuning = userDatabase.loadScale (id))
            userTunings.appendChild (tuning->state, nullptr);
        else if (userDatabase.getLastError().isNotEmpty())
            return FileActionResult::failed (exportErrorsTitle, unreadableDatabaseMessage (userDatabase.getLastError()));
        else
            skipped.add ("Couldn't load " + QuotedText::quote (juce::String::fromUTF8 (entry.title.c_str())) + " (id " + id
                         + (userDatabase.getLastRefusal().isNotEmpty() ? "; " + userDatabase.getLastRefusal() : juce::String())
                         + "); it was left out.");
    }

    const auto xml = userTunings.createXml();

    if (xml == nullptr || ! writeText (file, toXmlFileText (*xml)))
        return FileActionResult::failed (savingErrorTitle, savingErrorMessage);

    rememberFolder (ApplicationSettings::mostRecentSaveDirectoryKey, file);

    if (! skipped.isEmpty())
        return FileActionResult::doneWithReport (exportErrorsTitle, skipped.joinIntoString ("\n"));

    return FileActionResult::done();
}

FileActionResult FileActions::importUserTunings (const juce::File& file)
{
    rememberFolder (ApplicationSettings::mostRecentLoadDirectoryKey, file);

    auto problem = ReadProblem::none;
    auto xml = readXml (file, limits.maxUserTuningsBytes, problem);

    if (problem == ReadProblem::unreadable)
        return FileActionResult::failed (userTuningsErrorTitle, loadingErrorMessage);

    if (problem == ReadProblem::tooLarge)
        return FileActionResult::failed (userTuningsErrorTitle, tooLargeMessage (file));

    if (xml == nullptr || ! xml->hasTagName (IDs::UserTunings.toString()))
        return FileActionResult::failed (userTuningsErrorTitle, invalidUserTuningsMessage);

    juce::StringArray errors;
    int entryNumber = 0;

    for (auto* child : xml->getChildIterator())
    {
        // Text between the elements is no entry of the list.
        if (child->isTextElement())
            continue;

        ++entryNumber;

        if (! isTuningElement (*child))
        {
            errors.add ("Entry " + juce::String (entryNumber) + " (" + QuotedText::quote (child->getTagName())
                        + ") is not a tuning; it was skipped.");
            continue;
        }

        const TuningData tuning (juce::ValueTree::fromXml (*child), nullptr);

        if (! userDatabase.addScale (tuning).has_value())
            errors.add ("Entry " + juce::String (entryNumber) + " (" + QuotedText::quote (tuning.scale.title.get())
                        + ") couldn't be added to the user database: " + userDatabase.getLastError());
    }

    if (! errors.isEmpty())
        return FileActionResult::doneWithReport (importErrorsTitle, errors.joinIntoString ("\n"));

    return FileActionResult::done();
}

namespace
{
    juce::String couldNotAddLine (const juce::File& file, const juce::String& reason)
    {
        return "Couldn't add " + file.getFileName() + " to the user database: " + reason;
    }

    /** The library writes of an import: as few transactions as keep the other program's writes
        waiting briefly (each is written to the disk once, where a row of its own cost a disk
        sync per file). A file counts as stored only once the transaction holding it committed. */
    class ImportWrites
    {
    public:
        explicit ImportWrites (Database& databaseToUse) : database (databaseToUse) {}

        ~ImportWrites()
        {
            if (inTransaction)
                database.endTransaction (false);
        }

        /** Adds the file's scale and gives its row's id; nothing, with the reason in errors,
            when it could not be. */
        std::optional<std::string> store (const TuningData& tuning, const juce::File& file, juce::StringArray& errors)
        {
            if (inTransaction && juce::Time::getMillisecondCounterHiRes() - started > maxTransactionMs)
                commit (errors);

            if (! inTransaction && transactionsWork)
                begin();

            auto id = database.addScale (tuning);

            if (! id.has_value())
            {
                const auto reason = database.getLastError();
                errors.add (couldNotAddLine (file, reason));

                // Some failures (a full disk) make SQLite roll the whole transaction back.
                if (inTransaction && ! database.isInTransaction())
                    loseUncommitted (errors, reason);

                return std::nullopt;
            }

            if (inTransaction)
                uncommitted.add (file);

            lost.removeAllInstancesOf (file);   // chosen twice: this time it is there
            return id;
        }

        /** Commits what is still open. */
        void finish (juce::StringArray& errors)
        {
            if (inTransaction)
                commit (errors);
        }

        bool wasLost (const juce::File& file) const { return lost.contains (file); }

        /** The longest a transaction of an import stays open; another program's write waits
            at most this long (and the time of one disk sync). */
        static constexpr double maxTransactionMs = 200.0;

    private:
        void begin()
        {
            // A library that cannot begin one (read-only, locked) is written row by row: each
            // add then says why it failed.
            inTransaction = Database::succeeded (database.beginTransaction());
            transactionsWork = inTransaction;
            started = juce::Time::getMillisecondCounterHiRes();
        }

        void commit (juce::StringArray& errors)
        {
            inTransaction = false;

            if (Database::succeeded (database.endTransaction (true)))
            {
                uncommitted.clear();
                return;
            }

            const auto reason = database.getLastError();

            if (database.isInTransaction())
                database.endTransaction (false);

            loseUncommitted (errors, reason);
        }

        void loseUncommitted (juce::StringArray& errors, const juce::String& reason)
        {
            inTransaction = false;

            for (const auto& file : uncommitted)
            {
                errors.add (couldNotAddLine (file, reason));
                lost.add (file);
            }

            uncommitted.clear();
        }

        Database& database;
        bool inTransaction = false, transactionsWork = true;
        double started = 0.0;
        juce::Array<juce::File> uncommitted, lost;
    };
}

FileActionResult FileActions::importScala (const juce::Array<juce::File>& files)
{
    if (files.isEmpty())
        return FileActionResult::failed (noFilesTitle, noFilesMessage);

    rememberFolder (ApplicationSettings::mostRecentImportDirectoryKey, files.getLast());

    juce::StringArray errors;
    const auto lastPath = files.getLast().getFullPathName();
    ImportWrites writes (userDatabase);
    std::unique_ptr<ScaleData> lastScale;
    juce::File lastFile;

    for (const auto& file : files)
    {
        if (file.getFullPathName().isEmpty())
            continue;

        auto scale = readScalaFile (file, errors);

        if (scale == nullptr)
            continue;

        const bool becomesCurrent = file.getFullPathName().equalsIgnoreCase (lastPath) && rootData.currentTuning != nullptr;
        juce::ValueTree tuningNode (IDs::Tuning);

        // The scale read is stored as it is, not copied into a tuning first: an import stores
        // thousands. The last file's row holds what the current tuning becomes (its root and
        // mapping stay), so that the current tuning can be that row, saved as it is.
        if (! becomesCurrent)
            tuningNode.appendChild (scale->state, nullptr);

        TuningData tuning (tuningNode, nullptr);

        if (becomesCurrent)
        {
            tuning.setState (*rootData.currentTuning);
            tuning.scale.setState (*scale);
        }

        // A file that could not be stored goes no further: it does not become the current scale.
        if (const auto id = writes.store (tuning, file, errors); id.has_value() && becomesCurrent)
        {
            scale->id = juce::String::fromUTF8 (id->c_str());
            scale->database = DatabaseType::User;
            lastScale = std::move (scale);
            lastFile = file;
        }
    }

    writes.finish (errors);

    // The last chosen file becomes the current scale, linked to its row and not marked unsaved:
    // a Save then updates that row instead of the tuning asking for a second copy.
    if (lastScale != nullptr && ! writes.wasLost (lastFile) && rootData.currentTuning != nullptr)
    {
        const ChangeBatch batch;
        rootData.currentTuning->scale.setState (*lastScale);
        rootData.currentTuning->dirty = false;
    }

    if (! errors.isEmpty())
        return FileActionResult::doneWithReport (importErrorsTitle, errors.joinIntoString ("\n"));

    return FileActionResult::done();
}

std::unique_ptr<ScaleData> FileActions::readScalaFile (const juce::File& file, juce::StringArray& errors)
{
    if (! file.existsAsFile())
    {
        errors.add ("File not found: " + file.getFullPathName());
        return nullptr;
    }

    juce::MemoryBlock bytes;

    switch (readExistingFile (file, limits.maxScalaBytes, bytes))
    {
        case FileRead::unreadable: errors.add ("File not readable: " + file.getFileName()); return nullptr;
        case FileRead::tooLarge:   errors.add ("File too large: " + file.getFileName()); return nullptr;
        case FileRead::done:       break;
    }

    // A broken file is named with the reason, so the user can mend it.
    juce::String error;
    const auto text = ScalaFile::readText (bytes.getData(), bytes.getSize(), error);

    if (! text.has_value())
    {
        errors.add (file.getFileName() + ": " + error);
        return nullptr;
    }

    if (text->isEmpty())
    {
        errors.add ("File empty: " + file.getFileName());
        return nullptr;
    }

    auto scale = ScaleData::fromScalaSCLFile (*text, file.getFileName().upToLastOccurrenceOf (".", false, false), error);

    if (scale == nullptr)
        errors.add (file.getFileName() + ": " + error);

    return scale;
}

FileActionResult FileActions::exportScala (const juce::File& file)
{
    if (rootData.currentTuning == nullptr)
        return FileActionResult::failed (savingErrorTitle, savingErrorMessage);

    const auto text = rootData.currentTuning->scale.toScalaSCLFile (file.getFileName());

    if (! writeText (file, text))
        return FileActionResult::failed (savingErrorTitle, savingErrorMessage);

    rememberFolder (ApplicationSettings::mostRecentExportDirectoryKey, file);
    return FileActionResult::done();
}

//==============================================================================
juce::String FileActions::createTuningFileText (const TuningData& tuning)
{
    if (const auto xml = tuning.state.createXml())
        return toXmlFileText (*xml);

    return {};
}

bool FileActions::isTuningElement (const juce::XmlElement& element)
{
    return element.hasTagName (IDs::Tuning.toString()) && element.getChildByName (IDs::Scale) != nullptr;
}

//==============================================================================
FileActions::ReadProblem FileActions::readWhole (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    if (! file.existsAsFile())
        return ReadProblem::unreadable;

    switch (readExistingFile (file, maxBytes, data))
    {
        case FileRead::unreadable: return ReadProblem::unreadable;
        case FileRead::tooLarge:   return ReadProblem::tooLarge;
        case FileRead::done:       break;
    }

    return ReadProblem::none;
}

juce::String FileActions::tooLargeMessage (const juce::File& file)
{
    return "The file " + QuotedText::quote (file.getFileName()) + " is too large ("
           + juce::File::descriptionOfSizeInBytes (file.getSize()) + ").";
}

std::unique_ptr<juce::XmlElement> FileActions::readXml (const juce::File& file, juce::int64 maxBytes, ReadProblem& problem)
{
    juce::MemoryBlock bytes;
    problem = readWhole (file, maxBytes, bytes);

    if (problem != ReadProblem::none)
        return nullptr;

    // As juce::File::loadFileAsString reads it (a byte-order mark picks UTF-16, else UTF-8), but
    // checked first: JUCE would read past the end of invalid text. Such a file is no XML file of
    // this program, whatever it is; so is text that would keep JUCE's XML reader going for ever.
    const auto text = FileText::decode (bytes.getData(), bytes.getSize());

    if (! text.has_value() || ! FileText::isReadableXml (text->toRawUTF8(), text->getNumBytesAsUTF8()))
        return nullptr;

    juce::XmlDocument document (*text);
    document.setEmptyTextElementsIgnored (true);
    auto xml = document.getDocumentElement();

    if (xml != nullptr)
        FileText::makeSafe (*xml);

    return xml;
}

juce::String FileActions::toXmlFileText (const juce::XmlElement& element)
{
    return element.toString();
}

bool FileActions::writeText (const juce::File& file, const juce::String& text)
{
    return canBeWritten (file) && SafeFileWriter::replaceWithText (file, text, fileLineEnd);
}

bool FileActions::canBeWritten (const juce::File& file)
{
    // The writer would refuse these too; checking first keeps the reason plain.
    return file.getFullPathName().isNotEmpty() && ! file.isDirectory() && file.getParentDirectory().isDirectory();
}

void FileActions::setPresetName (const juce::File& file)
{
    rootData.presetName = file.getFileNameWithoutExtension();
}

void FileActions::rememberFolder (const char* key, const juce::File& file)
{
    if (auto* userSettings = settings->userSettings)
        userSettings->setValue (key, file.getParentDirectory().getFullPathName());
}
