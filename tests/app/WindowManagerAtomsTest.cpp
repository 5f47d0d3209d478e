// On an X server without a window manager the programs make the atoms a window manager would
// have made, so that a plug-in editor built on GTK (amsynth) does not end the program on JUCE's
// requests that name them. The servers here are the tests' own (BareXServer): on a shared one
// some other program may have made the atoms already.

#include "app/StandaloneFilterApp.h"
#include "app/WindowManagerAtoms.h"
#include "instrument/PluginCrashRecord.h"
#include "StandaloneTestDoubles.h"
#include "TestStandaloneApp.h"
#include "support/BareXServer.h"
#include "support/ChildTest.h"
#include "support/StudioEdition.h"
#include "support/TestPlugins.h"
#include "ui/frame/FrameTestHelpers.h"

#include <gtest/gtest.h>

using namespace standalone_test;

namespace
{
    /** Points DISPLAY at another display for the object's life: what the programs and
        WindowManagerAtoms connect to (JUCE's own connection, already open, stays). */
    class ScopedDisplayVariable
    {
    public:
        explicit ScopedDisplayVariable (const juce::String& display)
        {
            if (const auto* value = std::getenv ("DISPLAY"))
                previous = value;

            ::setenv ("DISPLAY", display.toRawUTF8(), 1);
        }

        ~ScopedDisplayVariable()
        {
            if (previous.isNotEmpty())
                ::setenv ("DISPLAY", previous.toRawUTF8(), 1);
            else
                ::unsetenv ("DISPLAY");
        }

    private:
        juce::String previous;
    };

    bool editorIsShowing (PluginHostProcessor& host)
    {
        auto* instance = host.getInstance();
        auto* editor = instance != nullptr ? instance->getActiveEditor() : nullptr;
        return editor != nullptr && editor->isShowing();
    }

    constexpr int pluginWaitMs = 60000;
}

TEST (WindowManagerAtoms, MakesTheAtomsJuceAsksForOnADisplayWithoutAWindowManager)
{
    BareXServer server;
    ASSERT_TRUE (server.isRunning());

    for (const auto& name : WindowManagerAtoms::getNames())
        ASSERT_FALSE (server.hasAtom (name)) << name;

    const ScopedDisplayVariable display (server.getDisplayName());
    const WindowManagerAtoms atoms;
    EXPECT_TRUE (atoms.isKeepingAtoms());

    for (const auto& name : WindowManagerAtoms::getNames())
        EXPECT_TRUE (server.hasAtom (name)) << name;
}

TEST (WindowManagerAtoms, WithoutADisplayDoesNothing)
{
    const ScopedDisplayVariable display (":65000");
    const WindowManagerAtoms atoms;
    EXPECT_FALSE (atoms.isKeepingAtoms());
}

TEST (WindowManagerAtoms, BothProgramsMakeThemAtStart)
{
    for (const auto& edition : { studioEdition(), Edition::midiEffect() })
    {
        SCOPED_TRACE (edition.productName);
        BareXServer server;
        ASSERT_TRUE (server.isRunning());
        ASSERT_FALSE (server.hasAtom ("WM_STATE"));

        ScopedWrapperTypeRestorer wrapperTypeRestorer;
        ScopedTemporaryHome home;
        const ScopedDisplayVariable display (server.getDisplayName());
        const TestApp app (edition);

        for (const auto& name : WindowManagerAtoms::getNames())
            EXPECT_TRUE (server.hasAtom (name)) << name;
    }
}

TEST (WindowManagerAtomsChild, DISABLED_ShowsAGtkEditorOnADisplayWithoutAWindowManager)
{
    if (! childtest::isOnBareDisplay())
        GTEST_SKIP() << "started by WindowManagerAtoms";

    // The display as the program meets it at start: no window manager has made its atoms.
    ASSERT_FALSE (BareXServer::hasAtom ({}, "WM_STATE"));

    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    TestApp app (studioEdition());
    app.initialise ({});

    auto& processor = *dynamic_cast<KelvaraStudioAudioProcessor*> (app.getMainWindow()->getAudioProcessor());
    auto& host = pluginHostOf (processor);
    const auto amsynth = testplugins::amsynth().getFullPathName();
    ASSERT_TRUE (host.scanAndAddFile (amsynth));

    // Chosen: it loads, and its editor is shown over the main window as after every choice.
    processor.rootData.synthMode = SynthMode::RetunedMidi;
    processor.rootData.loadedPlugin = testplugins::identifierIn (host.knownPlugins, testplugins::amsynth());
    ASSERT_TRUE (frametest::pumpUntil ([&] { return editorIsShowing (host); }, pluginWaitMs));

    // GTK now handles the process's X errors. Asking for the window's state names "WM_STATE";
    // then the editor stays on screen until its opening counts as done.
    EXPECT_FALSE (app.getMainWindow()->isMinimised());
    EXPECT_TRUE (frametest::pumpUntil ([&] { return ! PluginCrashRecord::read().contains (amsynth); }, pluginWaitMs));
    EXPECT_TRUE (editorIsShowing (host));

    app.shutdown();
}

TEST (WindowManagerAtoms, AGtkEditorOpensWithoutAWindowManager)
{
    ASSERT_TRUE (testplugins::amsynth().existsAsFile()) << "scripts/install-deps.sh installs it";

    BareXServer server;
    ASSERT_TRUE (server.isRunning());
    ScopedTemporaryHome home;

    const auto outcome = childtest::runOnBareDisplay ("WindowManagerAtomsChild.DISABLED_ShowsAGtkEditorOnADisplayWithoutAWindowManager",
                                                      server.getDisplayName());
    EXPECT_TRUE (outcome.passed()) << "exit code " << outcome.exitCode << ", signal " << outcome.signal << "\n"
                                   << outcome.output.getLastCharacters (3000);
}
