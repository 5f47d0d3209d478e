// Cost of retuning one busy block on the audio thread: note-ons and note-offs over several
// channels, with pitch wheels and controllers between them, in each output mode.

#include "engine/LockedTuner.h"
#include "engine/PitchBendRetuner.h"
#include "model/IDs.h"
#include "model/RootData.h"
#include "model/Tuner.h"

#include <benchmark/benchmark.h>

namespace
{
    /** A root state with a 31-step equal tuning, its table and a retuner in the given mode. */
    struct RetunerBenchState
    {
        explicit RetunerBenchState (MidiMode outputMode)
        {
            auto& tuning = *rootData.currentTuning;
            tuning.scale.state.removeAllChildren (nullptr);
            tuning.scale.period = juce::String ("2/1");

            for (int i = 0; i < 31; ++i)
                tuning.scale.addEmptyPitch()->expression = juce::String (i) + "\\31";

            rootData.setOutputMidiMode (outputMode);
            lockedTuner.replaceTuner (std::make_unique<Tuner> (rootData));
            retuner = std::make_unique<PitchBendRetuner> (rootData, lockedTuner);
        }

        juce::ValueTree rootTree { IDs::Data };
        RootData rootData { rootTree, nullptr, nullptr };
        LockedTuner lockedTuner;
        std::unique_ptr<PitchBendRetuner> retuner;
    };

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
        RetunerBenchState bench ((MidiMode) state.range (0));
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        midi.ensureSize (65536);
        int round = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            fillBusyBlock (midi, ++round);
            state.ResumeTiming();

            bench.retuner->processBlock (audio, midi);
            benchmark::DoNotOptimize (midi.data.getRawDataPointer());
        }

        state.SetItemsProcessed (state.iterations() * 256);
    }

    // 0 MIDI, 1 MPE (15 member channels), 2 multichannel (16 channels).
    BENCHMARK (BM_RetunerBusyBlock)->Arg (0)->Arg (1)->Arg (2);
}
