// Cost of building the frequency table (message thread, once per tuning change) and of one
// lookup (audio thread, once per note and pitch-bend change). A rebuild reads the texts through
// the cache the processor keeps between builds; a first build reads every text anew.

#include "model/IDs.h"
#include "model/RootData.h"
#include "model/Tuner.h"
#include "model/TunerTextCache.h"

#include <benchmark/benchmark.h>

namespace
{
    /** A root state whose current tuning has the given number of equal steps per octave and,
        when asked, a custom mapping that leaves every third key unmapped. */
    struct BenchState
    {
        BenchState (int numPitches, bool customMapping)
        {
            auto& tuning = *rootData.currentTuning;
            tuning.scale.state.removeAllChildren (nullptr);
            tuning.scale.period = juce::String ("2/1");

            for (int i = 0; i < numPitches; ++i)
                tuning.scale.addEmptyPitch()->expression = juce::String (i) + "\\" + juce::String (numPitches);

            if (customMapping)
            {
                tuning.mapping.modeEnabled = true;
                const auto pitches = tuning.scale.getPitches (false);

                for (int i = 0; i < numPitches; ++i)
                {
                    juce::ValueTree key (IDs::Key);
                    const auto uuid = i % 3 == 2 ? juce::Uuid() : pitches[(size_t) i]->uuid.get();
                    key.setProperty (IDs::pitchUuid, uuid.toString(), nullptr);
                    tuning.mapping.state.appendChild (key, nullptr);
                }
            }
        }

        juce::ValueTree rootTree { IDs::Data };
        RootData rootData { rootTree, nullptr, nullptr };
    };

    void BM_TunerBuild (benchmark::State& state)
    {
        BenchState bench ((int) state.range (0), state.range (1) != 0);
        TunerTextCache textCache;

        for (auto _ : state)
        {
            Tuner tuner (bench.rootData, textCache);
            benchmark::DoNotOptimize (&tuner);
        }
    }

    void BM_TunerFirstBuild (benchmark::State& state)
    {
        BenchState bench ((int) state.range (0), state.range (1) != 0);

        for (auto _ : state)
        {
            Tuner tuner (bench.rootData);
            benchmark::DoNotOptimize (&tuner);
        }
    }

    void BM_TunerLookupUnbent (benchmark::State& state)
    {
        BenchState bench (12, false);
        const Tuner tuner (bench.rootData);
        int note = 0;

        for (auto _ : state)
        {
            benchmark::DoNotOptimize (tuner.getFrequencyForMidiNote (note, 1, 8192));
            note = (note + 1) & 127;
        }
    }

    void BM_TunerLookupBent (benchmark::State& state)
    {
        BenchState bench (12, state.range (0) != 0);
        const Tuner tuner (bench.rootData);
        int note = 0, bend = 0;

        for (auto _ : state)
        {
            benchmark::DoNotOptimize (tuner.getFrequencyForMidiNote (note, 1, bend));
            note = (note + 1) & 127;
            bend = (bend + 997) & 16383;
        }
    }
}

BENCHMARK (BM_TunerBuild)->ArgNames ({ "pitches", "custom" })->Args ({ 12, 0 })->Args ({ 12, 1 })->Args ({ 128, 0 })->Args ({ 128, 1 })
    ->Args ({ 1000, 0 })->Args ({ 1000, 1 });
BENCHMARK (BM_TunerFirstBuild)->ArgNames ({ "pitches", "custom" })->Args ({ 1000, 0 })->Args ({ 1000, 1 });
BENCHMARK (BM_TunerLookupUnbent);
BENCHMARK (BM_TunerLookupBent)->ArgName ("custom")->Arg (0)->Arg (1);
