// User-tunings files, imported through the settings menu's file action into the user library,
// then exported again.

#include "FuzzSupport.h"

#include "engine/KelvaraStudioAudioProcessor.h"
#include "ui/frame/FileActions.h"

namespace
{
    KelvaraStudioAudioProcessor& processor() { return fuzz::programProcessor(); }
    FileActions& fileActions()               { return fuzz::programFileActions(); }

    // Every input starts from an empty user library, so the library does not grow with the run.
    void emptyUserLibrary()
    {
        for (const auto& entry : processor().userDatabase.getScales ({}))
            processor().userDatabase.deleteScale (juce::String::fromUTF8 (entry.id.c_str()));
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = fuzz::writeInputFile (data, size, "input.xml");

    if (fileActions().importUserTunings (file).succeeded)
    {
        const auto exported = fuzz::usePrivateHome().getChildFile ("exported.xml");

        if (! fileActions().exportUserTunings (exported).succeeded)
            std::abort();

        juce::ignoreUnused (fileActions().importUserTunings (exported));
    }

    emptyUserLibrary();
    fuzz::deliverPendingMessages();
    return 0;
}
