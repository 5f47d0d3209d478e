#pragma once

#include "engine/GenericAudioProcessor.h"

/**
    Silences the audio of every block and lets MIDI pass. It sits early in the main chain so that
    the instrument stage never receives the audio input (a microphone would otherwise be heard
    through the synthesizer's output).
*/
class Muter : public GenericAudioProcessor
{
public:
    Muter() = default;

    bool isMidiEffect() const override { return true; }

    /** Audio thread. */
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using GenericAudioProcessor::processBlock;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Muter)
};
