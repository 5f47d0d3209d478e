// The retuner's output stream, event by event, for real tunings: twelve equal steps and a
// five-limit just-intonation scale. Expected bends are worked out by hand from the ratios:
// bend = 8192 + round(12 * log2(f / f12) * 8192 / range), halves to even, f12 the 12-tone
// frequency of the output note.

#include "RetunerTestRig.h"

#include "engine/MidiControlCopier.h"
#include "engine/PitchUpdater.h"

using namespace retunertest;

namespace
{
    /** C major-ish five-limit scale on 12 keys, root key 60 at the 12-tone C (261.6256 Hz). */
    class RetunerJustIntonationTest : public RetunerTest
    {
    protected:
        void SetUp() override
        {
            RetunerTest::SetUp();
            setPitches ({ "1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "9/5", "15/8" });
            setRoot (60, 440.0 * std::pow (2.0, -9.0 / 12.0));
            rebuildTuner();
            makeRetuner();
        }

        /** bend, note-on, bend: what one routed note-on sends. */
        static Lines routed (int channel, int note, int bend, int velocity = 100)
        {
            const auto ch = std::to_string (channel);
            const auto pb = "pb " + ch + " " + std::to_string (bend);
            return { pb, "on " + ch + " " + std::to_string (note) + " " + std::to_string (velocity), pb };
        }

        static Lines concat (Lines a, const Lines& b)
        {
            a.insert (a.end(), b.begin(), b.end());
            return a;
        }
    };

    using RetunerTwelveToneTest = RetunerTest;
}

//==============================================================================
// Exact notes and bends

TEST_F (RetunerJustIntonationTest, EveryKeyOfTheOctaveGetsItsExactBendInEveryMode)
{
    struct Case
    {
        const char* name;
        MidiMode mode;
        int range;
        int firstChannel; // round robin: each note moves on to the next channel
        int channelStep;
        std::array<int, 13> bends; // keys 60..72
    };

    const Case cases[] = {
        // 16/15 is 111.73 cents: 11.73 cents of a 2-semitone range is 480.5 steps, and so on.
        { "MIDI, 2 semitones", MidiMode::MIDI, 2, 1, 0,
          { 8192, 8673, 8352, 8833, 7631, 8112, 7792, 8272, 8753, 7551, 8913, 7711, 8192 } },
        { "MPE lower zone of 15, 48 semitones", MidiMode::MPE, 48, 2, 1,
          { 8192, 8212, 8199, 8219, 8169, 8189, 8175, 8195, 8215, 8165, 8222, 8172, 8192 } },
        { "multichannel 1..16, 12 semitones", MidiMode::MultiChannel, 12, 1, 1,
          { 8192, 8272, 8219, 8299, 8099, 8179, 8125, 8205, 8285, 8085, 8312, 8112, 8192 } },
    };

    root().multiChannelStartChannel = 1;
    root().multiChannelEndChannel = 16;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setOutputMode (c.mode);
        setOutputRange (c.mode, c.range);
        makeRetuner();

        for (int i = 0; i <= 12; ++i)
        {
            SCOPED_TRACE (60 + i);
            const auto channel = c.firstChannel + i * c.channelStep;
            EXPECT_EQ (play (on (1, 60 + i)), routed (channel, 60 + i, c.bends[(size_t) i]));
            EXPECT_EQ (play (off (1, 60 + i, 64)), (Lines { "off " + std::to_string (channel) + " " + std::to_string (60 + i) + " 64" }));
        }
    }
}

TEST_F (RetunerJustIntonationTest, ANoteWhoseKeyIsTakenMovesToTheNearerSideFirst)
{
    setOutputMode (MidiMode::MIDI);

    // The 5/4 of key 64 lies at 63.86: 64 is nearest, 63 the nearer neighbour, then 65.
    EXPECT_EQ (play (on (1, 64)), routed (1, 64, 7631));
    EXPECT_EQ (play (on (2, 64)), routed (2, 63, 11727)); // 0.86 above 63
    EXPECT_EQ (play (on (3, 64)), routed (3, 65, 3535));  // 1.14 below 65
    // Then 62, 1.86 semitones below the 5/4: still inside a range of 2.
    EXPECT_EQ (play (on (4, 64)), routed (4, 62, 15823));

    EXPECT_EQ (play ({ off (2, 64), off (3, 64), off (1, 64), off (4, 64) }),
               (Lines { "off 2 63 0", "off 3 65 0", "off 1 64 0", "off 4 62 0" }));
}

//==============================================================================
// MIDI output: one sounding note per channel

TEST_F (RetunerJustIntonationTest, MidiModeStacksHeldNotesAndResoundsTheOneBelow)
{
    setOutputMode (MidiMode::MIDI);

    EXPECT_EQ (play (on (1, 60)), routed (1, 60, 8192));
    EXPECT_EQ (play (on (1, 64)), concat ({ "off 1 60 0" }, routed (1, 64, 7631)));
    EXPECT_EQ (play (on (1, 67)), concat ({ "off 1 64 0" }, routed (1, 67, 8272)));

    // The middle note was silenced already: its release sends nothing.
    EXPECT_EQ (play (off (1, 64)), Lines {});

    // Releasing the top lets the newest held note below it (60, since 64 is gone) sound again.
    EXPECT_EQ (play (off (1, 67, 20)), (Lines { "off 1 67 20", "pb 1 8192", "on 1 60 100" }));
    EXPECT_EQ (play (off (1, 60)), (Lines { "off 1 60 0" }));

    // A fresh pair: the re-sounded note comes back with its own, non-centre bend.
    play ({ on (1, 64, 90), on (1, 69) });
    EXPECT_EQ (play (off (1, 69)), (Lines { "off 1 69 0", "pb 1 7631", "on 1 64 90" }));
    EXPECT_EQ (play (off (1, 64)), (Lines { "off 1 64 0" }));
}

TEST_F (RetunerJustIntonationTest, MidiModeKeepsEachInputChannelOnItsOwnOutputChannel)
{
    setOutputMode (MidiMode::MIDI);

    EXPECT_EQ (play ({ on (1, 60), on (2, 67), on (16, 69) }),
               concat (concat (routed (1, 60, 8192), routed (2, 67, 8272)), routed (16, 69, 7551)));
    EXPECT_EQ (play ({ off (16, 69), off (2, 67), off (1, 60) }), (Lines { "off 16 69 0", "off 2 67 0", "off 1 60 0" }));
}

//==============================================================================
// MPE and multichannel spreading

TEST_F (RetunerJustIntonationTest, AZoneSharesTheChannelOfTheClosestNoteWhenItRunsOut)
{
    struct Case { const char* name; bool upper; std::array<int, 3> channels; };
    const Case cases[] = { { "lower zone of 3", false, { 2, 3, 4 } }, { "upper zone of 3", true, { 15, 14, 13 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        root().mpeZoneIsUpper = c.upper;
        root().mpeNumMemberChannels = 3;
        makeRetuner();

        const auto [a, b, g] = c.channels;
        const auto ch = [] (int channel) { return std::to_string (channel); };

        EXPECT_EQ (play (on (1, 60)), routed (a, 60, 8192));
        EXPECT_EQ (play (on (1, 64)), routed (b, 64, 8169));
        EXPECT_EQ (play (on (1, 67)), routed (g, 67, 8195));

        // No free member channel: 9/5 (key 70) joins 3/2 (key 67), the closest note, whose
        // sound stops while the newer note holds the channel...
        EXPECT_EQ (play (on (1, 70)), concat ({ "off " + ch (g) + " 67 0" }, routed (g, 70, 8222)));
        // ... and comes back, in tune, when it is released.
        EXPECT_EQ (play (off (1, 70)), (Lines { "off " + ch (g) + " 70 0", "pb " + ch (g) + " 8195", "on " + ch (g) + " 67 100" }));

        EXPECT_EQ (play ({ off (1, 60), off (1, 64), off (1, 67) }),
                   (Lines { "off " + ch (a) + " 60 0", "off " + ch (b) + " 64 0", "off " + ch (g) + " 67 0" }));
    }
}

TEST_F (RetunerJustIntonationTest, MultichannelModeSpreadsOverItsRangeAndSharesWhenFull)
{
    setOutputMode (MidiMode::MultiChannel);
    setOutputRange (MidiMode::MultiChannel, 12);
    root().multiChannelStartChannel = 3;
    root().multiChannelEndChannel = 5;

    EXPECT_EQ (play (on (1, 60)), routed (3, 60, 8192));
    EXPECT_EQ (play (on (1, 64)), routed (4, 64, 8099));
    EXPECT_EQ (play (on (2, 67)), routed (5, 67, 8205)); // any input channel spreads the same way

    // 9/8 (key 62) lies 2 keys from both 60 and 64: the first such channel, 3, takes it.
    EXPECT_EQ (play (on (1, 62)), concat ({ "off 3 60 0" }, routed (3, 62, 8219)));

    // The released note below the top on channel 3 (60) is removed silently.
    EXPECT_EQ (play (off (1, 60)), Lines {});
    EXPECT_EQ (play (off (1, 62)), (Lines { "off 3 62 0" }));

    // A channel that became free is used again before any channel is shared.
    EXPECT_EQ (play (on (1, 69)), routed (3, 69, 8085));
}

//==============================================================================
// Pitch wheel

TEST_F (RetunerJustIntonationTest, ThePitchWheelIsTranslatedPerMemberChannel)
{
    root().mpeNumMemberChannels = 3; // lower zone: channels 2, 3, 4

    play (on (1, 60)); // channel 2, from input channel 1
    play (on (2, 64)); // channel 3, from input channel 2

    // 10240 bends by 0.50006 of the 2-key input range: halfway (geometrically) from 1/1 towards
    // 16/15 is 55.87 cents, 95 steps of 48 semitones; from 5/4 towards 4/3, 55.87 cents above
    // 386.31, which leaves 42.19 cents above key 64: 72 steps.
    EXPECT_EQ (play (wheel (1, 10240)), (Lines { "pb 2 8287", "pb 4 10240" }));
    EXPECT_EQ (play (wheel (2, 10240)), (Lines { "pb 3 8264", "pb 4 10240" }));

    // Input channel 1 still holds a note, so its next note starts with the wheel where the player
    // left it: 3/2 bent halfway towards 8/5 is 57.82 cents above key 67, 99 steps.
    EXPECT_EQ (play (on (1, 67)), routed (4, 67, 8291));
}

TEST_F (RetunerJustIntonationTest, MidiModeTranslatesTheWheelForTheSoundingNote)
{
    setOutputMode (MidiMode::MIDI);
    play (on (1, 64));

    // 5/4 bent halfway towards 4/3: 42.19 cents above key 64, 1728 steps of 2 semitones.
    EXPECT_EQ (play (wheel (1, 10240)), (Lines { "pb 1 9920" }));
    EXPECT_EQ (play (wheel (1, 8192)), (Lines { "pb 1 7631" }));
}

TEST_F (RetunerJustIntonationTest, AfterATuningChangeTheRefreshedWheelsRetuneTheSoundingNote)
{
    setOutputMode (MidiMode::MIDI);
    PitchUpdater updater (root());
    EXPECT_EQ (play (on (1, 64)), routed (1, 64, 7631));

    // The whole scale 10 cents higher: the 5/4 now lies 3.69 cents below key 64, 151 steps.
    setRoot (60, et (440.0 * std::pow (2.0, -9.0 / 12.0), 0.1));
    rebuildTuner();

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> audio (2, 64);
    updater.processBlock (audio, midi);
    retuner().processBlock (audio, midi);

    Lines out;
    for (const auto metadata : midi)
        out.push_back (describe (metadata.getMessage()));

    Lines expected { "pb 1 8041" };
    for (int channel = 2; channel <= 16; ++channel)
        expected.push_back ("pb " + std::to_string (channel) + " 8192"); // never carried a note

    EXPECT_EQ (out, expected);
}

//==============================================================================
// System messages

TEST_F (RetunerJustIntonationTest, SystemMessagesKeepTheirPlaceAmongFannedOutEvents)
{
    root().mpeNumMemberChannels = 3;

    const auto out = play ({ juce::MidiMessage::midiClock(), cc (1, 64, 127), juce::MidiMessage::midiStart(), on (1, 64),
                             juce::MidiMessage::midiStop() },
                           { 0, 2, 2, 3, 3 });

    EXPECT_EQ (out, concat (concat ({ describe (juce::MidiMessage::midiClock()), "cc 2 64 127", "cc 3 64 127", "cc 4 64 127",
                                      describe (juce::MidiMessage::midiStart()) },
                                    routed (2, 64, 8169)),
                            { describe (juce::MidiMessage::midiStop()) }));
    EXPECT_EQ (lastPositions, (std::vector<int> { 0, 2, 2, 2, 2, 3, 3, 3, 3 }));
}

//==============================================================================
// MTS-ESP mode: note numbers pass unchanged

TEST_F (RetunerTwelveToneTest, MtsEspModeSendsEveryPlayedNoteNumberEvenWhereTheSearchWouldFail)
{
    setOutputMode (MidiMode::MIDI);
    setShiftedTwelveTone (30.0);

    // Without MTS-ESP: outputs 0 and 1 taken, the search for 0.3 stops at -1 and drops the note.
    play ({ on (1, 0), on (2, 1) });
    ASSERT_EQ (play (on (3, 0)), Lines {});
    play ({ off (1, 0), off (2, 1), off (3, 0) });

    root().synthMode = SynthMode::MtsEspMaster;

    EXPECT_EQ (play (on (1, 0)), (Lines { "pb 1 8192", "on 1 0 100", "pb 1 8192" }));
    EXPECT_EQ (play (on (2, 1)), (Lines { "pb 2 8192", "on 2 1 100", "pb 2 8192" }));
    EXPECT_EQ (play (on (3, 0)), (Lines { "pb 3 8192", "on 3 0 100", "pb 3 8192" }));
    EXPECT_EQ (play ({ off (1, 0), off (2, 1), off (3, 0) }), (Lines { "off 1 0 0", "off 2 1 0", "off 3 0 0" }));
}

TEST_F (RetunerTwelveToneTest, MtsEspModeSendsNotesTunedBeyondTheTwelveToneKeys)
{
    setOutputMode (MidiMode::MIDI);
    setShiftedTwelveTone (60.0); // key 127 sounds at 127.6, nearest to a 12-tone key 128

    ASSERT_EQ (play (on (1, 127)), Lines {});
    play (off (1, 127));

    root().synthMode = SynthMode::MtsEspMaster;
    EXPECT_EQ (play (on (1, 127)), (Lines { "pb 1 8192", "on 1 127 100", "pb 1 8192" }));
    EXPECT_EQ (play (off (1, 127)), (Lines { "off 1 127 0" }));
}

TEST_F (RetunerTwelveToneTest, MtsEspModeSpreadsTheSameNoteNumberOverChannels)
{
    setOutputMode (MidiMode::MultiChannel);
    root().multiChannelStartChannel = 1;
    root().multiChannelEndChannel = 4;
    root().synthMode = SynthMode::MtsEspMaster;

    EXPECT_EQ (play ({ on (1, 60), on (2, 60) }), (Lines { "pb 1 8192", "on 1 60 100", "pb 1 8192",
                                                           "pb 2 8192", "on 2 60 100", "pb 2 8192" }));
    EXPECT_EQ (play ({ off (2, 60), off (1, 60) }), (Lines { "off 2 60 0", "off 1 60 0" }));
}

//==============================================================================
// Frequencies beyond the numbers

TEST_F (RetunerTwelveToneTest, AFrequencyThatIsNotFiniteCountsAsAFailedLookup)
{
    // Root 69 at 1e307 Hz: keys from 120 up overflow to infinity; the table answers nothing there.
    setOutputMode (MidiMode::MIDI);
    setRoot (69, 1.0e307);
    rebuildTuner();
    root().synthMode = SynthMode::MtsEspMaster;

    ASSERT_TRUE (lockedTuner.getFrequencyForMidiNote (119, 1, centre).has_value());
    ASSERT_FALSE (lockedTuner.getFrequencyForMidiNote (121, 1, centre).has_value());

    // A note whose frequency overflows is dropped, and its release sends nothing.
    EXPECT_EQ (play (on (2, 121)), Lines {});
    EXPECT_EQ (play (off (2, 121)), Lines {});

    // A finite one passes; a wheel that bends it into the overflow leaves it where it is, as
    // any failed lookup does for a sounding note, rather than send a clamped or out-of-range bend.
    EXPECT_EQ (play (on (1, 119)), (Lines { "pb 1 8192", "on 1 119 100", "pb 1 8192" }));
    EXPECT_EQ (play (wheel (1, 10240)), Lines {});
    EXPECT_EQ (play (wheel (1, 4096)), (Lines { "pb 1 4096" })); // one key down, one semitone
    EXPECT_EQ (retuner().getPitchBendInterpolated (2, 121, 60), centre);

    root().synthMode = SynthMode::RetunedMidi;
    EXPECT_EQ (retuner().getPitchBendInterpolated (2, 121, 60), centre);
}

//==============================================================================
// Controllers through the copier and the retuner's fan-out

namespace
{
    class RetunerControllerChainTest : public RetunerTest
    {
    protected:
        /** One block through the controller copier, then the retuner, as in the main chain. */
        Lines playThroughChain (const std::vector<juce::MidiMessage>& messages, std::vector<int> positions = {})
        {
            MidiControlCopier copier (root());
            juce::MidiBuffer midi;

            for (size_t i = 0; i < messages.size(); ++i)
                midi.addEvent (messages[i], i < positions.size() ? positions[i] : 0);

            juce::AudioBuffer<float> audio (2, 64);
            copier.processBlock (audio, midi);
            retuner().processBlock (audio, midi);

            Lines out;
            for (const auto metadata : midi)
                out.push_back (describe (metadata.getMessage()));
            return out;
        }

        static Lines controllerOn (int first, int last, int controller, int value)
        {
            Lines lines;
            for (int channel = first; channel <= last; ++channel)
                lines.push_back ("cc " + std::to_string (channel) + " " + std::to_string (controller) + " " + std::to_string (value));
            return lines;
        }

        static Lines concat (Lines a, const Lines& b)
        {
            a.insert (a.end(), b.begin(), b.end());
            return a;
        }
    };
}

TEST_F (RetunerControllerChainTest, EachOutputChannelGetsAMultichannelControllerOnce)
{
    setOutputMode (MidiMode::MultiChannel);

    struct Case { const char* name; int start, end; };
    const Case cases[] = { { "all 16 channels", 1, 16 }, { "channels 4..6", 4, 6 }, { "range given backwards", 6, 4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        root().multiChannelStartChannel = c.start;
        root().multiChannelEndChannel = c.end;
        const auto lo = std::min (c.start, c.end), hi = std::max (c.start, c.end);

        EXPECT_EQ (playThroughChain ({ cc (1, 64, 127) }), controllerOn (lo, hi, 64, 127));
        EXPECT_EQ (playThroughChain ({ cc (3, 1, 50) }), controllerOn (lo, hi, 1, 50)); // not copied, only fanned out
    }
}

TEST_F (RetunerControllerChainTest, AControllerMovedSeveralTimesAtOneSampleEndsAtItsLastValue)
{
    setOutputMode (MidiMode::MultiChannel);
    root().multiChannelStartChannel = 1;
    root().multiChannelEndChannel = 16;

    EXPECT_EQ (playThroughChain ({ cc (1, 64, 127), cc (1, 64, 0) }),
               concat (controllerOn (1, 16, 64, 127), controllerOn (1, 16, 64, 0)));
    EXPECT_EQ (playThroughChain ({ cc (1, 64, 127), cc (1, 64, 0), cc (1, 64, 127) }),
               concat (concat (controllerOn (1, 16, 64, 127), controllerOn (1, 16, 64, 0)), controllerOn (1, 16, 64, 127)));

    // The same value again at a later sample is sent again: it is a new event.
    EXPECT_EQ (playThroughChain ({ cc (1, 7, 90), cc (1, 7, 90) }, { 0, 1 }),
               concat (controllerOn (1, 16, 7, 90), controllerOn (1, 16, 7, 90)));
}

TEST_F (RetunerControllerChainTest, OtherModesSendEachControllerOnceToo)
{
    struct Case { const char* name; MidiMode input, output; int channel; Lines expected; };
    const Case cases[] = {
        { "MIDI output keeps the channel", MidiMode::MIDI, MidiMode::MIDI, 1, { "cc 1 64 127" } },
        { "MPE output fans out over the zone", MidiMode::MIDI, MidiMode::MPE, 1, controllerOn (2, 16, 64, 127) },
        { "MPE input, master channel", MidiMode::MPE, MidiMode::MultiChannel, 1, { "cc 1 64 127" } },
        { "MPE input, member channel", MidiMode::MPE, MidiMode::MPE, 5, { "cc 5 64 127" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        root().inputMidiMode = c.input;
        setOutputMode (c.output);
        EXPECT_EQ (playThroughChain ({ cc (c.channel, 64, 127) }), c.expected);
    }
}

TEST_F (RetunerControllerChainTest, ABusyBlockStaysOneControllerPerChannel)
{
    // 64 controller moves with notes between them: 16 copies each, never 16 times 16.
    setOutputMode (MidiMode::MultiChannel);
    root().multiChannelStartChannel = 1;
    root().multiChannelEndChannel = 16;

    std::vector<juce::MidiMessage> messages;
    std::vector<int> positions;

    for (int i = 0; i < 64; ++i)
    {
        messages.push_back (cc (1, 1, i));
        positions.push_back (i);
    }

    const auto out = playThroughChain (messages, positions);
    EXPECT_EQ (out.size(), 64u * 16u);
}
