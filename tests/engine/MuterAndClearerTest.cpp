/*
 * Tests two MIDI-effect processors: Muter silences every audio channel and leaves MIDI as it was,
 * while MidiClearer empties the MIDI buffer and leaves audio as it was.
 */
#include "engine/MidiClearer.h"
#include "engine/Muter.h"
#include "support/MidiTestTools.h"

#include <gtest/gtest.h>

using namespace kelvara::test;

namespace
{
    // Two channels of 16 samples, each set to 0.5, so any silencing or change shows.
    juce::AudioBuffer<float> loudBuffer()
    {
        juce::AudioBuffer<float> audio (2, 16);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 16; ++i)
                audio.setSample (ch, i, 0.5f);
        return audio;
    }

    const std::vector<MidiEvent> someMidi { at (0, { 0x90, 60, 100 }), at (5, { 0xb0, 64, 127 }), at (9, { 0xf0, 1, 0xf7 }) };
}

TEST (Muter, SilencesEveryChannelAndPassesMidi)
{
    Muter muter;
    auto audio = loudBuffer();
    auto midi = toBuffer (someMidi);
    muter.processBlock (audio, midi);
    // This getMagnitude overload takes the peak over samples 0 to 15 across all channels, so 0
    // means every channel is silent.
    EXPECT_EQ (audio.getMagnitude (0, 16), 0.0f);
    EXPECT_EQ (toEvents (midi), someMidi);
    EXPECT_TRUE (muter.isMidiEffect());
}

TEST (MidiClearer, EmptiesTheMidiAndPassesAudio)
{
    MidiClearer clearer;
    auto audio = loudBuffer();
    auto midi = toBuffer (someMidi);
    clearer.processBlock (audio, midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_FLOAT_EQ (audio.getSample (1, 15), 0.5f);
    EXPECT_TRUE (clearer.isMidiEffect());
}
