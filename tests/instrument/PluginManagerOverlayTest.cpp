/*
 * Opens the Plugin Manager overlay in a full editor whose VST3 and VST search paths point at
 * folders under a temporary home, and checks its table model, options menu, search path editor and
 * layout. SetUp fills the VST3 folder with empty bundle folders, a copy of the test VST3 and a
 * bundle named after the program itself, and copies one VST library into the VST folder. It then
 * writes both paths to the settings and creates the editor. The tests open the manager through
 * main().showOverlay and mostly read its PluginListTableModel rows and blacklist flags. Known
 * types are added by hand where a row must be enabled without a real scan.
 */
#include "../ui/frame/EditorTestFixture.h"
#include "../ui/frame/FrameTestHelpers.h"

#include "app/ApplicationSettings.h"
#include "instrument/MidiEffectPluginHost.h"
#include "instrument/PluginHostProcessor.h"
#include "instrument/PluginListTableModel.h"
#include "instrument/PluginManagerOverlay.h"
#include "instrument/PluginSearchPathOverlay.h"
#include "instrument/SynthProcessor.h"
#include "support/TestPlugins.h"
#include "support/StudioEdition.h"

/*  The Plugin Manager over temporary search paths: the rows (own products left out, the search
    case-insensitive), the crash record making a row red and enabling it again, "Disable all",
    sorting by "Enabled", the search path editor and the layout. */
using namespace editortest;

namespace
{
    class PluginManagerOverlayTest : public EditorTest
    {
    protected:
        void SetUp() override
        {
            EditorTest::SetUp();
            // Load errors are dropped, not shown.
            host().showLoadError = [] (const juce::String&, const juce::String&) {};

            vst3Folder = home->getFolder().getChildFile ("vst3");
            vstFolder = home->getFolder().getChildFile ("vst");
            // Empty folders named as bundles still get rows, so the rows come from what is on the
            // paths; the program's own bundle must be left out, and the nested one shows that
            // subfolders are searched.
            vst3Folder.getChildFile ("Other Synth.vst3").createDirectory();
            vst3Folder.getChildFile ("Kelvara Studio.vst3").createDirectory();
            vst3Folder.getChildFile ("nested/Deep Pad.vst3").createDirectory();
            sineCopy = vst3Folder.getChildFile ("Test Sine Synth.vst3");
            ASSERT_TRUE (testplugins::sineSynthBundle().copyDirectoryTo (sineCopy));
            vstFolder.createDirectory();
            ASSERT_TRUE (juce::File ("/usr/lib/vst/Kars-vst.so").copyFileTo (vstFolder.getChildFile ("Kars-vst.so")));

            // The paths go into the settings before createEditor, so the editor starts from them.
            settings().setValue (ApplicationSettings::getPluginSearchPathKey ("VST3"), vst3Folder.getFullPathName());
            settings().setValue (ApplicationSettings::getPluginSearchPathKey ("VST"), vstFolder.getFullPathName());
            createEditor();
        }

        PluginHostProcessor& host() { return pluginHostOf (*processor); }

        PluginManagerOverlay& openManager()
        {
            // Shows a fresh manager over the host and returns the overlay that main() now holds.
            main().showOverlay (std::make_unique<PluginManagerOverlay> (host()));
            auto* manager = dynamic_cast<PluginManagerOverlay*> (main().getOverlay());
            EXPECT_NE (manager, nullptr);
            return *manager;
        }

        static juce::StringArray names (const PluginListTableModel& model)
        {
            juce::StringArray result;
            for (auto& row : model.rows)
                result.add (row->name);
            // The names are sorted so the checks do not depend on the table's sort order; false
            // makes the sort case-sensitive.
            result.sort (false);
            return result;
        }

        static int rowOf (const PluginListTableModel& model, const juce::String& name)
        {
            for (size_t i = 0; i < model.rows.size(); ++i)
                if (model.rows[i]->name == name)
                    return (int) i;
            // -1 when no row has the name.
            return -1;
        }

        void addKnownType (const juce::File& file, const juce::String& name)
        {
            juce::PluginDescription type;
            type.name = name;
            type.pluginFormatName = "VST3";
            type.fileOrIdentifier = file.getFullPathName();
            // Both ids come from the name's hash, so calls with the same name give the same ids.
            type.uniqueId = type.deprecatedUid = name.hashCode();
            host().knownPlugins.addType (type);
        }

        juce::File vst3Folder, vstFolder, sineCopy;
    };
}

TEST_F (PluginManagerOverlayTest, RowsListEverythingOnThePathsButTheProgramsOwn)
{
    auto& model = openManager().getTableModel();
    EXPECT_EQ (names (model), juce::StringArray ({ "Deep Pad", "Kars-vst", "Other Synth", "Test Sine Synth" }));

    struct Case { const char* search; juce::StringArray expected; };
    const Case cases[] = {
        { "vst3", { "Deep Pad", "Other Synth", "Test Sine Synth" } },   // every VST3 path contains it
        { "VST3", { "Deep Pad", "Other Synth", "Test Sine Synth" } },
        { "oTHer", { "Other Synth" } },
        { "nested", { "Deep Pad" } },                                   // a folder of the path matches
        { "kars", { "Kars-vst" } },
        { "Studio", {} },                                               // only the program itself
        { "", { "Deep Pad", "Kars-vst", "Other Synth", "Test Sine Synth" } },
    };
    // Each filter replaces the last one rather than narrowing it, as the empty search bringing
    // back all four rows shows.
    for (const auto& c : cases)
    {
        model.applySearchFilter (c.search);
        EXPECT_EQ (names (model), c.expected) << c.search;
    }
}

TEST_F (PluginManagerOverlayTest, TheSearchBoxFiltersTheTable)
{
    auto& manager = openManager();
    // Passing true sends the change notification as typing would; the table updates afterwards, so
    // the row count is polled.
    manager.searchBox.setText ("other", true);
    ASSERT_TRUE (frametest::pumpUntil ([&manager] { return manager.pluginList->getTableListBox().getNumRows() == 1; }));
    EXPECT_EQ (manager.getTableModel().getCellText (0, PluginListTableModel::nameColumn), "Other Synth");
    EXPECT_EQ (manager.getTableModel().getCellText (0, PluginListTableModel::formatColumn), "VST3");
}

TEST_F (PluginManagerOverlayTest, ACrashedPluginIsRedAndCanBeEnabledAgain)
{
    const auto record = PluginCrashRecord::getFile();
    ASSERT_TRUE (record.getParentDirectory().createDirectory());
    // The record holds the crashed plug-in's path. Opening the manager must use it to make that
    // row blacklisted and then delete the file, as the checks below show.
    ASSERT_TRUE (record.replaceWithText (sineCopy.getFullPathName()));

    auto& model = openManager().getTableModel();
    EXPECT_FALSE (record.exists());
    const int row = rowOf (model, "Test Sine Synth");
    ASSERT_GE (row, 0);
    EXPECT_TRUE (model.isBlacklisted (row));
    EXPECT_FALSE (model.isBlacklisted (rowOf (model, "Other Synth")));

    // Turning the red row on takes it off the blacklist and scans it.
    model.setEnabled (row, true);
    EXPECT_FALSE (model.isBlacklisted (row));
    // The scan is not immediate, so this polls until the copy's type is known.
    EXPECT_TRUE (frametest::pumpUntil ([this] { return host().knownPlugins.getTypeForFile (sineCopy.getFullPathName()) != nullptr; }));

    model.setEnabled (row, false);
    // Turning the row off removes the type from the known list at once, with no pumping.
    EXPECT_EQ (host().knownPlugins.getTypeForFile (sineCopy.getFullPathName()), nullptr);
}

TEST_F (PluginManagerOverlayTest, APluginThatCrashedWhileLoadedIsOffAndOneClickTurnsItOnAgain)
{
    // Known, then blacklisted by the crash record of a load: its type stays in the list.
    const auto file = sineCopy.getFullPathName();
    ASSERT_TRUE (host().scanAndAddFile (file));
    host().knownPlugins.addToBlacklist (file);

    auto& model = openManager().getTableModel();
    const int row = rowOf (model, "Test Sine Synth");
    ASSERT_GE (row, 0);
    EXPECT_TRUE (model.isBlacklisted (row));
    // A blacklisted row reads as off even though its type is still in the known list.
    EXPECT_FALSE (model.isEnabled (row));

    model.setEnabled (row, true);
    EXPECT_FALSE (model.isBlacklisted (row));
    EXPECT_TRUE (frametest::pumpUntil ([&] { return model.isEnabled (row); }));
}

TEST_F (PluginManagerOverlayTest, DisableAllForgetsEveryPluginButKeepsTheBlacklist)
{
    addKnownType (vst3Folder.getChildFile ("Other Synth.vst3"), "Other Synth");
    addKnownType (vst3Folder.getChildFile ("nested/Deep Pad.vst3"), "Deep Pad");
    host().knownPlugins.addToBlacklist (sineCopy.getFullPathName());

    auto& manager = openManager();
    auto menu = manager.createOptionsMenu();
    juce::StringArray items;
    // Every item's text is collected while the loop runs "Disable all" as it passes.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        items.add (it.getItem().text);
        if (it.getItem().text == "Disable all")
            it.getItem().action();
    }
    // The menu holds exactly these three items, in this order.
    EXPECT_EQ (items, juce::StringArray ({ "Disable all", "Edit VST search path", "Edit VST3 search path" }));
    EXPECT_EQ (host().knownPlugins.getNumTypes(), 0);
    // The blacklisted file keeps its row, and that row stays blacklisted after the known list is
    // emptied.
    EXPECT_TRUE (manager.getTableModel().isBlacklisted (rowOf (manager.getTableModel(), "Test Sine Synth")));
}

TEST_F (PluginManagerOverlayTest, SortingByEnabledPutsEnabledRowsFirst)
{
    addKnownType (vst3Folder.getChildFile ("Other Synth.vst3"), "Other Synth");
    auto& model = openManager().getTableModel();
    // The rows are Deep Pad, Kars-vst, Other Synth and Test Sine Synth, so ascending by name puts
    // Deep Pad first and descending puts Test Sine Synth first; only Other Synth is a known type,
    // so it leads when sorted by Enabled.
    model.sortOrderChanged (PluginListTableModel::nameColumn, true);
    EXPECT_EQ (model.rows.front()->name, "Deep Pad");
    model.sortOrderChanged (PluginListTableModel::nameColumn, false);
    EXPECT_EQ (model.rows.front()->name, "Test Sine Synth");
    model.sortOrderChanged (PluginListTableModel::enabledColumn, true);
    EXPECT_EQ (model.rows.front()->name, "Other Synth");
    // getCellText reads the rows in sorted order, so row 0 is the first row after sorting.
    EXPECT_EQ (model.getCellText (0, PluginListTableModel::nameColumn), "Other Synth");
}

TEST_F (PluginManagerOverlayTest, TheSearchPathEditorWritesAndRemovesItsKey)
{
    auto& manager = openManager();
    // This starts from the last format and switches to the one named VST3 when it is present.
    auto* vst3 = host().formatManager.getFormat (host().formatManager.getNumFormats() - 1);
    for (auto* format : host().formatManager.getFormats())
        if (format->getName() == "VST3")
            vst3 = format;
    const auto key = ApplicationSettings::getPluginSearchPathKey ("VST3");

    manager.showPluginSearchPathOverlay (*vst3);
    ASSERT_NE (manager.searchPathOverlay.getComponent(), nullptr);
    EXPECT_EQ (manager.searchPathOverlay->getBounds(), manager.pluginList->getBounds());
    // The overlay starts from the path SetUp wrote.
    EXPECT_EQ (manager.searchPathOverlay->pathList.getPath().toString(), vst3Folder.getFullPathName());

    juce::FileSearchPath other;
    other.add (vst3Folder.getChildFile ("nested"));
    manager.searchPathOverlay->pathList.setPath (other);
    // Deleting the overlay writes its path back into the settings and filters the rows again, as
    // the checks below show.
    delete manager.searchPathOverlay.getComponent();
    EXPECT_EQ (settings().getValue (key), vst3Folder.getChildFile ("nested").getFullPathName());
    // Only the nested folder is left on the VST3 path, so Other Synth and Test Sine Synth drop out
    // while the VST row stays.
    EXPECT_EQ (names (manager.getTableModel()), juce::StringArray ({ "Deep Pad", "Kars-vst" }));   // re-filtered

    manager.showPluginSearchPathOverlay (*vst3);
    manager.searchPathOverlay->pathList.setPath ({});
    delete manager.searchPathOverlay.getComponent();
    // An empty path removes the key rather than storing an empty value.
    EXPECT_FALSE (settings().containsKey (key));
}

TEST_F (PluginManagerOverlayTest, TheTableIsCentredAndNeverWiderThanTheWindow)
{
    auto& manager = openManager();
    const int columns = manager.pluginList->getTableListBox().getHeader().getTotalWidth();
    manager.setSize (1200, 700);
    // The table is the header's width plus 4, capped at the window width less 25: 1175 for 1200,
    // and 475 for 500, where the cap wins.
    EXPECT_EQ (manager.pluginList->getWidth(), juce::jmin (1175, columns + 4));
    // The table is centred by integer division of the space left over.
    EXPECT_EQ (manager.pluginList->getX(), (1200 - manager.pluginList->getWidth()) / 2);
    manager.setSize (500, 700);
    EXPECT_EQ (manager.pluginList->getWidth(), 475);
    // The frame starts 38 down, and the list sits 23 below the frame's top.
    EXPECT_EQ (manager.paintContext.frameBounds.getY(), 38);
    EXPECT_EQ (manager.pluginList->getY(), 38 + 23);

    manager.closeButton.triggerClick();
    // Closing takes effect through the message loop, so this polls until main() holds no overlay.
    EXPECT_TRUE (frametest::pumpUntil ([this] { return main().getOverlay() == nullptr; }));
}
