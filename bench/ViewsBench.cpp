// The message thread's work in the Lattice and Table tabs after a change of the tuning: the
// lattice of the current scale (points, edges, groups, nearest groups and connecting paths) and
// the 128 rows of the table (a fresh Tuner, every note's texts, the visible cells).
#include <benchmark/benchmark.h>

#include "ScratchHome.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <set>

#include "engine/KelvaraStudioAudioProcessor.h"
#include "ui/views/LatticeView.h"
#include "ui/views/TableTab.h"

namespace
{
    /** The simplest ratios within an octave whose odd primes go up to 13 (fewest digits first),
        as "n/d" texts, in a scrambled stored order. */
    juce::StringArray justScale (int numPitches)
    {
        struct Ratio { long long n, d; };
        std::vector<Ratio> ratios;
        std::set<std::pair<long long, long long>> seen;
        const long long primes[] = { 3, 5, 7, 11, 13 };

        for (int a = -4; a <= 4; ++a)
            for (int b = -2; b <= 2; ++b)
                for (int c = -1; c <= 1; ++c)
                    for (int e = -1; e <= 1; ++e)
                        for (int f = -1; f <= 1; ++f)
                        {
                            long long n = 1, d = 1;
                            const int exponents[] = { a, b, c, e, f };

                            for (int i = 0; i < 5; ++i)
                                for (int k = 0; k < std::abs (exponents[i]); ++k)
                                    (exponents[i] > 0 ? n : d) *= primes[i];

                            while (n < d) n *= 2;
                            while (n >= 2 * d) d *= 2;

                            const auto g = std::gcd (n, d);
                            if (n / g < 1000000 && d / g < 1000000 && seen.insert ({ n / g, d / g }).second)
                                ratios.push_back ({ n / g, d / g });
                        }

        std::sort (ratios.begin(), ratios.end(), [] (const Ratio& x, const Ratio& y) { return x.n * x.d < y.n * y.d; });
        ratios.resize ((size_t) numPitches);

        juce::StringArray texts;
        for (size_t i = 0; i < ratios.size(); ++i)
        {
            const auto& r = ratios[(i * 7919) % ratios.size()];   // 7919 is prime: every ratio once
            texts.add (juce::String (r.n) + "/" + juce::String (r.d));
        }

        return texts;
    }

    void setScale (KelvaraStudioAudioProcessor& processor, const juce::StringArray& texts)
    {
        auto& scale = processor.rootData.currentTuning->scale;
        scale.state.removeAllChildren (nullptr);

        for (const auto& text : texts)
            scale.addEmptyPitch()->expression = text;
    }
}

static void BM_CalculateLattice (benchmark::State& state)
{
    ScratchHome home;
    KelvaraStudioAudioProcessor processor;
    setScale (processor, justScale ((int) state.range (0)));

    LatticeView view (processor);
    view.setSize (800, 600);

    for (auto _ : state)
        view.calculateLattice();

    state.counters["points"] = (double) view.lattice.points.size();
}
BENCHMARK (BM_CalculateLattice)->Arg (12)->Arg (200)->Unit (benchmark::kMillisecond);

static void BM_LatticePointsOnly (benchmark::State& state)
{
    const auto texts = justScale ((int) state.range (0));
    LatticePoints lattice;

    for (auto _ : state)
        benchmark::DoNotOptimize (lattice.calculate (texts, {}, { 400, 300 }, 3));
}
BENCHMARK (BM_LatticePointsOnly)->Arg (200)->Unit (benchmark::kMillisecond);

static void BM_TableUpdate (benchmark::State& state)
{
    ScratchHome home;
    KelvaraStudioAudioProcessor processor;
    setScale (processor, justScale ((int) state.range (0)));

    TableTab tab (processor);
    tab.setSize (600, 500);

    for (auto _ : state)
        tab.update();
}
BENCHMARK (BM_TableUpdate)->Arg (12)->Arg (200)->Unit (benchmark::kMillisecond);
