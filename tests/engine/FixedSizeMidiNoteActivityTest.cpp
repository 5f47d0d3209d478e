#include "engine/FixedSizeMidiNoteActivity.h"

#include <gtest/gtest.h>

namespace
{
    juce::MidiMessage on (int channel, int note, int velocity = 100)
    {
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
    }

    juce::MidiMessage off (int channel, int note)
    {
        return juce::MidiMessage::noteOff (channel, note);
    }
}

TEST (FixedSizeMidiNoteActivity, StartsEmptyWithTheDefaultMessageOnTop)
{
    FixedSizeMidiNoteActivity activity;

    for (int channel = 1; channel <= 16; ++channel)
    {
        EXPECT_EQ (activity.getNumNotes (channel), 0);
        EXPECT_FALSE (activity.getTopMessage (channel).isNoteOnOrOff());
        EXPECT_EQ (activity.getTopMessage (channel).getRawDataSize(), 2);
        EXPECT_EQ (activity.getTopMessage (channel).getRawData()[0], 0xf0);
    }
}

TEST (FixedSizeMidiNoteActivity, TheTopIsTheNewestHeldNoteOfItsChannel)
{
    FixedSizeMidiNoteActivity activity;
    activity.noteOn (on (1, 60));
    activity.noteOn (on (1, 64));
    activity.noteOn (on (2, 70));

    EXPECT_EQ (activity.getNumNotes (1), 2);
    EXPECT_EQ (activity.getTopMessage (1).getNoteNumber(), 64);
    EXPECT_EQ (activity.getTopMessage (2).getNoteNumber(), 70);
    EXPECT_TRUE (activity.isNoteActiveOnAnyChannel (70));
    EXPECT_FALSE (activity.isNoteActive (1, 70));

    // Releasing the top uncovers the note below; releasing a lower note keeps the top.
    activity.noteOn (on (1, 67));
    activity.noteOff (off (1, 67));
    EXPECT_EQ (activity.getTopMessage (1).getNoteNumber(), 64);
    activity.noteOff (off (1, 60));
    EXPECT_EQ (activity.getTopMessage (1).getNoteNumber(), 64);
    EXPECT_EQ (activity.getNumNotes (1), 1);

    // An emptied channel keeps the last note that was on top.
    activity.noteOff (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 0));
    EXPECT_EQ (activity.getNumNotes (1), 0);
    EXPECT_EQ (activity.getTopMessage (1).getNoteNumber(), 64);
    EXPECT_TRUE (activity.getTopMessage (1).isNoteOn());
}

TEST (FixedSizeMidiNoteActivity, IgnoresRepeatsUnheldReleasesAndOtherMessages)
{
    FixedSizeMidiNoteActivity activity;
    activity.noteOn (on (3, 60, 90));
    activity.noteOn (on (3, 60, 20));                                  // already held
    activity.noteOn (juce::MidiMessage::noteOn (3, 61, (juce::uint8) 0)); // a release, not a note-on
    activity.noteOff (off (3, 62));                                     // never held
    activity.noteOff (on (3, 60));                                      // a note-on is no release
    activity.noteOff (juce::MidiMessage::controllerEvent (3, 7, 100));

    EXPECT_EQ (activity.getNumNotes (3), 1);
    EXPECT_EQ (activity.getTopMessage (3).getVelocity(), 90);
}

// A legato line (each note released only after the next one started) leaves a
// released note below the top every time. They must leave the stack, or after
// 128 notes the stack is full and further note-ons go unrecorded.
TEST (FixedSizeMidiNoteActivity, ALongLegatoLineNeverFillsTheStack)
{
    FixedSizeMidiNoteActivity activity;
    int previous = -1;

    for (int step = 0; step < 1000; ++step)
    {
        const auto note = 60 + (step % 2) * 2;
        activity.noteOn (on (1, note));
        ASSERT_TRUE (activity.isNoteActive (1, note)) << "step " << step;
        ASSERT_EQ (activity.getTopMessage (1).getNoteNumber(), note) << "step " << step;

        if (previous >= 0)
            activity.noteOff (off (1, previous));

        ASSERT_EQ (activity.getNumNotes (1), 1) << "step " << step;
        previous = note;
    }
}

TEST (FixedSizeMidiNoteActivity, HoldsAll128NotesOfAChannel)
{
    FixedSizeMidiNoteActivity activity;

    for (int note = 0; note < 128; ++note)
        activity.noteOn (on (16, note));

    EXPECT_EQ (activity.getNumNotes (16), 128);
    EXPECT_EQ (activity.getTopMessage (16).getNoteNumber(), 127);

    for (int note = 0; note < 128; note += 2)
        activity.noteOff (off (16, note));

    EXPECT_EQ (activity.getNumNotes (16), 64);
    EXPECT_EQ (activity.getTopMessage (16).getNoteNumber(), 127);
    activity.noteOff (off (16, 127));
    EXPECT_EQ (activity.getTopMessage (16).getNoteNumber(), 125);
}

TEST (FixedSizeMidiNoteActivity, TopNoteNumberAndHeldAnywhereFollowTheStacks)
{
    FixedSizeMidiNoteActivity activity;
    EXPECT_EQ (activity.getTopNoteNumber (3), -1); // the default message is no note

    activity.noteOn (on (3, 60));
    activity.noteOn (on (5, 60));
    activity.noteOn (on (3, 64));
    EXPECT_EQ (activity.getTopNoteNumber (3), 64);
    EXPECT_EQ (activity.getTopNoteNumber (5), 60);
    EXPECT_TRUE (activity.isNoteActiveOnAnyChannel (60));

    activity.noteOff (off (3, 60));
    EXPECT_TRUE (activity.isNoteActiveOnAnyChannel (60)); // still held on channel 5
    activity.noteOn (on (5, 60));                         // a repeat counts nothing
    activity.noteOff (off (5, 60));
    EXPECT_FALSE (activity.isNoteActiveOnAnyChannel (60));
    activity.noteOff (off (5, 60));                       // an unheld release counts nothing either
    EXPECT_FALSE (activity.isNoteActiveOnAnyChannel (60));

    activity.noteOff (off (3, 64));
    EXPECT_EQ (activity.getTopNoteNumber (3), 64); // the last note that sounded stays on top
    EXPECT_FALSE (activity.isNoteActiveOnAnyChannel (64));
}
