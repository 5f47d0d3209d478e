/*
 * Remembers each channel's last pitch-wheel value on the audio thread and, in the first block
 * after the message thread flags a tuning change, appends those values to that block.
 */
#include "engine/PitchUpdater.h"

PitchUpdater::PitchUpdater (RootData& rootData)
{
    // 8192 is the centre of the 14-bit wheel range 0..16383, so a channel that never moved its
    // wheel gets the centre re-sent.
    lastPitchWheel.fill (8192);
    rootData.addCurrentTuningListener (this);
}

void PitchUpdater::currentTuningChanged()
{
    tuningChangePending.store (true);
}

void PitchUpdater::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    for (const auto event : midi)
    {
        if (event.numBytes >= 3 && (event.data[0] & 0xf0) == 0xe0)
            lastPitchWheel[(size_t) (event.data[0] & 0x0f)] = event.data[2] * 128 + event.data[1];
    }

    // exchange clears the flag in the same step, so a change flagged during this block waits for
    // the next one.
    if (! tuningChangePending.exchange (false))
        return;

    const auto lastSample = juce::jmax (0, audio.getNumSamples() - 1);

    for (int channel = 0; channel < 16; ++channel)
    {
        const auto value = lastPitchWheel[(size_t) channel];
        // Splits the value back into its low and high seven bits, the reverse of the sum above.
        const juce::uint8 message[] = { (juce::uint8) (0xe0 | channel), (juce::uint8) (value & 0x7f), (juce::uint8) ((value >> 7) & 0x7f) };
        midi.addEvent (message, 3, lastSample);
    }
}
