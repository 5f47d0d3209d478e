#include "instrument/PluginHostProcessor.h"

PluginHostProcessor::PluginHostProcessor (RootData& rootDataToUse, KelvaraStudioAudioProcessor& processorToUse)
    : processor (processorToUse),
      rootData (rootDataToUse)
{
    juce::ignoreUnused (processor, rootData);
}

PluginHostProcessor::~PluginHostProcessor() = default;
