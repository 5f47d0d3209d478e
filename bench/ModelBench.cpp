// Cost of turning a pitch text into a ratio, and of listing a scale's pitches sorted by value:
// every view and the frequency table ask for that list again after each change of the tuning.

#include "model/IDs.h"
#include "model/ScaleData.h"
#include "model/StringParser.h"

#include <benchmark/benchmark.h>

namespace
{
    const juce::String pitchTexts[] = { "3/2", "701.955c", "7\\12", "=2^3*(5/4)", "1.25" };

    void BM_ParsePitchText (benchmark::State& state)
    {
        // The list the pitches themselves convert with (PitchData::getValue).
        const Parser<Ratio, Cents, EDO, Expression> pitchParser;
        const auto& text = pitchTexts[state.range (0)];

        for (auto _ : state)
            benchmark::DoNotOptimize (pitchParser.parse (text));

        state.SetLabel (text.toStdString());
    }

    /** A detached scale of equal cents steps, stored in a scrambled order so that sorting has work. */
    struct BenchScale
    {
        explicit BenchScale (int numPitches)
        {
            for (int i = 0; i < numPitches; ++i)
            {
                const auto step = (i * 7919) % numPitches;   // 7919 is prime: every step once
                scale.addEmptyPitch()->expression = juce::String (1200.0 * step / numPitches, 3) + "c";
            }
        }

        juce::ValueTree scaleTree { IDs::Scale };
        ScaleData scale { scaleTree, nullptr };
    };

    void BM_SortedPitchList (benchmark::State& state)
    {
        const BenchScale bench ((int) state.range (0));

        for (auto _ : state)
        {
            auto pitches = bench.scale.getPitches (true);
            benchmark::DoNotOptimize (pitches.data());
        }

        state.SetItemsProcessed (state.iterations() * state.range (0));
    }
}

BENCHMARK (BM_ParsePitchText)->DenseRange (0, 4);
BENCHMARK (BM_SortedPitchList)->Arg (12)->Arg (1000);
