// The settings menu's file actions with files that are not valid text and with saves that fail
// part way (an injected write failure stands in for a full disk).

#include <gtest/gtest.h>

#include "app/SafeFileWriter.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "model/FileText.h"
#include "model/IDs.h"
#include "support/NearlyFullDisk.h"
#include "support/TemporaryHome.h"
#include "ui/frame/FileActions.h"

#include <cerrno>

namespace
{
    juce::File fixture (const char* name)
    {
        return juce::File (KELVARA_TESTDATA_DIR).getChildFile ("outside-text").getChildFile (name);
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    class FileActionsSafetyTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (folder.createDirectory());
            juce::MemoryBlock primer;   // the first blob copies the live groups into the root
            processor->getStateInformation (primer);
            processor->undoManager.clearUndoHistory();
        }

        juce::String stateText() const { return processor->rootData.state.createXml()->toString(); }

        TemporaryHome home;
        std::unique_ptr<KelvaraStudioAudioProcessor> processor = std::make_unique<KelvaraStudioAudioProcessor>();
        FileActions actions { *processor };
        juce::File folder = home.getFolder().getChildFile ("files");
    };
}

TEST_F (FileActionsSafetyTest, FilesThatCannotBeReadSafelyAreRefusedAndChangeNothing)
{
    ASSERT_TRUE (fixture ("cut-utf8.preset").existsAsFile());
    const auto before = stateText();
    const auto presetName = processor->rootData.presetName.get();

    struct Case { const char* file; std::function<FileActionResult (const juce::File&)> load; const char* title; };
    const Case cases[] = {
        { "cut-utf8.preset",               [this] (auto& f) { return actions.loadPreset (f); },        FileActions::loadingErrorTitle },
        { "invalid-utf8-data.preset",      [this] (auto& f) { return actions.loadPreset (f); },        FileActions::loadingErrorTitle },
        { "invalid-utf8.tuning",           [this] (auto& f) { return actions.loadTuningFile (f); },    FileActions::loadingErrorTitle },
        { "invalid-utf8-user-tunings.xml", [this] (auto& f) { return actions.importUserTunings (f); }, FileActions::userTuningsErrorTitle },
        // JUCE's XML reader would never finish these.
        { "endless.tuning",                [this] (auto& f) { return actions.loadTuningFile (f); },    FileActions::loadingErrorTitle },
        { "endless-user-tunings.xml",      [this] (auto& f) { return actions.importUserTunings (f); }, FileActions::userTuningsErrorTitle },
        { "endless.preset",                [this] (auto& f) { return actions.loadPreset (f); },        FileActions::loadingErrorTitle },
        // JUCE's XML reader would read past the end of these.
        { "cut-reference.preset",          [this] (auto& f) { return actions.loadPreset (f); },        FileActions::loadingErrorTitle },
        { "cut-reference.tuning",          [this] (auto& f) { return actions.loadTuningFile (f); },    FileActions::loadingErrorTitle },
        { "cut-reference-user-tunings.xml", [this] (auto& f) { return actions.importUserTunings (f); }, FileActions::userTuningsErrorTitle },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto result = c.load (fixture (c.file));

        EXPECT_FALSE (result.succeeded);
        EXPECT_EQ (result.title, c.title);
        EXPECT_EQ (stateText(), before);
        EXPECT_EQ (processor->rootData.presetName.get(), presetName);
        EXPECT_TRUE (processor->userDatabase.getScales ({}).empty());
    }
}

TEST_F (FileActionsSafetyTest, ABlobWithInvalidTextIsNoStateOfThisProgram)
{
    for (auto* name : { "cut-utf8.preset", "invalid-utf8-data.preset", "endless.preset", "cut-reference.preset" })
    {
        SCOPED_TRACE (name);
        const auto blob = bytesOf (fixture (name));
        EXPECT_FALSE (KelvaraStudioAudioProcessor::isStateOfThisProgram (blob.getData(), blob.getSize()));

        const auto before = stateText();
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (stateText(), before);
    }
}

TEST_F (FileActionsSafetyTest, TextWithANulIsRefusedRatherThanCutShort)
{
    // In each file a NUL byte ends the text early for JUCE, where what comes before it still
    // reads as a whole file: the rest would be dropped without a word.
    const auto nul = std::string (1, '\0');
    const auto tuningText = FileActions::createTuningFileText (*processor->rootData.currentTuning).toStdString();
    const auto userTunings = "<UserTunings>" + tuningText.substr (tuningText.find ("<Tuning")) + "</UserTunings>";

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    const auto stateLength = juce::ByteOrder::littleEndianInt (state.begin() + 4);
    std::string preset (state.begin(), state.begin() + 8 + stateLength);
    preset += nul + "<Data/>" + nul;   // the text's length (little-endian) takes in all but the last NUL

    for (int i = 0; i < 4; ++i)
        preset[(size_t) (4 + i)] = (char) (((stateLength + 8) >> (8 * i)) & 0xff);

    struct Case { const char* file; std::string bytes; std::function<FileActionResult (const juce::File&)> load;
                  const char* title; const char* message; };
    const Case cases[] = {
        { "cut.tuning",  tuningText + nul + "<!-- more -->",  [this] (auto& f) { return actions.loadTuningFile (f); },
          FileActions::loadingErrorTitle, FileActions::notATuningFileMessage },
        { "cut.xml",     userTunings + nul + "<Tuning/>",     [this] (auto& f) { return actions.importUserTunings (f); },
          FileActions::userTuningsErrorTitle, FileActions::invalidUserTuningsMessage },
        { "cut.preset",  preset,                              [this] (auto& f) { return actions.loadPreset (f); },
          FileActions::loadingErrorTitle, FileActions::notAPresetMessage },
        { "cut.scl",     "! cut.scl\nCut short\n2\n3/2\n4" + nul + "/3\n",
          [this] (auto& f) { return actions.importScala ({ f }); },
          FileActions::importErrorsTitle, "cut.scl: line 5: holds a NUL byte, which is not text" },
    };

    const auto before = stateText();
    const auto presetName = processor->rootData.presetName.get();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = folder.getChildFile (c.file);
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));

        const auto result = c.load (file);
        EXPECT_EQ (result.title, c.title);
        EXPECT_EQ (result.message, c.message);
        EXPECT_EQ (stateText(), before);
        EXPECT_EQ (processor->rootData.presetName.get(), presetName);
        EXPECT_TRUE (processor->userDatabase.getScales ({}).empty());
    }
}

TEST_F (FileActionsSafetyTest, CharacterReferencesAreReadAsValidTextAndBinaryValuesAreChecked)
{
    // Each file is valid UTF-8, but its character references stand for a surrogate and for
    // letters that JUCE writes as an overlong NUL, and it has a binary value ("base64:") whose
    // size is below zero or more than its digits hold, which JUCE would try to allocate.
    struct Case { const char* file; std::function<FileActionResult (const juce::File&)> load; };
    const Case cases[] = {
        { "references.tuning",             [this] (auto& f) { return actions.loadTuningFile (f); } },
        { "references.preset",             [this] (auto& f) { return actions.loadPreset (f); } },
        { "references-user-tunings.xml",   [this] (auto& f) { return actions.importUserTunings (f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto result = c.load (fixture (c.file));
        EXPECT_TRUE (result.succeeded) << result.message;

        // The tuning as loaded, or as added to the library.
        std::shared_ptr<TuningData> added;
        const auto listed = processor->userDatabase.getScales ({});

        if (! listed.empty())
            added = processor->userDatabase.loadScale (juce::String (listed.front().id));

        const auto& scale = added != nullptr ? added->scale : processor->rootData.currentTuning->scale;
        EXPECT_TRUE (FileText::isValidText (scale.title.get()));
        EXPECT_TRUE (scale.title.get().startsWith ("Odd ")) << scale.title.get();
        EXPECT_TRUE (FileText::isValidText (scale.description.get()));
        EXPECT_TRUE (scale.description.get().endsWith (juce::String::repeatedString ("A", 40)));
        EXPECT_TRUE (FileText::isValidText (stateText()));

        // What the program holds saves and loads back.
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        EXPECT_TRUE (KelvaraStudioAudioProcessor::isStateOfThisProgram (saved.getData(), saved.getSize()));

        if (added != nullptr)
        {
            EXPECT_EQ (added->scale.description.get(), scale.description.get());
            processor->userDatabase.deleteScale (juce::String (listed.front().id));
        }
    }

    EXPECT_EQ (processor->rootData.currentTuning->rootFrequency.get(), TuningData (juce::ValueTree (IDs::Tuning), nullptr).rootFrequency.get())
        << "the refused binary value left the default";
}

TEST_F (FileActionsSafetyTest, ASaveThatFailsPartWayReportsItAndKeepsTheOldFile)
{
    TuningData tuning (juce::ValueTree (IDs::Tuning), nullptr);
    tuning.scale.title = "In the library";
    tuning.scale.addEmptyPitch()->expression = "3/2";
    ASSERT_TRUE (processor->userDatabase.addScale (tuning).has_value());

    struct Case { const char* file; std::function<FileActionResult (const juce::File&)> save; };
    const Case cases[] = {
        { "kept.preset", [this] (auto& f) { return actions.savePreset (f); } },
        { "kept.tuning", [this] (auto& f) { return actions.saveTuningFile (f); } },
        { "kept.xml",    [this] (auto& f) { return actions.exportUserTunings (f); } },
        { "kept.scl",    [this] (auto& f) { return actions.exportScala (f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto caseFolder = folder.getChildFile (juce::File::createLegalFileName (c.file) + "-case");
        ASSERT_TRUE (caseFolder.createDirectory());
        const auto file = caseFolder.getChildFile (c.file);
        const juce::String oldContent ("what the user saved last week\r\n");
        ASSERT_TRUE (file.replaceWithText (oldContent));
        const auto presetName = processor->rootData.presetName.get();

        NearlyFullDisk disk (16);   // the disk fills up after the first few bytes of a save
        const SafeFileWriter::ScopedFileSystem scope (disk);
        const auto result = c.save (file);

        EXPECT_FALSE (result.succeeded);
        EXPECT_EQ (result.title, FileActions::savingErrorTitle);
        EXPECT_EQ (result.message, FileActions::savingErrorMessage);
        EXPECT_EQ (bytesOf (file), juce::MemoryBlock (oldContent.toRawUTF8(), oldContent.getNumBytesAsUTF8()));
        EXPECT_EQ (processor->rootData.presetName.get(), presetName);
        EXPECT_EQ (caseFolder.getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file is left behind";
    }
}
