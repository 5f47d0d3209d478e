// The application object and the shell around the program's real processor: start, state kept
// across runs, reset, quit, all on a machine without sound card or MIDI devices.

#include "app/ApplicationSettings.h"
#include "app/StandaloneFilterApp.h"
#include "app/SafeFileWriter.h"
#include "app/StandaloneSettings.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "StandaloneTestDoubles.h"
#include "ui/frame/EditorTestFixture.h"

#include <gtest/gtest.h>

using namespace standalone_test;

namespace
{
    // The application object of a test; the edition goes back to Kelvara Studio afterwards.
    // Quitting is only counted: ending the message loop would end it for every later test.
    class TestApp : public StandaloneFilterApp
    {
    public:
        explicit TestApp (const Edition& edition) : StandaloneFilterApp (edition) {}
        ~TestApp() override { Edition::select (Edition::studio()); }

        int quitRequests = 0;
        juce::StringArray startMessages;

    protected:
        void quitApplication() override { ++quitRequests; }
        void showStartMessage (const juce::String& message) override { startMessages.add (message); }
    };

    KelvaraStudioAudioProcessor& processorOf (StandaloneFilterApp& app)
    {
        return *dynamic_cast<KelvaraStudioAudioProcessor*> (app.getMainWindow()->getAudioProcessor());
    }

    juce::File settingsFileUnder (const juce::File& home, const juce::String& productName)
    {
        return home.getChildFile (".config/Tessary Audio/Kelvara Studio/Standalone").getChildFile (productName + ".settings");
    }
}

TEST (StandaloneFilterApp, NamesAndSettingsFileFollowTheEdition)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;

    for (const auto& edition : { Edition::studio(), Edition::midiEffect() })
    {
        SCOPED_TRACE (edition.productName);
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

TEST (StandaloneFilterApp, StartsWithoutDevicesAndKeepsStateAndPlaceAcrossRuns)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    const auto settingsFile = settingsFileUnder (home.get(), "Kelvara Studio");

    {
        TestApp app (Edition::studio());
        app.initialise ({});

        auto* window = app.getMainWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_TRUE (window->isVisible());
        EXPECT_EQ (window->getName(), "Kelvara Studio");
        EXPECT_EQ (window->getDeviceManager().getCurrentAudioDevice(), nullptr);
        EXPECT_FALSE (window->pluginHolder->getProcessorHasPotentialFeedbackLoop()) << "Kelvara Studio has no audio input";
        EXPECT_EQ (processorOf (app).getActiveEditor() != nullptr, true);

        processorOf (app).rootData.presetName = "kept across runs";
        window->setTopLeftPosition (window->getPosition() + juce::Point<int> (7, 9));
        const auto position = window->getPosition();

        // What the close button does before quitting.
        window->pluginHolder->savePluginState();
        app.shutdown();

        EXPECT_EQ (app.getMainWindow(), nullptr);
        ASSERT_TRUE (settingsFile.existsAsFile()) << "written at shut-down, not 3 s later";

        juce::PropertiesFile written (settingsFile, StandaloneSettings::getStorageOptions ("Kelvara Studio"));
        EXPECT_EQ (written.getIntValue (StandaloneSettings::windowXKey), position.x);
        EXPECT_EQ (written.getIntValue (StandaloneSettings::windowYKey), position.y);
        EXPECT_TRUE (written.containsKey (StandaloneSettings::audioSetupKey));
        EXPECT_TRUE (written.getBoolValue (StandaloneSettings::shouldMuteInputKey, false));
        EXPECT_TRUE (written.containsKey (StandaloneSettings::filterStateKey));
    }

    TestApp again (Edition::studio());
    again.initialise ({});
    EXPECT_EQ (processorOf (again).rootData.presetName.get(), "kept across runs");
    again.shutdown();
}

TEST (StandaloneFilterApp, QuitAndStartAgainRestoresTuningModesPlaceAndSize)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    editortest::ScopedDisplays screen (editortest::ScopedDisplays::fullHd());

    const juce::Point<int> position { 210, 140 };
    const juce::Point<int> editorSize { 1300, 700 };
    juce::String tuningTitle;

    for (const bool byCloseButton : { true, false })
    {
        SCOPED_TRACE (byCloseButton ? "closed by its button" : "a plain quit, as Ctrl+C gives");

        {
            TestApp app (Edition::studio());
            app.initialise ({});
            auto& program = processorOf (app);
            auto& root = program.rootData;

            // Another tuning, as Next in the menu bar would load it.
            const auto scales = program.publicDatabase.getScales ({});
            ASSERT_GE (scales.size(), 3u);
            auto loaded = program.publicDatabase.loadScale (juce::String (scales[2].id));
            ASSERT_NE (loaded, nullptr);
            root.currentTuning->setState (*loaded);
            tuningTitle = root.currentTuning->scale.title.get();

            root.inputMidiMode = MidiMode::MPE;
            root.synthMode = SynthMode::RetunedMidi;
            root.outputMidiMode = MidiMode::MultiChannel;

            auto* window = app.getMainWindow();
            window->getAudioProcessor()->getActiveEditor()->setSize (editorSize.x, editorSize.y);
            window->setTopLeftPosition (position);

            if (byCloseButton)
                window->pluginHolder->savePluginState();

            app.shutdown();
        }

        TestApp again (Edition::studio());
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
        again.getMainWindow()->pluginHolder->settings = nullptr;
        again.shutdown();
    }
}

TEST (StandaloneFilterApp, ResetToDefaultStateGivesAFreshProcessor)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    TestApp app (Edition::studio());
    app.initialise ({});
    auto* window = app.getMainWindow();

    processorOf (app).rootData.presetName = "before reset";
    window->pluginHolder->savePluginState();
    auto* settings = app.getSettings();
    ASSERT_TRUE (settings->containsKey (StandaloneSettings::filterStateKey));

    window->handleMenuResult (4);

    EXPECT_EQ (processorOf (app).rootData.presetName.get(), juce::String());
    EXPECT_FALSE (settings->containsKey (StandaloneSettings::filterStateKey));
    EXPECT_EQ (window->pluginHolder->player.getCurrentProcessor(), window->getAudioProcessor());
    EXPECT_NE (window->getAudioProcessor()->getActiveEditor(), nullptr);

    app.shutdown();
}

TEST (StandaloneFilterApp, StateFilesOfTheOptionsMenuRoundTripTheRealState)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    TestApp app (Edition::studio());
    app.initialise ({});
    auto& holder = *app.getMainWindow()->pluginHolder;
    const auto file = home.get().getChildFile ("my.state");

    processorOf (app).rootData.presetName = "saved to file";
    ASSERT_TRUE (holder.saveStateToFile (file));

    processorOf (app).rootData.presetName = "changed";
    ASSERT_TRUE (holder.loadStateFromFile (file));
    EXPECT_EQ (processorOf (app).rootData.presetName.get(), "saved to file");

    // A file that is no state of this program changes nothing and says so.
    const auto notAState = home.get().getChildFile ("notes.txt");
    ASSERT_TRUE (notAState.replaceWithText ("<Data presetName=\"from a text file\"/>"));
    processorOf (app).rootData.presetName = "kept";
    EXPECT_FALSE (holder.loadStateFromFile (notAState));
    EXPECT_EQ (processorOf (app).rootData.presetName.get(), "kept");

    auto& modal = *juce::ModalComponentManager::getInstance();
    auto* alert = modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0)) : nullptr;
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Error whilst loading");
    EXPECT_TRUE (alert->getDescription().endsWith ("Couldn't read from the specified file!"));
    modal.cancelAllModalComponents();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    app.shutdown();
}

TEST (StandaloneFilterApp, SystemQuitSavesTheStateAndQuitsAtOnceWithoutOpenDialogs)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    TestApp app (Edition::studio());
    app.initialise ({});
    auto* settings = app.getSettings();
    processorOf (app).rootData.presetName = "saved by quit";

    app.systemRequestedQuit();

    EXPECT_EQ (app.quitRequests, 1);
    EXPECT_TRUE (settings->containsKey (StandaloneSettings::filterStateKey));
    app.shutdown();
}

TEST (StandaloneFilterApp, SystemQuitClosesOpenDialogsFirstAndQuitsShortlyAfter)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    TestApp app (Edition::studio());
    app.initialise ({});
    auto& modal = *juce::ModalComponentManager::getInstance();

    app.getMainWindow()->pluginHolder->showAudioSettingsDialog();
    ASSERT_EQ (modal.getNumModalComponents(), 1);

    app.systemRequestedQuit();
    EXPECT_EQ (app.quitRequests, 0) << "not refused, but not yet: the dialog goes first";

    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);

    EXPECT_EQ (modal.getNumModalComponents(), 0);
    EXPECT_EQ (app.quitRequests, 1);
    app.shutdown();
}

TEST (StandaloneFilterApp, ASavedStateThatCannotBeReadIsSaidOnceAndKeptBesideTheNewFile)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;

    for (const auto& edition : { Edition::studio(), Edition::midiEffect() })
    {
        for (const auto* badState : { "-1.AAAA", "4444444444444444444444.AAAA", "12.not a state" })
        {
            SCOPED_TRACE (edition.productName + " " + badState);
            const auto file = settingsFileUnder (home.get(), edition.productName);
            const auto kept = file.getSiblingFile (file.getFileName() + ".unreadable");
            {
                SettingsFile written (file, StandaloneSettings::getStorageOptions (edition.productName));
                written.setValue (StandaloneSettings::filterStateKey, juce::String (badState));
                written.setValue (StandaloneSettings::windowXKey, 40);
            }

            TestApp app (edition);
            app.initialise ({});

            ASSERT_NE (app.getMainWindow(), nullptr);
            EXPECT_TRUE (app.getMainWindow()->isVisible());
            EXPECT_EQ (processorOf (app).rootData.presetName.get(), juce::String()) << "the defaults";
            EXPECT_EQ (app.startMessages, juce::StringArray ("The saved state could not be read; " + edition.productName
                                                             + " started with its defaults."));
            EXPECT_TRUE (kept.loadFileAsString().contains (badState)) << "kept beside the file";

            processorOf (app).rootData.presetName = "new state";
            app.systemRequestedQuit();
            app.shutdown();

            EXPECT_TRUE (kept.loadFileAsString().contains (badState)) << "a good save never replaces the copy";
            EXPECT_FALSE (file.loadFileAsString().contains (badState));
            ASSERT_TRUE (kept.deleteFile());
        }
    }
}

TEST (StandaloneFilterApp, ADamagedSettingsFileFallsBackToItsLastGoodCopyOrIsSaid)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    const auto file = settingsFileUnder (home.get(), "Kelvara Studio");
    const auto damage = [&] { return SafeFileWriter::replaceWithText (file, "<PROPERTIES><?p?>t"); };

    {
        TestApp app (Edition::studio());
        app.initialise ({});
        EXPECT_TRUE (app.startMessages.isEmpty()) << "nothing to say at a first start";
        processorOf (app).rootData.presetName = "kept in the good copy";
        app.systemRequestedQuit();
        app.shutdown();
    }

    ASSERT_TRUE (damage());
    {
        TestApp app (Edition::studio());
        app.initialise ({});
        EXPECT_EQ (processorOf (app).rootData.presetName.get(), "kept in the good copy");
        EXPECT_TRUE (app.startMessages.isEmpty());
        app.shutdown();
    }

    ASSERT_TRUE (damage());
    ASSERT_TRUE (file.getSiblingFile (file.getFileName() + ".backup").deleteFile());
    TestApp app (Edition::studio());
    app.initialise ({});
    EXPECT_EQ (processorOf (app).rootData.presetName.get(), juce::String());
    EXPECT_EQ (app.startMessages.size(), 1);
    app.shutdown();
}

TEST (StandaloneFilterApp, SaveEverythingNowWritesWhatQuittingWrites)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    TestApp app (Edition::studio());
    app.initialise ({});
    auto* window = app.getMainWindow();

    processorOf (app).rootData.presetName = "saved before a plug-in scan";
    window->setTopLeftPosition (window->getPosition() + juce::Point<int> (5, 3));
    processorOf (app).applicationSettings->userSettings->setValue (ApplicationSettings::globalScaleKey, 125);

    StandaloneFilterApp::saveEverythingNow();

    // What another process would find on disk if this one ended now.
    SettingsFile own (settingsFileUnder (home.get(), "Kelvara Studio"), StandaloneSettings::getStorageOptions ("Kelvara Studio"));
    EXPECT_EQ (own.getIntValue (StandaloneSettings::windowXKey), window->getX());
    EXPECT_EQ (own.getIntValue (StandaloneSettings::windowYKey), window->getY());
    EXPECT_TRUE (own.containsKey (StandaloneSettings::audioSetupKey));
    const auto state = StandaloneSettings::decodeState (own.getValue (StandaloneSettings::filterStateKey));
    ASSERT_TRUE (StandaloneSettings::isProcessorState (state.getData(), state.getSize()));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "saved before a plug-in scan");

    SettingsFile shared (ApplicationSettings::getStorageOptions());
    EXPECT_EQ (shared.getIntValue (ApplicationSettings::globalScaleKey), 125);

    app.shutdown();
}
