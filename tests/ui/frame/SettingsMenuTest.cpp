/*
 * Drives SettingsMenu over a real KelvaraStudioAudioProcessor and checks what each menu item does:
 * the chooser it asks for, the files it writes, the settings keys and RootData it changes, the
 * undo history and the errors it reports. The fixture replaces the menu's hooks (launchChooser,
 * report, confirmOverwrite, openUrl, showDialog) with recorders. As a result choose() runs an
 * item's action synchronously, and the chooser answers at once with nextChoice. Every test runs
 * under a TemporaryHome whose folder the tests treat as the user's home. The last tests use real
 * desktop windows: the standalone window, the editor's menu bar and a real file chooser.
 */
#include <gtest/gtest.h>

#include "app/KelvaraStandaloneFilterWindow.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "support/DamagedStateText.h"
#include "support/TemporaryHome.h"
#include "ui/frame/AboutDialog.h"
#include "ui/frame/FrameTestHelpers.h"
#include "ui/frame/KelvaraStudioAudioProcessorEditor.h"
#include "ui/frame/PluginEditor.h"
#include "ui/frame/SettingsMenu.h"
#include "ui/frame/UrlOpener.h"
#include "support/ScopedWrapperType.h"

namespace
{
    // A MidiInputDevices that reports no devices and ignores enable requests; it is handed to the
    // standalone window further down.
    class NoMidiInputs : public MidiInputDevices
    {
    public:
        juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return {}; }
        void setDeviceEnabled (const juce::String&, bool) override {}
    };

    /** The menu item at a path such as "Scaling > 125%", or null. */
    const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& path)
    {
        // Splits at the first " > ": "Scaling > 125%" gives head "Scaling" and rest "125%". A path
        // without the separator gives the whole path as head and an empty rest.
        const auto head = path.upToFirstOccurrenceOf (" > ", false, false);
        const auto rest = path.fromFirstOccurrenceOf (" > ", false, false);

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            // Only the first non-separator item whose text equals head is considered; a later item
            // with the same text is never reached.
            if (item.isSeparator || item.text != head)
                continue;

            if (rest.isEmpty())
                return &item;

            // If path is left over but the item has no submenu, the result is null rather than a
            // match.
            return item.subMenu != nullptr ? findItem (*item.subMenu, rest) : nullptr;
        }

        return nullptr;
    }

    juce::StringArray itemTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;

        // Covers the top level only; a separator becomes "-" so the expected lists show where the
        // groups split.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().isSeparator ? "-" : it.getItem().text);

        return texts;
    }

    juce::StringArray tickedTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;

        // The second iterator argument makes the search recursive, so ticks anywhere in the
        // submenus are collected.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().isTicked)
                texts.add (it.getItem().text);

        return texts;
    }

    class SettingsMenuTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (folder.createDirectory());

            // The chooser answers inside the call with nextChoice, so the action has finished by
            // the time choose() returns. An empty nextChoice is how a cancelled chooser looks.
            menu->launchChooser = [this] (const SettingsMenu::ChooserRequest& request, SettingsMenu::ChosenCallback onChosen)
            {
                requests.push_back (request);
                onChosen (nextChoice);
            };
            menu->report = [this] (const juce::String& title, const juce::String& message) { reports.add (title + ": " + message); };
            // Records the question and replaces the file only when agreeToReplace is set, which
            // lets a test decline.
            menu->confirmOverwrite = [this] (const juce::File& file, std::function<void()> replace)
            {
                overwriteQuestions.add (file);

                if (agreeToReplace)
                    replace();
            };
            menu->openUrl = [this] (const juce::URL& url) { openedUrls.add (url.toString (true)); };
            menu->showDialog = [this] (std::unique_ptr<Dialog> dialog) { dialogs.push_back (std::move (dialog)); };
        }

        /** Runs the action of the item at the path, as a click on it would. */
        void choose (const juce::String& path)
        {
            // Builds a fresh menu each time, so ticks and enabled states reflect the current
            // settings rather than an earlier build.
            const auto built = menu->createMenu();
            const auto* item = findItem (built, path);
            // These fatal assertions end only this helper; the calling test carries on with the
            // failure recorded.
            ASSERT_NE (item, nullptr) << path;
            ASSERT_TRUE (item->isEnabled) << path;
            ASSERT_TRUE (item->action != nullptr) << path;
            item->action();
        }

        void chooseFile (const juce::String& path, const juce::File& file)
        {
            // Sets the single file that the next chooser will answer with.
            nextChoice = { file };
            choose (path);
        }

        juce::String setting (const char* key) const { return settings->userSettings->getValue (key); }

        // Members are constructed in declaration order, so the temporary home exists before the
        // processor, the menu and the shared settings. root refers into processor and must follow
        // it. Destruction runs in reverse, so the menu goes before the processor it was given.
        TemporaryHome home;
        std::unique_ptr<KelvaraStudioAudioProcessor> processor = std::make_unique<KelvaraStudioAudioProcessor>();
        RootData& root = processor->rootData;
        juce::TextButton settingsButton;
        std::unique_ptr<SettingsMenu> menu = std::make_unique<SettingsMenu> (*processor, settingsButton);
        juce::SharedResourcePointer<ApplicationSettings> settings;
        // A subfolder of the home, created in SetUp, for the files the tests write and read.
        juce::File folder = home.getFolder().getChildFile ("files");

        std::vector<SettingsMenu::ChooserRequest> requests;
        // The files the next chooser answers with; empty means cancelled.
        juce::Array<juce::File> nextChoice;
        juce::StringArray reports;
        juce::Array<juce::File> overwriteQuestions;
        bool agreeToReplace = true;
        juce::StringArray openedUrls;
        std::vector<std::unique_ptr<Dialog>> dialogs;
    };
}

//==============================================================================
TEST_F (SettingsMenuTest, ListsEveryItemInOrder)
{
    const auto built = menu->createMenu();

    // Separators show as "-". No "Audio/MIDI settings" item appears outside a standalone window.
    EXPECT_EQ (itemTexts (built), juce::StringArray ({ "About", "-", "Manual", "-", "Save preset", "Load preset", "-",
                                                       "Save tuning XML", "Load tuning XML", "-", "Export user tunings",
                                                       "Import user tunings", "-", "Import Scala", "Export Scala", "-",
                                                       "Keyboard size", "Scaling", "-", "MIDI Ctrl Filter" }));

    EXPECT_EQ (itemTexts (*findItem (built, "Keyboard size")->subMenu),
               juce::StringArray ({ "Hidden", "Small", "Medium", "Large" }));
    EXPECT_EQ (itemTexts (*findItem (built, "Scaling")->subMenu),
               juce::StringArray ({ "50%", "75%", "100%", "125%", "150%" }));

    // The walk is recursive, so every item, including those in submenus, must be enabled.
    for (juce::PopupMenu::MenuItemIterator it (built, true); it.next();)
        EXPECT_TRUE (it.getItem().isSeparator || it.getItem().isEnabled) << it.getItem().text;
}

TEST_F (SettingsMenuTest, EachFileActionAsksItsChooserForTheRightFiles)
{
    using Flags = juce::FileBrowserComponent::FileChooserFlags;
    const int save = Flags::saveMode | Flags::canSelectFiles;
    const int open = Flags::openMode | Flags::canSelectFiles;
    // Only the Scala import may pick folders and several items at once.
    const int scalaImport = open | Flags::canSelectDirectories | Flags::canSelectMultipleItems;

    // With no folder used yet the choosers open in Documents (here missing, so the home
    // folder), never in the working folder; save choosers suggest a name.
    const auto start = home.getFolder();
    const auto title = root.currentTuning->scale.title.get();
    // The default tuning's title, which names the suggested save files.
    ASSERT_EQ (title, "12-tone Equal Temperament");

    const struct
    {
        const char* item;
        const char* title;
        const char* pattern;
        int flags;
        juce::File startFile;
    } cases[] = {
        { "Save preset", "Save", "*.preset", save, start.getChildFile (title + ".preset") },
        { "Load preset", "Load", "*.preset", open, start },
        { "Save tuning XML", "Save as XML", "*.tuning", save, start.getChildFile (title + ".tuning") },
        { "Load tuning XML", "Load", "*.tuning", open, start },
        { "Export user tunings", "Save as XML", "*.xml", save, start.getChildFile ("User tunings.xml") },
        { "Import user tunings", "Load", "*.xml", open, start },
        { "Import Scala", "Import", "*.scl", scalaImport, start },
        { "Export Scala", "Export", "*.scl", save, start.getChildFile (title + ".scl") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        requests.clear();
        choose (c.item);

        // Each action asks for exactly one chooser; requests is cleared before each case.
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].title, c.title);
        EXPECT_EQ (requests[0].pattern, c.pattern);
        EXPECT_EQ (requests[0].flags, c.flags);
        EXPECT_EQ (requests[0].startFolder, c.startFile);
    }
}

TEST_F (SettingsMenuTest, SaveChoosersSuggestAUsableNameInDocuments)
{
    const auto documents = home.getFolder().getChildFile ("Documents");
    ASSERT_TRUE (documents.createDirectory());

    // The slash, colon and question mark are dropped from the title, which gives "BohlenPierce
    // 13.scl".
    root.currentTuning->scale.title = "Bohlen/Pierce: 13?";
    choose ("Export Scala");
    ASSERT_EQ (requests.size(), 1u);
    // Documents exists here, so it is the start folder instead of the home.
    EXPECT_EQ (requests[0].startFolder, documents.getChildFile ("BohlenPierce 13.scl"));

    root.presetName = "My set";
    choose ("Save preset");
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[1].startFolder, documents.getChildFile ("My set.preset")) << "a preset keeps its own name";

    // A title made only of spaces leaves nothing to suggest, so the chooser starts on the folder
    // itself.
    root.currentTuning->scale.title = "  ";
    choose ("Save tuning XML");
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_EQ (requests[2].startFolder, documents) << "no name to suggest";
}

TEST_F (SettingsMenuTest, ChoosersStartInTheFolderLastUsed)
{
    const auto saveFolder = folder.getChildFile ("saved");
    const auto loadFolder = folder.getChildFile ("loaded");
    const auto importFolder = folder.getChildFile ("imported");
    const auto exportFolder = folder.getChildFile ("exported");

    for (const auto& f : { saveFolder, loadFolder, importFolder, exportFolder })
        ASSERT_TRUE (f.createDirectory());

    auto* userSettings = settings->userSettings;
    // Four keys are stored. The save-side actions (Save preset, Save tuning XML, Export user
    // tunings) read the save key, and the load-side actions read the load key. The two Scala items
    // use their own import and export keys.
    userSettings->setValue (ApplicationSettings::mostRecentSaveDirectoryKey, saveFolder.getFullPathName());
    userSettings->setValue (ApplicationSettings::mostRecentLoadDirectoryKey, loadFolder.getFullPathName());
    userSettings->setValue (ApplicationSettings::mostRecentImportDirectoryKey, importFolder.getFullPathName());
    userSettings->setValue (ApplicationSettings::mostRecentExportDirectoryKey, exportFolder.getFullPathName());

    const auto title = root.currentTuning->scale.title.get();
    const std::pair<const char*, juce::File> cases[] = {
        { "Save preset", saveFolder.getChildFile (title + ".preset") },  { "Load preset", loadFolder },
        { "Save tuning XML", saveFolder.getChildFile (title + ".tuning") }, { "Load tuning XML", loadFolder },
        { "Export user tunings", saveFolder.getChildFile ("User tunings.xml") }, { "Import user tunings", loadFolder },
        { "Import Scala", importFolder }, { "Export Scala", exportFolder.getChildFile (title + ".scl") },
    };

    for (const auto& [item, expected] : cases)
    {
        SCOPED_TRACE (item);
        requests.clear();
        choose (item);
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].startFolder, expected);
    }

    // A folder that has gone since is not offered: the chooser would start in the working folder.
    saveFolder.deleteRecursively();
    requests.clear();
    choose ("Save preset");
    ASSERT_EQ (requests.size(), 1u);
    // The expected start is the home folder with the suggested name, the same as when no folder
    // was recorded and Documents is missing.
    EXPECT_EQ (requests[0].startFolder, home.getFolder().getChildFile (title + ".preset"));
}

TEST_F (SettingsMenuTest, ACancelledChooserChangesAndReportsNothing)
{
    root.presetName = "before";
    root.currentTuning->rootFrequency = 300.0;
    // Changing the root frequency leaves undo history, which a completed load would clear (see
    // PresetsSaveAndLoadThroughTheMenu).
    ASSERT_TRUE (processor->undoManager.canUndo());
    const auto state = root.state.createXml()->toString();
    const auto userScales = processor->userDatabase.getScales ({}).size();

    for (const auto* item : { "Save preset", "Load preset", "Save tuning XML", "Load tuning XML", "Export user tunings",
                              "Import user tunings", "Import Scala", "Export Scala" })
    {
        SCOPED_TRACE (item);
        // An empty answer, as a cancelled chooser gives.
        nextChoice.clear();
        choose (item);
    }

    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
    EXPECT_EQ (root.state.createXml()->toString(), state);
    EXPECT_EQ (root.presetName.get(), "before");
    EXPECT_TRUE (processor->undoManager.canUndo());
    EXPECT_EQ (processor->userDatabase.getScales ({}).size(), userScales);
    // No most-recent folder is stored either: the user settings hold no keys at all.
    EXPECT_TRUE (settings->userSettings->getAllProperties().size() == 0) << settings->userSettings->getAllProperties().getDescription();
    // Nothing has been written into the files folder.
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
}

TEST_F (SettingsMenuTest, SavingAddsTheMissingExtension)
{
    // The extension is added unless the name already ends with it in any letter case, so
    // "UPPER.SCL" is kept; "song.txt" still gains ".preset".
    const struct
    {
        const char* item;
        const char* chosen;
        const char* written;
    } cases[] = {
        { "Save preset", "song", "song.preset" },
        { "Save preset", "song.txt", "song.txt.preset" },
        { "Save preset", "kept.preset", "kept.preset" },
        { "Save tuning XML", "scale", "scale.tuning" },
        { "Export user tunings", "mine", "mine.xml" },
        { "Export Scala", "twelve", "twelve.scl" },
        { "Export Scala", "UPPER.SCL", "UPPER.SCL" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        // No file exists beforehand at any of these names, so no overwrite question is expected.
        chooseFile (c.item, folder.getChildFile (c.chosen));
        EXPECT_TRUE (folder.getChildFile (c.written).existsAsFile());
    }

    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
    EXPECT_TRUE (overwriteQuestions.isEmpty());
    // The name "scale" comes from the tuning XML save. Saving a preset or a tuning XML renames the
    // preset after the file, while the later user-tunings and Scala exports leave the name alone.
    EXPECT_EQ (root.presetName.get(), "scale");
}

TEST_F (SettingsMenuTest, SavingOverAnExistingFileAsksFirst)
{
    const auto target = folder.getChildFile ("song.preset");
    ASSERT_TRUE (target.replaceWithText ("keep me"));
    root.presetName = "before";

    agreeToReplace = false;
    // The question names the file with its extension added (song.preset). Declining leaves its
    // text and the preset name unchanged.
    chooseFile ("Save preset", folder.getChildFile ("song"));

    ASSERT_EQ (overwriteQuestions.size(), 1);
    EXPECT_EQ (overwriteQuestions[0], target);
    EXPECT_EQ (target.loadFileAsString(), "keep me");
    EXPECT_EQ (root.presetName.get(), "before");

    agreeToReplace = true;
    chooseFile ("Save preset", folder.getChildFile ("song"));

    EXPECT_EQ (overwriteQuestions.size(), 2);
    // Agreeing writes over the old text and renames the preset after the file.
    EXPECT_NE (target.loadFileAsString(), "keep me");
    EXPECT_EQ (root.presetName.get(), "song");
    EXPECT_TRUE (reports.isEmpty());
}

TEST_F (SettingsMenuTest, FailuresAreReportedWithTheirTitles)
{
    const auto blocker = folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));

    // blocker is a plain file, so no path inside it can be written. Further down, loading the
    // blocker's text fails because it is neither a tuning file nor a user-tunings file.
    chooseFile ("Save preset", blocker.getChildFile ("song"));
    chooseFile ("Load preset", folder.getChildFile ("missing.preset"));
    chooseFile ("Load tuning XML", blocker);
    chooseFile ("Import user tunings", blocker);

    const auto empty = folder.getChildFile ("empty.scl");
    ASSERT_TRUE (empty.create());
    chooseFile ("Import Scala", empty);

    // Each report is the hook's title, a colon and the message, in the order the actions ran; the
    // empty Scala file is named in its report.
    EXPECT_EQ (reports, juce::StringArray ({ "Error whilst saving: Couldn't write to the specified file!",
                                             "Error whilst loading: Couldn't read from the specified file!",
                                             "Error whilst loading: The file is not a tuning file.",
                                             "Import error: Invalid user tunings file.",
                                             "Import errors: File empty: empty.scl" }));
}

TEST_F (SettingsMenuTest, PresetsSaveAndLoadThroughTheMenu)
{
    root.currentTuning->scale.title = "Saved";
    chooseFile ("Save preset", folder.getChildFile ("state"));

    root.currentTuning->scale.title = "Changed";
    root.presetName = "other";
    // Loading restores the saved title and names the preset after the file, so state.preset gives
    // "state".
    chooseFile ("Load preset", folder.getChildFile ("state.preset"));

    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
    EXPECT_EQ (root.currentTuning->scale.title.get(), "Saved");
    EXPECT_EQ (root.presetName.get(), "state");
    // A load clears the undo history.
    EXPECT_FALSE (processor->undoManager.canUndo());
    // The save and the load each record their folder under their own key.
    EXPECT_EQ (setting (ApplicationSettings::mostRecentSaveDirectoryKey), folder.getFullPathName());
    EXPECT_EQ (setting (ApplicationSettings::mostRecentLoadDirectoryKey), folder.getFullPathName());
}

TEST_F (SettingsMenuTest, ScalaImportTakesSeveralFilesAtOnce)
{
    const auto first = folder.getChildFile ("first.scl");
    const auto second = folder.getChildFile ("second.scl");
    // Small Scala files: a comment line, a description, a note count, then the notes.
    ASSERT_TRUE (first.replaceWithText ("! first.scl\nFirst\n1\n2/1\n"));
    ASSERT_TRUE (second.replaceWithText ("! second.scl\nSecond\n2\n3/2\n2/1\n"));

    nextChoice = { first, second };
    choose ("Import Scala");

    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
    EXPECT_EQ (processor->userDatabase.getScales ({}).size(), 2u);
    // The new current tuning is the last file imported, titled after its file name "second" rather
    // than its description line "Second".
    EXPECT_EQ (root.currentTuning->scale.title.get(), "second");
    EXPECT_EQ (setting (ApplicationSettings::mostRecentImportDirectoryKey), folder.getFullPathName());
}

TEST_F (SettingsMenuTest, ScalaNotesWithoutAFrequencyAreRefusedWithTheirLine)
{
    const auto before = root.currentTuning->state.createXml()->toString();
    const auto negative = folder.getChildFile ("negative.scl");
    const auto huge = folder.getChildFile ("huge.scl");
    ASSERT_TRUE (negative.replaceWithText ("! negative.scl\nFive notes\n5\n9/8\n5/4\n-1/1\n3/2\n2/1\n"));
    // A value in cents so large that its ratio is not finite.
    ASSERT_TRUE (huge.replaceWithText ("! huge.scl\nHuge\n2\n9/8\n1.7976931348623157e308\n"));

    nextChoice = { negative, huge };
    choose ("Import Scala");

    // The errors from both files arrive in one report, joined by a newline, each prefixed by its
    // file name.
    EXPECT_EQ (reports, juce::StringArray ({ "Import errors: negative.scl: line 6: \"-1/1\" has a negative numerator or denominator\n"
                                             "huge.scl: line 5: \"1.7976931348623157e308\" is a value in cents without a finite, positive ratio" }));
    // Nothing is added to the user database and the current tuning is unchanged.
    EXPECT_TRUE (processor->userDatabase.getScales ({}).empty());
    EXPECT_EQ (root.currentTuning->state.createXml()->toString(), before);
}

TEST_F (SettingsMenuTest, ScalaNotesBelowTheUnisonSurviveAnExportAndANewImport)
{
    const auto file = folder.getChildFile ("below.scl");
    // The notes -100 cents and 1/2 both lie below the unison.
    ASSERT_TRUE (file.replaceWithText ("! below.scl\nBelow the unison\n5\n-100.0\n1/2\n9/8\n3/2\n2/1\n"));

    const auto expressions = [this]
    {
        juce::StringArray texts;
        for (auto& pitch : root.currentTuning->scale.getPitches (true))
            texts.add (pitch->expression.get());
        return texts;
    };

    chooseFile ("Import Scala", file);
    // The imported pitches are listed from the lowest up, with 1/1 inserted: 1/2, an octave down,
    // comes before -100 cents, which is written "-100c".
    const juce::StringArray imported { "1/2", "-100c", "1/1", "9/8", "3/2" };
    EXPECT_EQ (expressions(), imported);

    const auto exported = folder.getChildFile ("exported.scl");
    chooseFile ("Export Scala", exported);
    // The export leaves out 1/1, keeps the same order and writes cents as "-100.0". It ends with
    // the period 2/1 and takes the description "below" from the imported file's name.
    EXPECT_EQ (juce::StringArray::fromLines (exported.loadFileAsString()),
               juce::StringArray ({ "! exported.scl", "below", "5", "1/2", "-100.0", "9/8", "3/2", "2/1" }));

    // Importing the exported file gives back the same pitches and period.
    chooseFile ("Import Scala", exported);
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
    EXPECT_EQ (expressions(), imported);
    EXPECT_EQ (root.currentTuning->scale.period.get(), "2/1");
}

TEST_F (SettingsMenuTest, AnImportErrorAboutAVeryLongLineEndsWithItsReason)
{
    // Quoted whole, a line of a megabyte made the box wider than the window and cut its reason off.
    const auto file = folder.getChildFile ("long.scl");
    ASSERT_TRUE (file.replaceWithText ("! long.scl\nLong\n1\n3/2" + juce::String::repeatedString ("x", 1 << 20) + "\n"));

    chooseFile ("Import Scala", file);

    ASSERT_EQ (reports.size(), 1);
    // The quote is cut to its first 40 characters ("3/2" plus 37 x's) and followed by "...", so
    // the reason stays at the end.
    EXPECT_EQ (reports[0], "Import errors: long.scl: line 4: \"3/2" + juce::String::repeatedString ("x", 37)
                               + "...\" is neither a ratio nor a value in cents");
}

TEST_F (SettingsMenuTest, APresetWhoseInstrumentStateCannotBeReadIsRefusedWithThatReason)
{
    juce::MemoryBlock blob;
    // A real saved state is taken and only its instrument-state attribute is changed, so
    // everything else in the preset is readable.
    processor->getStateInformation (blob);
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("loadedPluginState", "-1.AAAA");
    // presetName is set so that a load that went through would show.
    xml->setAttribute ("presetName", "damaged");
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);

    const auto file = folder.getChildFile ("damaged.preset");
    ASSERT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));
    root.presetName = "before";
    const auto before = root.state.createXml()->toString();

    chooseFile ("Load preset", file);

    EXPECT_EQ (reports, juce::StringArray ({ "Error whilst loading: The instrument's state in the preset could not be read." }));
    // A refused preset leaves RootData as it was.
    EXPECT_EQ (root.state.createXml()->toString(), before);
}

TEST_F (SettingsMenuTest, APresetWhoseInstrumentStateTextIsDamagedIsRefusedAndChangesNothing)
{
    // JUCE's reader skips the letters it does not know and hands the instrument a state with
    // every later bit shifted; the preset is otherwise whole, so only this check stops it.
    const auto good = damagedstate::sampleInstrumentState().toBase64Encoding();
    const auto savedTitle = root.currentTuning->scale.title.get();
    juce::MemoryBlock saved;
    // The processor's current state is the base of each preset written below.
    processor->getStateInformation (saved);

    // Writes the base state with the given instrument-state text to the same file each time,
    // overwriting the previous one.
    const auto presetWith = [&] (const juce::String& instrumentState)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        xml->setAttribute ("loadedPluginState", instrumentState);
        xml->setAttribute ("presetName", "saved");
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);

        const auto file = folder.getChildFile ("amsynth.preset");
        EXPECT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));
        return file;
    };

    root.presetName = "before";
    root.currentTuning->scale.title = "Edited";
    // Closes the edits into an undoable step, so a canUndo that survives each refusal shows the
    // history was kept.
    processor->undoManager.beginNewTransaction();
    const auto before = root.state.createXml()->toString();

    for (const auto& damage : damagedstate::damagedCopiesOf (good))
    {
        SCOPED_TRACE (damage.name);
        reports.clear();
        // Each damaged copy goes through the full load path of the menu item.
        chooseFile ("Load preset", presetWith (damage.text));

        EXPECT_EQ (reports, juce::StringArray ({ "Error whilst loading: The instrument's state in the preset could not be read." }));
        EXPECT_EQ (root.state.createXml()->toString(), before) << "scale, preset name and instrument state as they were";
        EXPECT_TRUE (processor->undoManager.canUndo()) << "the undo history is kept";
    }

    // The text as the program writes it loads.
    reports.clear();
    chooseFile ("Load preset", presetWith (good));
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
    // The instrument state is taken over exactly as written.
    EXPECT_EQ (root.loadedPluginState.get(), good);
    EXPECT_EQ (root.currentTuning->scale.title.get(), savedTitle);
    // The preset name follows the file name, not the presetName attribute "saved" written into the
    // file.
    EXPECT_EQ (root.presetName.get(), "amsynth");
}

//==============================================================================
TEST_F (SettingsMenuTest, ScalingTicksTheStoredScaleAndStoresTheChosenOne)
{
    // No scale is stored yet, and the menu then ticks 100%.
    EXPECT_FALSE (settings->userSettings->containsKey (ApplicationSettings::globalScaleKey));
    EXPECT_TRUE (tickedTexts (*findItem (menu->createMenu(), "Scaling")->subMenu) == juce::StringArray ({ "100%" }));

    choose ("Scaling > 125%");
    // Choosing 125% stores 125, and the next menu ticks that item.
    EXPECT_EQ (settings->getGlobalScale(), 125);
    EXPECT_EQ (tickedTexts (*findItem (menu->createMenu(), "Scaling")->subMenu), juce::StringArray ({ "125%" }));

    // A stored scale the menu does not offer is shown as what the editor makes of it.
    settings->userSettings->setValue (ApplicationSettings::globalScaleKey, 5000);
    EXPECT_EQ (tickedTexts (*findItem (menu->createMenu(), "Scaling")->subMenu), juce::StringArray ({ "100%" }));
}

TEST_F (SettingsMenuTest, KeyboardSizeTicksAndSetsTheStoredSize)
{
    // Small stands for size 1; the Large and Hidden choices below set 3 and 0.
    root.midiKeyboardSize = 1;
    EXPECT_EQ (tickedTexts (*findItem (menu->createMenu(), "Keyboard size")->subMenu), juce::StringArray ({ "Small" }));

    choose ("Keyboard size > Large");
    EXPECT_EQ (root.midiKeyboardSize.get(), 3);

    choose ("Keyboard size > Hidden");
    EXPECT_EQ (root.midiKeyboardSize.get(), 0);
    EXPECT_EQ (tickedTexts (*findItem (menu->createMenu(), "Keyboard size")->subMenu), juce::StringArray ({ "Hidden" }));
}

TEST_F (SettingsMenuTest, MidiControlFilterTogglesUndoably)
{
    root.filterMidiControlMessages = false;
    // The history is cleared so that canUndo below can only come from the toggle.
    processor->undoManager.clearUndoHistory();
    EXPECT_FALSE (findItem (menu->createMenu(), "MIDI Ctrl Filter")->isTicked);

    choose ("MIDI Ctrl Filter");
    EXPECT_TRUE (root.filterMidiControlMessages.get());
    EXPECT_TRUE (findItem (menu->createMenu(), "MIDI Ctrl Filter")->isTicked);
    EXPECT_TRUE (processor->undoManager.canUndo());

    // Undo returns the flag to false.
    processor->undoManager.undo();
    EXPECT_FALSE (root.filterMidiControlMessages.get());

    // Two toggles in a row bring the flag back to false.
    processor->undoManager.beginNewTransaction();
    choose ("MIDI Ctrl Filter");
    choose ("MIDI Ctrl Filter");
    EXPECT_FALSE (root.filterMidiControlMessages.get());
}

TEST_F (SettingsMenuTest, ScalaImportWithOnlyAFolderChosenDoesNothing)
{
    // JUCE's own chooser answers Open with nothing selected by the folder it shows.
    nextChoice = { folder };
    choose ("Import Scala");

    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
    EXPECT_EQ (processor->userDatabase.getScales ({}).size(), 0u);
    // A folder on its own imports nothing and records no import folder.
    EXPECT_FALSE (settings->userSettings->containsKey (ApplicationSettings::mostRecentImportDirectoryKey));

    // Beside chosen files a folder is passed over too.
    const auto scale = folder.getChildFile ("one.scl");
    ASSERT_TRUE (scale.replaceWithText ("! one.scl\nOne\n1\n2/1\n"));
    nextChoice = { folder, scale };
    choose ("Import Scala");

    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
    // Next to a file, the folder is skipped and the one scale is imported without error.
    EXPECT_EQ (processor->userDatabase.getScales ({}).size(), 1u);
}

TEST_F (SettingsMenuTest, ManualWithoutABrowserTellsTheUserTheAddress)
{
    // The menu's own way of opening, with an opener program that fails as a missing browser does.
    UrlOpener opener ({ "/bin/false" });
    // openUrlWith builds the menu's own opener hook on top of UrlOpener, replacing the recorder
    // set in SetUp.
    menu->openUrl = SettingsMenu::openUrlWith (*menu, opener);
    choose ("Manual");

    // The failure is reported asynchronously. The test waits until the opener has stopped watching
    // and a report has arrived, then runs posted messages so that a second report would be
    // counted.
    ASSERT_TRUE (frametest::pumpUntil ([&] { return ! opener.isWatching() && ! reports.isEmpty(); }));
    ASSERT_TRUE (frametest::runPostedMessages());
    ASSERT_EQ (reports.size(), 1);
    EXPECT_TRUE (reports[0].startsWith (juce::String (SettingsMenu::couldNotOpenTitle) + ": ")) << reports[0];
    // The report carries the address of the manual.
    EXPECT_TRUE (reports[0].contains (SettingsMenu::defaultManualAddress)) << reports[0];
}

TEST_F (SettingsMenuTest, ManualOpensTheAddressFromTheSettings)
{
    choose ("Manual");
    ASSERT_EQ (openedUrls.size(), 1);
    EXPECT_EQ (openedUrls[0], SettingsMenu::defaultManualAddress);
    // The default address ends in /pdf/manual; a manualAddressKey value in the user settings
    // replaces it.
    EXPECT_TRUE (openedUrls[0].endsWith ("/pdf/manual"));

    settings->userSettings->setValue (SettingsMenu::manualAddressKey, "https://example.org/pdf/manual");
    choose ("Manual");
    ASSERT_EQ (openedUrls.size(), 2);
    EXPECT_EQ (openedUrls[1], "https://example.org/pdf/manual");
}

TEST_F (SettingsMenuTest, AboutShowsTheAboutDialog)
{
    choose ("About");
    ASSERT_EQ (dialogs.size(), 1u);
    EXPECT_NE (dynamic_cast<AboutDialog*> (dialogs[0].get()), nullptr);
}

TEST_F (SettingsMenuTest, AudioMidiSettingsNeedAStandaloneWindow)
{
    // The item is not offered outside a standalone wrapper.
    EXPECT_EQ (findItem (menu->createMenu(), "Audio/MIDI settings"), nullptr);

    // Switches the wrapper type to standalone for this scope.
    const ScopedWrapperType standalone (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (findItem (menu->createMenu(), "Audio/MIDI settings"), nullptr) << "no window on the desktop";

    juce::PropertySet windowSettings;
    KelvaraStandalonePluginHolder::Services services;
    // The services give the window a silent processor and no MIDI inputs.
    services.createProcessor = [] { return std::make_unique<frametest::SilentProcessor>(); };
    services.createMidiInputs = [] (juce::AudioDeviceManager&) { return std::make_unique<NoMidiInputs>(); };
    auto window = std::make_unique<KelvaraStandaloneFilterWindow> ("Kelvara Studio", juce::Colours::black, &windowSettings,
                                                                   std::move (services));

    const auto built = menu->createMenu();
    const auto texts = itemTexts (built);
    // The item sits directly before Keyboard size.
    EXPECT_EQ (texts.indexOf ("Audio/MIDI settings"), texts.indexOf ("Keyboard size") - 1);

    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    // The dialog appears through the message loop, so pumpUntil waits for a DialogWindow to show
    // up among the desktop's components.
    choose ("Audio/MIDI settings");

    juce::DialogWindow* shown = nullptr;
    ASSERT_TRUE (frametest::pumpUntil ([&]
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
                shown = dialog;

        return shown != nullptr;
    }));
    EXPECT_GT (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
    // The dialog is deleted before the window is released.
    delete shown;
    window = nullptr;
}

//==============================================================================
TEST_F (SettingsMenuTest, TheSettingsButtonOfTheMenuBarOpensTheMenu)
{
    // A real editor on the desktop; the PluginEditor child that holds the menu bar is found below.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);

    auto* pluginEditor = dynamic_cast<PluginEditor*> (editor->getChildComponent (0));
    // The first child is tried first, then each child in turn until a PluginEditor turns up.
    for (int i = 0; pluginEditor == nullptr && i < editor->getNumChildComponents(); ++i)
        pluginEditor = dynamic_cast<PluginEditor*> (editor->getChildComponent (i));
    ASSERT_NE (pluginEditor, nullptr);

    auto& bar = pluginEditor->menuBar;

    // The button's click handler opens the menu at once. (Through the message loop, a test
    // process that another one on the same X display has taken the focus from would see
    // JUCE close the menu again before it could be looked at.)
    ASSERT_NE (bar.settingsButton.onClick, nullptr);
    bar.settingsButton.onClick();
    // The open menu is the modal component.
    EXPECT_NE (juce::Component::getCurrentlyModalComponent(), nullptr);
    // dismissAllActiveMenus returns true only when a menu was open; the test then waits until
    // nothing modal is left.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the menu was shown";
    EXPECT_TRUE (frametest::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));

    // Its About item shows the About box as the main component's overlay.
    ASSERT_NE (bar.settingsMenu, nullptr);
    // Called directly rather than through the menu item.
    bar.settingsMenu->showAbout();
    auto* overlay = dynamic_cast<Dialog::Overlay*> (pluginEditor->getOverlay());
    ASSERT_NE (overlay, nullptr);
    EXPECT_NE (dynamic_cast<AboutDialog*> (overlay->dialog.get()), nullptr);

    // The editor is destroyed here, while the fixture's processor still exists.
    editor = nullptr;
}

TEST_F (SettingsMenuTest, TheRealChooserIsKeptUntilTheNextActionAndClosedWithTheMenu)
{
    // A window on the desktop with the settings button in it, for the real chooser.
    juce::Component window;
    window.setSize (400, 300);
    window.addAndMakeVisible (settingsButton);
    window.addToDesktop (0);
    window.setVisible (true);

    // This menu keeps its own hooks, so savePreset launches a real file chooser and holds it in
    // fileChooser.
    auto realMenu = std::make_unique<SettingsMenu> (*processor, settingsButton);
    realMenu->savePreset();
    ASSERT_NE (realMenu->fileChooser, nullptr);
    auto* first = realMenu->fileChooser.get();

    realMenu->exportScala();
    ASSERT_NE (realMenu->fileChooser, nullptr);
    // A new action replaces the held chooser with a new one.
    EXPECT_NE (realMenu->fileChooser.get(), first);
    ASSERT_TRUE (frametest::runPostedMessages());

    // Destroying the menu must close its chooser, leaving nothing modal afterwards.
    realMenu = nullptr;
    EXPECT_TRUE (frametest::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
}
