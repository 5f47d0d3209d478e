#include "instrument/PluginHostTestFixture.h"

#include "instrument/PluginLibraries.h"
#include "support/ChildTest.h"

/*  A plug-in chosen, left for another and chosen again opens its editor again: its library
    stays loaded once opened. The choosing runs in a child process, so a crash (amsynth's GTK
    editor started a second time in one process) fails the test instead of ending the run. */
using namespace pluginhosttest;

namespace
{
    // The plug-in files the child chooses in turn, one a line.
    constexpr const char* sequenceVariable = "KELVARA_TEST_PLUGIN_SEQUENCE";

    class ChooseInTurn : public PluginHostTest
    {
    };
}

TEST_F (ChooseInTurn, DISABLED_ChildChoosesEachPluginWithItsEditorShown)
{
    if (! childtest::isChild())
        GTEST_SKIP() << "started by PluginLibrariesTest";

    const auto files = juce::StringArray::fromLines (juce::String (std::getenv (sequenceVariable)));

    // The editor sits in a window of the program's, as it does in the overlay.
    juce::Component window;
    window.setBounds (0, 0, 1000, 800);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);

    std::map<juce::String, juce::String> identifiers;
    for (const auto& file : files)
        if (identifiers.count (file) == 0)
            identifiers[file] = scanForIdentifier (file);

    for (const auto& file : files)
    {
        SCOPED_TRACE (file);
        const auto identifier = identifiers[file];
        ASSERT_TRUE (identifier.isNotEmpty());

        processor->rootData.synthMode = SynthMode::RetunedMidi;
        processor->rootData.loadedPlugin = identifier;
        ASSERT_TRUE (pumpUntil ([&] { return testplugins::isInstanceOf (host().getInstance(), identifier); }));

        std::unique_ptr<juce::AudioProcessorEditor> editor (host().getInstance()->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        window.addAndMakeVisible (*editor);
        ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing(); }));
        editor = nullptr;
    }

    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
}

TEST (PluginLibrariesTest, APluginChosenAgainAfterAnotherOpensItsEditorAgain)
{
    ASSERT_TRUE (testplugins::amsynth().existsAsFile()) << "scripts/install-deps.sh installs it";
    const auto amsynth = testplugins::amsynth().getFullPathName();
    const auto testSynth = testplugins::sineSynthBundle().getFullPathName();

    for (const auto& sequence : { juce::StringArray { amsynth, testSynth, amsynth },
                                  juce::StringArray { testSynth, amsynth, testSynth } })
    {
        SCOPED_TRACE (sequence.joinIntoString (", "));
        ::setenv (sequenceVariable, sequence.joinIntoString ("\n").toRawUTF8(), 1);
        const auto outcome = childtest::run ("ChooseInTurn.DISABLED_ChildChoosesEachPluginWithItsEditorShown");
        ::unsetenv (sequenceVariable);

        EXPECT_TRUE (outcome.passed()) << "signal " << outcome.signal << ", exit code " << outcome.exitCode
                                       << "\n" << outcome.output.getLastCharacters (3000);
    }
}

TEST (PluginLibrariesTest, TheLibraryOfAVst3BundleIsTheOneInsideIt)
{
    const auto bundle = testplugins::sineSynthBundle();
    const auto library = PluginLibraries::getLibraryFile (bundle.getFullPathName());
    EXPECT_TRUE (library.existsAsFile()) << library.getFullPathName();
    EXPECT_TRUE (library.isAChildOf (bundle));
    EXPECT_EQ (library.getFileName(), "Test Sine Synth.so");

    EXPECT_EQ (PluginLibraries::getLibraryFile (testplugins::amsynth().getFullPathName()), testplugins::amsynth());
    EXPECT_EQ (PluginLibraries::getLibraryFile ("AudioUnit:Synths/aumu,abcd,Efgh"), juce::File());
}
