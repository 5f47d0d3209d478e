#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/*  Where the tests find the instrument plug-ins they host. */
namespace testplugins
{
    /** The project's own test VST3 bundle ("Test Sine Synth.vst3"), built with the tests. */
    inline juce::File sineSynthBundle()
    {
        // The build gives the folder of the library inside the bundle: <bundle>/Contents/<arch>.
        return juce::File (juce::String (KELVARA_TEST_SINE_SYNTH_VST3)).getParentDirectory().getParentDirectory();
    }

    /** A VST2 instrument built with the tests whose entry point aborts: it kills a scan. */
    inline juce::File abortingVst2()
    {
        return juce::File (juce::String (KELVARA_TEST_BINARY_DIR)).getChildFile ("fixtures/vst2/broken_vst2_aborting.so");
    }

    /** A VST2 instrument built with the tests that scans and loads, but aborts when it is given
        a state: it kills a load that restores one. */
    inline juce::File stateCrashingVst2()
    {
        return juce::File (juce::String (KELVARA_TEST_BINARY_DIR)).getChildFile ("fixtures/vst2/broken_vst2_state_crashing.so");
    }

    /** A VST2 instrument built with the tests that scans, loads and takes its state, but aborts
        when its editor opens (on screen): it kills the first showing of its editor. */
    inline juce::File editorCrashingVst2()
    {
        return juce::File (juce::String (KELVARA_TEST_BINARY_DIR)).getChildFile ("fixtures/vst2/broken_vst2_editor_crashing.so");
    }

    /** The identifier of the (first) known plug-in from the file or bundle, or "". */
    inline juce::String identifierIn (const juce::KnownPluginList& list, const juce::File& file)
    {
        for (const auto& type : list.getTypes())
            if (juce::File (type.fileOrIdentifier) == file)
                return type.createIdentifierString();
        return {};
    }

    /** Whether the instance is one of the plug-in the identifier names. */
    inline bool isInstanceOf (const juce::AudioPluginInstance* instance, const juce::String& identifier)
    {
        return instance != nullptr && instance->getPluginDescription().createIdentifierString() == identifier;
    }

    /** Debian's third-party VST2 instruments (scripts/install-deps.sh installs them). */
    inline juce::File amsynth() { return juce::File ("/usr/lib/vst/amsynth_vst.so"); }
    inline juce::File kars()    { return juce::File ("/usr/lib/vst/Kars-vst.so"); }
}
