#include "../app/StandaloneTestDoubles.h"

#include "app/KelvaraStandalonePluginHolder.h"
#include "app/SettingsFile.h"
#include "app/StandaloneSettings.h"
#include "editions/Edition.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "instrument/MidiEffectPluginHost.h"
#include "instrument/PluginHostProcessor.h"
#include "instrument/SynthProcessor.h"
#include "model/RootData.h"
#include "support/ChildTest.h"
#include "support/TemporaryHome.h"
#include "support/TestPlugins.h"
#include "ui/frame/FrameTestHelpers.h"
#include "support/StudioEdition.h"

#include <gtest/gtest.h>

#include <csignal>

/*  A plug-in that kills the program while it is scanned or loaded, or when its editor first
    opens, costs the user no work: the state and the settings are saved right before, and the
    crash record names the plug-in. At the next start a plug-in that crashed while it was loaded
    or showed its editor stays off, says why, and the rest of the state is as it was. The
    crashes happen in child processes of the test, each the program as a desktop would run it
    (the holder with its settings file, and its editor on screen). */
using namespace standalone_test;

namespace
{
    constexpr const char* lastChange = "Changed right before the crash";

    class CrashingPlugin : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (testplugins::abortingVst2().existsAsFile()) << "built with the tests";
            RootData::resetSharedTuningGroupsForTesting();

            // The children work in the home of the test that started them.
            if (! childtest::isChild())
                home = std::make_unique<TemporaryHome>();
        }

        void TearDown() override
        {
            editor = nullptr;
            holder = nullptr;
            settings = nullptr;
            RootData::resetSharedTuningGroupsForTesting();
            home = nullptr;
        }

        /** The program as it starts on a desktop: the holder over its settings file. */
        void startProgram()
        {
            settings = std::make_unique<SettingsFile> (StandaloneSettings::getStorageOptions (Edition::current().productName));

            KelvaraStandalonePluginHolder::Services services;
            services.createMidiInputs = [] (juce::AudioDeviceManager&) { return std::make_unique<FakeMidiInputs>(); };
            holder = std::make_unique<KelvaraStandalonePluginHolder> (settings.get(), std::move (services));

            host().showLoadError = [this] (const juce::String& title, const juce::String& message)
            {
                errors.add (title + " | " + message);
            };

            // On screen, where a chosen instrument shows its editor after it has loaded.
            editor.reset (program().createEditorIfNeeded());
            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor->setVisible (true);
        }

        /** Makes the plug-in in the file known and chooses it, as the plug-in menu does. */
        juce::String choose (const juce::File& file)
        {
            if (! host().scanAndAddFile (file.getFullPathName()))
                return {};

            const auto identifier = testplugins::identifierIn (host().knownPlugins, file);
            root().synthMode = SynthMode::RetunedMidi;
            root().loadedPlugin = identifier;
            return identifier;
        }

        KelvaraStudioAudioProcessor& program() { return *dynamic_cast<KelvaraStudioAudioProcessor*> (holder->processor.get()); }
        PluginHostProcessor& host() { return pluginHostOf (program()); }
        RootData& root() { return program().rootData; }

        void makeTheLastChange() { root().currentTuning->scale.title = lastChange; }

        /** The "Data" element of the state in the settings file on disk. */
        static std::unique_ptr<juce::XmlElement> savedState()
        {
            const SettingsFile file (StandaloneSettings::getStorageOptions (Edition::current().productName));
            const auto blob = StandaloneSettings::decodeState (file.getValue ("filterState"));
            return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        }

        static void expectAborted (const childtest::Outcome& outcome)
        {
            EXPECT_TRUE (outcome.finished && ! outcome.exited && outcome.signal == SIGABRT)
                << "exit code " << outcome.exitCode << ", signal " << outcome.signal << "\n"
                << outcome.output.getLastCharacters (3000);
        }

        std::unique_ptr<TemporaryHome> home;
        ScopedWrapperTypeRestorer wrapperTypeRestorer;
        std::unique_ptr<SettingsFile> settings;
        std::unique_ptr<KelvaraStandalonePluginHolder> holder;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        juce::StringArray errors;
    };
}

TEST_F (CrashingPlugin, DISABLED_ChildScansAPluginThatAborts)
{
    if (! childtest::isChild())
        GTEST_SKIP() << "started by CrashingPlugin";

    startProgram();
    makeTheLastChange();
    host().scanAndAddFile (testplugins::abortingVst2().getFullPathName());
    FAIL() << "the scan should have ended the program";
}

TEST_F (CrashingPlugin, DISABLED_ChildLoadsAPluginWhoseStateAborts)
{
    if (! childtest::isChild())
        GTEST_SKIP() << "started by CrashingPlugin";

    startProgram();
    const auto file = testplugins::stateCrashingVst2();
    ASSERT_TRUE (host().scanAndAddFile (file.getFullPathName()));
    const auto identifier = testplugins::identifierIn (host().knownPlugins, file);

    // Loaded without a state it runs; once it has a state of its own, giving it back kills it.
    root().synthMode = SynthMode::RetunedMidi;
    root().loadedPlugin = identifier;
    ASSERT_TRUE (frametest::pumpUntil ([&] { return host().getInstance() != nullptr; }));
    root().synthMode = SynthMode::None;
    ASSERT_TRUE (frametest::pumpUntil ([&] { return host().getInstance() == nullptr; }));
    ASSERT_TRUE (root().loadedPluginState.get().isNotEmpty());

    makeTheLastChange();
    root().synthMode = SynthMode::RetunedMidi;
    ASSERT_TRUE (frametest::pumpUntil ([&] { return host().getInstance() != nullptr; }));
    FAIL() << "restoring the state should have ended the program";
}

TEST_F (CrashingPlugin, DISABLED_ChildShowsAnEditorThatAborts)
{
    if (! childtest::isChild())
        GTEST_SKIP() << "started by CrashingPlugin";

    startProgram();
    makeTheLastChange();
    ASSERT_TRUE (choose (testplugins::editorCrashingVst2()).isNotEmpty());

    // It loads, and its editor is shown, which kills the program on the way.
    ASSERT_TRUE (frametest::pumpUntil ([&] { return host().getInstance() != nullptr; }));
    ASSERT_TRUE (frametest::pumpUntil ([&] { return host().getInstance()->getActiveEditor() != nullptr; }));
    ASSERT_TRUE (frametest::runPostedMessages());
    FAIL() << "showing the editor should have ended the program";
}

TEST_F (CrashingPlugin, DISABLED_ChildStartsAgainAfterAPluginCrashed)
{
    if (! childtest::isChild())
        GTEST_SKIP() << "started by CrashingPlugin";

    startProgram();
    ASSERT_TRUE (frametest::pumpUntil ([&] { return ! errors.isEmpty(); }));

    const auto identifier = root().loadedPlugin.get();
    EXPECT_EQ (errors[0], "Error loading VST plugin | We were unable to load " + identifier + ":\n\n"
                              + PluginHostProcessor::crashedBeforeMessage);
    EXPECT_EQ (host().getInstance(), nullptr);
    EXPECT_TRUE (identifier.isNotEmpty());
    EXPECT_EQ (root().currentTuning->scale.title.get(), lastChange);

    // The list hands out a copy of the description: it is kept while it is read.
    const auto type = host().knownPlugins.getTypeForIdentifierString (identifier);
    ASSERT_NE (type, nullptr);
    EXPECT_TRUE (host().knownPlugins.getBlacklistedFiles().contains (type->fileOrIdentifier));
}

TEST_F (CrashingPlugin, AScanThatKillsTheProgramCostsNoWorkAndIsRemembered)
{
    expectAborted (childtest::run ("CrashingPlugin.DISABLED_ChildScansAPluginThatAborts"));

    const auto state = savedState();
    ASSERT_NE (state, nullptr) << "a state was saved before the scan";
    EXPECT_TRUE (state->toString().contains (lastChange));
    EXPECT_TRUE (PluginCrashRecord::read().contains (testplugins::abortingVst2().getFullPathName()));
}

TEST_F (CrashingPlugin, ALoadThatKillsTheProgramCostsNoWorkAndKeepsThePluginOffAtTheNextStart)
{
    expectAborted (childtest::run ("CrashingPlugin.DISABLED_ChildLoadsAPluginWhoseStateAborts"));

    const auto state = savedState();
    ASSERT_NE (state, nullptr) << "a state was saved before the load";
    EXPECT_TRUE (state->toString().contains (lastChange));
    EXPECT_TRUE (state->getStringAttribute ("loadedPlugin").isNotEmpty());
    EXPECT_TRUE (PluginCrashRecord::read().contains (testplugins::stateCrashingVst2().getFullPathName()));

    const auto nextStart = childtest::run ("CrashingPlugin.DISABLED_ChildStartsAgainAfterAPluginCrashed");
    EXPECT_TRUE (nextStart.passed()) << nextStart.output.getLastCharacters (3000);
}

TEST_F (CrashingPlugin, AnEditorThatKillsTheProgramCostsNoWorkAndKeepsThePluginOffAtTheNextStart)
{
    expectAborted (childtest::run ("CrashingPlugin.DISABLED_ChildShowsAnEditorThatAborts"));

    const auto state = savedState();
    ASSERT_NE (state, nullptr) << "a state was saved before the editor opened";
    EXPECT_TRUE (state->toString().contains (lastChange));
    EXPECT_TRUE (state->getStringAttribute ("loadedPlugin").isNotEmpty());
    EXPECT_TRUE (PluginCrashRecord::read().contains (testplugins::editorCrashingVst2().getFullPathName()));

    // The next start, with the editor on screen again, says why the plug-in is off and lives.
    const auto nextStart = childtest::run ("CrashingPlugin.DISABLED_ChildStartsAgainAfterAPluginCrashed");
    EXPECT_TRUE (nextStart.passed()) << "exit code " << nextStart.exitCode << ", signal " << nextStart.signal << "\n"
                                     << nextStart.output.getLastCharacters (3000);
}
