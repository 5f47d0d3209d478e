#pragma once

#include "engine/ProcessorChainGraph.h"

class RootData;
struct LockedTuner;
class KelvaraStudioAudioProcessor;
class PitchBendRetuner;
class PluginHostProcessor;

/**
    The plug-in branch of the instrument stage: the pitch-bend retuner in slot 0, in series
    with the hosted instrument's place (PluginHostProcessor) in slot 1. Notes therefore reach
    the instrument already retuned, each as the nearest free 12-tone note plus a 14-bit pitch
    bend on its own output channel.

    Both slots are filled at construction and stay filled; the pointers below are valid for
    the life of this object (the graph's nodes own the processors).
*/
class MidiEffectPluginHost : public ProcessorChainGraph<2, false>
{
public:
    MidiEffectPluginHost (RootData& rootData, LockedTuner& lockedTuner, KelvaraStudioAudioProcessor& processor);
    ~MidiEffectPluginHost() override;

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    PitchBendRetuner* pitchBendRetuner = nullptr;
    PluginHostProcessor* pluginHostProcessor = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiEffectPluginHost)
};
