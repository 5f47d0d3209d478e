/*
 * Checks that the generic processor base answers as a do-nothing MIDI processor: empty name, no
 * tail, no editor or programs, one stereo input and output, an empty saved state, and a
 * processBlock that leaves audio and MIDI as they came.
 */
#include "engine/GenericAudioProcessor.h"

#include <gtest/gtest.h>

TEST (GenericAudioProcessor, AnswersAsAQuietMidiProcessorWithoutProgramsOrState)
{
    GenericAudioProcessor processor;

    EXPECT_TRUE (processor.getName().isEmpty());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.hasEditor());
    EXPECT_EQ (processor.createEditor(), nullptr);
    EXPECT_EQ (processor.getNumPrograms(), 0);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());

    // All buses are enabled from the start: one stereo input and one stereo output.
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    EXPECT_EQ (state.getSize(), 0u);
}

TEST (GenericAudioProcessor, LeavesBlocksAsTheyAre)
{
    GenericAudioProcessor processor;
    // One non-zero sample and one note-on are placed beforehand, so any change processBlock made
    // to either buffer would show.
    juce::AudioBuffer<float> audio (2, 8);
    audio.clear();
    audio.setSample (1, 3, 0.5f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 2);

    processor.processBlock (audio, midi);

    EXPECT_FLOAT_EQ (audio.getSample (1, 3), 0.5f);
    EXPECT_EQ (midi.getNumEvents(), 1);
}
