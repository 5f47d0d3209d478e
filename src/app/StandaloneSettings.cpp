#include "app/StandaloneSettings.h"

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
    constexpr size_t headerSize = 8;
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;

    if (data == nullptr || size <= headerSize || size > (size_t) std::numeric_limits<int>::max())
        return false;

    if (juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return false;

    // A file cut short still carries the length of the whole text: refuse it rather than
    // applying whatever part of the state happens to parse.
    const auto textLength = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (textLength == 0 || textLength > size - headerSize)
        return false;

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, (int) size);
    return xml != nullptr && xml->hasTagName ("Data");
}
