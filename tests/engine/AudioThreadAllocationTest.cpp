/*
    Proof that the audio thread of the main chain never touches the heap.

    Every chain processor, a whole chain inside a ProcessorChainGraph and the program's processor
    of both editions run a busy stream of MIDI (notes held and released on all 16 channels,
    repeated notes, pitch wheels, controllers on channel 1 and elsewhere, All Notes Off, system
    exclusive longer than JUCE's inline message storage, channel and poly aftertouch, program
    changes, clock and transport, malformed events).
    Between blocks the message thread does what it does in the program: tuning changes, a new
    frequency table, clicks on the on-screen keyboards, on-screen MPE gestures, feeding the MPE
    instrument, routing and filter changes, learning armed. Each block runs on a thread of its own
    standing in for the audio device's thread, where every allocation and release is counted
    (support/AllocationCounter.h watches operator new and the C allocator, which JUCE's containers
    use).

    Every block counts, the first one after a preparation included, and after a rewiring of a
    graph (a slot filled or emptied, as when an instrument is loaded, or a new bus layout) the
    next block counts too. The block buffers that the test hands over are reserved up front, as
    a host's are: they are not the processor's to size.
*/

#include "editions/Edition.h"
#include "instrument/MidiEffectPluginHost.h"
#include "instrument/PluginHostProcessor.h"
#include "instrument/SynthProcessor.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "engine/LockedTuner.h"
#include "engine/MidiClearer.h"
#include "engine/MidiControlCopier.h"
#include "engine/MidiFilter.h"
#include "engine/MidiKeyboardInputState.h"
#include "engine/Muter.h"
#include "engine/PitchBendRetuner.h"
#include "engine/PitchUpdater.h"
#include "engine/ProcessorChainGraph.h"
#include "engine/RootNoteLearner.h"
#include "model/IDs.h"
#include "model/RootData.h"
#include "model/Tuner.h"
#include "support/AllocationCounter.h"
#include "ui/frame/FrameTestHelpers.h"
#include "support/TemporaryHome.h"
#include "support/StudioEdition.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using kelvara::test::ScopedAllocationCounter;
using kelvara::test::heapOperationsOnAudioThread;

namespace
{
    constexpr int blockSize = 512;
    constexpr int numBlocks = 64;
    constexpr int reservedMidiBytes = 64 * 1024;


    //==============================================================================
    void add (juce::MidiBuffer& block, int position, std::initializer_list<int> bytes)
    {
        juce::uint8 data[32];
        int size = 0;
        for (auto b : bytes)
            data[size++] = (juce::uint8) b;
        block.addEvent (data, size, position);
    }

    int heldNote (int block, int channel) { return 36 + (block * 7 + channel * 5) % 60; }

    juce::MidiBuffer makeBusyBlock (int b)
    {
        juce::MidiBuffer block;

        for (int ch = 0; ch < 16; ++ch)
        {
            const auto spread = (ch * 31 + b * 3) % (blockSize - 16);

            add (block, spread, { 0x90 | ch, heldNote (b, ch), 1 + (b * 13 + ch) % 127 });
            add (block, spread + 1, { 0x90 | ch, heldNote (b, ch) + 1, 100 });

            if (b >= 2)   // notes are held for two blocks, some released by a note-on of velocity 0
            {
                add (block, spread + 2, { (ch % 2 == 0 ? 0x80 : 0x90) | ch, heldNote (b - 2, ch), 0 });
                add (block, spread + 2, { 0x80 | ch, heldNote (b - 2, ch) + 1, 40 });
            }

            const auto wheel = (b * 977 + ch * 1231) % 16384;
            add (block, spread + 3, { 0xe0 | ch, wheel & 0x7f, wheel >> 7 });
            add (block, spread + 4, { 0xb0 | ch, 74, (b + ch) % 128 });
            add (block, spread + 5, { 0xd0 | ch, (b * 5) % 128 });
            add (block, spread + 6, { 0xa0 | ch, heldNote (b, ch), 64 });
        }

        add (block, 0, { 0x90, heldNote (b, 0), 90 });                         // a repeated note
        add (block, 10, { 0xb0, 64, (b % 2) * 127 });                          // channel-1 controllers
        add (block, 11, { 0xb0, 1, b % 128 });
        add (block, 12, { 0xb0, 7, 100 });
        add (block, 20, { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xf7 });
        add (block, 30, { 0xc0 | (b % 16), b % 128 });
        add (block, 40, { 0xf8 });
        add (block, 41, { b % 2 == 0 ? 0xfa : 0xfc });
        add (block, 50, { 0xb3, 120, 0 });

        if (b % 5 == 4)
            add (block, 60, { 0x90, 0x90, 0x40 });                             // malformed

        if (b % 9 == 8)
            add (block, blockSize - 1, { 0xb0 | (b % 16), 123, 0 });          // All Notes Off

        return block;
    }

    const std::vector<juce::MidiBuffer>& busyStream()
    {
        static const auto stream = []
        {
            std::vector<juce::MidiBuffer> blocks;
            for (int b = 0; b < numBlocks; ++b)
                blocks.push_back (makeBusyBlock (b));
            return blocks;
        }();
        return stream;
    }

    int firstNoteOn (const juce::MidiBuffer& block)
    {
        for (const auto event : block)
            if (event.numBytes == 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] > 0)
                return event.data[1];
        return -1;
    }

    //==============================================================================
    /** Nineteen equal steps: every note needs a real bend, and neighbours collide on 12-tone notes. */
    juce::ValueTree nineteenToneTuningTree()
    {
        juce::ValueTree scale (IDs::Scale);
        scale.setProperty (IDs::period, "2/1", nullptr);

        for (int step = 0; step < 19; ++step)
        {
            juce::ValueTree pitch (IDs::Pitch);
            pitch.setProperty (IDs::expression, juce::String (step) + "\\19", nullptr);
            pitch.setProperty (IDs::uuid, juce::Uuid().toString(), nullptr);
            scale.appendChild (pitch, nullptr);
        }

        juce::ValueTree tuning (IDs::Tuning);
        tuning.setProperty (IDs::rootNote, 60, nullptr);
        tuning.setProperty (IDs::rootFrequency, 261.6, nullptr);
        tuning.appendChild (scale, nullptr);
        tuning.appendChild (juce::ValueTree (IDs::Mapping), nullptr);
        return tuning;
    }

    /** The model and message-thread side of the main chain; the processors are plugged in. */
    struct ChainRig
    {
        ChainRig()
        {
            TuningData source (nineteenToneTuningTree(), nullptr);
            rootData.tuning.setState (source);
            rootData.multiChannelStartChannel = 3;
            rootData.multiChannelEndChannel = 10;
            rebuildTable();
        }

        void rebuildTable() { lockedTuner.replaceTuner (std::make_unique<Tuner> (rootData)); }

        /** What the message thread does between two blocks. */
        void messageThreadChores (int b)
        {
            if (rewire != nullptr)
                rewire (b);

            auto& tuning = *rootData.currentTuning;

            if (b % 16 == 0)
            {
                rootData.filterMidiControlMessages = (b / 16) % 2 == 0;
                rootData.setOutputMidiMode ((MidiMode) ((b / 16) % 3));
                rootData.inputMidiMode = b == 48 ? MidiMode::MPE : MidiMode::MIDI;
                rootData.synthMode = b == 48 ? SynthMode::MtsEspMaster : SynthMode::RetunedMidi;
                tuning.rootNoteLearning = true;
                tuning.rootFreqLearning = true;
            }

            if (b % 8 == 3)
            {
                tuning.rootFrequency = 250.0 + b;
                rebuildTable();
            }

            if (input != nullptr)
            {
                if (b % 8 == 5)
                {
                    input->keyboardState.noteOn (1, 60 + b % 12, 0.8f);
                    input->keyboardState.noteOn (2, 64, 0.5f);
                }

                if (b % 8 == 6)
                {
                    input->keyboardState.noteOff (1, 60 + (b - 1) % 12, 0.0f);
                    input->keyboardState.noteOff (2, 64, 0.0f);
                    input->mpeInstrument.noteOn (5, 70, juce::MPEValue::from7BitInt (90));
                    input->mpeInstrument.pressure (5, juce::MPEValue::from7BitInt (40));
                    input->mpeInstrument.pitchbend (5, juce::MPEValue::from14BitInt (9000));
                    input->mpeInstrument.timbre (5, juce::MPEValue::from7BitInt (20));
                }

                if (b % 8 == 7)
                    input->mpeInstrument.noteOff (5, 70, juce::MPEValue::from7BitInt (0));

                input->feedInstrumentFromIncomingMidi();
            }

            if (b % 16 == 15)   // let the message thread catch up: learning, the graph's housekeeping
                letTheMessageThreadCatchUp();
        }

        /** Delivers what the blocks so far posted or woke; where a learner takes part, the flags
            armed since the last catch-up have been served by then (every stretch of 16 blocks
            holds note-ons). */
        void letTheMessageThreadCatchUp()
        {
            EXPECT_TRUE (frametest::runPostedMessages());

            if (learnerTakesPart)
            {
                auto& tuning = *rootData.currentTuning;
                EXPECT_TRUE (frametest::pumpUntil ([&] { return ! tuning.rootNoteLearning.get() && ! tuning.rootFreqLearning.get(); }));
            }
        }

        /** Runs the busy stream; returns the heap operations per block on the audio thread. */
        template <typename Process>
        std::vector<std::int64_t> runStream (Process&& process)
        {
            juce::AudioBuffer<float> audio (2, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (reservedMidiBytes);
            std::vector<std::int64_t> operations;

            for (int b = 0; b < numBlocks; ++b)
            {
                messageThreadChores (b);

                audio.clear();
                midi.data.clearQuick();
                midi.data.addArray (busyStream()[(size_t) b].data);

                operations.push_back (heapOperationsOnAudioThread ([&] { process (audio, midi); }));
                blocksSeenNonEmpty += midi.isEmpty() ? 0 : 1;
            }

            return operations;
        }

        juce::UndoManager undoManager;
        RootData rootData { juce::ValueTree (IDs::Data), &undoManager, nullptr };
        LockedTuner lockedTuner;
        MidiKeyboardInputState* input = nullptr;   // set when a keyboard input state takes part
        std::function<void (int)> rewire;          // changes of a graph's wiring, before block b
        bool learnerTakesPart = false;
        int blocksSeenNonEmpty = 0;
    };

    void expectNoHeapOperations (const std::vector<std::int64_t>& operations)
    {
        ASSERT_EQ (operations.size(), (size_t) numBlocks);
        for (size_t b = 0; b < operations.size(); ++b)
            EXPECT_EQ (operations[b], 0) << "block " << b;
    }

    template <typename Processor>
    std::vector<std::int64_t> runProcessor (ChainRig& rig, Processor& processor)
    {
        processor.setRateAndBufferSizeDetails (44100.0, blockSize);
        processor.prepareToPlay (44100.0, blockSize);
        return rig.runStream ([&] (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) { processor.processBlock (audio, midi); });
    }
}

//==============================================================================
TEST (AudioThreadAllocation, MidiFilter)
{
    ChainRig rig;
    MidiFilter<TypedValue<bool>> filter { rig.rootData.filterMidiControlMessages };
    expectNoHeapOperations (runProcessor (rig, filter));
    EXPECT_EQ (rig.blocksSeenNonEmpty, numBlocks);
}

TEST (AudioThreadAllocation, MuterAndMidiClearer)
{
    ChainRig rig;
    Muter muter;
    expectNoHeapOperations (runProcessor (rig, muter));

    MidiClearer clearer;
    expectNoHeapOperations (runProcessor (rig, clearer));
}

TEST (AudioThreadAllocation, MidiKeyboardInputState)
{
    ChainRig rig;
    MidiKeyboardInputState input { rig.rootData };
    rig.input = &input;
    expectNoHeapOperations (runProcessor (rig, input));
}

TEST (AudioThreadAllocation, RootNoteLearnerAndItsHandOver)
{
    ChainRig rig;
    RootNoteLearner learner { rig.lockedTuner, rig.rootData };
    rig.learnerTakesPart = true;
    expectNoHeapOperations (runProcessor (rig, learner));

    // The message thread still learns: the flags armed before block 48 were served when the
    // message thread caught up before block 63, with the first note-on of block 62.
    EXPECT_FALSE (rig.rootData.currentTuning->rootNoteLearning.get());
    EXPECT_FALSE (rig.rootData.currentTuning->rootFreqLearning.get());
    EXPECT_EQ (rig.rootData.currentTuning->rootNote.get(), firstNoteOn (busyStream()[62]));
}

TEST (AudioThreadAllocation, PitchUpdater)
{
    ChainRig rig;
    PitchUpdater updater { rig.rootData };
    expectNoHeapOperations (runProcessor (rig, updater));
}

TEST (AudioThreadAllocation, MidiControlCopier)
{
    ChainRig rig;
    MidiControlCopier copier { rig.rootData };
    expectNoHeapOperations (runProcessor (rig, copier));
}

TEST (AudioThreadAllocation, PitchBendRetunerInEveryRouting)
{
    ChainRig rig;
    PitchBendRetuner retuner { rig.rootData, rig.lockedTuner };
    expectNoHeapOperations (runProcessor (rig, retuner));
    EXPECT_GT (rig.blocksSeenNonEmpty, numBlocks / 2);
}

TEST (AudioThreadAllocation, MainChainInAProcessorChainGraph)
{
    // The MIDI-effect edition's chain: the retuner in slot 6, slot 7 empty, so MIDI leaves the graph.
    ChainRig rig;
    ProcessorChainGraph<9, false> chain;

    auto input = std::make_unique<MidiKeyboardInputState> (rig.rootData);
    rig.input = input.get();
    rig.learnerTakesPart = true;

    chain.setProcessor (0, std::make_unique<MidiFilter<TypedValue<bool>>> (rig.rootData.filterMidiControlMessages));
    chain.setProcessor (1, std::make_unique<Muter>());
    chain.setProcessor (2, std::move (input));
    chain.setProcessor (3, std::make_unique<RootNoteLearner> (rig.lockedTuner, rig.rootData));
    chain.setProcessor (4, std::make_unique<PitchUpdater> (rig.rootData));
    chain.setProcessor (5, std::make_unique<MidiControlCopier> (rig.rootData));
    chain.setProcessor (6, std::make_unique<PitchBendRetuner> (rig.rootData, rig.lockedTuner));
    chain.setProcessor (8, std::make_unique<MidiFilter<TypedValue<bool>>> (rig.rootData.filterMidiControlMessages));

    chain.setPlayConfigDetails (2, 2, 44100.0, blockSize);
    chain.prepareToPlay (44100.0, blockSize);

    // From the first block on. Meanwhile the empty slot is filled and emptied again, and the
    // whole chain rewired, as by changes of its processors or its layout while it plays.
    rig.rewire = [&chain] (int b)
    {
        if (b == 20)
            chain.setProcessor (7, std::make_unique<Muter>());
        else if (b == 30)
            chain.setProcessor (7, nullptr);
        else if (b == 40)
            chain.resetIONodes();
    };

    const auto process = [&] (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) { chain.processBlock (audio, midi); };

    expectNoHeapOperations (rig.runStream (process));
    EXPECT_GT (rig.blocksSeenNonEmpty, numBlocks / 2);

    chain.releaseResources();
}

namespace
{
    struct ScopedEdition
    {
        explicit ScopedEdition (const Edition& edition) : previous (Edition::current()) { Edition::select (edition); }
        ~ScopedEdition() { Edition::select (previous); }
        Edition previous;
    };

    /** Runs the busy stream through the program's processor, fed as the device callback feeds
        it, from the first block after its preparation on; the rewire function changes wiring
        on the way, before the block whose index it is given. */
    void expectTheProcessorNeverTouchesTheHeap (KelvaraStudioAudioProcessor& processor, SynthMode mode,
                                                const std::function<void (int)>& rewire = {})
    {
        SCOPED_TRACE ((int) mode);
        processor.rootData.synthMode = mode;
        processor.setPlayConfigDetails (processor.getTotalNumInputChannels(), 2, 44100.0, blockSize);
        processor.prepareToPlay (44100.0, blockSize);

        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (reservedMidiBytes);

        for (int b = 0; b < numBlocks; ++b)
        {
            if (rewire != nullptr)
                rewire (b);

            processor.midiKeyboardInputState->feedInstrumentFromIncomingMidi();
            audio.clear();
            midi.data.clearQuick();
            midi.data.addArray (busyStream()[(size_t) b].data);
            const auto operations = heapOperationsOnAudioThread ([&] { processor.processBlock (audio, midi); });
            EXPECT_EQ (operations, 0) << "block " << b;

            if (b % 16 == 15)
            {
                EXPECT_TRUE (frametest::runPostedMessages());
            }
        }

        processor.releaseResources();
    }
}

TEST (AudioThreadAllocation, TheMidiEffectEditionsProcessor)
{
    ScopedEdition edition { Edition::midiEffect() };
    TemporaryHome home;
    KelvaraStudioAudioProcessor processor;
    expectTheProcessorNeverTouchesTheHeap (processor, SynthMode::RetunedMidi);
}

// The instrument stage included: the built-in synthesizer (synthMode 0), then the retuner in
// front of the empty plug-in slot (synthMode 1).
TEST (AudioThreadAllocation, KelvaraStudiosProcessorInEverySynthMode)
{
    ScopedEdition edition { studioEdition() };
    TemporaryHome home;
    KelvaraStudioAudioProcessor processor;

    for (const auto mode : { SynthMode::None, SynthMode::RetunedMidi })
        expectTheProcessorNeverTouchesTheHeap (processor, mode);

    // An instrument comes into the plug-in slot and goes again while the branch plays.
    auto& pluginHost = pluginHostOf (processor);
    expectTheProcessorNeverTouchesTheHeap (processor, SynthMode::RetunedMidi, [&pluginHost] (int b)
    {
        if (b == 10)
            pluginHost.setProcessor (0, std::make_unique<Muter>());
        else if (b == 40)
            pluginHost.setProcessor (0, nullptr);
    });
}

//==============================================================================
TEST (AudioThreadAllocation, PostingAMessageFromTheAudioThreadIsNotFree)
{
    // Why the root-note learner polls an atomic flag instead of calling triggerAsyncUpdate on the
    // audio thread: on Linux, posting into an empty message queue allocates the queue's storage
    // (JUCE frees it whenever the queue drains) besides locking it.
    struct Updater : juce::AsyncUpdater
    {
        void handleAsyncUpdate() override { ++calls; }
        int calls = 0;
    };

    std::int64_t mostOperations = 0;

    for (int attempt = 0; attempt < 5 && mostOperations == 0; ++attempt)
    {
        Updater updater;
        ASSERT_TRUE (frametest::runPostedMessages());   // drain the queue
        mostOperations = std::max (mostOperations, heapOperationsOnAudioThread ([&] { updater.triggerAsyncUpdate(); }));
        ASSERT_TRUE (frametest::pumpUntil ([&] { return updater.calls > 0; }));
        ASSERT_TRUE (frametest::runPostedMessages());
        EXPECT_EQ (updater.calls, 1);
    }

    EXPECT_GT (mostOperations, 0);
}
