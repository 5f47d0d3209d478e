// The application object and the shell around the program's real processor: start, state kept
// across runs, reset, quit, all on a machine without sound card or MIDI devices.

#include "app/ApplicationSettings.h"
#include "app/StandaloneFilterApp.h"
#include "app/SafeFileWriter.h"
#include "app/StandaloneSettings.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "instrument/LoadedPluginEditorOverlay.h"
#include "instrument/MidiEffectPluginHost.h"
#include "instrument/PluginHostEditor.h"
#include "instrument/PluginHostProcessor.h"
#include "instrument/SynthProcessor.h"
#include "support/DamagedStateText.h"
#include "support/FakeWindowManager.h"
#include "support/TestPlugins.h"
#include "support/TopLevelWindowWatcher.h"
#include "StandaloneTestDoubles.h"
#include "TestStandaloneApp.h"
#include "support/WindowPixels.h"
#include "ui/frame/EditorTestFixture.h"
#include "ui/frame/KelvaraStudioAudioProcessorEditor.h"
#include "ui/frame/SettingsMenu.h"
#include "ui/frame/UIColours.h"
#include "ui/frame/FrameTestHelpers.h"
#include "support/StudioEdition.h"

#include <gtest/gtest.h>

using namespace standalone_test;

namespace
{
    // Reaches the running processor through the main window, so it needs a started app whose main
    // window still exists: call it only between initialise and shutdown. Both editions are read
    // through this one processor type.
    KelvaraStudioAudioProcessor& processorOf (StandaloneFilterApp& app)
    {
        return *dynamic_cast<KelvaraStudioAudioProcessor*> (app.getMainWindow()->getAudioProcessor());
    }

    /** A program started in a fresh home folder, shut down when the test ends. */
    struct StartedApp
    {
        // The app is built here, after the restorer and the temporary home, because members are
        // made in declaration order. Shutdown runs in the destructor's body, before the app, home
        // and wrapper type are torn down in reverse order.
        explicit StartedApp (const Edition& edition = studioEdition()) : app (edition) { app.initialise ({}); }
        ~StartedApp() { app.shutdown(); }

        // Declared first so it outlives the app and puts the plug-in wrapper type back only after
        // the app is gone.
        ScopedWrapperTypeRestorer wrapperTypeRestorer;
        // Declared before the app so every settings file the app opens lands in this temporary
        // folder.
        ScopedTemporaryHome home;
        TestApp app;
    };

    // Gives null when the processor has no editor open or its editor is of another type, so
    // callers check before use.
    KelvaraStudioAudioProcessorEditor* editorOf (StandaloneFilterApp& app)
    {
        return dynamic_cast<KelvaraStudioAudioProcessorEditor*> (processorOf (app).getActiveEditor());
    }

    // Each edition gets its own file, named after its product name, under the home's .config
    // folder. For "Kelvara Studio" this is .config/Tessary Audio/Kelvara Studio/Standalone/Kelvara
    // Studio.settings.
    juce::File settingsFileUnder (const juce::File& home, const juce::String& productName)
    {
        return home.getChildFile (".config/Tessary Audio/Kelvara Studio/Standalone").getChildFile (productName + ".settings");
    }
}

// One home is shared by both editions, which is fine here because only file names are compared and
// nothing is written.
TEST (StandaloneFilterApp, NamesAndSettingsFileFollowTheEdition)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;

    for (const auto& edition : { studioEdition(), Edition::midiEffect() })
    {
        SCOPED_TRACE (edition.productName);
        // Cleared before each app is built, so the check that the wrapper type reads Standalone
        // proves this round's constructor set it, not the previous round.
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;

        TestApp app (edition);

        EXPECT_EQ (app.getApplicationName(), edition.productName);
        EXPECT_EQ (app.getApplicationVersion(), "1.0.0");
        EXPECT_TRUE (app.moreThanOneInstanceAllowed());
        EXPECT_EQ (juce::PluginHostType::getPluginLoadedAs(), juce::AudioProcessor::wrapperType_Standalone);
        ASSERT_NE (app.getSettings(), nullptr);
        EXPECT_EQ (app.getSettings()->getFile(), settingsFileUnder (home.get(), edition.productName));
    }
}

// A watcher opened before the app exists sees every top-level window the start makes, including
// any shown and hidden again before the main window settles.
TEST (StandaloneFilterApp, EachProgramShowsOnlyItsMainWindowAtStart)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;

    for (const auto& edition : { studioEdition(), Edition::midiEffect() })
    {
        SCOPED_TRACE (edition.productName);
        TopLevelWindowWatcher watcher;
        ASSERT_TRUE (watcher.isOpen());

        TestApp app (edition);
        app.initialise ({});
        auto* window = app.getMainWindow();
        // The window may be shown only after queued messages run, so the message loop is pumped
        // until the watcher has seen it.
        ASSERT_TRUE (frametest::pumpUntil ([&] { watcher.update(); return watcher.hasBeenShown (*window); }));

        // One window, made once, at its own size: no window made and thrown away on the way.
        const auto windows = watcher.getWindowsOfTheProgramOf (*window);
        ASSERT_EQ (windows.size(), 1u);
        EXPECT_EQ (windows[0].timesShown, 1);
        // Compared as strings so a failure prints both sizes readably.
        EXPECT_EQ (windows[0].sizeWhenShown.toString(), juce::Point<int> (window->getWidth(), window->getHeight()).toString());

        app.shutdown();
    }
}

// Both editions are checked for the warning bar and for the input-mute button in the audio
// settings.
TEST (StandaloneFilterApp, NeitherProgramWarnsOfAFeedbackLoopItCannotHave)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;

    // Kelvara Studio has no audio input; the MIDI effect's output is always silent.
    // Whether a component that matches is visible together with all its parents up to the top.
    const auto findShowing = [] (juce::Component& top, auto matches)
    {
        // A std::function is needed because the lambda calls itself. A hidden component ends the
        // search of its whole subtree, so a match only counts when every parent up to the top is
        // visible too.
        std::function<bool (juce::Component&)> search = [&] (juce::Component& c)
        {
            if (! c.isVisible())
                return false;

            if (matches (c))
                return true;

            for (auto* child : c.getChildren())
                if (search (*child))
                    return true;

            return false;
        };

        return search (top);
    };

    for (const auto& edition : { studioEdition(), Edition::midiEffect() })
    {
        SCOPED_TRACE (edition.productName);
        TestApp app (edition);
        app.initialise ({});
        auto* window = app.getMainWindow();
        // The holder decides whether to warn of feedback, so it is asked directly as well as
        // through what the window shows.
        auto& holder = *window->pluginHolder;
        auto* editor = processorOf (app).getActiveEditor();

        EXPECT_FALSE (holder.getProcessorHasPotentialFeedbackLoop());
        // A warning bar would take space above the editor, making the content taller than the
        // editor.
        EXPECT_EQ (window->getContentComponent()->getHeight(), editor->getHeight()) << "no bar above the editor";
        EXPECT_FALSE (findShowing (*window, [] (juce::Component& c) { return c.getName() == "notification"; }));

        // The audio settings offer no "Mute audio input" either.
        holder.showAudioSettingsDialog();
        auto& modal = *juce::ModalComponentManager::getInstance();
        // The dialog must be the only modal component, so index 0 is the audio settings.
        ASSERT_EQ (modal.getNumModalComponents(), 1);
        EXPECT_FALSE (findShowing (*modal.getModalComponent (0), [] (juce::Component& c)
        {
            auto* button = dynamic_cast<juce::Button*> (&c);
            return button != nullptr && button->getButtonText() == "Mute audio input";
        }));

        // The dialog is closed and the loop pumped until it is gone before shutdown, so no modal
        // component outlives the app and leaks into the next round.
        modal.cancelAllModalComponents();
        ASSERT_TRUE (frametest::pumpUntil ([&] { return modal.getNumModalComponents() == 0; }));
        app.shutdown();
    }
}

TEST (StandaloneFilterApp, StartsWithoutDevicesAndKeepsStateAndPlaceAcrossRuns)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    // Known before the app starts so the file can be checked after the app is gone.
    const auto settingsFile = settingsFileUnder (home.get(), "Kelvara Studio");

    {
        TestApp app (studioEdition());
        app.initialise ({});

        auto* window = app.getMainWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (window->isVisible());
        EXPECT_EQ (window->getName(), "Kelvara Studio");
        // The test machine has no sound card, so a start that needed one would fail here rather
        // than open a device.
        EXPECT_EQ (window->getDeviceManager().getCurrentAudioDevice(), nullptr);
        EXPECT_FALSE (window->pluginHolder->getProcessorHasPotentialFeedbackLoop()) << "Kelvara Studio has no audio input";
        EXPECT_EQ (processorOf (app).getActiveEditor() != nullptr, true);

        processorOf (app).rootData.presetName = "kept across runs";
        // Moved by a small offset so the saved place differs from wherever the start put the
        // window.
        window->setTopLeftPosition (window->getPosition() + juce::Point<int> (7, 9));
        const auto position = window->getPosition();

        // What the close button does before quitting.
        window->pluginHolder->savePluginState();
        // Shutdown must write the file itself, with no timer running afterwards, which the
        // existence check just below relies on.
        app.shutdown();

        // Shutdown deletes the main window, so later code must not keep the old pointer.
        EXPECT_EQ (app.getMainWindow(), nullptr);
        ASSERT_TRUE (settingsFile.existsAsFile()) << "written at shut-down, not 3 s later";

        // A separate reader sees only what reached the disk, not what the running app holds in
        // memory.
        juce::PropertiesFile written (settingsFile, StandaloneSettings::getStorageOptions ("Kelvara Studio"));
        EXPECT_EQ (written.getIntValue (StandaloneSettings::windowXKey), position.x);
        EXPECT_EQ (written.getIntValue (StandaloneSettings::windowYKey), position.y);
        EXPECT_TRUE (written.containsKey (StandaloneSettings::audioSetupKey));
        // The mute flag is stored as true even though this program has no input; the default given
        // here is false, so the check only passes if the key was written.
        EXPECT_TRUE (written.getBoolValue (StandaloneSettings::shouldMuteInputKey, false));
        EXPECT_TRUE (written.containsKey (StandaloneSettings::filterStateKey));
    }

    // A second app in the same home reads the file the first one wrote, which is what carries the
    // preset name across runs.
    TestApp again (studioEdition());
    again.initialise ({});
    EXPECT_EQ (processorOf (again).rootData.presetName.get(), "kept across runs");
    again.shutdown();
}

TEST (StandaloneFilterApp, UnderAWindowManagerTheFramesPlaceIsKeptSoTheWindowDoesNotCreepDown)
{
    // Started through the fixture so the home and shutdown are handled for the whole test.
    StartedApp started;
    auto& app = started.app;
    auto* window = app.getMainWindow();

    // A window manager that puts a frame with a 20-pixel title bar around the window. It puts a
    // new window's frame where the window asks to be, so the frame's corner is what comes back.
    const juce::BorderSize<int> frame { 20, 1, 1, 1 };
    // The frame size arrives as an asynchronous message, so the loop is pumped until the peer
    // reports exactly this frame before the place is read.
    ASSERT_TRUE (FakeWindowManager::announceFrame (*window, frame));
    ASSERT_TRUE (frametest::pumpUntil ([&]
    {
        const auto known = window->getPeer()->getFrameSizeIfPresent();
        return known && *known == frame;
    }));

    // This is where the content area sits, inside the frame.
    const auto content = window->getPosition();
    window->pluginHolder->savePluginState();
    app.shutdown();   // where the window writes its place

    juce::PropertiesFile written (settingsFileUnder (started.home.get(), "Kelvara Studio"), StandaloneSettings::getStorageOptions ("Kelvara Studio"));
    // The frame's corner, not the content's, is saved. With content at (100, 200) and frame {20,
    // 1, 1, 1}, the file holds (99, 180), and the next start puts the frame there, bringing the
    // content back to (100, 200). Saving the content's corner would move the window 20 pixels down
    // on each restart.
    EXPECT_EQ (written.getIntValue (StandaloneSettings::windowXKey), content.x - 1);
    EXPECT_EQ (written.getIntValue (StandaloneSettings::windowYKey), content.y - 20);
}

TEST (StandaloneFilterApp, AtEveryInterfaceScaleTheFirstStartCentresTheWholeWindowOnTheDisplay)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (primary, nullptr);
    const auto userArea = primary->userArea;

    // Each scale gets its own fresh home, so every round is a first start with no saved place.
    for (const int percent : { 100, 125, 150 })
    {
        SCOPED_TRACE (percent);
        ScopedTemporaryHome home;
        // The scale is set in the shared application settings before the app is built, so the
        // first window is laid out at that scale from the start.
        juce::SharedResourcePointer<ApplicationSettings> applicationSettings;
        applicationSettings->userSettings->setValue (ApplicationSettings::globalScaleKey, percent);

        TestApp app (studioEdition());
        app.initialise ({});
        const auto bounds = app.getMainWindow()->getBounds();

        EXPECT_TRUE (userArea.contains (bounds)) << bounds.toString() << " in " << userArea.toString();
        // One pixel of slack allows for the halving of an odd difference between the display and
        // window sizes.
        EXPECT_NEAR (bounds.getCentreX(), userArea.getCentreX(), 1);
        EXPECT_NEAR (bounds.getCentreY(), userArea.getCentreY(), 1);

        app.shutdown();
    }
}

TEST (StandaloneFilterApp, QuitAndStartAgainRestoresTuningModesPlaceAndSize)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    // A fixed full-HD display makes the saved place and size fit on screen on any test machine, so
    // restoring them is not clamped.
    editortest::ScopedDisplays screen (editortest::ScopedDisplays::fullHd());

    const juce::Point<int> position { 210, 140 };
    const juce::Point<int> editorSize { 1300, 700 };
    juce::String tuningTitle;

    // The first round saves as the close button does; the second relies only on shutdown, as a
    // plain quit would.
    for (const bool byCloseButton : { true, false })
    {
        SCOPED_TRACE (byCloseButton ? "closed by its button" : "a plain quit, as Ctrl+C gives");

        {
            TestApp app (studioEdition());
            app.initialise ({});
            auto& program = processorOf (app);
            auto& root = program.rootData;

            // Another tuning, as Next in the menu bar would load it.
            const auto scales = program.publicDatabase.getScales ({});
            // The third scale in the database is used, so at least three are needed.
            ASSERT_GE (scales.size(), 3u);
            auto loaded = program.publicDatabase.loadScale (juce::String (scales[2].id));
            ASSERT_NE (loaded, nullptr);
            root.currentTuning->setState (*loaded);
            // The title is kept outside the round's scope to compare after the restart.
            tuningTitle = root.currentTuning->scale.title.get();

            root.inputMidiMode = MidiMode::MPE;
            root.synthMode = SynthMode::RetunedMidi;
            root.outputMidiMode = MidiMode::MultiChannel;

            auto* window = app.getMainWindow();
            // The editor is resized rather than the window, since the editor size is what the test
            // restores.
            window->getAudioProcessor()->getActiveEditor()->setSize (editorSize.x, editorSize.y);
            window->setTopLeftPosition (position);

            if (byCloseButton)
                window->pluginHolder->savePluginState();

            app.shutdown();
        }

        TestApp again (studioEdition());
        again.initialise ({});
        auto& root = processorOf (again).rootData;
        auto* window = again.getMainWindow();
        auto* editor = window->getAudioProcessor()->getActiveEditor();

        EXPECT_EQ (root.currentTuning->scale.title.get(), tuningTitle);
        EXPECT_EQ (root.inputMidiMode.get(), MidiMode::MPE);
        EXPECT_EQ (root.synthMode.get(), SynthMode::RetunedMidi);
        EXPECT_EQ (root.outputMidiMode.get(), MidiMode::MultiChannel);
        EXPECT_EQ (juce::Point<int> (editor->getWidth(), editor->getHeight()), editorSize);
        EXPECT_EQ (window->getPosition(), position);

        // Back to a fresh start for the next round.
        again.getSettings()->clear();
        again.getSettings()->saveIfNeeded();
        // Detaching the holder's settings keeps this shutdown from writing the round's state back
        // into the file just cleared.
        again.getMainWindow()->pluginHolder->settings = nullptr;
        again.shutdown();
    }
}

TEST (StandaloneFilterApp, KeyboardSizeAndLegendChosenBeforeClosingComeBackAtTheNextStart)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    editortest::ScopedDisplays screen (editortest::ScopedDisplays::fullHd());

    // Gives -1 when no editor is open, so a missing editor cannot pass for a footer of height 0.
    const auto footerHeightOf = [] (StandaloneFilterApp& app)
    {
        auto* editor = editorOf (app);
        return editor != nullptr ? editor->pluginEditor->footer.getHeight() : -1;
    };

    // Rounds share one home, so each round starts from the previous round's saved state; ending
    // with size 0 shows that a smaller choice also comes back.
    for (const int size : { 2, 3, 0 })
    {
        // The size indexes the menu's name list, so only values that list covers may be used here.
        SCOPED_TRACE (SettingsMenu::keyboardSizeNames[size]);

        {
            TestApp app (studioEdition());
            app.initialise ({});
            auto* editor = editorOf (app);
            ASSERT_NE (editor, nullptr);
            ASSERT_NE (editor->pluginEditor->menuBar.settingsMenu, nullptr);

            // What the settings menu's "Keyboard size" entry and the legend's button do.
            editor->pluginEditor->menuBar.settingsMenu->setKeyboardSize (size);
            // The legend is expanded for the nonzero sizes and collapsed for 0, so both of its
            // states are saved and restored.
            processorOf (app).rootData.latticeLegendExpanded = size != 0;
            // The footer is 80 pixels per size step: size 3 gives 240, size 0 gives no footer.
            EXPECT_EQ (footerHeightOf (app), 80 * size);

            // What the close button does before quitting.
            app.getMainWindow()->pluginHolder->savePluginState();
            app.shutdown();
        }

        TestApp again (studioEdition());
        again.initialise ({});
        EXPECT_EQ (processorOf (again).rootData.midiKeyboardSize.get(), size);
        EXPECT_EQ (processorOf (again).rootData.latticeLegendExpanded.get(), size != 0);
        // The restored size must also lay out the footer again at the next start, not just sit in
        // the stored data.
        EXPECT_EQ (footerHeightOf (again), 80 * size);
        again.shutdown();
    }
}

TEST (StandaloneFilterApp, ALargerInterfaceScaleGrowsTheWindowAndPaintsAllOfItWithoutTheMouseMoving)
{
    StartedApp started;
    auto& app = started.app;

    auto* window = app.getMainWindow();
    auto* editor = editorOf (app);
    ASSERT_NE (editor, nullptr);

    // Reads what is actually on screen in the window, not what the editor believes it painted.
    WindowPixels pixels (*window);
    ASSERT_TRUE (pixels.isOpen());

    // Points in the editor's margin along its right and bottom edges, where only its own
    // background shows (the resize corner left out).
    const auto marginPoints = [&]
    {
        // Recomputed on each call because the editor's area changes as the scale grows.
        const auto area = window->getLocalArea (editor, editor->getLocalBounds());
        juce::Array<juce::Point<int>> points;

        for (const auto fraction : { 0.2f, 0.4f, 0.6f, 0.8f })
        {
            // Two pixels in from the right edge, at 20%, 40%, 60% and 80% of the height; the
            // bottom edge gets the same four fractions across its width, eight points in all. The
            // bottom right corner, where the resize handle sits, is never sampled.
            points.add ({ area.getRight() - 2, area.getY() + juce::roundToInt ((float) area.getHeight() * fraction) });
            points.add ({ area.getX() + juce::roundToInt ((float) area.getWidth() * fraction), area.getBottom() - 2 });
        }

        return points;
    };

    // The window must first be fully painted at the start scale, so a later failure is due to the
    // scale change.
    ASSERT_TRUE (frametest::pumpUntil ([&] { return pixels.showColour (marginPoints(), UIColours::mainBackground); }));
    // The bottom right minus the top left gives the width and height as a point.
    const auto sizeBefore = window->getBounds().getBottomRight() - window->getPosition();

    for (const int percent : { 125, 150 })
    {
        SCOPED_TRACE (percent);
        editor->pluginEditor->menuBar.settingsMenu->setGlobalScale (percent);

        // The scale changes through queued messages, so the loop is pumped until the editor
        // reports it, for example 1.25 for 125 percent.
        ASSERT_TRUE (frametest::pumpUntil ([&] { return juce::approximatelyEqual (editor->getScale(), (float) percent / 100.0f); }));
        EXPECT_GT (window->getWidth(), sizeBefore.x);
        EXPECT_GT (window->getHeight(), sizeBefore.y);
        // Nothing moves the mouse here, so the margins must repaint from the resize alone.
        EXPECT_TRUE (frametest::pumpUntil ([&] { return pixels.showColour (marginPoints(), UIColours::mainBackground); }))
            << "the bottom right margin shows " << pixels.getPixel (marginPoints().getLast()).toDisplayString (false);
    }
}

TEST (StandaloneFilterApp, ChoosingAnInstrumentThatFitsTheWindowLeavesTheWindowsSize)
{
    StartedApp started;
    auto& app = started.app;

    auto& program = processorOf (app);
    auto& host = pluginHostOf (program);
    // The test sine synth must be scanned into the known list first, or its menu entry would not
    // exist.
    ASSERT_TRUE (host.scanAndAddFile (testplugins::sineSynthBundle().getFullPathName()));

    auto* editor = editorOf (app);
    ASSERT_NE (editor, nullptr);
    auto* chooser = dynamic_cast<PluginHostEditor*> (editor->pluginEditor->menuBar.pluginHostEditor.get());
    ASSERT_NE (chooser, nullptr);

    // What a click on a plug-in menu entry does.
    const auto choose = [&] (const juce::String& entry)
    {
        // The same type list is used to build the menu and read its result, so item IDs map back
        // to the right plug-in.
        const auto types = chooser->knownPlugins.getTypes();
        auto menu = chooser->createPluginMenu (types);

        // Passing true also walks submenus, so an entry nested under a manufacturer or category is
        // found.
        for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        {
            auto& item = items.getItem();

            if (item.text != entry)
                continue;

            // Some entries carry their own action, others only an ID the chooser resolves; both
            // paths are taken as a click would take them.
            if (item.action != nullptr)
                item.action();
            else
                chooser->handleMenuResult (item.itemID, types);

            return true;
        }

        // False when no entry has this text, which fails the caller's assertion instead of
        // silently doing nothing.
        return false;
    };

    const auto instrumentEditorShown = [&]
    {
        auto* overlay = dynamic_cast<LoadedPluginEditorOverlay*> (editor->pluginEditor->getOverlay());
        // The instrument counts as shown only when the overlay holds the hosted instance's current
        // editor, not an older one.
        return host.getInstance() != nullptr && overlay != nullptr
            && overlay->editor.get() == host.getInstance()->getActiveEditor();
    };

    auto* window = app.getMainWindow();
    const auto windowSize = window->getBounds().getBottomRight() - window->getPosition();
    const auto editorSize = juce::Point<int> (editor->getWidth(), editor->getHeight());

    // Three rounds, each switching from the simple synth to the sine synth, so a size that grows
    // by a little on each load would show.
    for (int load = 1; load <= 3; ++load)
    {
        SCOPED_TRACE (load);
        ASSERT_TRUE (choose (PluginHostEditor::simpleSynthItemText));
        ASSERT_TRUE (choose ("Test Sine Synth"));
        ASSERT_TRUE (frametest::pumpUntil (instrumentEditorShown));

        EXPECT_EQ (juce::Point<int> (editor->getWidth(), editor->getHeight()).toString(), editorSize.toString());
        EXPECT_EQ ((window->getBounds().getBottomRight() - window->getPosition()).toString(), windowSize.toString());
        // The stored window size must stay the editor's own size too, or the next start would
        // reopen larger.
        EXPECT_EQ (program.rootData.windowSize.get().toString(), editorSize.toString());
    }
}

TEST (StandaloneFilterApp, ResetToDefaultStateGivesAFreshProcessor)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    TestApp app (studioEdition());
    app.initialise ({});
    auto* window = app.getMainWindow();

    processorOf (app).rootData.presetName = "before reset";
    window->pluginHolder->savePluginState();
    // The settings must hold a saved state first, so that the reset is seen to remove it.
    auto* settings = app.getSettings();
    ASSERT_TRUE (settings->containsKey (StandaloneSettings::filterStateKey));

    window->handleMenuResult (4);

    // The fresh processor comes with an empty preset name.
    EXPECT_EQ (processorOf (app).rootData.presetName.get(), juce::String());
    // The saved state is also removed, so the next start does not bring back the old one.
    EXPECT_FALSE (settings->containsKey (StandaloneSettings::filterStateKey));
    // The player must be running the new processor, not the one it replaced, and the new processor
    // must have its editor open.
    EXPECT_EQ (window->pluginHolder->player.getCurrentProcessor(), window->getAudioProcessor());
    EXPECT_NE (window->getAudioProcessor()->getActiveEditor(), nullptr);

    app.shutdown();
}

TEST (StandaloneFilterApp, StateFilesOfTheOptionsMenuRoundTripTheRealState)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    TestApp app (studioEdition());
    app.initialise ({});
    auto& holder = *app.getMainWindow()->pluginHolder;
    const auto file = home.get().getChildFile ("my.state");

    processorOf (app).rootData.presetName = "saved to file";
    processorOf (app).rootData.midiKeyboardSize = 3;
    // The state file is written while the keyboard size is 3, then the size is changed to 2 before
    // loading.
    ASSERT_TRUE (holder.saveStateToFile (file));

    processorOf (app).rootData.presetName = "changed";
    processorOf (app).rootData.midiKeyboardSize = 2;
    ASSERT_TRUE (holder.loadStateFromFile (file));
    EXPECT_EQ (processorOf (app).rootData.presetName.get(), "saved to file");
    // The keyboard size is not taken from the file: after loading it is still 2, the value set
    // just before.
    EXPECT_EQ (processorOf (app).rootData.midiKeyboardSize.get(), 2) << "the size describes this window, not the state";

    // A file that is no state of this program changes nothing and says so.
    const auto notAState = home.get().getChildFile ("notes.txt");
    // XML that looks like this program's data but is not in its state format must be refused.
    ASSERT_TRUE (notAState.replaceWithText ("<Data presetName=\"from a text file\"/>"));
    processorOf (app).rootData.presetName = "kept";
    EXPECT_FALSE (holder.loadStateFromFile (notAState));
    EXPECT_EQ (processorOf (app).rootData.presetName.get(), "kept");

    auto& modal = *juce::ModalComponentManager::getInstance();
    // The refusal is shown as an alert window, which must be the first modal component.
    auto* alert = modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0)) : nullptr;
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Error whilst loading");
    EXPECT_TRUE (alert->getDescription().endsWith ("Couldn't read from the specified file!"));
    modal.cancelAllModalComponents();
    // The alert is closed and the loop pumped until it is gone, so it does not outlive the app.
    EXPECT_TRUE (frametest::pumpUntil ([&] { return modal.getNumModalComponents() == 0; }));

    app.shutdown();
}

TEST (StandaloneFilterApp, SystemQuitSavesTheStateAndQuitsAtOnceWithoutOpenDialogs)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    TestApp app (studioEdition());
    app.initialise ({});
    auto* settings = app.getSettings();
    processorOf (app).rootData.presetName = "saved by quit";

    // With no dialog open, one quit request goes through at once and the state is saved into the
    // settings.
    app.systemRequestedQuit();

    EXPECT_EQ (app.quitRequests, 1);
    EXPECT_TRUE (settings->containsKey (StandaloneSettings::filterStateKey));
    app.shutdown();
}

TEST (StandaloneFilterApp, SystemQuitClosesOpenDialogsFirstAndQuitsShortlyAfter)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    TestApp app (studioEdition());
    app.initialise ({});
    auto& modal = *juce::ModalComponentManager::getInstance();

    app.getMainWindow()->pluginHolder->showAudioSettingsDialog();
    ASSERT_EQ (modal.getNumModalComponents(), 1);

    // With the audio settings open, the first request only closes the dialog and does not quit
    // yet.
    app.systemRequestedQuit();
    EXPECT_EQ (app.quitRequests, 0) << "not refused, but not yet: the dialog goes first";

    // The request comes again 100 ms later, once the dialog is gone.
    ASSERT_TRUE (frametest::pumpUntil ([&] { return app.quitRequests > 0; }));

    EXPECT_EQ (modal.getNumModalComponents(), 0);
    EXPECT_EQ (app.quitRequests, 1);
    app.shutdown();
}

TEST (StandaloneFilterApp, ASavedStateThatCannotBeReadIsSaidOnceAndKeptBesideTheNewFile)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;

    for (const auto& edition : { studioEdition(), Edition::midiEffect() })
    {
        // Each text stands as a saved state that cannot be read; every one must give the same
        // outcome.
        for (const auto* badState : { "-1.AAAA", "4444444444444444444444.AAAA", "12.not a state" })
        {
            SCOPED_TRACE (edition.productName + " " + badState);
            const auto file = settingsFileUnder (home.get(), edition.productName);
            // The unreadable file is kept beside the settings file under this name.
            const auto kept = file.getSiblingFile (file.getFileName() + ".unreadable");
            {
                SettingsFile written (file, StandaloneSettings::getStorageOptions (edition.productName));
                written.setValue (StandaloneSettings::filterStateKey, juce::String (badState));
                // A second value is written as well, so the file is more than the state alone.
                written.setValue (StandaloneSettings::windowXKey, 40);
            }

            TestApp app (edition);
            app.initialise ({});

            ASSERT_NE (app.getMainWindow(), nullptr);
            EXPECT_TRUE (app.getMainWindow()->isVisible());
            EXPECT_EQ (processorOf (app).rootData.presetName.get(), juce::String()) << "the defaults";
            // Exactly one message, naming the edition, and no repeat for the same file.
            EXPECT_EQ (app.startMessages, juce::StringArray ("The saved state could not be read; " + edition.productName
                                                             + " started with its defaults."));
            EXPECT_TRUE (kept.loadFileAsString().contains (badState)) << "kept beside the file";

            processorOf (app).rootData.presetName = "new state";
            app.systemRequestedQuit();
            app.shutdown();

            // The quit saves the new state into the settings file but leaves the kept copy
            // untouched.
            EXPECT_TRUE (kept.loadFileAsString().contains (badState)) << "a good save never replaces the copy";
            EXPECT_FALSE (file.loadFileAsString().contains (badState));
            // Deleted each round so the next round's check sees a fresh copy, not one left from
            // before.
            ASSERT_TRUE (kept.deleteFile());
        }
    }
}

namespace
{
    /** Leaves the program a last session, the preset "saved", whose hosted instrument's state is
        the text; returns the settings file it is kept in. */
    juce::File writeLastSessionWithInstrumentState (const juce::File& home, const Edition& edition, const juce::String& instrumentState)
    {
        // The state is built the way the processor stores it: XML turned into binary, then encoded
        // as the settings file keeps it.
        juce::XmlElement saved ("Data");
        saved.setAttribute ("presetName", "saved");
        saved.setAttribute ("loadedPluginState", instrumentState);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (saved, blob);

        const auto file = settingsFileUnder (home, edition.productName);
        // The writer goes out of scope at return, before any app opens the file.
        SettingsFile written (file, StandaloneSettings::getStorageOptions (edition.productName));
        written.setValue (StandaloneSettings::filterStateKey, StandaloneSettings::encodeState (blob));
        return file;
    }

    /** Kelvara Studio refuses such a session and starts with its defaults; nothing in the MIDI
        effect reads the instrument's state, so it comes back there as it was saved. */
    void expectStartedFromLastSessionOnlyWhereNothingReadsIt (TestApp& app, const Edition& edition,
                                                              const juce::String& instrumentState)
    {
        auto& root = processorOf (app).rootData;

        // The two editions are expected to differ: only the MIDI effect leaves the instrument's
        // state unread.
        if (edition.isMidiEffect())
        {
            EXPECT_TRUE (app.startMessages.isEmpty()) << app.startMessages.joinIntoString ("\n");
            EXPECT_EQ (root.presetName.get(), "saved");
            EXPECT_EQ (root.loadedPluginState.get(), instrumentState);
        }
        else
        {
            // Studio reads the instrument's state at start, fails, and falls back to its defaults
            // with one message.
            EXPECT_EQ (app.startMessages, juce::StringArray ("The saved state could not be read; Kelvara Studio started with its defaults."));
            EXPECT_EQ (root.presetName.get(), juce::String()) << "the defaults";
            EXPECT_EQ (root.loadedPluginState.get(), juce::String());
        }
    }
}

TEST (StandaloneFilterApp, ASavedStateWithAnUnreadableInstrumentStateIsRestoredOnlyWhereNothingReadsIt)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;

    for (const auto& edition : { studioEdition(), Edition::midiEffect() })
    {
        SCOPED_TRACE (edition.productName);
        // The same home is shared across editions, but each edition has its own settings file, so
        // rounds do not mix.
        writeLastSessionWithInstrumentState (home.get(), edition, "-1.AAAA");

        TestApp app (edition);
        app.initialise ({});
        expectStartedFromLastSessionOnlyWhereNothingReadsIt (app, edition, "-1.AAAA");
        app.shutdown();
    }
}

TEST (StandaloneFilterApp, ALastSessionWhoseInstrumentStateTextIsDamagedIsKeptAndReadOnlyWhereNothingReadsIt)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    // A good encoded instrument state, from which each damaged copy is made.
    const auto good = damagedstate::sampleInstrumentState().toBase64Encoding();

    for (const auto& edition : { studioEdition(), Edition::midiEffect() })
    {
        for (const auto& damage : damagedstate::damagedCopiesOf (good))
        {
            SCOPED_TRACE (edition.productName + ": " + damage.name);
            const auto file = writeLastSessionWithInstrumentState (home.get(), edition, damage.text);
            const auto kept = file.getSiblingFile (file.getFileName() + ".unreadable");
            // Read before the start, to compare the kept copy with what was on disk.
            const auto asWritten = file.loadFileAsString();

            TestApp app (edition);
            app.initialise ({});
            ASSERT_NE (app.getMainWindow(), nullptr);
            EXPECT_TRUE (app.getMainWindow()->isVisible());
            expectStartedFromLastSessionOnlyWhereNothingReadsIt (app, edition, damage.text);

            // The MIDI effect reads the state without trouble, so it keeps no copy; Studio keeps
            // the file exactly as it found it.
            if (edition.isMidiEffect())
                EXPECT_FALSE (kept.exists());
            else
                EXPECT_EQ (kept.loadFileAsString(), asWritten) << "the file is kept as it was";

            app.systemRequestedQuit();
            app.shutdown();

            // The MIDI effect must save the damaged text back untouched, since nothing in it ever
            // read that text.
            if (edition.isMidiEffect())
            {
                const SettingsFile reread (file, StandaloneSettings::getStorageOptions (edition.productName));
                const auto state = StandaloneSettings::decodeState (reread.getValue (StandaloneSettings::filterStateKey));
                const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
                ASSERT_NE (xml, nullptr);
                EXPECT_EQ (xml->getStringAttribute ("loadedPluginState"), damage.text) << "written back as it came";
            }

            // May find nothing to delete for the MIDI effect; the result is not checked.
            kept.deleteFile();
        }
    }
}

TEST (StandaloneFilterApp, ADamagedSettingsFileFallsBackToItsLastGoodCopyOrIsSaid)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    const auto file = settingsFileUnder (home.get(), "Kelvara Studio");
    // Writes text that is not a valid settings file, through the same writer the program uses,
    // over the settings file.
    const auto damage = [&] { return SafeFileWriter::replaceWithText (file, "<PROPERTIES><?p?>t"); };

    {
        TestApp app (studioEdition());
        app.initialise ({});
        EXPECT_TRUE (app.startMessages.isEmpty()) << "nothing to say at a first start";
        processorOf (app).rootData.presetName = "kept in the good copy";
        // The first quit writes the good file and the copy used to fall back on.
        app.systemRequestedQuit();
        app.shutdown();
    }

    // With the settings file damaged, the next start reads the last good copy and says nothing.
    ASSERT_TRUE (damage());
    {
        TestApp app (studioEdition());
        app.initialise ({});
        EXPECT_EQ (processorOf (app).rootData.presetName.get(), "kept in the good copy");
        EXPECT_TRUE (app.startMessages.isEmpty());
        app.shutdown();
    }

    ASSERT_TRUE (damage());
    // The good copy must exist after the second run; removing it leaves the damaged file with
    // nothing to fall back on.
    ASSERT_TRUE (file.getSiblingFile (file.getFileName() + ".backup").deleteFile());
    TestApp app (studioEdition());
    app.initialise ({});
    // With no good copy, the start uses its defaults and gives one message.
    EXPECT_EQ (processorOf (app).rootData.presetName.get(), juce::String());
    EXPECT_EQ (app.startMessages.size(), 1);
    app.shutdown();
}

TEST (StandaloneFilterApp, SaveEverythingNowWritesWhatQuittingWrites)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    TestApp app (studioEdition());
    app.initialise ({});
    auto* window = app.getMainWindow();

    processorOf (app).rootData.presetName = "saved before a plug-in scan";
    window->setTopLeftPosition (window->getPosition() + juce::Point<int> (5, 3));
    // The scale lives in the shared application settings, not the program's own file, so both
    // files are checked.
    processorOf (app).applicationSettings->userSettings->setValue (ApplicationSettings::globalScaleKey, 125);

    // Called through the class, with no app argument, so it reaches the running app and its
    // settings by itself.
    StandaloneFilterApp::saveEverythingNow();

    // What another process would find on disk if this one ended now.
    SettingsFile own (settingsFileUnder (home.get(), "Kelvara Studio"), StandaloneSettings::getStorageOptions ("Kelvara Studio"));
    EXPECT_EQ (own.getIntValue (StandaloneSettings::windowXKey), window->getX());
    EXPECT_EQ (own.getIntValue (StandaloneSettings::windowYKey), window->getY());
    EXPECT_TRUE (own.containsKey (StandaloneSettings::audioSetupKey));
    const auto state = StandaloneSettings::decodeState (own.getValue (StandaloneSettings::filterStateKey));
    // The stored blob is first checked to be this program's state before it is read as XML.
    ASSERT_TRUE (StandaloneSettings::isProcessorState (state.getData(), state.getSize()));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "saved before a plug-in scan");

    // The shared settings are read with their own storage options, apart from the program's file.
    SettingsFile shared (ApplicationSettings::getStorageOptions());
    EXPECT_EQ (shared.getIntValue (ApplicationSettings::globalScaleKey), 125);

    app.shutdown();
}
