#pragma once

#include <array>
#include <atomic>

#include "engine/GenericAudioProcessor.h"
#include "model/RootData.h"

/**
    Makes sounding notes follow a change of the tuning. It remembers the last pitch-wheel value
    seen on each of the 16 channels and, after the current tuning changed, adds one pitch-wheel
    message per channel carrying that value at the last sample of the next block. The retuner
    and the built-in synthesizer recompute the pitch of their sounding notes on every pitch wheel,
    so they pick up the new tuning without the player touching anything.

    Several tuning changes between two blocks give one set of 16 messages.

    It registers with the RootData at construction and does not unregister: the chain that owns it
    is destroyed after the RootData, and no change can reach it in between.
*/
class PitchUpdater : public GenericAudioProcessor,
                     public RootData::CurrentTuningListener
{
public:
    /** Message thread. */
    explicit PitchUpdater (RootData& rootData);

    bool isMidiEffect() const override { return true; }

    /** Audio thread. */
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using GenericAudioProcessor::processBlock;

    /** Message thread. */
    void currentTuningChanged() override;

private:
    std::array<int, 16> lastPitchWheel;          // audio thread only
    std::atomic<bool> tuningChangePending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchUpdater)
};
