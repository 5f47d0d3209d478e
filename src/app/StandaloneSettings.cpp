#include "app/StandaloneSettings.h"

#include "engine/KelvaraStudioAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

juce::PropertiesFile::Options StandaloneSettings::getStorageOptions (const juce::String& productName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    options.filenameSuffix = ".settings";
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::String StandaloneSettings::encodeState (const juce::MemoryBlock& state)
{
    return state.toBase64Encoding();
}

juce::MemoryBlock StandaloneSettings::decodeState (const juce::String& text)
{
    juce::MemoryBlock block;

    if (! block.fromBase64Encoding (text))
        return {};

    return block;
}

bool StandaloneSettings::isProcessorState (const void* data, size_t size)
{
    return KelvaraStudioAudioProcessor::isStateOfThisProgram (data, size);
}
