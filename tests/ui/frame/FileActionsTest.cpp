#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

#include "engine/KelvaraStudioAudioProcessor.h"
#include "model/IDs.h"
#include "database/Database.h"
#include "support/DamagedDatabase.h"
#include "support/TemporaryHome.h"
#include "ui/frame/FileActions.h"

namespace
{
    juce::String xmlOf (const juce::ValueTree& tree)
    {
        return tree.createXml()->toString();
    }

    juce::String textOf (const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8 ((const char*) block.getData(), (int) block.getSize());
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    /** The XML text inside a state blob (after the magic and the length, before the NUL). */
    juce::String blobText (const juce::MemoryBlock& blob)
    {
        if (blob.getSize() < 9)
            return {};

        return juce::String::fromUTF8 ((const char*) blob.getData() + 8, (int) blob.getSize() - 9);
    }

    /** The text with every uuid attribute blanked: the database gives pitches new uuids at each load. */
    juce::String withoutUuids (const juce::String& text)
    {
        juce::String result;
        auto rest = text;

        for (;;)
        {
            const auto start = rest.indexOf ("uuid=\"");
            const auto unitStart = rest.indexOf ("Uuid=\"");
            const auto at = start < 0 ? unitStart : (unitStart < 0 ? start : juce::jmin (start, unitStart));

            if (at < 0)
                return result + rest;

            const auto valueStart = at + 6;
            const auto valueEnd = rest.indexOfChar (valueStart, '"');
            result += rest.substring (0, valueStart);
            rest = rest.substring (valueEnd);
        }
    }

    /** Every value of a tuning as its wrappers read it, so that two tunings can be compared
        whether their properties are stored or taken at their defaults. */
    juce::String describe (const TuningData& tuning)
    {
        juce::StringArray parts;
        parts.add ("root " + juce::String (tuning.rootNote.get()) + " " + juce::String (tuning.rootFrequency.get())
                   + " " + juce::String ((int) tuning.ignoreBlackKeys.get()) + " dirty " + juce::String ((int) tuning.dirty.get()));

        const auto& scale = tuning.scale;
        parts.add ("scale " + juce::String ((int) scale.database.get()) + "|" + scale.id.get() + "|" + scale.title.get()
                   + "|" + scale.shortTitle.get() + "|" + scale.description.get() + "|" + scale.author.get() + "|"
                   + scale.period.get());

        for (auto& pitch : scale.getPitches (false))
            parts.add ("pitch " + pitch->expression.get() + " " + pitch->uuid.get().toString());

        parts.add ("mapping " + juce::String ((int) tuning.mapping.modeEnabled.get()));

        for (const auto& key : tuning.mapping.state)
            parts.add ("key " + key.getProperty (IDs::pitchUuid).toString());
        return parts.joinIntoString ("\n");
    }

    /** Whether every attribute and child of the first element is in the second, with the same
        text, in the same order. A restored state writes out the defaults of what it read, so
        the second may hold more. */
    ::testing::AssertionResult containedIn (const juce::XmlElement& part, const juce::XmlElement& whole)
    {
        if (! whole.hasTagName (part.getTagName()))
            return ::testing::AssertionFailure() << "<" << part.getTagName() << "> is <" << whole.getTagName() << ">";

        for (int i = 0; i < part.getNumAttributes(); ++i)
        {
            const auto name = part.getAttributeName (i);

            if (whole.getStringAttribute (name) != part.getAttributeValue (i))
                return ::testing::AssertionFailure() << part.getTagName() << " " << name << ": \"" << part.getAttributeValue (i)
                                                     << "\" became \"" << whole.getStringAttribute (name) << "\"";
        }

        if (part.getNumChildElements() != whole.getNumChildElements())
            return ::testing::AssertionFailure() << part.getTagName() << " has " << part.getNumChildElements()
                                                 << " children, not " << whole.getNumChildElements();

        for (int i = 0; i < part.getNumChildElements(); ++i)
            if (auto result = containedIn (*part.getChildElement (i), *whole.getChildElement (i)); ! result)
                return result;

        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<juce::XmlElement> blobXml (const juce::MemoryBlock& blob)
    {
        return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    }

    juce::MemoryBlock asBytes (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    juce::StringArray pitchTexts (const ScaleData& scale)
    {
        juce::StringArray texts;

        for (auto& pitch : scale.getPitches (false))
            texts.add (pitch->expression.get());

        return texts;
    }

    class FileActionsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (folder.createDirectory());

            // The first state blob copies the live tuning groups into the root; later ones
            // change nothing, so a snapshot taken now stays comparable.
            juce::MemoryBlock primer;
            processor->getStateInformation (primer);
        }

        juce::File fileNamed (const juce::String& name) const { return folder.getChildFile (name); }

        /** A path that cannot be written: its folder would have to be inside a plain file. */
        juce::File unwritableFile (const juce::String& name) const
        {
            auto blocker = fileNamed ("blocker");
            blocker.replaceWithText ("x");
            return blocker.getChildFile (name);
        }

        juce::File writeFile (const juce::String& name, const juce::MemoryBlock& content) const
        {
            auto file = fileNamed (name);
            file.replaceWithData (content.getData(), content.getSize());   // deletes the file when empty
            file.create();
            return file;
        }

        juce::File writeFile (const juce::String& name, const juce::String& text) const
        {
            return writeFile (name, asBytes (text));
        }

        /** Leaves one undoable step in the history, so tests can see whether it was cleared. */
        void makeUndoableChange()
        {
            processor->undoManager.beginNewTransaction();
            root.currentTuning->rootFrequency = root.currentTuning->rootFrequency.get() + 1.0;
            ASSERT_TRUE (processor->undoManager.canUndo());
        }

        juce::String setting (const char* key) const { return settings->userSettings->getValue (key); }

        std::vector<juce::String> userTitles() const
        {
            std::vector<juce::String> titles;

            for (auto& entry : processor->userDatabase.getScales ({}))
                titles.push_back (juce::String::fromUTF8 (entry.title.c_str()));

            return titles;
        }

        void addUserTuning (const juce::String& title, const juce::StringArray& pitches)
        {
            TuningData tuning (juce::ValueTree (IDs::Tuning), nullptr);
            tuning.scale.title = title;
            tuning.scale.shortTitle = title;

            for (auto& text : pitches)
                tuning.scale.addEmptyPitch()->expression = text;

            ASSERT_TRUE (processor->userDatabase.addScale (tuning).has_value());
        }

        /** Everything a failed load must leave as it was. */
        struct Snapshot
        {
            juce::String state, presetName;
            bool canUndo;
        };

        Snapshot snapshot() const
        {
            return { xmlOf (root.state), root.presetName.get(), processor->undoManager.canUndo() };
        }

        void expectUnchanged (const Snapshot& before) const
        {
            EXPECT_EQ (xmlOf (root.state), before.state);
            EXPECT_EQ (root.presetName.get(), before.presetName);
            EXPECT_EQ (processor->undoManager.canUndo(), before.canUndo);
        }

        TemporaryHome home;
        std::unique_ptr<KelvaraStudioAudioProcessor> processor = std::make_unique<KelvaraStudioAudioProcessor>();
        RootData& root = processor->rootData;
        FileActions actions { *processor };
        juce::SharedResourcePointer<ApplicationSettings> settings;
        juce::File folder = home.getFolder().getChildFile ("files");
    };
}

//==============================================================================
TEST_F (FileActionsTest, SavePresetWritesExactlyTheStateBlob)
{
    makeUndoableChange();
    root.presetName = "mine";

    juce::MemoryBlock expected;
    processor->getStateInformation (expected);

    const auto file = fileNamed ("mine.preset");
    const auto result = actions.savePreset (file);

    EXPECT_TRUE (result.succeeded);
    EXPECT_FALSE (result.hasReport());
    EXPECT_EQ (bytesOf (file), expected);

    const auto bytes = bytesOf (file);
    ASSERT_GT (bytes.getSize(), 9u);
    EXPECT_EQ (juce::String ((const char*) bytes.getData(), 4), "VC2!");
    EXPECT_EQ (bytes[bytes.getSize() - 1], 0);
    EXPECT_TRUE (blobText (bytes).startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Data "));

    EXPECT_EQ (root.presetName.get(), "mine");
    EXPECT_FALSE (processor->undoManager.canUndo());
    EXPECT_FALSE (processor->undoManager.canRedo());
    EXPECT_EQ (setting (ApplicationSettings::mostRecentSaveDirectoryKey), folder.getFullPathName());
}

TEST_F (FileActionsTest, APresetReadsBackIntoTheSameState)
{
    root.presetName = "round";
    root.currentTuning->scale.title = "Saved title";
    root.currentTuning->rootFrequency = 432.5;
    root.inputMidiMode = MidiMode::MPE;
    root.synthMode = SynthMode::None;

    const auto file = fileNamed ("round.preset");
    ASSERT_TRUE (actions.savePreset (file).succeeded);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);

    root.currentTuning->scale.title = "Changed";
    root.currentTuning->rootFrequency = 100.0;
    root.inputMidiMode = MidiMode::MIDI;
    root.presetName = "other";
    makeUndoableChange();

    const auto result = actions.loadPreset (file);
    EXPECT_TRUE (result.succeeded);
    EXPECT_FALSE (result.hasReport());

    EXPECT_EQ (root.currentTuning->scale.title.get(), "Saved title");
    EXPECT_DOUBLE_EQ (root.currentTuning->rootFrequency.get(), 432.5);
    EXPECT_EQ (root.inputMidiMode.get(), MidiMode::MPE);
    EXPECT_EQ (root.presetName.get(), "round");
    EXPECT_FALSE (processor->undoManager.canUndo());
    EXPECT_EQ (setting (ApplicationSettings::mostRecentLoadDirectoryKey), folder.getFullPathName());

    juce::MemoryBlock reloaded;
    processor->getStateInformation (reloaded);
    EXPECT_TRUE (containedIn (*blobXml (saved), *blobXml (reloaded)));

    // Once the defaults are written out, saving and loading again gives the very same bytes.
    const auto again = fileNamed ("again.preset");
    ASSERT_TRUE (actions.savePreset (again).succeeded);
    ASSERT_TRUE (actions.loadPreset (again).succeeded);
    juce::MemoryBlock thirdTime;
    processor->getStateInformation (thirdTime);
    EXPECT_EQ (blobText (thirdTime), blobText (bytesOf (again)).replace ("presetName=\"round\"", "presetName=\"again\""));
}

TEST_F (FileActionsTest, LoadingAPresetNamesItAfterTheFile)
{
    root.presetName = "inside the blob";
    const auto first = fileNamed ("first.preset");
    ASSERT_TRUE (actions.savePreset (first).succeeded);

    const auto copy = fileNamed ("Another Name.preset");
    ASSERT_TRUE (first.copyFileTo (copy));

    ASSERT_TRUE (actions.loadPreset (copy).succeeded);
    EXPECT_EQ (root.presetName.get(), "Another Name");
}

TEST_F (FileActionsTest, ABadPresetChangesNothing)
{
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);

    juce::MemoryBlock truncated (blob.getData(), blob.getSize() / 2);

    juce::MemoryBlock foreignRoot;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Tuning"), foreignRoot);

    juce::MemoryBlock zeroLength;
    zeroLength.append ("VC2!\0\0\0\0\0", 9);

    // JUCE's own reader of the instrument's state would ask for 2^64 - 1 bytes and abort.
    juce::MemoryBlock damagedInstrumentState;
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("synthMode", 1);
        xml->setAttribute ("loadedPlugin", "VST3-Test Sine Synth-1-2");
        xml->setAttribute ("loadedPluginState", "-1.AAAA");
        juce::AudioProcessor::copyXmlToBinary (*xml, damagedInstrumentState);
    }

    const struct
    {
        const char* name;
        juce::MemoryBlock content;
        const char* message;
    } cases[] = {
        { "empty.preset", {}, "The file is not a preset." },
        { "truncated.preset", truncated, "The file is not a preset." },
        { "tuning.preset", asBytes (FileActions::createTuningFileText (*root.currentTuning)), "The file is not a preset." },
        { "foreign-root.preset", foreignRoot, "The file is not a preset." },
        { "zero-length.preset", zeroLength, "The file is not a preset." },
        { "noise.preset", asBytes ("\x01\x02 not a preset at all"), "The file is not a preset." },
        // A preset all the same: the message names the part that cannot be read.
        { "damaged-instrument-state.preset", damagedInstrumentState, "The instrument's state in the preset could not be read." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        root.presetName = "before";
        makeUndoableChange();
        const auto before = snapshot();

        const auto result = actions.loadPreset (writeFile (c.name, c.content));

        EXPECT_FALSE (result.succeeded);
        EXPECT_EQ (result.title, "Error whilst loading");
        EXPECT_EQ (result.message, c.message);
        expectUnchanged (before);
    }
}

TEST_F (FileActionsTest, AMissingOrTooLargePresetChangesNothing)
{
    root.presetName = "before";
    makeUndoableChange();
    const auto before = snapshot();

    auto result = actions.loadPreset (fileNamed ("missing.preset"));
    EXPECT_FALSE (result.succeeded);
    EXPECT_EQ (result.title, "Error whilst loading");
    EXPECT_EQ (result.message, "Couldn't read from the specified file!");
    expectUnchanged (before);

    result = actions.loadPreset (folder);
    EXPECT_FALSE (result.succeeded);
    expectUnchanged (before);

    const auto file = fileNamed ("big.preset");
    ASSERT_TRUE (actions.savePreset (file).succeeded);
    root.presetName = "before";
    makeUndoableChange();
    const auto beforeBig = snapshot();

    actions.limits.maxPresetBytes = file.getSize() - 1;
    result = actions.loadPreset (file);
    EXPECT_FALSE (result.succeeded);
    EXPECT_EQ (result.title, "Error whilst loading");
    EXPECT_TRUE (result.message.contains ("too large"));
    expectUnchanged (beforeBig);

    actions.limits.maxPresetBytes = file.getSize();
    EXPECT_TRUE (actions.loadPreset (file).succeeded);
}

TEST_F (FileActionsTest, AFailedSaveReportsAndChangesNothingElse)
{
    using Action = FileActionResult (FileActions::*) (const juce::File&);

    const struct
    {
        const char* name;
        Action action;
        const char* folderKey;
    } cases[] = {
        { "preset", &FileActions::savePreset, ApplicationSettings::mostRecentSaveDirectoryKey },
        { "tuning", &FileActions::saveTuningFile, ApplicationSettings::mostRecentSaveDirectoryKey },
        { "user tunings", &FileActions::exportUserTunings, ApplicationSettings::mostRecentSaveDirectoryKey },
        { "scala", &FileActions::exportScala, ApplicationSettings::mostRecentExportDirectoryKey },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        root.presetName = "before";
        makeUndoableChange();
        const auto before = snapshot();

        const auto target = unwritableFile ("out.file");
        const auto result = (actions.*c.action) (target);

        EXPECT_FALSE (result.succeeded);
        EXPECT_EQ (result.title, "Error whilst saving");
        EXPECT_EQ (result.message, "Couldn't write to the specified file!");
        EXPECT_FALSE (target.exists());
        EXPECT_FALSE (settings->userSettings->containsKey (c.folderKey));
        expectUnchanged (before);
    }
}

//==============================================================================
TEST_F (FileActionsTest, TuningFileTextIsTheTuningNodeAsIndentedXml)
{
    juce::ValueTree node (IDs::Tuning);
    node.setProperty (IDs::rootNote, 60, nullptr);
    node.setProperty (IDs::rootFrequency, 261.5, nullptr);
    node.setProperty (IDs::ignoreBlackKeys, true, nullptr);

    juce::ValueTree scale (IDs::Scale);
    scale.setProperty (IDs::title, "Just & \"pure\"", nullptr);
    scale.setProperty (IDs::period, "2/1", nullptr);

    juce::ValueTree pitch (IDs::Pitch);
    pitch.setProperty (IDs::expression, "3/2", nullptr);
    pitch.setProperty (IDs::uuid, "0123456789abcdef0123456789abcdef", nullptr);
    scale.appendChild (pitch, nullptr);
    node.appendChild (scale, nullptr);

    juce::ValueTree mapping (IDs::Mapping);
    mapping.setProperty (IDs::modeEnabled, false, nullptr);
    node.appendChild (mapping, nullptr);

    const TuningData tuning (node, nullptr);

    const juce::String expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<Tuning rootNote=\"60\" rootFrequency=\"261.5\" ignoreBlackKeys=\"1\">\r\n"
        "  <Scale title=\"Just &amp; &quot;pure&quot;\" period=\"2/1\">\r\n"
        "    <Pitch expression=\"3/2\" uuid=\"0123456789abcdef0123456789abcdef\"/>\r\n"
        "  </Scale>\r\n"
        "  <Mapping modeEnabled=\"0\"/>\r\n"
        "</Tuning>\r\n";

    EXPECT_EQ (FileActions::createTuningFileText (tuning), expected);
}

TEST_F (FileActionsTest, SaveTuningFileWritesTheCurrentTuningByteForByte)
{
    makeUndoableChange();
    const auto file = fileNamed ("scale.tuning");
    const auto result = actions.saveTuningFile (file);

    EXPECT_TRUE (result.succeeded);
    const auto bytes = bytesOf (file);
    const auto expected = asBytes (FileActions::createTuningFileText (*root.currentTuning));
    EXPECT_EQ (bytes, expected);

    const auto text = textOf (bytes);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Tuning"));
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends with CR LF";

    EXPECT_EQ (root.presetName.get(), "scale");
    EXPECT_FALSE (processor->undoManager.canUndo());
    EXPECT_EQ (setting (ApplicationSettings::mostRecentSaveDirectoryKey), folder.getFullPathName());
}

TEST_F (FileActionsTest, ATuningFileReadsBackIntoTheSameTuning)
{
    auto& tuning = *root.currentTuning;
    tuning.scale.title = "Line one\nline two <&>";
    tuning.rootNote = 57;
    tuning.mapping.modeEnabled = true;

    const auto file = fileNamed ("round.tuning");
    ASSERT_TRUE (actions.saveTuningFile (file).succeeded);
    const auto saved = describe (tuning);

    tuning.scale.title = "Changed";
    tuning.rootNote = 12;
    tuning.scale.addEmptyPitch()->expression = "11/8";
    root.presetName = "kept";
    makeUndoableChange();

    const auto result = actions.loadTuningFile (file);
    EXPECT_TRUE (result.succeeded);

    EXPECT_EQ (describe (*root.currentTuning), saved);
    EXPECT_EQ (root.currentTuning->scale.title.get(), "Line one\nline two <&>");
    EXPECT_EQ (root.presetName.get(), "kept");
    EXPECT_FALSE (processor->undoManager.canUndo());
    EXPECT_EQ (setting (ApplicationSettings::mostRecentLoadDirectoryKey), folder.getFullPathName());
}

TEST_F (FileActionsTest, ABadTuningFileChangesNothing)
{
    const auto good = FileActions::createTuningFileText (*root.currentTuning);

    juce::MemoryBlock blob;
    processor->getStateInformation (blob);

    const struct
    {
        const char* name;
        juce::MemoryBlock content;
    } cases[] = {
        { "empty.tuning", {} },
        { "truncated.tuning", asBytes (good.substring (0, good.length() / 2)) },
        { "user-tunings.tuning", asBytes ("<UserTunings><Tuning><Scale/></Tuning></UserTunings>") },
        { "no-scale.tuning", asBytes ("<Tuning rootNote=\"60\"><Mapping/></Tuning>") },
        { "preset.tuning", blob },
        { "text.tuning", asBytes ("Just some words.") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeUndoableChange();
        const auto before = snapshot();

        const auto result = actions.loadTuningFile (writeFile (c.name, c.content));

        EXPECT_FALSE (result.succeeded);
        EXPECT_EQ (result.title, "Error whilst loading");
        EXPECT_EQ (result.message, FileActions::notATuningFileMessage);
        expectUnchanged (before);
    }

    makeUndoableChange();
    const auto before = snapshot();
    auto result = actions.loadTuningFile (fileNamed ("missing.tuning"));
    EXPECT_FALSE (result.succeeded);
    EXPECT_EQ (result.message, "Couldn't read from the specified file!");
    expectUnchanged (before);

    actions.limits.maxTuningFileBytes = 10;
    result = actions.loadTuningFile (writeFile ("big.tuning", good));
    EXPECT_FALSE (result.succeeded);
    EXPECT_TRUE (result.message.contains ("too large"));
    expectUnchanged (before);
}

//==============================================================================
TEST_F (FileActionsTest, ExportUserTuningsWritesEveryUserScaleInListOrder)
{
    addUserTuning ("Beta", { "1/1", "9/8" });
    addUserTuning ("Alpha", { "1/1", "5/4", "3/2" });

    const auto file = fileNamed ("mine.xml");
    const auto result = actions.exportUserTunings (file);
    EXPECT_TRUE (result.succeeded);
    EXPECT_FALSE (result.hasReport());

    juce::ValueTree expected (IDs::UserTunings);

    for (auto& entry : processor->userDatabase.getScales ({}))
        expected.appendChild (processor->userDatabase.loadScale (entry.id)->state, nullptr);

    const auto written = textOf (bytesOf (file));
    EXPECT_EQ (withoutUuids (written), withoutUuids (expected.createXml()->toString()));
    EXPECT_TRUE (written.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<UserTunings>\r\n  <Tuning"));
    EXPECT_TRUE (written.endsWith ("</UserTunings>\r\n"));

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("UserTunings"));
    EXPECT_EQ (xml->getNumAttributes(), 0);
    ASSERT_EQ (xml->getNumChildElements(), 2);
    EXPECT_EQ (xml->getChildElement (0)->getChildByName ("Scale")->getStringAttribute ("title"), "Alpha");
    EXPECT_EQ (xml->getChildElement (1)->getChildByName ("Scale")->getStringAttribute ("title"), "Beta");
    EXPECT_EQ (setting (ApplicationSettings::mostRecentSaveDirectoryKey), folder.getFullPathName());
}

TEST_F (FileActionsTest, ExportedUserTuningsImportBackAsTheSameScales)
{
    addUserTuning ("Alpha", { "1/1", "5/4", "3/2" });
    addUserTuning ("Beta", { "1/1", "100c", "7\\12" });

    const auto file = fileNamed ("mine.xml");
    ASSERT_TRUE (actions.exportUserTunings (file).succeeded);

    const auto before = processor->userDatabase.getScales ({});
    for (auto& entry : before)
        processor->userDatabase.deleteScale (entry.id);
    ASSERT_TRUE (processor->userDatabase.getScales ({}).empty());

    const auto current = xmlOf (root.currentTuning->state);
    const auto result = actions.importUserTunings (file);
    EXPECT_TRUE (result.succeeded);
    EXPECT_FALSE (result.hasReport());

    EXPECT_EQ (userTitles(), (std::vector<juce::String> { "Alpha", "Beta" }));
    const auto after = processor->userDatabase.getScales ({});
    ASSERT_EQ (after.size(), 2u);
    EXPECT_EQ (pitchTexts (processor->userDatabase.loadScale (after[1].id)->scale),
               juce::StringArray ({ "1/1", "100c", "7\\12" }));

    EXPECT_EQ (xmlOf (root.currentTuning->state), current) << "the current tuning is not touched";
    EXPECT_EQ (setting (ApplicationSettings::mostRecentLoadDirectoryKey), folder.getFullPathName());
}

TEST_F (FileActionsTest, ExportLeavesOutARowThatCannotBeLoadedAndSaysSo)
{
    addUserTuning ("Alpha", { "1/1", "3/2" });

    // A pitch list cut short: exported as no pitches, it would be an empty scale.
    const auto sql = "INSERT INTO Scale (Id, Title, ShortTitle, Description, Author, Pitches, Period) "
                     "VALUES ('0123456789abcdef0123456789abcdef', 'Broken', 'Broken', '', '', '[{\"expression\":\"3/', '2/1')";
    ASSERT_EQ (sqlite3_exec (processor->userDatabase.getConnection(), sql, nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ (processor->userDatabase.getScales ({}).size(), 2u);

    const auto file = fileNamed ("mine.xml");
    const auto result = actions.exportUserTunings (file);

    EXPECT_TRUE (result.succeeded);
    EXPECT_EQ (result.title, "Export errors");
    EXPECT_TRUE (result.message.contains ("\"Broken\""));
    EXPECT_TRUE (result.message.contains (Database::unreadablePitchesMessage));

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getChildByName ("Scale")->getStringAttribute ("title"), "Alpha");
}

TEST_F (FileActionsTest, ExportFromALibraryThatCannotBeReadFailsAndWritesNothing)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File& library)> spoil;   // before the library is opened
        std::function<void (Database&)> hold;                     // while it is open
        const char* reason;
    };

    const auto notADatabase = [] (const juce::File& library) { library.replaceWithText (juce::String::repeatedString ("no database ", 400)); };

    auto fill = [] (const juce::File& library)
    {
        Database filled (true, library.getFullPathName(), [] (const auto&, const auto&) {});
        sqlite3_exec (filled.getConnection(), "BEGIN", nullptr, nullptr, nullptr);

        for (int i = 0; i < 300; ++i)
        {
            TuningData tuning (juce::ValueTree (IDs::Tuning), nullptr);
            tuning.scale.title = "Scale " + juce::String (i);
            tuning.scale.description = juce::String::repeatedString ("long ", 40);
            tuning.scale.addEmptyPitch()->expression = "3/2";
            filled.addScale (tuning);
        }

        sqlite3_exec (filled.getConnection(), "COMMIT", nullptr, nullptr, nullptr);
    };

    const auto damagedPage = [fill] (const juce::File& library)
    {
        fill (library);
        DamagedDatabase::damageMiddleLeafPage (library, "Scale");
    };

    // Another program holds the file for itself; the export does not wait for it here.
    sqlite3* locker = nullptr;
    const auto locked = [&locker] (Database& library)
    {
        sqlite3_busy_timeout (library.getConnection(), 0);
        sqlite3_open (library.getPath().c_str(), &locker);
        sqlite3_exec (locker, "BEGIN EXCLUSIVE; DELETE FROM Scale WHERE rowid = 1;", nullptr, nullptr, nullptr);
    };

    const Case cases[] = {
        { "not a database", notADatabase, {}, "file is not a database" },
        { "damaged page", damagedPage, {}, "database disk image is malformed" },
        { "locked", fill, locked, "database is locked" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto library = fileNamed (juce::String (c.name) + ".sqlite3");
        c.spoil (library);

        int reports = 0;
        Database database (true, library.getFullPathName(), [&reports] (const auto&, const auto&) { ++reports; });
        if (c.hold)
            c.hold (database);

        FileActions exporter (*processor, root, processor->undoManager, database);
        const auto target = writeFile ("backup.xml", "<UserTunings><Tuning/></UserTunings>");
        const auto before = bytesOf (target);

        testing::internal::CaptureStderr();
        const auto result = exporter.exportUserTunings (target);
        testing::internal::GetCapturedStderr();

        EXPECT_FALSE (result.succeeded);
        EXPECT_EQ (result.title, "Export errors");
        EXPECT_TRUE (result.message.contains (c.reason)) << result.message;
        EXPECT_EQ (bytesOf (target), before) << "the chosen file stays as it was";

        if (locker != nullptr)
        {
            sqlite3_exec (locker, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close (locker);
            locker = nullptr;
        }
    }
}

TEST_F (FileActionsTest, ImportsIntoALibraryThatRefusesWritesTellSQLitesReason)
{
    sqlite3_exec (processor->userDatabase.getConnection(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr);

    const auto scala = writeFile ("refused.scl", "! refused.scl\nRefused\n1\n2/1\n");
    const auto scalaResult = actions.importScala ({ scala });
    EXPECT_EQ (scalaResult.message, "Couldn't add refused.scl to the user database: attempt to write a readonly database");

    const auto tunings = writeFile ("tunings.xml", "<UserTunings>" + FileActions::createTuningFileText (*root.currentTuning)
                                                       .fromFirstOccurrenceOf ("<Tuning", true, false) + "</UserTunings>");
    const auto tuningsResult = actions.importUserTunings (tunings);
    EXPECT_TRUE (tuningsResult.message.endsWith ("couldn't be added to the user database: attempt to write a readonly database"))
        << tuningsResult.message;
}

TEST_F (FileActionsTest, ImportUserTuningsRejectsAnythingButAUserTuningsFile)
{
    addUserTuning ("Existing", { "1/1" });
    const auto tuningText = FileActions::createTuningFileText (*root.currentTuning);

    const struct
    {
        const char* name;
        juce::String content;
    } cases[] = {
        { "tuning.xml", tuningText },
        { "empty.xml", {} },
        { "truncated.xml", "<UserTunings><Tuning><Scale title=\"x\"/></Tuning><Tuning><Scale title=\"y" },
        { "text.xml", "UserTunings" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = actions.importUserTunings (writeFile (c.name, c.content));

        EXPECT_FALSE (result.succeeded);
        EXPECT_EQ (result.title, "Import error");
        EXPECT_EQ (result.message, "Invalid user tunings file.");
        EXPECT_EQ (userTitles(), std::vector<juce::String> { "Existing" });
    }

    actions.limits.maxUserTuningsBytes = 10;
    const auto result = actions.importUserTunings (writeFile ("big.xml", "<UserTunings>   </UserTunings>"));
    EXPECT_FALSE (result.succeeded);
    EXPECT_TRUE (result.message.contains ("too large"));
    EXPECT_EQ (userTitles(), std::vector<juce::String> { "Existing" });
}

TEST_F (FileActionsTest, ImportUserTuningsTakesOnlyTuningsWithAScaleAndReportsTheRest)
{
    const auto empty = actions.importUserTunings (writeFile ("none.xml", "<UserTunings/>"));
    EXPECT_TRUE (empty.succeeded);
    EXPECT_FALSE (empty.hasReport());
    EXPECT_TRUE (userTitles().empty());

    const auto mixed = writeFile ("mixed.xml",
                                  "<UserTunings>"
                                  "<Tuning><Scale title=\"Good\" period=\"2/1\"><Pitch expression=\"1/1\"/></Scale></Tuning>"
                                  "<Foo/>"
                                  "<Tuning rootNote=\"60\"/>"
                                  "<Tuning><Scale title=\"Also good\"/></Tuning>"
                                  "</UserTunings>");

    const auto result = actions.importUserTunings (mixed);
    EXPECT_TRUE (result.succeeded);
    EXPECT_EQ (result.title, "Import errors");

    const auto lines = juce::StringArray::fromLines (result.message);
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (lines[0].startsWith ("Entry 2 (\"Foo\")"));
    EXPECT_TRUE (lines[1].startsWith ("Entry 3 (\"Tuning\")"));

    EXPECT_EQ (userTitles(), (std::vector<juce::String> { "Also good", "Good" }));
}

TEST_F (FileActionsTest, ImportUserTuningsQuotesOnlyTheStartOfALongNameSoEachReasonShows)
{
    // The library refuses the second tuning, whose title is a megabyte long.
    sqlite3_exec (processor->userDatabase.getConnection(),
                  "CREATE TRIGGER RefuseLong BEFORE INSERT ON Scale WHEN length (NEW.Title) > 1000 "
                  "BEGIN SELECT RAISE(ABORT, 'the row was refused'); END;",
                  nullptr, nullptr, nullptr);

    const auto longName = juce::String::repeatedString ("N", 1 << 20);
    const auto file = writeFile ("long.xml", "<UserTunings><" + longName + "/>"
                                             "<Tuning><Scale title=\"" + longName + "\"/></Tuning></UserTunings>");

    const auto result = actions.importUserTunings (file);

    EXPECT_EQ (result.title, "Import errors");
    const auto quote = "\"" + juce::String::repeatedString ("N", 40) + "...\"";
    const auto lines = juce::StringArray::fromLines (result.message);
    ASSERT_EQ (lines.size(), 2) << result.message.substring (0, 300);
    EXPECT_EQ (lines[0], "Entry 1 (" + quote + ") is not a tuning; it was skipped.");
    EXPECT_EQ (lines[1], "Entry 2 (" + quote + ") couldn't be added to the user database: the row was refused");
}

//==============================================================================
TEST_F (FileActionsTest, ImportScalaAddsEveryGoodFileAndMakesTheLastOneCurrent)
{
    const auto first = writeFile ("first.scl", "! first.scl\nFirst\n2\n5/4\n2/1\n");
    const auto empty = writeFile ("second.scl", juce::String());
    const auto third = writeFile ("third.scl", "! third.scl\nThird\n3\n100.0\n3/2\n2/1\n");

    auto& tuning = *root.currentTuning;
    tuning.rootNote = 62;
    const auto mapping = xmlOf (tuning.mapping.state);
    processor->undoManager.clearUndoHistory();

    const auto result = actions.importScala ({ first, empty, third });

    EXPECT_TRUE (result.succeeded);
    EXPECT_EQ (result.title, "Import errors");
    EXPECT_EQ (result.message, "File empty: second.scl");

    EXPECT_EQ (userTitles(), (std::vector<juce::String> { "first", "third" }));

    EXPECT_EQ (tuning.scale.title.get(), "third");
    EXPECT_EQ (tuning.scale.description.get(), "Third");
    EXPECT_EQ (pitchTexts (tuning.scale), juce::StringArray ({ "1/1", "100c", "3/2" }));
    EXPECT_EQ (tuning.scale.period.get(), "2/1");
    EXPECT_EQ (tuning.rootNote.get(), 62);
    EXPECT_EQ (xmlOf (tuning.mapping.state), mapping);
    EXPECT_TRUE (processor->undoManager.canUndo()) << "the new current scale can be undone";
    EXPECT_EQ (setting (ApplicationSettings::mostRecentImportDirectoryKey), folder.getFullPathName());
}

TEST_F (FileActionsTest, ImportScalaMakesTheCurrentTuningTheLastFilesRowShownAsSaved)
{
    const auto first = writeFile ("first.scl", "! first.scl\nFirst\n2\n5/4\n2/1\n");
    const auto last = writeFile ("last.scl", "! last.scl\nLast\n3\n100.0\n3/2\n2/1\n");

    auto& tuning = *root.currentTuning;
    tuning.rootNote = 62;
    juce::String previousId;

    // A second import of the same files stores them again, and the current tuning follows the
    // newest row of the last file.
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE ("import " + juce::String (round));
        const auto before = xmlOf (tuning.state);
        processor->undoManager.beginNewTransaction();

        const auto result = actions.importScala ({ first, last });
        ASSERT_FALSE (result.hasReport()) << result.message;
        EXPECT_EQ (userTitles().size(), 2u * (size_t) round);

        const auto id = tuning.scale.id.get();
        EXPECT_NE (id, previousId);
        EXPECT_EQ (tuning.scale.database.get(), DatabaseType::User);
        EXPECT_FALSE (tuning.dirty.get());
        EXPECT_FALSE (tuning.isUnsaved());

        // The row is what the current tuning is: the file's scale with the root that stayed.
        const auto stored = processor->userDatabase.loadScale (id);
        ASSERT_NE (stored, nullptr);
        EXPECT_EQ (stored->scale.title.get(), "last");
        EXPECT_EQ (pitchTexts (stored->scale), pitchTexts (tuning.scale));
        EXPECT_EQ (stored->scale.period.get(), tuning.scale.period.get());
        EXPECT_EQ (stored->rootNote.get(), 62);
        EXPECT_EQ (tuning.rootNote.get(), 62);

        // Undone, the tuning is again the one before, with its own id and mark; redone, the row.
        processor->undoManager.undo();
        EXPECT_EQ (withoutUuids (xmlOf (tuning.state)), withoutUuids (before));
        processor->undoManager.redo();
        EXPECT_EQ (tuning.scale.id.get(), id);
        EXPECT_FALSE (tuning.isUnsaved());

        previousId = id;
    }
}

TEST_F (FileActionsTest, ImportScalaReportsEveryFileItCouldNotTake)
{
    const auto current = xmlOf (root.currentTuning->state);
    actions.limits.maxScalaBytes = 100;

    const auto invalid = writeFile ("invalid.scl", "! invalid.scl\nNo count follows\nthree\n");
    const auto truncated = writeFile ("truncated.scl", "! truncated.scl\nShort\n5\n100.0\n200.0\n");
    const auto large = writeFile ("large.scl", "! large.scl\n" + juce::String::repeatedString ("!", 200) + "\nBig\n1\n2/1\n");
    const auto subfolder = fileNamed ("a folder");
    ASSERT_TRUE (subfolder.createDirectory());
    const auto missing = fileNamed ("missing.scl");
    const auto tuningFile = writeFile ("tuning.scl", FileActions::createTuningFileText (*root.currentTuning).substring (0, 90));

    const auto result = actions.importScala ({ invalid, truncated, large, subfolder, missing, tuningFile });

    EXPECT_TRUE (result.succeeded);
    EXPECT_EQ (result.title, "Import errors");

    const auto lines = juce::StringArray::fromLines (result.message);
    ASSERT_EQ (lines.size(), 6);
    EXPECT_TRUE (lines[0].startsWith ("invalid.scl: ")) << lines[0];
    EXPECT_TRUE (lines[1].startsWith ("truncated.scl: ")) << lines[1];
    EXPECT_EQ (lines[2], "File too large: large.scl");
    EXPECT_EQ (lines[3], "File not found: " + subfolder.getFullPathName());
    EXPECT_EQ (lines[4], "File not found: " + missing.getFullPathName());
    EXPECT_TRUE (lines[5].startsWith ("tuning.scl: ")) << lines[5];

    EXPECT_TRUE (userTitles().empty());
    EXPECT_EQ (xmlOf (root.currentTuning->state), current);
}

TEST_F (FileActionsTest, AScalaFileTheLibraryRefusesIsReportedAndNeverBecomesCurrent)
{
    // The library file itself refuses the row of "refused" (a rule in the file, as another
    // program's schema might hold one): only that insert fails, the rest of the import stays.
    sqlite3_exec (processor->userDatabase.getConnection(),
                  "CREATE TRIGGER RefuseOne BEFORE INSERT ON Scale WHEN NEW.Title = 'refused' "
                  "BEGIN SELECT RAISE(ABORT, 'the row was refused'); END;",
                  nullptr, nullptr, nullptr);

    const auto current = xmlOf (root.currentTuning->state);
    const auto first = writeFile ("first.scl", "! first.scl\nFirst\n2\n5/4\n2/1\n");
    const auto refused = writeFile ("refused.scl", "! refused.scl\nRefused\n1\n3/1\n");

    const auto result = actions.importScala ({ first, refused });

    EXPECT_TRUE (result.succeeded);
    EXPECT_EQ (result.message, "Couldn't add refused.scl to the user database: the row was refused");
    EXPECT_EQ (userTitles(), std::vector<juce::String> { "first" });
    EXPECT_EQ (xmlOf (root.currentTuning->state), current) << "the last file was not stored, so it is not applied";
}

TEST_F (FileActionsTest, ScalaFilesLostWithARolledBackTransactionAreEachReported)
{
    // A failure that makes SQLite roll the whole transaction back (as a full disk does) takes the
    // rows added before it in that transaction with it: each of their files is named, and none
    // becomes the current scale.
    sqlite3_exec (processor->userDatabase.getConnection(),
                  "CREATE TRIGGER RollBack BEFORE INSERT ON Scale WHEN NEW.Title = 'third' "
                  "BEGIN SELECT RAISE(ROLLBACK, 'database or disk is full'); END;",
                  nullptr, nullptr, nullptr);

    const auto current = xmlOf (root.currentTuning->state);
    const auto first = writeFile ("first.scl", "! first.scl\nFirst\n2\n5/4\n2/1\n");
    const auto second = writeFile ("second.scl", "! second.scl\nSecond\n1\n2/1\n");
    const auto third = writeFile ("third.scl", "! third.scl\nThird\n1\n2/1\n");

    const auto result = actions.importScala ({ first, second, third, first });
    const auto lines = juce::StringArray::fromLines (result.message);

    ASSERT_EQ (lines.size(), 3) << result.message;
    EXPECT_EQ (lines[0], "Couldn't add third.scl to the user database: database or disk is full");
    EXPECT_EQ (lines[1], "Couldn't add first.scl to the user database: database or disk is full");
    EXPECT_EQ (lines[2], "Couldn't add second.scl to the user database: database or disk is full");

    // The last file (first.scl again) was stored after the rollback, in a transaction of its own.
    EXPECT_EQ (userTitles(), std::vector<juce::String> { "first" });
    EXPECT_EQ (root.currentTuning->scale.title.get(), "first");
    EXPECT_NE (xmlOf (root.currentTuning->state), current);
}

TEST_F (FileActionsTest, ImportingManyScalaFilesWritesTheLibraryInFewTransactions)
{
    // A transaction per file would write (and wait for) the disk once per file.
    int commits = 0;
    sqlite3_commit_hook (processor->userDatabase.getConnection(), [] (void* count)
    {
        ++*static_cast<int*> (count);
        return 0;
    }, &commits);

    juce::Array<juce::File> files;

    for (int i = 0; i < 50; ++i)
        files.add (writeFile ("scale" + juce::String (i) + ".scl", "! s.scl\nScale\n1\n2/1\n"));

    const auto result = actions.importScala (files);
    sqlite3_commit_hook (processor->userDatabase.getConnection(), nullptr, nullptr);

    EXPECT_FALSE (result.hasReport()) << result.message;
    EXPECT_EQ (userTitles().size(), 50u);
    EXPECT_GE (commits, 1);
    EXPECT_LE (commits, 2) << "fifty small files take far less than one transaction's time";
}

TEST_F (FileActionsTest, ImportScalaReadsLatin1AndNamesScalesAfterTheFile)
{
    const char* latin1Text = "! x\nd\xe9j\xe0 vu\n1\n2/1\n";
    juce::MemoryBlock latin1 (latin1Text, std::strlen (latin1Text));
    const auto withDots = writeFile ("my.old.scale.scl", latin1);
    const auto noExtension = writeFile ("plain", "! plain\nPlain\n1\n3/1\n");

    const auto result = actions.importScala ({ withDots, noExtension });
    EXPECT_TRUE (result.succeeded);
    EXPECT_FALSE (result.hasReport()) << result.message;

    EXPECT_EQ (userTitles(), (std::vector<juce::String> { "my.old.scale", "plain" }));

    const auto entries = processor->userDatabase.getScales ({});
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (processor->userDatabase.loadScale (entries[0].id)->scale.description.get(),
               juce::CharPointer_UTF8 ("d\xc3\xa9j\xc3\xa0 vu"));
    EXPECT_EQ (root.currentTuning->scale.period.get(), "3/1");
}

TEST_F (FileActionsTest, ImportScalaWithNothingChosenSaysNoFilesFound)
{
    const auto before = snapshot();
    const auto result = actions.importScala ({});

    EXPECT_FALSE (result.succeeded);
    EXPECT_EQ (result.title, "Error");
    EXPECT_EQ (result.message, "No files found!");
    expectUnchanged (before);
    EXPECT_FALSE (settings->userSettings->containsKey (ApplicationSettings::mostRecentImportDirectoryKey));
}

TEST_F (FileActionsTest, ExportScalaWritesTheScaleWithWindowsLineEnds)
{
    auto& scale = root.currentTuning->scale;
    scale.state.removeAllChildren (nullptr);

    for (int step = 0; step < 12; ++step)
        scale.addEmptyPitch()->expression = juce::String (step) + "\\12";

    scale.period = "2/1";
    scale.title = "Twelve";

    const auto file = fileNamed ("Twelve.scl");
    const auto result = actions.exportScala (file);
    EXPECT_TRUE (result.succeeded);

    juce::StringArray lines { "! Twelve.scl", "Twelve", "12" };
    for (int cents = 100; cents < 1200; cents += 100)
        lines.add (juce::String (cents) + ".0");
    lines.add ("2/1");

    EXPECT_EQ (bytesOf (file), asBytes (lines.joinIntoString ("\r\n")));
    EXPECT_EQ (setting (ApplicationSettings::mostRecentExportDirectoryKey), folder.getFullPathName());

    // Read back, the file gives the same pitches.
    ASSERT_TRUE (actions.importScala ({ file }).succeeded);
    EXPECT_EQ (pitchTexts (scale), juce::StringArray ({ "1/1", "100c", "200c", "300c", "400c", "500c", "600c",
                                                        "700c", "800c", "900c", "1000c", "1100c" }));
}

TEST_F (FileActionsTest, ExportScalaKeepsLineBreaksOfNamesOutOfTheFileStructure)
{
    auto& scale = root.currentTuning->scale;
    scale.state.removeAllChildren (nullptr);
    scale.addEmptyPitch()->expression = "1/1";
    scale.addEmptyPitch()->expression = "3/2";
    scale.period = "2/1";
    scale.title = "Two\nlines\r\nof title";

    const auto file = fileNamed ("broken\nname.scl");
    ASSERT_TRUE (actions.exportScala (file).succeeded);

    const auto lines = juce::StringArray::fromLines (file.loadFileAsString());
    ASSERT_EQ (lines.size(), 5);
    EXPECT_TRUE (lines[0].startsWith ("! broken"));
    EXPECT_EQ (lines[2], "2");
    EXPECT_EQ (lines[3], "3/2");
    EXPECT_EQ (lines[4], "2/1");

    ASSERT_TRUE (actions.importScala ({ file }).succeeded);
    EXPECT_EQ (pitchTexts (scale), juce::StringArray ({ "1/1", "3/2" }));
}
