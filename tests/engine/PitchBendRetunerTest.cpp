/*
 * Tests the pitch-bend retuner through the shared rig. Each test sets the output mode, bend range
 * and tuning, then either plays MIDI through play() and compares the described output lines, or
 * lets a Receiver model report what would sound. The groups cover note routing and bends, channel
 * messages, MTS-ESP mode, following changes in the tree, and heap use while processing. Several
 * tests change root() properties and read the retuner's atomics or output straight away, so those
 * settings reach the retuner without rebuilding it. Expected bends take 8192 as the centre, with
 * 8192 steps per bend range on either side.
 */
#include "RetunerTestRig.h"

#include "support/AllocationCounter.h"

using namespace retunertest;

namespace
{
    using PitchBendRetunerTest = RetunerTest;
}

//==============================================================================
// Notes, bends and channels

TEST_F (PitchBendRetunerTest, MidiModeSendsBendNoteBendOnTheInputChannel)
{
    setOutputMode (MidiMode::MIDI);
    setShiftedTwelveTone (30.0); // every note 0.3 semitone above its 12-tone neighbour

    // 0.3 semitone of a 2-semitone range: 0.3 * 4096 = 1228.8 steps above centre.
    EXPECT_EQ (play (on (3, 60, 90)), (Lines { "pb 3 9421", "on 3 60 90", "pb 3 9421" }));
    // The note-off keeps its own release velocity and sends no bend of its own.
    EXPECT_EQ (play (off (3, 60, 40)), (Lines { "off 3 60 40" }));
}

TEST_F (PitchBendRetunerTest, EveryBendMatchesTheTunersFrequencyToTheCent)
{
    // The pitches mix cent values and a ratio, so steps of uneven size are checked, not only
    // shifted 12-tone ones.
    setPitches ({ "0c", "150c", "386.3137c", "498.04c", "7/5", "3/2", "884.36c", "1017.6c", "1088.27c" });
    setRoot (60, 261.6255653);
    rebuildTuner();

    struct Case { const char* name; MidiMode mode; int range; };
    // Each mode is checked with its own range, so the step-to-cent conversion is tested at small,
    // large and middle ranges.
    const Case cases[] = { { "MIDI, 2 semitones", MidiMode::MIDI, 2 },
                           { "MPE, 48 semitones", MidiMode::MPE, 48 },
                           { "multichannel, 12 semitones", MidiMode::MultiChannel, 12 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setOutputMode (c.mode);
        setOutputRange (c.mode, c.range);
        makeRetuner();

        // The Receiver is given the same range as the retuner, so it can turn the bends it hears
        // back into frequencies.
        Receiver receiver (c.range);
        receivers = { &receiver };
        // Half a bend step, in cents.
        const auto tolerance = 100.0 * c.range / 8192.0 / 2.0 + 1e-6;
        int checked = 0;

        for (int note = 24; note <= 108; ++note)
        {
            SCOPED_TRACE (note);
            play (on (1, note));
            // Only one note may sound after each note-on, because the previous note is released
            // before the next is played.
            const auto sounding = receiver.onlySoundingNote();
            ASSERT_TRUE (sounding.has_value());

            const auto expected = *lockedTuner.getFrequencyForMidiNote (note, 1, centre);
            const auto heard = receiver.frequencyOf (sounding->first, sounding->second);
            EXPECT_NEAR (1200.0 * std::log2 (heard / expected), 0.0, tolerance);
            // The output key must be the 12-tone key nearest the tuned frequency, with A at 440 Hz
            // on key 69, so the bend stays as small as it can.
            EXPECT_EQ (sounding->second, juce::roundToInt (12.0 * std::log2 (expected / 440.0) + 69.0));

            play (off (1, note));
            EXPECT_EQ (receiver.countSounding(), 0);
            ++checked;
        }

        // Keys 24 through 108 inclusive make 85 notes. The count shows that no ASSERT left the
        // loop early.
        EXPECT_EQ (checked, 85);
    }
}

TEST_F (PitchBendRetunerTest, NotesRoundingToTheSameKeyGetTheNearestFreeNeighbour)
{
    setOutputMode (MidiMode::MIDI);
    setShiftedTwelveTone (30.0);

    play (on (1, 60));
    // 60.3 is nearest 60, which is taken; the nearer side (61) comes next: 0.7 below.
    EXPECT_EQ (play (on (2, 60)), (Lines { "pb 2 5325", "on 2 61 100", "pb 2 5325" }));
    // 60 and 61 taken: 59, a bend of 1.3 semitones up.
    EXPECT_EQ (play (on (3, 60)), (Lines { "pb 3 13517", "on 3 59 100", "pb 3 13517" }));
}

TEST_F (PitchBendRetunerTest, BendsBeyondTheRangeClampAboveAndDropBelow)
{
    setOutputMode (MidiMode::MIDI);
    // A range of 1 semitone makes both the clamped case and the dropped case reachable with nearby
    // keys.
    setOutputRange (MidiMode::MIDI, 1);
    setShiftedTwelveTone (30.0);

    play ({ on (1, 60), on (2, 61) }); // outputs 60 and 61
    // 60.3 with 60 and 61 taken goes to 59: 1.3 semitones up, clamped to the top.
    EXPECT_EQ (play (on (3, 60)), (Lines { "pb 3 16383", "on 3 59 100", "pb 3 16383" }));
    // Now 62 is next: 1.7 semitones down, beyond the range: dropped.
    EXPECT_EQ (play (on (4, 60)), Lines {});
    // A note dropped at its note-on sends no note-off either, so no other note on that key is cut.
    EXPECT_EQ (play (off (4, 60)), Lines {});
}

TEST_F (PitchBendRetunerTest, TheSearchStopsAtTheEdgeOfTheKeyRange)
{
    setOutputMode (MidiMode::MIDI);
    setShiftedTwelveTone (30.0);

    play ({ on (1, 0), on (2, 1) }); // outputs 0 and 1
    // 0.3 is nearest 0; then 1, then -1: the search ends although 2 is free.
    EXPECT_EQ (play (on (3, 0)), Lines {});
}

TEST_F (PitchBendRetunerTest, ARangeOfZeroSendsTheCentre)
{
    setOutputMode (MidiMode::MIDI);
    setOutputRange (MidiMode::MIDI, 0);
    setShiftedTwelveTone (30.0);

    // With a range of zero the retuner sends the centre bend on both sides of the note, not an
    // offset it cannot reach.
    EXPECT_EQ (play (on (1, 60)), (Lines { "pb 1 8192", "on 1 60 100", "pb 1 8192" }));
}

TEST_F (PitchBendRetunerTest, UnmappedKeysAndAMissingTunerSendNothing)
{
    setOutputMode (MidiMode::MIDI);
    setCustomKeysWithGaps ({ 1 });

    EXPECT_EQ (play (on (1, 61)), Lines {});
    EXPECT_EQ (play (off (1, 61)), Lines {});

    // A default-built LockedTuner has no table, which is the case the retuner must get through
    // without output.
    LockedTuner empty;
    PitchBendRetuner withoutTable (root(), empty);
    // Without a table, the bend for a note is the centre, 8192.
    EXPECT_EQ (withoutTable.getPitchBendInterpolated (1, 60, 60), 8192);

    juce::MidiBuffer midi;
    midi.addEvent (on (1, 60), 0);
    midi.addEvent (off (1, 60), 1);
    juce::AudioBuffer<float> audio (2, 16);
    withoutTable.processBlock (audio, midi);
    // Both the note-on and the note-off are removed from the buffer, so the host sees no events.
    EXPECT_EQ (midi.getNumEvents(), 0);
}

TEST_F (PitchBendRetunerTest, ANoteWhoseKeyLosesItsMappingKeepsItsPitch)
{
    setOutputMode (MidiMode::MIDI);
    setCustomKeysWithGaps ({}, 30.0); // every key mapped, 30 cents sharp

    // The note-on gives bend, note and bend; the first bend is the 30-cent offset this note keeps
    // later.
    const auto start = play (on (1, 60));
    ASSERT_EQ (start.size(), 3u);
    ASSERT_NE (start[0], "pb 1 8192");
    const auto ownBend = start[0];

    // Key 60 loses its mapping: the wheel leaves the sounding note where it is.
    setCustomKeysWithGaps ({ 0 }, 30.0);
    // The wheel sends nothing while the sounding note's key has no mapping, so the note keeps its
    // tuned pitch.
    EXPECT_EQ (play (wheel (1, 12000)), Lines {});
    EXPECT_EQ (play (wheel (1, 8192)), Lines {});

    // Held under a newer note, it sounds again at that same pitch when the newer one goes.
    play (on (1, 62));
    // When the newer note goes, the silenced note comes back with the bend it had at its start,
    // not one recomputed from the current mapping.
    EXPECT_EQ (play (off (1, 62)), (Lines { "off 1 62 0", ownBend, "on 1 60 100" }));
    EXPECT_EQ (play (off (1, 60)), (Lines { "off 1 60 0" }));
}

// The wheel's bends of a channel's sounding note are kept beside that note while it sounds, and
// must go with it when a newer note silences it.
TEST_F (PitchBendRetunerTest, ANoteSilencedAfterTheWheelMovedItSoundsAgainWhereTheWheelLeftIt)
{
    setOutputMode (MidiMode::MIDI);
    setCustomKeysWithGaps ({}, 30.0);

    play (on (1, 60));
    // Moving the wheel under the mapped note gives exactly one bend; that line is kept as the
    // expected value for later.
    const auto moved = play (wheel (1, 12000));
    ASSERT_EQ (moved.size(), 1u);

    // Held under a newer note, then its key loses its mapping: it comes back at the wheel's bend.
    play (on (1, 62));
    setCustomKeysWithGaps ({ 0 }, 30.0);
    // The restored note comes back with the wheel's bend that was kept beside it, not with the
    // bend from its note-on.
    EXPECT_EQ (play (off (1, 62)), (Lines { "off 1 62 0", moved[0], "on 1 60 100" }));
}

TEST_F (PitchBendRetunerTest, MidiModeKeepsOneSoundingNotePerChannel)
{
    setOutputMode (MidiMode::MIDI);

    EXPECT_EQ (play (on (1, 60)), (Lines { "pb 1 8192", "on 1 60 100", "pb 1 8192" }));
    // In MIDI mode a new note on the same channel first turns off the sounding one.
    EXPECT_EQ (play (on (1, 62)), (Lines { "off 1 60 0", "pb 1 8192", "on 1 62 100", "pb 1 8192" }));
    // The held note comes back with its first velocity, 100, not the velocity of the release that
    // uncovered it.
    EXPECT_EQ (play (off (1, 62, 30)), (Lines { "off 1 62 30", "pb 1 8192", "on 1 60 100" }));
    EXPECT_EQ (play (off (1, 60)), (Lines { "off 1 60 0" }));
}

TEST_F (PitchBendRetunerTest, ReleasingANoteThatNoLongerSoundsSendsNothing)
{
    setOutputMode (MidiMode::MIDI);
    play ({ on (1, 60), on (1, 62) });

    // 60 was silenced by 62, so its release has nothing to stop and sends nothing.
    EXPECT_EQ (play (off (1, 60)), Lines {});
    EXPECT_EQ (play (off (1, 62)), (Lines { "off 1 62 0" }));
}

TEST_F (PitchBendRetunerTest, RepeatingTheNewestHeldNoteSendsNothing)
{
    setOutputMode (MidiMode::MIDI);
    play (on (1, 60));

    // Striking the note that is already on top is ignored; a single note-off still ends it.
    EXPECT_EQ (play (on (1, 60, 50)), Lines {});
    EXPECT_EQ (play (off (1, 60)), (Lines { "off 1 60 0" }));
}

TEST_F (PitchBendRetunerTest, MpeZonesSpreadNotesOverTheirMemberChannels)
{
    struct Case { const char* name; bool upper; int members; std::vector<int> channels; };
    // Members are taken from the zone's edge inward, as 2 upward for a lower zone and 15 downward
    // for an upper zone. When they are all in use, the last one is shared.
    const Case cases[] = {
        { "lower zone of 15", false, 15, { 2, 3, 4, 5 } },
        { "upper zone of 15", true, 15, { 15, 14, 13, 12 } },
        { "lower zone of 3, shared when full", false, 3, { 2, 3, 4, 4 } },
        { "upper zone of 2, shared when full", true, 2, { 15, 14, 14, 14 } },
    };

    setShiftedTwelveTone (30.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        root().mpeZoneIsUpper = c.upper;
        root().mpeNumMemberChannels = c.members;
        // A new retuner for each case, so the channel search starts fresh under each zone layout.
        makeRetuner();

        const int notes[] = { 60, 64, 67, 70 };

        for (size_t i = 0; i < 4; ++i)
        {
            const auto out = play (on (1, notes[i]));
            ASSERT_FALSE (out.empty());
            const auto ch = std::to_string (c.channels[i]);
            const auto pb = "pb " + ch + " 8243"; // 0.3 semitone of 48: 51.2 steps
            EXPECT_EQ (out.back(), pb);
            // The note number stays, since 30 cents is nearer to the key than to its neighbour.
            EXPECT_EQ (out[out.size() - 2], "on " + ch + " " + std::to_string (notes[i]) + " 100");
        }
    }
}

TEST_F (PitchBendRetunerTest, MultichannelModeUsesTheRangeInEitherOrder)
{
    setOutputMode (MidiMode::MultiChannel);

    // The start and end channels are tried in both orders, and both must give the range 5 to 7.
    for (const auto& bounds : { std::make_pair (5, 7), std::make_pair (7, 5) })
    {
        root().multiChannelStartChannel = bounds.first;
        root().multiChannelEndChannel = bounds.second;
        makeRetuner();

        Lines channels;

        for (int note : { 60, 62, 64, 65 })
            channels.push_back (play (on (1, note)).back().substr (0, 4));

        // The fourth note shares channel 7 once the three channels are taken.
        EXPECT_EQ (channels, (Lines { "pb 5", "pb 6", "pb 7", "pb 7" }));
    }
}

TEST_F (PitchBendRetunerTest, NotesSentBeforeAModeChangeAreReleasedWhereTheyWent)
{
    // The rig starts in MPE output, so this note goes out on member channel 2.
    play (on (1, 60)); // MPE: member channel 2
    setOutputMode (MidiMode::MIDI);

    // The release follows where the note was sent, not where the new mode would send it.
    EXPECT_EQ (play (off (1, 60)), (Lines { "off 2 60 0" }));
    EXPECT_EQ (play (on (1, 60)).at (1), "on 1 60 100");
}

TEST_F (PitchBendRetunerTest, MpeInputKeepsTheChannelsWhateverTheOutputMode)
{
    root().inputMidiMode = MidiMode::MPE;
    setOutputMode (MidiMode::MultiChannel);

    // With MPE input, channel 5 is kept even though multichannel output would choose its own
    // channel.
    EXPECT_EQ (play (on (5, 60)), (Lines { "pb 5 8192", "on 5 60 100", "pb 5 8192" }));
}

//==============================================================================
// Channel messages

TEST_F (PitchBendRetunerTest, ControlChangesAreCopiedOverTheOutputChannels)
{
    struct Case { const char* name; MidiMode mode; Lines expected; };
    const Case cases[] = {
        { "MIDI keeps the channel", MidiMode::MIDI, { "cc 3 7 100" } },
        { "multichannel 4..6", MidiMode::MultiChannel, { "cc 4 7 100", "cc 5 7 100", "cc 6 7 100" } },
    };

    // Only the multichannel case reads this range; MIDI mode keeps the input channel.
    root().multiChannelStartChannel = 4;
    root().multiChannelEndChannel = 6;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setOutputMode (c.mode);
        EXPECT_EQ (play (cc (3, 7, 100)), c.expected);
    }

    // A lower zone of 15 members uses channels 2 to 16, so the controller is copied 15 times.
    setOutputMode (MidiMode::MPE); // lower zone of 15: channels 2..16
    const auto out = play (cc (3, 7, 100));
    ASSERT_EQ (out.size(), 15u);
    EXPECT_EQ (out.front(), "cc 2 7 100");
    EXPECT_EQ (out.back(), "cc 16 7 100");

    root().mpeZoneIsUpper = true;
    root().mpeNumMemberChannels = 4; // channels 12..15
    // Channel pressure is copied the same way: an upper zone of 4 members, channels 12 to 15,
    // gives 4 copies.
    EXPECT_EQ (play (juce::MidiMessage::channelPressureChange (1, 33)).size(), 4u);
}

TEST_F (PitchBendRetunerTest, PolyPressureGoesWhereItsNoteWent)
{
    // A 60-cent shift makes key 61 nearest 62, so the pressure must follow the note number that
    // was sent, not the one that came in.
    setShiftedTwelveTone (60.0); // every note goes out one 12-tone note higher
    const auto pressure = [] (int channel, int note) { return describe (juce::MidiMessage::aftertouchChange (channel, note, 20)); };

    struct Case { const char* name; MidiMode mode; int sentChannel; };
    const Case cases[] = {
        { "MIDI", MidiMode::MIDI, 1 },
        { "MPE", MidiMode::MPE, 2 },
        { "multichannel", MidiMode::MultiChannel, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setOutputMode (c.mode);
        // Bend, note and bend: the note did go out before its pressure is tested.
        ASSERT_EQ (play (on (1, 61)).size(), 3u);
        // The channel differs by mode: it stays on 1 in MIDI and multichannel output, but goes to
        // member channel 2 in MPE.
        EXPECT_EQ (play (juce::MidiMessage::aftertouchChange (1, 61, 20)), (Lines { pressure (c.sentChannel, 62) }));

        // Pressure of a note that is not sounding has nowhere to go.
        EXPECT_EQ (play (juce::MidiMessage::aftertouchChange (1, 70, 20)), Lines {});
        play (off (1, 61));
        EXPECT_EQ (play (juce::MidiMessage::aftertouchChange (1, 61, 20)), Lines {});
    }
}

TEST_F (PitchBendRetunerTest, PitchWheelIsTranslatedPerMemberChannel)
{
    // Three members are used, so channel 4 is free while 2 and 3 carry notes.
    root().mpeNumMemberChannels = 3; // channels 2, 3, 4

    play (on (1, 60)); // channel 2, from input channel 1
    play (on (2, 64)); // channel 3, from input channel 2

    // A quarter of the input range (2 keys): 0.50006 semitone; of 48 semitones: 85.3 steps.
    EXPECT_EQ (play (wheel (1, 10240)), (Lines { "pb 2 8277", "pb 4 10240" }));
}

TEST_F (PitchBendRetunerTest, MidiModeTranslatesTheWheelForTheChannelsSoundingNote)
{
    setOutputMode (MidiMode::MIDI);
    play (on (1, 60));

    // Half a semitone of a 2-semitone range: 2048.25 steps.
    EXPECT_EQ (play (wheel (1, 10240)), (Lines { "pb 1 10240" }));
    EXPECT_EQ (play (wheel (2, 10240)), (Lines { "pb 2 10240" })); // never carried a note

    // The released note keeps following the wheel (its release may still ring).
    play (off (1, 60));
    EXPECT_EQ (play (wheel (1, 4096)), (Lines { "pb 1 4096" }));
}

TEST_F (PitchBendRetunerTest, ANewNoteOnAQuietChannelStartsFromTheCentre)
{
    setOutputMode (MidiMode::MIDI);
    play (wheel (1, 16383));

    // With MIDI input, a wheel sent before the note is not applied to it; the note starts from the
    // centre.
    EXPECT_EQ (play (on (1, 60)), (Lines { "pb 1 8192", "on 1 60 100", "pb 1 8192" }));
}

TEST_F (PitchBendRetunerTest, MpeInputKeepsTheWheelSentJustBeforeANoteOn)
{
    root().inputMidiMode = MidiMode::MPE;

    // The bend that the same wheel gives a sounding note.
    play (on (3, 60));
    // The bend that the wheel gives a sounding note is kept as the value expected below.
    const auto bent = play (wheel (3, 10240));
    ASSERT_EQ (bent.size(), 1u);
    ASSERT_NE (bent[0], "pb 3 8192");
    play (wheel (3, 8192));
    play (off (3, 60));

    // An MPE controller sends the note's bend first, on its fresh channel.
    play (wheel (3, 10240));
    // With MPE input, a wheel sent just before the note-on becomes that note's starting bend, on
    // both sides of the note.
    EXPECT_EQ (play (on (3, 60)), (Lines { bent[0], "on 3 60 100", bent[0] }));

    // A wheel left over from the channel's previous note is not the new note's.
    play (off (3, 60));
    // After the release, the channel's old wheel is not carried to the next note, which starts
    // from the centre.
    EXPECT_EQ (play (on (3, 60)), (Lines { "pb 3 8192", "on 3 60 100", "pb 3 8192" }));
}

TEST_F (PitchBendRetunerTest, MpeInputPassesMasterChannelControlChangesOnce)
{
    root().inputMidiMode = MidiMode::MPE;

    // A controller on channel 1 and one on member channel 2 each pass once, unchanged.
    EXPECT_EQ (play (cc (1, 74, 9)), (Lines { "cc 1 74 9" }));
    EXPECT_EQ (play (cc (2, 74, 9)), (Lines { "cc 2 74 9" }));
}

TEST_F (PitchBendRetunerTest, SystemMessagesPassUnchangedAndInPlace)
{
    setOutputMode (MidiMode::MIDI);
    const juce::uint8 sysexBytes[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    const auto sysex = juce::MidiMessage::createSysExMessage (sysexBytes, (int) sizeof (sysexBytes));

    // The clock and start messages are at the block's edges, and the sysex shares sample 5 with
    // the note-on.
    const auto out = play ({ juce::MidiMessage::midiClock(), on (1, 60), sysex, off (1, 60), juce::MidiMessage::midiStart() },
                           { 0, 5, 5, 9, 12 });

    ASSERT_EQ (out.size(), 7u);
    EXPECT_EQ (out[0], describe (juce::MidiMessage::midiClock()));
    EXPECT_EQ (out[4], describe (sysex));
    EXPECT_EQ (out[6], describe (juce::MidiMessage::midiStart()));
    // The note-on's three lines take sample 5 and come before the sysex at the same sample. The
    // single note-off stays at 9.
    EXPECT_EQ (lastPositions, (std::vector<int> { 0, 5, 5, 5, 5, 9, 12 }));
}

TEST_F (PitchBendRetunerTest, MalformedEventsAreDroppedWithoutHarm)
{
    setOutputMode (MidiMode::MIDI);
    juce::MidiBuffer midi;
    // The first three events are malformed and are dropped. The wheel has all data bits set, a
    // shape still readable as a wheel message.
    const juce::uint8 noteWithStatusAsNote[] = { 0x90, 0x90, 0x40 };
    const juce::uint8 cutShort[] = { 0x90, 60 };
    const juce::uint8 strayData[] = { 0x40, 0x40 };
    const juce::uint8 wildWheel[] = { 0xe0, 0xff, 0xff };
    midi.addEvent (noteWithStatusAsNote, 3, 0);
    midi.addEvent (cutShort, 2, 1);
    midi.addEvent (strayData, 2, 2);
    midi.addEvent (wildWheel, 3, 3);
    midi.addEvent (on (1, 60, 100), 4);

    juce::AudioBuffer<float> audio (2, 16);
    retuner().processBlock (audio, midi);

    Lines out;
    for (const auto metadata : midi)
        out.push_back (describe (metadata.getMessage()));

    // The wild wheel passes (no note sounds yet); the new note starts from the centre.
    ASSERT_EQ (out.size(), 4u);
    // The new note starts from the centre, so the earlier wheel on channel 1 is not carried over.
    EXPECT_EQ (out[1], "pb 1 8192");
}

TEST_F (PitchBendRetunerTest, ABlockFarBusierThanAnyKeyboardKeepsEveryEventInOrder)
{
    // 600 controllers fanned out over 16 channels: 9600 events, more than the staging area holds.
    setOutputMode (MidiMode::MultiChannel);
    root().multiChannelStartChannel = 1;
    root().multiChannelEndChannel = 16;

    std::vector<juce::MidiMessage> messages;
    std::vector<int> positions;

    for (int i = 0; i < 600; ++i)
    {
        messages.push_back (cc (1 + i % 3, 1, i % 128));
        positions.push_back (i);
    }

    messages.push_back (on (1, 60));
    positions.push_back (600);

    const auto out = play (messages, positions);
    // Each controller is copied to all 16 channels, and the note-on adds bend, note and bend.
    ASSERT_EQ (out.size(), 600u * 16u + 3u);

    for (size_t i = 0; i < 600u * 16u; ++i)
    {
        const auto source = i / 16;
        // Copies keep their source's order and go through channels 1 to 16 in turn. Element i
        // comes from controller i / 16 and is sent on channel i % 16 + 1.
        ASSERT_EQ (out[i], "cc " + std::to_string (i % 16 + 1) + " 1 " + std::to_string (source % 128)) << i;
        // Each copy keeps the sample position of the controller it came from.
        ASSERT_EQ (lastPositions[i], (int) source);
    }

    EXPECT_EQ (out.back(), "pb 1 8192");
}

//==============================================================================
// MTS-ESP mode

TEST_F (PitchBendRetunerTest, MtsEspModeKeepsNoteNumbersAndSendsOnlyThePlayersBend)
{
    setOutputMode (MidiMode::MIDI);
    setShiftedTwelveTone (30.0);
    root().synthMode = SynthMode::MtsEspMaster;
    // The atomic flag follows the synth mode as soon as the tree changes.
    ASSERT_TRUE (retuner().mtsEspMode.load());

    EXPECT_EQ (play (on (1, 60)), (Lines { "pb 1 8192", "on 1 60 100", "pb 1 8192" }));
    // Same input note on another channel: the note number stays, only the free search moved.
    EXPECT_EQ (play (on (2, 60)).at (1), "on 2 60 100");
    // In MTS-ESP mode the wheel passes as the player sent it, with no tuning offset added.
    EXPECT_EQ (play (wheel (1, 10240)), (Lines { "pb 1 10240" }));

    root().synthMode = SynthMode::RetunedMidi;
    EXPECT_FALSE (retuner().mtsEspMode.load());
}

//==============================================================================
// Following the tree

TEST_F (PitchBendRetunerTest, FollowsTheRangeOfTheCurrentOutputModeOnly)
{
    // The rig's default output is MPE, so the retuner reads the MPE range.
    EXPECT_FLOAT_EQ (retuner().pitchBendRange.load(), 48.0f); // MPE output by default

    setOutputRange (MidiMode::MPE, 24);
    EXPECT_FLOAT_EQ (retuner().pitchBendRange.load(), 24.0f);

    setOutputRange (MidiMode::MIDI, 7); // another mode's range
    // A change to another mode's range does not reach the active range.
    EXPECT_FLOAT_EQ (retuner().pitchBendRange.load(), 24.0f);

    setOutputMode (MidiMode::MIDI);
    EXPECT_FLOAT_EQ (retuner().pitchBendRange.load(), 7.0f);

    // With MPE input, the output is treated as MPE, so the MPE range applies again.
    root().inputMidiMode = MidiMode::MPE; // output now reads as MPE
    EXPECT_FLOAT_EQ (retuner().pitchBendRange.load(), 24.0f);

    setOutputMode (MidiMode::MultiChannel); // ignored with MPE input
    EXPECT_FLOAT_EQ (retuner().pitchBendRange.load(), 24.0f);
}

TEST_F (PitchBendRetunerTest, AZoneOfNoMemberChannelsKeepsThePreviousAssignment)
{
    root().mpeNumMemberChannels = 2;
    // A count of zero is ignored, so the earlier count of two members stays in force.
    root().mpeNumMemberChannels = 0;

    Lines channels;
    for (int note : { 60, 62, 64 })
        channels.push_back (play (on (1, note)).back().substr (0, 4));

    // The third note shares channel 3, the last of the two members.
    EXPECT_EQ (channels, (Lines { "pb 2", "pb 3", "pb 3" }));
}

TEST_F (PitchBendRetunerTest, OtherTreesAndPropertiesAreIgnored)
{
    juce::ValueTree other (IDs::Data);
    // A tree of another type is ignored, even when the property name is one the retuner follows.
    retuner().valueTreePropertyChanged (other, IDs::synthMode);
    // An unrelated property on the followed tree leaves the retuner's range and mode as they were.
    root().presetName = "anything";

    EXPECT_FLOAT_EQ (retuner().pitchBendRange.load(), 48.0f);
    EXPECT_FALSE (retuner().mtsEspMode.load());
}

//==============================================================================
// Real-time safety

TEST_F (PitchBendRetunerTest, ABusyBlockAllocatesNothing)
{
    juce::MidiBuffer midi;
    // The buffer is sized up front, so the retuner's own work is all that the counter sees.
    midi.ensureSize (65536);
    juce::AudioBuffer<float> audio (2, 512);

    const auto fillBlock = [&midi] (int round)
    {
        midi.clear();

        for (int i = 0; i < 64; ++i)
        {
            const auto channel = 1 + (i % 4);
            // A multiplier of 7 and the round number spread the notes over 48 keys from 36, so
            // they differ from block to block.
            const auto note = 36 + ((i * 7 + round) % 48);
            midi.addEvent (on (channel, note, 90), i * 4);
            midi.addEvent (wheel (channel, 8192 + i * 10), i * 4 + 1);
            midi.addEvent (cc (channel, 74, i), i * 4 + 2);
            midi.addEvent (off (channel, note), i * 4 + 3);
        }
    };

    for (const auto mode : { MidiMode::MIDI, MidiMode::MPE, MidiMode::MultiChannel })
    {
        setOutputMode (mode);
        fillBlock (0);
        // The first block runs before counting, so any one-time growth of the caller's buffer is
        // left out.
        retuner().processBlock (audio, midi); // grows the caller's buffer once

        std::int64_t heapOperations = 0;

        {
            // The counter only counts heap operations made while it exists, which is the scope of
            // the 19 measured blocks.
            kelvara::test::ScopedAllocationCounter counter;

            for (int round = 1; round < 20; ++round)
            {
                fillBlock (round);
                retuner().processBlock (audio, midi);
            }

            heapOperations = counter.getNumHeapOperations();
        }

        // The mode is printed as a number, so a failure shows which routing allocated.
        EXPECT_EQ (heapOperations, 0) << "mode " << (int) mode;
    }
}
