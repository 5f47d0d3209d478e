/*
    The retuner's output, byte for byte, for long streams of random playing in every routing,
    checked against a record of checksums.

    Each scenario plays a few hundred blocks of notes, repeated and overlapping notes, pitch
    wheels, controllers (also copies of one controller at one sample, as the controller copier
    makes them), pressure, program changes, system messages and malformed events over all 16
    channels, while between blocks the tuning, the bend range and the routing change as the
    message thread changes them. Every output event (its sample position and bytes) goes into
    a 64-bit FNV-1a checksum per scenario.

    The record was made from the retuner's output before its fan-out was made faster, and any
    work on its speed must leave it exactly as it is. A deliberate change of what the retuner
    sends changes the record: the failure message gives each scenario's new checksum.
*/

#include "RetunerTestRig.h"

#include <cinttypes>
#include <cstdio>

using namespace retunertest;

namespace
{
    // 400 blocks of 256 samples each; the last change in changeBetweenBlocks happens at block 359,
    // well inside this count.
    constexpr int numBlocks = 400;
    constexpr int blockLength = 256;

    // The kinds of scale shapeTuning builds; the two WithGaps kinds also pass a list of step
    // numbers to mapTwelveKeysWithGaps.
    enum class TuningKind { shiftedTwelve, nineteenEqual, justTwelve, shiftedTwelveWithGaps, nineteenWithGaps };

    // One routing to play, with the checksum and event count its output must reproduce;
    // memberChannels and upperZone set the MPE zone, and firstChannel and lastChannel set the
    // multichannel range.
    struct Scenario
    {
        const char* name;
        MidiMode input;
        MidiMode output;
        int memberChannels;
        bool upperZone;
        int firstChannel, lastChannel;
        SynthMode synthMode;
        TuningKind tuning;
        std::uint64_t expectedChecksum;
        int expectedEvents;
    };

    // A 64-bit FNV-1a hash fed one byte at a time: each byte is XORed in before the multiply, so
    // both the bytes and their order decide the result.
    struct Checksum
    {
        void add (const juce::uint8* bytes, size_t size)
        {
            for (size_t i = 0; i < size; ++i)
            {
                value ^= bytes[i];
                value *= 0x100000001b3ull;
            }
        }

        // A three-byte header goes in before the event's bytes, so position and length are part of
        // the checksum and two events can't merge into one run of bytes. Position 200 gives 200
        // and 0, position 300 would give 44 and 1, and the size keeps only its low byte.
        void addEvent (int position, const juce::uint8* bytes, int size)
        {
            const juce::uint8 header[] = { (juce::uint8) (position & 0xff), (juce::uint8) (position >> 8), (juce::uint8) size };
            add (header, sizeof (header));
            add (bytes, (size_t) size);
        }

        std::uint64_t value = 0xcbf29ce484222325ull;
    };

    class RetunerOutputRecordTest : public RetunerTest
    {
    protected:
        // Sets the scale and root for one TuningKind with an offset that is passed on divided by
        // 100, and ends in rebuildTuner for every kind, both at the start of play and between
        // blocks.
        void shapeTuning (TuningKind kind, double cents)
        {
            switch (kind)
            {
                case TuningKind::shiftedTwelve:
                    setTwelveEqualSteps();
                    setRoot (69, et (440.0, cents / 100.0));
                    break;

                case TuningKind::nineteenEqual:
                case TuningKind::nineteenWithGaps:
                {
                    std::vector<juce::String> steps;
                    // Nineteen steps written as i\19 for i from 0 to 18, each handed to setPitches
                    // as a string.
                    for (int i = 0; i < 19; ++i)
                        steps.push_back (juce::String (i) + "\\19");
                    setPitches (steps);
                    setRoot (60, et (261.6255653005986, cents / 100.0));

                    if (kind == TuningKind::nineteenWithGaps)
                        mapTwelveKeysWithGaps (tuning(), { 2, 7, 11 });
                    break;
                }

                case TuningKind::justTwelve:
                    setPitches ({ "1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "9/5", "15/8" });
                    setRoot (60, et (261.6255653005986, cents / 100.0));
                    break;

                case TuningKind::shiftedTwelveWithGaps:
                    setTwelveEqualSteps();
                    setRoot (60, et (440.0, -9.0 + cents / 100.0));
                    mapTwelveKeysWithGaps (tuning(), { 1, 6 });
                    break;
            }

            rebuildTuner();
        }

        // Writes every routing field into the root data, then sets the output mode and the synth
        // mode; play calls this before the tuning and the retuner are made.
        void applyRouting (const Scenario& s)
        {
            root().inputMidiMode = s.input;
            root().mpeZoneIsUpper = s.upperZone;
            root().mpeNumMemberChannels = s.memberChannels;
            root().multiChannelStartChannel = s.firstChannel;
            root().multiChannelEndChannel = s.lastChannel;
            setOutputMode (s.output);
            root().synthMode = s.synthMode;
        }

        /** One block of random playing; `held` follows the notes the stream holds. */
        static juce::MidiBuffer makeBlock (juce::Random& random, std::vector<std::pair<int, int>>& held)
        {
            // Up to 89 events per block at random positions; the MidiBuffer keeps them in position
            // order, and events at the same sample stay in the order they were added.
            juce::MidiBuffer midi;
            const auto numEvents = random.nextInt (90);

            const auto someChannel = [&random]
            {
                // Mostly a few channels, as a keyboard or an MPE controller plays them.
                return random.nextInt (4) == 0 ? 1 + random.nextInt (16) : 1 + random.nextInt (4);
            };

            for (int i = 0; i < numEvents; ++i)
            {
                const auto position = random.nextInt (blockLength);
                // kind picks the event type by its share of 100: 28 note-ons, 24 note-offs, 16
                // wheels, 12 controllers, 5 channel pressure, 6 key pressure, 2 program changes, 2
                // system exclusive, 3 single-byte system messages and 2 malformed events.
                const auto kind = random.nextInt (100);

                if (kind < 28)
                {
                    const auto channel = someChannel();
                    // Notes range from 24 to 113; one note-on in 12 has velocity 0, and only
                    // note-ons with a non-zero velocity enter held.
                    const auto note = 24 + random.nextInt (90);
                    const auto velocity = random.nextInt (12) == 0 ? 0 : 1 + random.nextInt (127);
                    midi.addEvent (on (channel, note, velocity), position);

                    if (velocity > 0)
                        held.emplace_back (channel, note);
                }
                else if (kind < 52)
                {
                    // When anything is held, five note-offs in six go to a held note and remove it
                    // from held; the rest go to a random channel and note, which may be one that
                    // isn't sounding.
                    if (! held.empty() && random.nextInt (6) != 0)
                    {
                        const auto index = (size_t) random.nextInt ((int) held.size());
                        midi.addEvent (off (held[index].first, held[index].second, random.nextInt (128)), position);
                        held.erase (held.begin() + (long) index);
                    }
                    else
                    {
                        midi.addEvent (off (someChannel(), random.nextInt (128)), position);
                    }
                }
                else if (kind < 68)
                {
                    // A third of the wheels take any 14-bit value; the rest stay within 1024 of
                    // the centre 8192, from 7168 to 9216.
                    const auto value = random.nextInt (3) == 0 ? random.nextInt (16384) : 8192 + random.nextInt (2049) - 1024;
                    midi.addEvent (wheel (someChannel(), value), position);
                }
                else if (kind < 80)
                {
                    // Controllers 1 and 74 appear twice in the table, so each comes up twice as
                    // often as 7, 11, 64, 120, 121 or 123.
                    static constexpr int controllers[] = { 1, 7, 11, 64, 74, 74, 1, 120, 121, 123 };
                    const auto controller = controllers[random.nextInt (10)];
                    const auto value = random.nextInt (128);
                    midi.addEvent (cc (someChannel(), controller, value), position);

                    // The controller copier's copies of a channel-1 controller, at the same sample.
                    if (random.nextInt (4) == 0)
                        for (int channel = 3; channel <= 6; ++channel)
                            midi.addEvent (cc (channel, controller, value), position);
                }
                else if (kind < 85)
                {
                    midi.addEvent (juce::MidiMessage::channelPressureChange (someChannel(), random.nextInt (128)), position);
                }
                else if (kind < 91)
                {
                    if (! held.empty())
                    {
                        // Key pressure goes to a held note when there is one; otherwise it goes to
                        // a random channel and note with an amount of 9.
                        const auto& note = held[(size_t) random.nextInt ((int) held.size())];
                        midi.addEvent (juce::MidiMessage::aftertouchChange (note.first, note.second, random.nextInt (128)), position);
                    }
                    else
                    {
                        midi.addEvent (juce::MidiMessage::aftertouchChange (someChannel(), random.nextInt (128), 9), position);
                    }
                }
                else if (kind < 93)
                {
                    midi.addEvent (juce::MidiMessage::programChange (someChannel(), random.nextInt (128)), position);
                }
                else if (kind < 95)
                {
                    // The payload is 1 to 40 bytes, each from 0 to 127, so no byte inside these
                    // system-exclusive messages has its high bit set.
                    juce::uint8 data[40];
                    const auto size = 1 + random.nextInt (40);
                    for (int b = 0; b < size; ++b)
                        data[b] = (juce::uint8) random.nextInt (128);
                    midi.addEvent (juce::MidiMessage::createSysExMessage (data, size), position);
                }
                else if (kind < 98)
                {
                    // One of four single-byte system messages is picked; the pointer and a size of
                    // 1 pass just that byte.
                    const juce::uint8 system[] = { 0xf8, 0xfa, 0xfc, 0xfe };
                    midi.addEvent (&system[random.nextInt (4)], 1, position);
                }
                else
                {
                    // Malformed: a status byte where the note should be, a note-on cut short.
                    const juce::uint8 noteOnWithStatus[] = { (juce::uint8) (0x90 | random.nextInt (16)), 0x90, 0x40 };
                    const juce::uint8 cutShort[] = { (juce::uint8) (0x90 | random.nextInt (16)), 60 };
                    if (random.nextBool())
                        midi.addEvent (noteOnWithStatus, 3, position);
                    else
                        midi.addEvent (cutShort, 2, position);
                }
            }

            // Keyboards get released now and then: the held list stays short.
            while (held.size() > 24)
                held.erase (held.begin());

            return midi;
        }

        /** The message thread's changes between blocks. */
        void changeBetweenBlocks (const Scenario& s, int block)
        {
            // Every 60th block (59, 119 and so on up to 359) reshapes the tuning with an offset of
            // (block % 7) * 13 - 40. That gives -1 at block 59, -40 at 119, 12 at 179, -27 at 239,
            // 25 at 299 and -14 at 359.
            if (block % 60 == 59)
                shapeTuning (s.tuning, (double) (block % 7) * 13.0 - 40.0);

            // At blocks 150 and 300 the bend range of the current output mode becomes 24 and then
            // 2.
            if (block == 150)
                setOutputRange (root().getOutputMidiMode(), 24);

            if (block == 220)
            {
                // At block 220 the member channels drop by 4 and the multichannel end by 3, never
                // below 1. So 15 becomes 11 and 5 becomes 1, while an end of 16 becomes 13 and an
                // end of 1 stays 1.
                root().mpeNumMemberChannels = juce::jmax (1, s.memberChannels - 4);
                root().multiChannelEndChannel = juce::jmax (1, s.lastChannel - 3);
            }

            if (block == 300)
                setOutputRange (root().getOutputMidiMode(), 2);

            // Blocks 330 to 339 run with no tuner, and block 340 builds one again.
            if (block == 330)
                lockedTuner.replaceTuner (nullptr);

            if (block == 340)
                rebuildTuner();
        }

        // Each scenario starts from a new root tree, with TearDown and SetUp run around it, so no
        // state carries over from the scenario before. Routing, tuning and the retuner are then
        // set up in that order.
        std::pair<std::uint64_t, int> play (const Scenario& s)
        {
            TearDown();
            rootTree = juce::ValueTree (IDs::Data);
            SetUp();

            applyRouting (s);
            shapeTuning (s.tuning, 0.0);
            makeRetuner();

            // The seed depends only on the name's length and the member-channel count, so each
            // scenario replays the same stream on every run. The first scenario's 24-character
            // name with 15 member channels adds 24 * 977 + 15 = 23463.
            juce::Random random (0x5eed0000 + (juce::int64) std::string (s.name).size() * 977 + s.memberChannels);
            std::vector<std::pair<int, int>> held;
            Checksum checksum;
            int numEvents = 0;
            // The audio buffer is reused and never checked; only the MIDI output goes into the
            // checksum.
            juce::AudioBuffer<float> audio (2, blockLength);

            for (int block = 0; block < numBlocks; ++block)
            {
                changeBetweenBlocks (s, block);
                // Every block draws from the one random stream, and held carries across blocks, so
                // a note started in one block may be released in a later one.
                auto midi = makeBlock (random, held);
                retuner().processBlock (audio, midi);

                // After processBlock the buffer holds the retuner's output; each event's position,
                // size and bytes go into the checksum in buffer order.
                for (const auto metadata : midi)
                {
                    checksum.addEvent (metadata.samplePosition, metadata.data, metadata.numBytes);
                    ++numEvents;
                }
            }

            return { checksum.value, numEvents };
        }
    };

    // Formats the value as 0x followed by sixteen zero-padded hex digits, the form the expected
    // checksums in the table are written in.
    std::string hex (std::uint64_t value)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "0x%016" PRIx64, value);
        return text;
    }
}

TEST_F (RetunerOutputRecordTest, EveryRoutingSendsExactlyTheRecordedStream)
{
    using M = MidiMode;
    using T = TuningKind;

    const Scenario scenarios[] = {
        { "MIDI to MIDI, shifted 12",               M::MIDI, M::MIDI,         15, false, 1, 16, SynthMode::RetunedMidi,  T::shiftedTwelve,         0x3a2d8c11c67d1b3bull, 22255 },
        { "MIDI to MPE lower 15, 19 equal",         M::MIDI, M::MPE,          15, false, 1, 16, SynthMode::RetunedMidi,  T::nineteenEqual,         0xc204089645d7e79cull, 62764 },
        { "MIDI to MPE upper 5, just",              M::MIDI, M::MPE,           5, true,  1, 16, SynthMode::RetunedMidi,  T::justTwelve,            0x9a001772c44789f0ull, 24143 },
        { "MIDI to multichannel 3..10, 19 equal",   M::MIDI, M::MultiChannel, 15, false, 3, 10, SynthMode::RetunedMidi,  T::nineteenEqual,         0xc1abbf00b2ef8319ull, 35487 },
        { "MIDI to multichannel 16..1, gaps",       M::MIDI, M::MultiChannel, 15, false, 16, 1, SynthMode::RetunedMidi,  T::shiftedTwelveWithGaps, 0x56827c0c791e5c79ull, 75385 },
        { "MPE input, 19 equal",                    M::MPE,  M::MultiChannel, 15, false, 1, 16, SynthMode::RetunedMidi,  T::nineteenEqual,         0x13593a79b0f21f5bull, 21470 },
        { "MIDI to MPE lower 15, MTS-ESP, just",    M::MIDI, M::MPE,          15, false, 1, 16, SynthMode::MtsEspMaster, T::justTwelve,            0xc8d7fe47c6f11996ull, 74334 },
        { "MIDI to multichannel, MTS-ESP, gaps",    M::MIDI, M::MultiChannel, 15, false, 1, 16, SynthMode::MtsEspMaster, T::nineteenWithGaps,      0x17d6696ecec29168ull, 75503 },
        { "MIDI to MIDI, MTS-ESP, 19 with gaps",    M::MIDI, M::MIDI,         15, false, 1, 16, SynthMode::MtsEspMaster, T::nineteenWithGaps,      0x5f4e9e6d0d8be63dull, 25374 },
    };

    std::string record;

    for (const auto& s : scenarios)
    {
        SCOPED_TRACE (s.name);
        const auto [checksum, numEvents] = play (s);
        // Each line repeats a scenario's name, its checksum with the ull suffix and its event
        // count, in the form of the table's last two fields, so new values can be copied into the
        // table.
        record += std::string ("        ") + s.name + ": " + hex (checksum) + "ull, " + std::to_string (numEvents) + "\n";

        // numBlocks * 20 = 8000, an average of 20 output events per block, the least each scenario
        // must send.
        EXPECT_GT (numEvents, numBlocks * 20); // the stream did play
        EXPECT_EQ (checksum, s.expectedChecksum);
        EXPECT_EQ (numEvents, s.expectedEvents);
    }

    // The new checksums are printed once, after every scenario has run, and only if some check
    // failed.
    if (HasFailure())
        ADD_FAILURE() << "The retuner's output differs from the record. Checksums now:\n" << record;
}
