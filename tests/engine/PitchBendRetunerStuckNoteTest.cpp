// Sequences that once left a note sounding forever, or cut another one short.
// Each test plays into a model synthesizer and checks what it would sound.

#include "RetunerTestRig.h"

#include <functional>

using namespace retunertest;

namespace
{
    using RetunerStuckNoteTest = RetunerTest;
}

// A held note struck again while a newer note is on top used to be routed a
// second time without releasing its first output note, which then never got
// a note-off.
TEST_F (RetunerStuckNoteTest, StrikingAHeldNoteAgainBelowTheTopLeavesNothingSounding)
{
    struct Case { const char* name; MidiMode mode; int soundingAfterRestrike; };
    const Case cases[] = { { "MIDI", MidiMode::MIDI, 1 }, { "MPE", MidiMode::MPE, 2 }, { "multichannel", MidiMode::MultiChannel, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setOutputMode (c.mode);
        makeRetuner();
        Receiver receiver (2);
        receivers = { &receiver };

        play ({ on (1, 60), on (1, 62) });
        play (on (1, 60)); // 60 is held, but 62 is newer
        EXPECT_EQ (receiver.countSounding(), c.soundingAfterRestrike);

        play (off (1, 60));
        EXPECT_EQ (receiver.countSounding(), 1);
        play (off (1, 62));
        EXPECT_EQ (receiver.countSounding(), 0);
    }
}

TEST_F (RetunerStuckNoteTest, AStrikeAgainMovesTheNoteToTheTopInMidiMode)
{
    setOutputMode (MidiMode::MIDI);
    play ({ on (1, 60), on (1, 62) });

    EXPECT_EQ (play (on (1, 60, 70)), (Lines { "off 1 62 0", "pb 1 8192", "on 1 60 70", "pb 1 8192" }));
    EXPECT_EQ (play (off (1, 60)), (Lines { "off 1 60 0", "pb 1 8192", "on 1 62 100" }));
    EXPECT_EQ (play (off (1, 62)), (Lines { "off 1 62 0" }));
}

// In a legato line every note is released after the next one starts, so the
// released note is always below the top. Such notes used to stay in the
// channel's stack: after 128 of them further notes were sent but not recorded,
// and their note-offs were lost.
TEST_F (RetunerStuckNoteTest, ALongLegatoLineNeverLeavesANoteSounding)
{
    for (const auto mode : { MidiMode::MIDI, MidiMode::MPE })
    {
        SCOPED_TRACE ((int) mode);
        setOutputMode (mode);
        makeRetuner();
        Receiver receiver (2);
        receivers = { &receiver };

        int previous = -1;

        for (int step = 0; step < 400; ++step)
        {
            const auto note = (step % 3 == 0) ? 60 : (step % 3 == 1 ? 62 : 64);
            play (on (1, note));

            if (previous >= 0)
                play (off (1, previous));

            ASSERT_EQ (receiver.countSounding(), 1) << "step " << step;
            previous = note;
        }

        play (off (1, previous));
        EXPECT_EQ (receiver.countSounding(), 0);
    }
}

// A note dropped at its note-on (unmapped key, no free note, bend below the
// range) sent nothing, but its note-off used to follow the note's table entry,
// which may be stale or still the initial one, and cut whatever another input
// note was sounding there.
TEST_F (RetunerStuckNoteTest, TheReleaseOfADroppedNoteSendsNothing)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare; // ends with the victim sounding on (1, victimNote)
        int droppedNote;
        int victimNote;
    };

    const Case cases[] = {
        { "unmapped key", [this]
          {
              setCustomKeysWithGaps ({ 1 }, 30.0);  // note 61 unmapped
              play ({ on (2, 60), on (1, 60) }); // the second goes to 61 on channel 1
          },
          61, 61 },
        { "no free note", [this]
          {
              setShiftedTwelveTone (30.0);
              play ({ on (2, 1), on (3, 2), on (1, 1) }); // 1 and 2 taken: input 1 goes to 0 on channel 1
          },
          0, 0 },
        { "bend below the range", [this]
          {
              setShiftedTwelveTone (-30.0);
              play ({ on (2, 59), on (3, 58), on (1, 59) }); // input 59 goes to 60 on channel 1
              setOutputRange (MidiMode::MIDI, 1);           // 60 would now need 1.3 semitones down
          },
          60, 60 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setOutputMode (MidiMode::MIDI);
        setOutputRange (MidiMode::MIDI, 2);
        setTwelveEqualSteps();
        tuning().mapping.modeEnabled = false;
        setRoot (69, 440.0);
        rebuildTuner();
        makeRetuner();

        Receiver receiver (2);
        receivers = { &receiver };
        c.prepare();
        ASSERT_TRUE (receiver.isSounding (1, c.victimNote));

        EXPECT_EQ (play (on (1, c.droppedNote)), Lines {});
        EXPECT_EQ (play (off (1, c.droppedNote)), Lines {});
        EXPECT_TRUE (receiver.isSounding (1, c.victimNote));
    }
}
