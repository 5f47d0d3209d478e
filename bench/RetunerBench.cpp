// Cost of retuning on the audio thread, in each output mode (0 MIDI, 1 MPE with 15 member
// channels, 2 multichannel over 16 channels):
//   - one note-on and its note-off, in one block;
//   - note-ons alone (chords of eight held notes), each including its frequency lookups;
//   - a busy block of 256 events: note-ons and note-offs over four channels with pitch wheels
//     and controllers between them, which MPE and multichannel mode fan out over every channel;
//   - an expression block of 256 events: a chord of eight notes under 120 pitch wheels and 120
//     controllers.
// Budget: a note-on well under 500 ns, and a 256-event block under 1% of the real time of a
// 64-sample block at 48 kHz (13.3 us of 1.33 ms).

#include "engine/LockedTuner.h"
#include "engine/PitchBendRetuner.h"
#include "model/IDs.h"
#include "model/RootData.h"
#include "model/Tuner.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <vector>

namespace
{
    /** A root state with a five-limit just scale on 12 keys, its table and a retuner in the given mode. */
    struct RetunerBenchState
    {
        explicit RetunerBenchState (MidiMode outputMode)
        {
            auto& tuning = *rootData.currentTuning;
            tuning.scale.state.removeAllChildren (nullptr);
            tuning.scale.period = juce::String ("2/1");

            for (const auto* ratio : { "1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "9/5", "15/8" })
                tuning.scale.addEmptyPitch()->expression = juce::String (ratio);

            tuning.rootNote = 60;
            tuning.rootFrequency = 261.6255653005986;

            rootData.multiChannelStartChannel = 1;
            rootData.multiChannelEndChannel = 16;
            rootData.setOutputMidiMode (outputMode);
            lockedTuner.replaceTuner (std::make_unique<Tuner> (rootData));
            retuner = std::make_unique<PitchBendRetuner> (rootData, lockedTuner);
        }

        /** Runs the retuner over a copy of a prepared block; the copy needs no allocation. */
        void process (const juce::MidiBuffer& source)
        {
            midi.data.clearQuick();
            midi.data.addArray (source.data.getRawDataPointer(), source.data.size());
            retuner->processBlock (audio, midi);
            benchmark::DoNotOptimize (midi.data.getRawDataPointer());
        }

        juce::ValueTree rootTree { IDs::Data };
        RootData rootData { rootTree, nullptr, nullptr };
        LockedTuner lockedTuner;
        std::unique_ptr<PitchBendRetuner> retuner;
        juce::AudioBuffer<float> audio { 2, 64 };
        juce::MidiBuffer midi;
    };

    MidiMode modeOf (const benchmark::State& state) { return (MidiMode) state.range (0); }

    /** Prepared blocks, built once so that no timed loop builds MIDI buffers. */
    std::vector<juce::MidiBuffer> makeBlocks (int count, const std::function<void (juce::MidiBuffer&, int)>& fill)
    {
        std::vector<juce::MidiBuffer> blocks ((size_t) count);

        for (int i = 0; i < count; ++i)
        {
            blocks[(size_t) i].ensureSize (8192);
            fill (blocks[(size_t) i], i);
        }

        return blocks;
    }

    //==============================================================================
    void BM_RetunerNoteOnOffPair (benchmark::State& state)
    {
        RetunerBenchState bench (modeOf (state));
        bench.midi.ensureSize (65536);

        // Notes walk over four octaves and four input channels.
        const auto blocks = makeBlocks (64, [] (juce::MidiBuffer& block, int i)
        {
            const auto channel = 1 + i % 4;
            const auto note = 36 + (i * 7) % 48;
            block.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), 0);
            block.addEvent (juce::MidiMessage::noteOff (channel, note), 32);
        });

        size_t next = 0;

        for (auto _ : state)
        {
            bench.process (blocks[next]);
            next = (next + 1) % blocks.size();
        }

        state.SetItemsProcessed (state.iterations());
        state.SetLabel ("per note-on/note-off pair (one block)");
    }

    void BM_RetunerNoteOn (benchmark::State& state)
    {
        constexpr int chordSize = 8;
        RetunerBenchState bench (modeOf (state));
        bench.midi.ensureSize (65536);

        // Chords of eight held notes (a spread of thirds and fifths over two input channels),
        // struck in one block and released in the next, untimed.
        const auto fill = [] (bool isOn)
        {
            return [isOn] (juce::MidiBuffer& block, int i)
            {
                for (int k = 0; k < chordSize; ++k)
                {
                    const auto channel = 1 + k % 2;
                    const auto note = 40 + (i * 5) % 24 + k * 4;
                    block.addEvent (isOn ? juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100)
                                         : juce::MidiMessage::noteOff (channel, note),
                                    k);
                }
            };
        };

        const auto strikes = makeBlocks (24, fill (true));
        const auto releases = makeBlocks (24, fill (false));
        size_t next = 0;

        // Only the strikes are timed, by hand: pausing the library's timer costs more than a chord.
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            bench.process (strikes[next]);
            const auto end = std::chrono::steady_clock::now();

            bench.process (releases[next]);
            next = (next + 1) % strikes.size();
            state.SetIterationTime (std::chrono::duration<double> (end - start).count());
        }

        state.SetItemsProcessed (state.iterations() * chordSize);
        state.counters["time_per_note_on"] = benchmark::Counter ((double) (state.iterations() * chordSize),
                                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                               benchmark::Counter::kIs1000);
    }

    //==============================================================================
    /** 256 events: chords of four notes on four channels, bent and released within the block. */
    void fillBusyBlock (juce::MidiBuffer& midi, int round)
    {
        midi.clear();

        for (int i = 0; i < 64; ++i)
        {
            const auto channel = 1 + i % 4;
            const auto note = 36 + (i * 5 + round) % 60;
            midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), i * 8);
            midi.addEvent (juce::MidiMessage::pitchWheel (channel, 8192 + (i % 16) * 256), i * 8 + 2);
            midi.addEvent (juce::MidiMessage::controllerEvent (channel, 74, i), i * 8 + 4);
            midi.addEvent (juce::MidiMessage::noteOff (channel, note), i * 8 + 6);
        }
    }

    void BM_RetunerBusyBlock (benchmark::State& state)
    {
        RetunerBenchState bench (modeOf (state));
        bench.midi.ensureSize (65536);
        const auto blocks = makeBlocks (16, fillBusyBlock);
        size_t next = 0;

        for (auto _ : state)
        {
            bench.process (blocks[next]);
            next = (next + 1) % blocks.size();
        }

        state.SetItemsProcessed (state.iterations() * 256);
        // Elapsed time per block as a share of the block's real time, in percent.
        state.counters["percent_of_64_samples_at_48k"] = benchmark::Counter (
            (double) state.iterations() * (64.0 / 48000.0) / 100.0,
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    /** 256 events of a held chord played with expression: eight notes struck and released,
        120 pitch wheels and 120 controllers between them, on four channels. */
    void fillExpressionBlock (juce::MidiBuffer& midi, int round)
    {
        midi.clear();

        for (int k = 0; k < 8; ++k)
            midi.addEvent (juce::MidiMessage::noteOn (1 + k % 4, 48 + k * 5 + round % 12, (juce::uint8) 100), 0);

        for (int i = 0; i < 120; ++i)
        {
            const auto channel = 1 + i % 4;
            midi.addEvent (juce::MidiMessage::pitchWheel (channel, 8192 + ((i * 37 + round) % 64 - 32) * 64), 4 + i * 4);
            midi.addEvent (juce::MidiMessage::controllerEvent (channel, 1 + i % 2, (i + round) % 128), 6 + i * 4);
        }

        for (int k = 0; k < 8; ++k)
            midi.addEvent (juce::MidiMessage::noteOff (1 + k % 4, 48 + k * 5 + round % 12), 490);
    }

    void BM_RetunerExpressionBlock (benchmark::State& state)
    {
        RetunerBenchState bench (modeOf (state));
        bench.midi.ensureSize (65536);
        const auto blocks = makeBlocks (16, fillExpressionBlock);
        size_t next = 0;

        for (auto _ : state)
        {
            bench.process (blocks[next]);
            next = (next + 1) % blocks.size();
        }

        state.SetItemsProcessed (state.iterations() * 256);
        state.counters["percent_of_64_samples_at_48k"] = benchmark::Counter (
            (double) state.iterations() * (64.0 / 48000.0) / 100.0,
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    BENCHMARK (BM_RetunerNoteOnOffPair)->ArgName ("mode")->Arg (0)->Arg (1)->Arg (2);
    BENCHMARK (BM_RetunerNoteOn)->ArgName ("mode")->Arg (0)->Arg (1)->Arg (2)->UseManualTime();
    BENCHMARK (BM_RetunerBusyBlock)->ArgName ("mode")->Arg (0)->Arg (1)->Arg (2);
    BENCHMARK (BM_RetunerExpressionBlock)->ArgName ("mode")->Arg (0)->Arg (1)->Arg (2);
}
