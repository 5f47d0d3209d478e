#pragma once

#include "engine/GenericAudioProcessor.h"

/**
    Empties the MIDI of every block and lets audio pass. It follows the instrument stage in the
    main chain: once the notes have been played, nothing of them must leave the program through
    the graph's MIDI output.
*/
class MidiClearer : public GenericAudioProcessor
{
public:
    MidiClearer() = default;

    bool isMidiEffect() const override { return true; }

    /** Audio thread. */
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using GenericAudioProcessor::processBlock;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiClearer)
};
