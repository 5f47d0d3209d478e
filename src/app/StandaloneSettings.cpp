#include "app/StandaloneSettings.h"

#include "app/SettingsFile.h"
#include "app/SettingsFolder.h"

#include "engine/KelvaraStudioAudioProcessor.h"
#include "model/FileText.h"

#include <juce_audio_processors/juce_audio_processors.h>

juce::PropertiesFile::Options StandaloneSettings::getStorageOptions (const juce::String& productName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    options.filenameSuffix = ".settings";
   #if JUCE_LINUX || JUCE_BSD
    // JUCE's rule without a folder name is a "~/.<product name>" folder; the programs' files go
    // beside the tuning libraries instead (an absolute folder name is taken as it is).
    options.folderName = SettingsFolder::getStandalone().getFullPathName();
   #else
    options.folderName = {};
   #endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

void StandaloneSettings::adoptEarlierFile (const juce::String& productName)
{
   #if JUCE_LINUX || JUCE_BSD
    const auto earlier = juce::File ("~").getChildFile ("." + productName).getChildFile (productName + ".settings");
    SettingsFolder::adoptEarlierFile (earlier, getStorageOptions (productName).getDefaultFile());
   #else
    juce::ignoreUnused (productName);
   #endif
}

juce::String StandaloneSettings::encodeState (const juce::MemoryBlock& state)
{
    return state.toBase64Encoding();
}

juce::MemoryBlock StandaloneSettings::decodeState (const juce::String& text)
{
    // JUCE's own reader allocates whatever size the text names ("-1.AAAA" is 2^64 - 1 bytes).
    return FileText::decodeBase64 (text).value_or (juce::MemoryBlock());
}

std::unique_ptr<juce::XmlElement> StandaloneSettings::readXml (const juce::PropertySet& settings, juce::StringRef key)
{
    const auto text = settings.getValue (key);

    if (! SettingsFile::isReadableXmlText (text))
        return {};

    return juce::parseXML (text);
}

bool StandaloneSettings::isProcessorState (const void* data, size_t size)
{
    return KelvaraStudioAudioProcessor::isStateOfThisProgram (data, size);
}
