#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Sets JUCE's idea of the running wrapper type for the life of the object, then restores it. */
class ScopedWrapperType
{
public:
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type)
        : saved (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    }

    ~ScopedWrapperType() { juce::PluginHostType::jucePlugInClientCurrentWrapperType = saved; }

private:
    juce::AudioProcessor::WrapperType saved;
};
