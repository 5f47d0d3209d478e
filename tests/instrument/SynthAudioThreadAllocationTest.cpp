/*
    Proof that the built-in synthesizer's audio thread never touches the heap.

    A busy MIDI stream runs through SimpleSynthProcessor and through the whole SynthProcessor
    graph: more notes than voices on all 16 channels (so voices are stolen), retriggered notes,
    unmapped keys, pitch wheels, pressure, timbre, sustain and sostenuto pedals, All Notes Off,
    Reset All Controllers, pitch-bend range RPNs, system exclusive longer than JUCE's inline
    message storage. Between blocks the message thread changes what it changes in the program:
    the frequency table, the synthesizer's parameters and the branch selection. Each block runs
    on a thread of its own standing in for the audio device's thread, where every allocation and
    release is counted.
*/

#include "instrument/SynthProcessor.h"
#include "instrument/SynthTestRig.h"
#include "support/AllocationCounter.h"

#include <thread>

using kelvara::test::ScopedAllocationCounter;
using kelvara::test::heapOperationsOnAudioThread;
using namespace synthtest;

namespace
{
    constexpr int numBlocks = 96;


    /** The MIDI of one block of the busy stream; the block index varies what happens. */
    juce::MidiBuffer busyBlock (int index)
    {
        juce::MidiBuffer midi;
        midi.ensureSize (8192);
        juce::Random random (index + 1);

        for (int i = 0; i < 24; ++i)
        {
            const auto channel = 1 + random.nextInt (16);
            const auto note = 24 + random.nextInt (80);
            const auto position = random.nextInt (blockSize);

            switch (random.nextInt (12))
            {
                case 0: case 1: case 2: case 3: midi.addEvent (on (channel, note, 1 + random.nextInt (127)), position); break;
                case 4: case 5:                 midi.addEvent (off (channel, note), position); break;
                case 6: midi.addEvent (wheel (channel, random.nextInt (16384)), position); break;
                case 7: midi.addEvent (juce::MidiMessage::channelPressureChange (channel, random.nextInt (128)), position); break;
                case 8: midi.addEvent (juce::MidiMessage::controllerEvent (channel, 74, random.nextInt (128)), position); break;
                case 9: midi.addEvent (juce::MidiMessage::controllerEvent (channel, random.nextBool() ? 64 : 66, random.nextBool() ? 127 : 0), position); break;
                case 10: midi.addEvent (juce::MidiMessage::aftertouchChange (channel, note, random.nextInt (128)), position); break;
                default:
                {
                    const juce::uint8 sysex[] = { 0x7e, 0x7f, 0x08, 0x02, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07 };
                    midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), position);
                    break;
                }
            }
        }

        // The same note twice, a stolen voice, and the channel-wide messages now and then.
        midi.addEvent (on (1, 60), 10);
        midi.addEvent (on (1, 60), 20);

        if (index % 7 == 3)
            midi.addEvent (juce::MidiMessage::allNotesOff (1 + index % 16), blockSize - 1);

        if (index % 11 == 5)
            midi.addEvent (juce::MidiMessage::controllerEvent (2, 121, 0), blockSize - 2);

        if (index % 13 == 6)
            for (const auto& m : juce::MidiRPNGenerator::generate (1, 0, 48, false, false))
                midi.addEvent (m.getMessage(), 100);

        return midi;
    }

    class SynthAudioThreadAllocationTest : public SynthTest
    {
    protected:
        void SetUp() override
        {
            main = std::make_unique<MainProcessorInTemporaryHome>();
            SynthTest::SetUp();
        }

        void TearDown() override
        {
            SynthTest::TearDown();
            main = nullptr;
        }

        std::unique_ptr<MainProcessorInTemporaryHome> main;

        /** Message-thread work between blocks, as in the program. */
        void changeStateBetweenBlocks (int index)
        {
            if (index % 5 == 0)
            {
                setRoot (69, 440.0 + index);
                rebuildTuner();
            }

            if (index % 9 == 4)
                setCustomKeysWithGaps ({ 1, 4, 8 });

            parameters().shape = (SynthShape) (index % 3);
            parameters().tone = (float) (index % 4) / 3.0f;
            parameters().delayTime = (float) (index % 6) / 5.0f;
            parameters().feedback = 0.7f;
            parameters().delaySend = 0.5f;
            parameters().release = index % 2 == 0 ? 0.05f : 0.3f;
        }
    };
}

TEST_F (SynthAudioThreadAllocationTest, TheBuiltInSynthesizerNeverAllocatesWhilePlaying)
{
    juce::AudioBuffer<float> audio (2, blockSize);
    std::int64_t worst = 0;
    int blocksWithHeapTraffic = 0;

    for (int index = 0; index < numBlocks; ++index)
    {
        changeStateBetweenBlocks (index);
        auto midi = busyBlock (index);
        audio.clear();

        const auto operations = heapOperationsOnAudioThread ([&] { synth().processBlock (audio, midi); });
        worst = juce::jmax (worst, operations);
        blocksWithHeapTraffic += operations != 0 ? 1 : 0;
    }

    EXPECT_EQ (worst, 0);
    EXPECT_EQ (blocksWithHeapTraffic, 0);
    EXPECT_GT (synth().getSynth().getNumHeldNotes(), 12); // the stream did keep every voice busy
}

TEST_F (SynthAudioThreadAllocationTest, TheSynthProcessorGraphNeverAllocatesWhilePlaying)
{
    SynthProcessor graph (root(), lockedTuner, main->processor);
    graph.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    graph.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> audio (2, blockSize);

    // From the first block after the preparation on.
    std::int64_t worst = 0;

    for (int index = 0; index < numBlocks; ++index)
    {
        changeStateBetweenBlocks (index);
        graph.selectBranch (index % 17 < 12 ? SynthMode::None : SynthMode::RetunedMidi);
        auto midi = busyBlock (index);
        audio.clear();

        worst = juce::jmax (worst, heapOperationsOnAudioThread ([&] { graph.processBlock (audio, midi); }));
    }

    EXPECT_EQ (worst, 0);
}
