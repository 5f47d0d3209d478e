/*
 * Tests the state that links a block's incoming MIDI with the on-screen keyboard and an MPE
 * instrument. Each block passes its own events through unchanged and presses or releases keys of
 * keyboardState from incoming notes. It also queues those events for
 * feedInstrumentFromIncomingMidi, which hands them to mpeInstrument. Notes played on keyboardState
 * or straight on mpeInstrument go the other way: they are queued and injected into the next block,
 * the MPE ones at its last sample, while feeding incoming notes to the instrument injects nothing.
 * The instrument's pitch-bend range follows the input mode and the range RootData stores for it.
 */
#include "engine/MidiKeyboardInputState.h"
#include "model/IDs.h"
#include "support/MidiTestTools.h"
#include "ui/frame/FrameTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace kelvara::test;

namespace
{
    // Declaration order means the input state is built over a RootData that already exists, and it
    // is destroyed before that RootData.
    struct InputStateWithRoot
    {
        juce::UndoManager undoManager;
        RootData rootData { juce::ValueTree (IDs::Data), &undoManager, nullptr };
        MidiKeyboardInputState input { rootData };

        // Runs one block of numSamples samples, 64 unless another count is given; any injected
        // event has to fall inside that length.
        std::vector<MidiEvent> block (const std::vector<MidiEvent>& events, int numSamples = 64)
        {
            return runBlock (input, events, numSamples);
        }
    };
}

// isNoteOn numbers channels from 1, so status 0x92 presses note 64 on channel 3 and leaves note 64
// of channel 1 up.
TEST (MidiKeyboardInputState, IncomingNotesPressAndReleaseTheOnScreenKeys)
{
    InputStateWithRoot f;
    f.block ({ at (0, { 0x90, 60, 127 }), at (1, { 0x92, 64, 50 }), at (2, { 0x90, 67, 90 }) });
    EXPECT_TRUE (f.input.keyboardState.isNoteOn (1, 60));
    EXPECT_TRUE (f.input.keyboardState.isNoteOn (3, 64));
    EXPECT_FALSE (f.input.keyboardState.isNoteOn (1, 64));

    f.block ({ at (0, { 0x80, 60, 0 }), at (1, { 0x90, 67, 0 }) });   // note-off, and note-on with velocity 0
    EXPECT_FALSE (f.input.keyboardState.isNoteOn (1, 60));
    EXPECT_FALSE (f.input.keyboardState.isNoteOn (1, 67));
    EXPECT_TRUE (f.input.keyboardState.isNoteOn (3, 64));
}

// 0xB1 with controller 123 is All Notes Off on channel 2. It releases notes 60 and 62 held there,
// while note 60 held on channel 3 stays down.
TEST (MidiKeyboardInputState, AllNotesOffReleasesTheKeysOfItsChannelOnly)
{
    InputStateWithRoot f;
    f.block ({ at (0, { 0x91, 60, 100 }), at (0, { 0x91, 62, 100 }), at (0, { 0x92, 60, 100 }) });
    f.block ({ at (3, { 0xb1, 123, 0 }) });
    EXPECT_FALSE (f.input.keyboardState.isNoteOn (2, 60));
    EXPECT_FALSE (f.input.keyboardState.isNoteOn (2, 62));
    EXPECT_TRUE (f.input.keyboardState.isNoteOn (3, 60));
}

// The events span samples 0 to 63 and include a system-exclusive message, a sustain-pedal
// controller and a clock byte. None may be dropped, moved or duplicated, and no incoming note may
// come back as an injected one.
TEST (MidiKeyboardInputState, PassesTheBlocksOwnEventsUnchanged)
{
    InputStateWithRoot f;
    const std::vector<MidiEvent> in {
        at (0, { 0x90, 60, 100 }), at (4, { 0xf0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xf7 }), at (8, { 0xe3, 0, 70 }),
        at (9, { 0xb0, 64, 127 }), at (20, { 0xf8 }), at (63, { 0x80, 60, 0 }) };
    EXPECT_EQ (f.block (in), in);
}

TEST (MidiKeyboardInputState, InjectsNotesPlayedOnTheOnScreenKeyboardInTheirOrder)
{
    InputStateWithRoot f;
    // Three key actions happen before the block: two note-ons at velocity 1.0 and then a release
    // of the first note.
    f.input.keyboardState.noteOn (1, 72, 1.0f);
    f.input.keyboardState.noteOn (1, 76, 1.0f);
    f.input.keyboardState.noteOff (1, 72, 0.0f);

    const auto out = f.block ({ at (10, { 0x92, 40, 80 }) }, 32);

    // Removing the block's own event leaves only what the on-screen keyboard added.
    std::vector<MidiEvent> injected;
    for (const auto& e : out)
        if (! (e == at (10, { 0x92, 40, 80 })))
            injected.push_back (e);

    ASSERT_EQ (injected.size(), 3u);
    // A velocity of 1.0 becomes 127 under status 0x90 for channel 1; the release is checked only
    // by its status and note, not by its velocity.
    EXPECT_EQ (injected[0].bytes, (std::vector<juce::uint8> { 0x90, 72, 127 }));
    EXPECT_EQ (injected[1].bytes, (std::vector<juce::uint8> { 0x90, 76, 127 }));
    EXPECT_EQ (injected[2].bytes[0], 0x80);
    EXPECT_EQ (injected[2].bytes[1], 72);
    EXPECT_EQ (injected[0].position, 0);   // the first click opens the block
    for (const auto& e : injected)
        EXPECT_LT (e.position, 32);

    EXPECT_EQ (f.block ({}).size(), 0u);   // injected once only
}

// Notes on channels 4 and 6 arrive and are fed, leaving two notes playing; the channel-4 note-off
// in the next block leaves one.
TEST (MidiKeyboardInputState, IncomingMidiReachesTheMpeInstrumentWithoutComingBackAsMidi)
{
    InputStateWithRoot f;
    f.block ({ at (0, { 0x93, 60, 100 }), at (1, { 0x95, 64, 100 }) });
    f.input.feedInstrumentFromIncomingMidi();
    EXPECT_EQ (f.input.mpeInstrument.getNumPlayingNotes(), 2);

    f.block ({ at (0, { 0x83, 60, 0 }) });
    f.input.feedInstrumentFromIncomingMidi();
    EXPECT_EQ (f.input.mpeInstrument.getNumPlayingNotes(), 1);

    EXPECT_TRUE (f.block ({}).empty());   // the callbacks of incoming notes queue nothing
}

// A click on keyboardState reaches the instrument once a block has run and the feed has been
// called, and the instrument keeps the clicked note number as initialNote.
TEST (MidiKeyboardInputState, NotesClickedOnTheOnScreenKeyboardReachTheMpeInstrumentToo)
{
    InputStateWithRoot f;
    f.input.keyboardState.noteOn (1, 50, 0.5f);
    f.block ({});
    f.input.feedInstrumentFromIncomingMidi();
    ASSERT_EQ (f.input.mpeInstrument.getNumPlayingNotes(), 1);
    EXPECT_EQ (f.input.mpeInstrument.getNote (0).initialNote, 50);
}

// feedInstrumentFromIncomingMidi is never called here, so the note has to reach the instrument
// some other way while pumpUntil waits; the assertion fails if it never does.
TEST (MidiKeyboardInputState, ATimerFeedsTheInstrumentOnTheMessageThread)
{
    InputStateWithRoot f;
    f.block ({ at (0, { 0x90, 61, 100 }) });
    ASSERT_TRUE (frametest::pumpUntil ([&] { return f.input.mpeInstrument.getNumPlayingNotes() > 0; }));
    EXPECT_EQ (f.input.mpeInstrument.getNumPlayingNotes(), 1);
}

// A note played on the instrument between blocks comes out at the last sample of the next block,
// after that block's own events: sample 127 for a block of 128 and sample 15 for a block of 16.
TEST (MidiKeyboardInputState, OnScreenMpeNotesArriveAtTheLastSampleOfTheNextBlock)
{
    InputStateWithRoot f;
    auto& mpe = f.input.mpeInstrument;

    mpe.noteOn (3, 64, juce::MPEValue::from7BitInt (100));
    EXPECT_EQ (f.block ({ at (5, { 0x90, 60, 1 }) }, 128),
               (std::vector<MidiEvent> { at (5, { 0x90, 60, 1 }), at (127, { 0x92, 64, 100 }) }));

    // The expected output splits each 14-bit value into a low and a high seven-bit part, low part
    // first. Pressure 0x1234 becomes controller 102 with 0x34 and controller 70 with 0x24, the
    // bend 9000 becomes 0xE2 with 40 and 70, and timbre 0x0f81 becomes controller 106 with 1 and
    // 74 with 31. The note-off comes last, in the order the calls were made.
    mpe.pressure (3, juce::MPEValue::from14BitInt (0x1234));
    mpe.pitchbend (3, juce::MPEValue::from14BitInt (9000));
    mpe.timbre (3, juce::MPEValue::from14BitInt (0x0f81));
    mpe.noteOff (3, 64, juce::MPEValue::from7BitInt (30));

    EXPECT_EQ (f.block ({}, 16), (std::vector<MidiEvent> {
                                     at (15, { 0xb2, 102, 0x1234 & 0x7f }), at (15, { 0xb2, 70, 0x1234 >> 7 }),
                                     at (15, { 0xe2, 9000 & 0x7f, 9000 >> 7 }),
                                     at (15, { 0xb2, 106, 0x0f81 & 0x7f }), at (15, { 0xb2, 74, 0x0f81 >> 7 }),
                                     at (15, { 0x82, 64, 30 }) }));

    // Each queued event is sent only once, so the following block is empty.
    EXPECT_TRUE (f.block ({}).empty());
}

// The expected velocities are what dropping the low seven bits of the 14-bit value gives: 16383 >>
// 7 = 127, 8192 >> 7 = 64, 129 >> 7 = 1 and 64 >> 7 = 0.
TEST (MidiKeyboardInputState, ScalesMpeVelocitiesToSevenBits)
{
    struct Case { int velocity14; int expected; };
    const Case cases[] = { { 16383, 127 }, { 0, 0 }, { 8192, 64 }, { 129, 1 }, { 64, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.velocity14);
        InputStateWithRoot f;
        f.input.mpeInstrument.noteOn (1, 60, juce::MPEValue::from14BitInt (c.velocity14));
        const auto out = f.block ({}, 8);
        ASSERT_EQ (out.size(), 1u);
        EXPECT_EQ ((int) out[0].bytes[2], c.expected);
    }
}

// The instrument stays in legacy mode over channels 1 to 16, since the Range's end of 17 is
// exclusive, and its bend range starts at 2 with MIDI input.
TEST (MidiKeyboardInputState, UsesTheInputPitchBendRangeOfTheCurrentMode)
{
    InputStateWithRoot f;
    auto& mpe = f.input.mpeInstrument;
    EXPECT_TRUE (mpe.isLegacyModeEnabled());
    EXPECT_EQ (mpe.getLegacyModeChannelRange(), juce::Range<int> (1, 17));
    EXPECT_EQ (mpe.getLegacyModePitchbendRange(), 2);

    // Changing the stored MIDI range while the mode is MIDI changes the instrument at once, and
    // switching the mode to MPE then gives MPE's range of 48.
    f.rootData.getInputPitchBendRange (MidiMode::MIDI) = 12;
    EXPECT_EQ (mpe.getLegacyModePitchbendRange(), 12);

    f.rootData.inputMidiMode = MidiMode::MPE;
    EXPECT_EQ (mpe.getLegacyModePitchbendRange(), 48);

    f.rootData.getInputPitchBendRange (MidiMode::MPE) = 24;
    EXPECT_EQ (mpe.getLegacyModePitchbendRange(), 24);

    // The range of the mode not in use does not take over (a restored state writes both).
    f.rootData.getInputPitchBendRange (MidiMode::MIDI) = 7;
    EXPECT_EQ (mpe.getLegacyModePitchbendRange(), 24);

    f.rootData.inputMidiMode = MidiMode::MIDI;
    EXPECT_EQ (mpe.getLegacyModePitchbendRange(), 7);
}

// The channel-1 wheel has data bytes 0 and 0x50, which make the 14-bit value 0x50 * 128 = 10240,
// and both notes held on channel 1 take that bend.
TEST (MidiKeyboardInputState, AWheelBendsEveryNoteOfItsChannel)
{
    InputStateWithRoot f;
    f.block ({ at (0, { 0x90, 60, 100 }), at (1, { 0x90, 64, 100 }), at (2, { 0xe0, 0, 0x50 }) });
    f.input.feedInstrumentFromIncomingMidi();
    ASSERT_EQ (f.input.mpeInstrument.getNumPlayingNotes(), 2);
    EXPECT_EQ (f.input.mpeInstrument.getNote (0).pitchbend.as14BitInt(), 0x50 * 128);
    EXPECT_EQ (f.input.mpeInstrument.getNote (1).pitchbend.as14BitInt(), 0x50 * 128);
}

// The mode is set before the input state exists, and the range still starts at MPE's 48 rather
// than the 2 that MIDI input gives.
TEST (MidiKeyboardInputState, StartsWithTheRangeOfTheStoredModeNotJucesDefault)
{
    juce::UndoManager undoManager;
    RootData rootData { juce::ValueTree (IDs::Data), &undoManager, nullptr };
    rootData.inputMidiMode = MidiMode::MPE;
    MidiKeyboardInputState input { rootData };
    EXPECT_EQ (input.mpeInstrument.getLegacyModePitchbendRange(), 48);
}

// A stored range of 500 reaches the instrument as 96, and an input-mode value of 2 leaves the
// range at 96.
TEST (MidiKeyboardInputState, ADamagedRangeOrModeStaysUsable)
{
    InputStateWithRoot f;
    f.rootData.getInputPitchBendRange (MidiMode::MIDI) = 500;
    EXPECT_EQ (f.input.mpeInstrument.getLegacyModePitchbendRange(), 96);

    f.rootData.state.setProperty (IDs::inputMidiMode, 2, nullptr);   // no input range for multichannel
    EXPECT_EQ (f.input.mpeInstrument.getLegacyModePitchbendRange(), 96);
}

TEST (MidiKeyboardInputState, ReleasesHeldNotesOnScreenWhenIncomingEventsWereLost)
{
    InputStateWithRoot f;
    f.block ({ at (0, { 0x90, 60, 100 }) });
    f.input.feedInstrumentFromIncomingMidi();
    ASSERT_EQ (f.input.mpeInstrument.getNumPlayingNotes(), 1);

    // More events than the hand-over holds arrive before the message thread feeds them.
    std::vector<MidiEvent> flood;
    // Exactly incomingFifoSize controller events on channel 2 are queued in one block. After the
    // feed no note is playing, so the loss released the note held since the first block.
    for (int i = 0; i < MidiKeyboardInputState::incomingFifoSize; ++i)
        flood.push_back (at (i % 64, { 0xb1, 1, i % 128 }));
    f.block (flood);
    f.input.feedInstrumentFromIncomingMidi();

    EXPECT_EQ (f.input.mpeInstrument.getNumPlayingNotes(), 0);
    EXPECT_TRUE (f.block ({}).empty());   // releasing incoming notes sends nothing into the chain
}

// A note-on with a status byte as its note and a note-on with velocity 0xFF leave the block as
// they came, yet neither the instrument nor channel 2 of the keyboard state sees a note.
TEST (MidiKeyboardInputState, KeepsBrokenEventsAwayFromTheKeyboardsButPassesThem)
{
    InputStateWithRoot f;
    const std::vector<MidiEvent> broken { at (0, { 0x90, 0x90, 0x40 }), at (1, { 0x91, 60, 0xff }) };
    EXPECT_EQ (f.block (broken), broken);
    f.input.feedInstrumentFromIncomingMidi();
    EXPECT_EQ (f.input.mpeInstrument.getNumPlayingNotes(), 0);
    EXPECT_FALSE (f.input.keyboardState.isNoteOn (2, 60));
}

// With an empty MIDI buffer and nothing queued, the one non-zero sample keeps its value.
TEST (MidiKeyboardInputState, LeavesTheAudioUntouched)
{
    InputStateWithRoot f;
    juce::AudioBuffer<float> audio (1, 8);
    audio.clear();
    audio.setSample (0, 3, 0.75f);
    juce::MidiBuffer midi;
    f.input.processBlock (audio, midi);
    EXPECT_FLOAT_EQ (audio.getSample (0, 3), 0.75f);
}

// An audio thread runs blocks back to back, each with one incoming note on channel 3. Meanwhile
// this thread plays 300 instrument notes on channel 4 and 300 keyboard notes on channel 1, feeding
// the instrument after each. Every note-on and note-off queued here must appear in exactly one
// block.
TEST (MidiKeyboardInputState, LosesNoOnScreenNoteWhileBlocksRunOnAnotherThread)
{
    InputStateWithRoot f;
    constexpr int numGestures = 300;
    std::atomic<bool> playing { true };
    // Until the join, only the audio thread writes these counters, and the join orders those
    // writes before the final block and the checks.
    int noteOnsSeen = 0, noteOffsSeen = 0, keyboardNoteOnsSeen = 0;

    auto countBlock = [&] (juce::MidiBuffer& midi)
    {
        for (const auto m : midi)
        {
            // Channels are counted from 1, as the instrument and keyboard state number them, so
            // status 0x93 counts as channel 4.
            const auto kind = m.data[0] & 0xf0;
            const auto channel = (m.data[0] & 0x0f) + 1;
            if (channel == 4 && kind == 0x90 && m.data[2] > 0) ++noteOnsSeen;
            if (channel == 4 && kind == 0x80) ++noteOffsSeen;
            if (channel == 1 && kind == 0x90 && m.data[2] > 0) ++keyboardNoteOnsSeen;
        }
    };

    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> audio (2, 32);
        juce::MidiBuffer midi;
        const juce::uint8 incoming[] = { 0x92, 50, 100 };

        while (playing.load())
        {
            // The buffer is cleared and refilled each time because processBlock leaves its output
            // in this same buffer, which countBlock then reads.
            midi.clear();
            midi.addEvent (incoming, 3, 0);
            f.input.processBlock (audio, midi);
            countBlock (midi);
            std::this_thread::yield();
        }
    });

    for (int i = 0; i < numGestures; ++i)
    {
        // Each gesture is a note-on and note-off pair on a note from 40 to 79 on channel 4; the
        // off counts whatever its velocity, since countBlock counts every 0x80 status.
        f.input.mpeInstrument.noteOn (4, 40 + i % 40, juce::MPEValue::from7BitInt (80));
        f.input.mpeInstrument.noteOff (4, 40 + i % 40, juce::MPEValue::from7BitInt (0));
        f.input.keyboardState.noteOn (1, 60, 1.0f);
        f.input.keyboardState.noteOff (1, 60, 0.0f);
        f.input.feedInstrumentFromIncomingMidi();
    }

    playing.store (false);
    audioThread.join();

    juce::AudioBuffer<float> audio (2, 32);
    juce::MidiBuffer last;
    f.input.processBlock (audio, last);   // whatever was queued after the last block
    countBlock (last);

    EXPECT_EQ (noteOnsSeen, numGestures);
    EXPECT_EQ (noteOffsSeen, numGestures);
    EXPECT_EQ (keyboardNoteOnsSeen, numGestures);
}
