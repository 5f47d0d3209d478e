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

// With MTS-ESP the note numbers are kept, so after a change of the output
// mode a new note can land on the output channel and note of a held note of
// another input channel. Both used to share the place: the first release
// cleared it and the second found nothing to stop.
TEST_F (RetunerStuckNoteTest, AKeptNoteNumberTakesOverAHeldNoteOfTheSameChannelAndNote)
{
    setOutputMode (MidiMode::MIDI);
    root().synthMode = SynthMode::MtsEspMaster;
    Receiver receiver (2);
    receivers = { &receiver };

    play ({ on (2, 50), on (2, 55) }); // channel 2 holds 50 (silenced) below 55
    setOutputMode (MidiMode::MPE);       // the zone's first member channel is 2

    EXPECT_EQ (play (on (1, 50)), (Lines { "off 2 55 0", "pb 2 8192", "on 2 50 100", "pb 2 8192" }));
    EXPECT_EQ (play (off (2, 50)), Lines {}); // its place was taken over
    EXPECT_EQ (play (off (1, 50)), (Lines { "off 2 50 0", "pb 2 8192", "on 2 55 100" }));
    EXPECT_EQ (play (off (2, 55)), (Lines { "off 2 55 0" }));
    EXPECT_EQ (receiver.countSounding(), 0);
}

// Random playing, with the routing, the bend range, the synth mode and the
// tuning changing under held notes: each output channel sounds at most one
// note at a time, and once every key is released nothing sounds.
TEST_F (RetunerStuckNoteTest, RandomPlayingNeverLeavesANoteSounding)
{
    for (int seed = 1; seed <= 24; ++seed)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        juce::Random random (seed);
        setOutputMode (MidiMode::MPE);
        root().synthMode = SynthMode::RetunedMidi;
        root().inputMidiMode = MidiMode::MIDI;
        root().mpeZoneIsUpper = false;
        root().mpeNumMemberChannels = 15;
        root().multiChannelStartChannel = 1;
        setShiftedTwelveTone (0.0);
        makeRetuner();

        Receiver receiver (2);
        receivers = { &receiver };
        std::vector<std::pair<int, int>> held; // input (channel, note)

        const auto expectOneNotePerChannel = [&receiver] (int step)
        {
            for (int channel = 1; channel <= 16; ++channel)
            {
                int sounding = 0;
                for (int note = 0; note < 128; ++note)
                    sounding += receiver.isSounding (channel, note) ? 1 : 0;

                ASSERT_LE (sounding, 1) << "channel " << channel << " at step " << step;
            }
        };

        for (int step = 0; step < 1500; ++step)
        {
            const auto action = random.nextInt (100);
            const auto channel = 1 + random.nextInt (seed % 2 == 0 ? 3 : 16);

            if (action < 45)
            {
                const auto note = 50 + random.nextInt (16);
                play (on (channel, note, 1 + random.nextInt (127)));

                if (std::find (held.begin(), held.end(), std::make_pair (channel, note)) == held.end())
                    held.emplace_back (channel, note);
            }
            else if (action < 85 && ! held.empty())
            {
                const auto index = (size_t) random.nextInt ((int) held.size());
                const auto [c, n] = held[index];
                play (random.nextBool() ? off (c, n) : on (c, n, 0));
                held.erase (held.begin() + (long) index);
            }
            else if (action < 92)
            {
                play (wheel (channel, random.nextInt (16384)));
            }
            else if (action < 94)
            {
                setOutputMode ((MidiMode) random.nextInt (3));
            }
            else if (action < 96)
            {
                setOutputRange (root().getOutputMidiMode(), 1 + random.nextInt (4));
            }
            else if (action < 97)
            {
                root().synthMode = random.nextBool() ? SynthMode::MtsEspMaster : SynthMode::RetunedMidi;
            }
            else if (action < 98)
            {
                switch (random.nextInt (4))
                {
                    case 0:  root().mpeZoneIsUpper = random.nextBool(); break;
                    case 1:  root().mpeNumMemberChannels = 1 + random.nextInt (15); break;
                    case 2:  root().multiChannelStartChannel = 1 + random.nextInt (16); break;
                    default: root().inputMidiMode = random.nextInt (8) == 0 ? MidiMode::MPE : MidiMode::MIDI; break;
                }
            }
            else
            {
                setShiftedTwelveTone (random.nextInt (101) - 50);
            }

            expectOneNotePerChannel (step);

            if (::testing::Test::HasFatalFailure())
                return;
        }

        for (const auto& [c, n] : held)
            play (off (c, n));

        EXPECT_EQ (receiver.countSounding(), 0);
    }
}
