// The state blob, as a preset file, a saved-state file of the window's Options menu, or the
// "filterState" text of the standalone settings file: checked, then restored into the program's
// processor and saved again.

#include "FuzzSupport.h"

#include "app/StandaloneSettings.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "model/FileText.h"
#include "ui/frame/FileActions.h"

namespace
{
    KelvaraStudioAudioProcessor& processor() { return fuzz::programProcessor(); }
    FileActions& fileActions()               { return fuzz::programFileActions(); }

    void restore (const void* data, size_t size)
    {
        // The same check guards the preset loader, the state files and the settings file.
        if (! StandaloneSettings::isProcessorState (data, size))
            return;

        processor().setStateInformation (data, (int) size);

        juce::MemoryBlock saved;
        processor().getStateInformation (saved);

        if (! StandaloneSettings::isProcessorState (saved.getData(), saved.getSize()))
            std::abort();   // what the program saves must load again
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    restore (data, size);

    // A preset file goes through the settings menu's loader.
    juce::ignoreUnused (fileActions().loadPreset (fuzz::writeInputFile (data, size, "input.preset")));

    // The settings file keeps the blob as JUCE's base64-like text.
    const auto text = fuzz::toText (data, size);
    const auto decoded = StandaloneSettings::decodeState (text);
    restore (decoded.getData(), decoded.getSize());

    // Whatever block was read, the text the program writes of it reads back to the same bytes.
    if (const auto block = FileText::decodeBase64 (text); block.has_value() && FileText::decodeBase64 (block->toBase64Encoding()) != block)
        std::abort();

    fuzz::deliverPendingMessages();
    return 0;
}
