#pragma once

#include "engine/ProcessorChainGraph.h"

class RootData;
class KelvaraStudioAudioProcessor;

/**
    The place of the hosted instrument plug-in: a one-slot serial graph whose slot holds the
    plug-in instance while one is loaded and is empty otherwise (getProcessor (0) is then
    null). An empty slot is skipped, so without an instrument MIDI and audio pass straight
    through.

    Loading plug-ins into the slot is not part of this class yet: it stays empty.
*/
class PluginHostProcessor : public ProcessorChainGraph<1, false>
{
public:
    PluginHostProcessor (RootData& rootData, KelvaraStudioAudioProcessor& processor);
    ~PluginHostProcessor() override;

    // The instrument's own editor is shown by the main window, not through this processor.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

private:
    KelvaraStudioAudioProcessor& processor;
    RootData& rootData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHostProcessor)
};
