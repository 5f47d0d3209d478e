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

    /** Prepares the graph and reserves the room in which notes are released on a switch-off. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

    /** Audio thread: the branch plays. */
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using ProcessorChainGraph<2, false>::processBlock;

    /** Audio thread, while the branch is switched off: audio and MIDI pass untouched, as for
        any bypassed processor. The first such block also releases every note the retuner has
        sent, and hands the note-offs to the hosted instrument: while bypassed the retuner
        hears no note-offs, so it would otherwise hold notes whose keys were let go, and
        mistake their next strike for a repeat. */
    void processBlockBypassed (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using ProcessorChainGraph<2, false>::processBlockBypassed;

    PitchBendRetuner* pitchBendRetuner = nullptr;
    PluginHostProcessor* pluginHostProcessor = nullptr;

private:
    bool notesReleasedWhileBypassed = false;
    juce::AudioBuffer<float> releaseAudio;
    juce::MidiBuffer releaseMidi;

    void releaseSentNotes (const juce::AudioBuffer<float>& blockShape) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiEffectPluginHost)
};
