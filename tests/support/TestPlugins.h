#pragma once

#include <juce_core/juce_core.h>

/*  Where the tests find the instrument plug-ins they host. */
namespace testplugins
{
    /** The project's own test VST3 bundle ("Test Sine Synth.vst3"), built with the tests. */
    inline juce::File sineSynthBundle()
    {
        // The build gives the folder of the library inside the bundle: <bundle>/Contents/<arch>.
        return juce::File (juce::String (KELVARA_TEST_SINE_SYNTH_VST3)).getParentDirectory().getParentDirectory();
    }
}
