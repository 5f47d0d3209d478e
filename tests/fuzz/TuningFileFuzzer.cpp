// Tuning files (".tuning"), loaded through the settings menu's file action into the program's
// processor (which rebuilds its frequency table from it), saved and loaded again.

#include "FuzzSupport.h"

#include "engine/KelvaraStudioAudioProcessor.h"
#include "model/Tuner.h"
#include "ui/frame/FileActions.h"

namespace
{
    KelvaraStudioAudioProcessor& processor() { return fuzz::programProcessor(); }
    FileActions& fileActions()               { return fuzz::programFileActions(); }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = fuzz::writeInputFile (data, size, "input.tuning");

    if (fileActions().loadTuningFile (file).succeeded)
    {
        const Tuner tuner (processor().rootData);

        for (int note = 0; note < 128; ++note)
            juce::ignoreUnused (tuner.getFrequencyForMidiNote (note, 1, 8192));

        const auto saved = fuzz::usePrivateHome().getChildFile ("saved.tuning");

        if (! fileActions().saveTuningFile (saved).succeeded || ! fileActions().loadTuningFile (saved).succeeded)
            std::abort();   // what the program saves must load again
    }

    fuzz::deliverPendingMessages();
    return 0;
}
