// Cost of building the frequency table (message thread, once per tuning change) and of one
// lookup (audio thread, once per note and pitch-bend change).
//
// The two scales are a 12-note just scale and 1000 equal steps of the octave, note 69 at 440 Hz,
// automatic mapping: the same as a tuning library's own table timer uses, so that the figures can
// be set beside its figures taken in the same minute. Its build starts from a scale that is
// already parsed; ours starts from the current tuning as the processor rebuilds it, with the text
// cache that the processor keeps between builds: after a change outside the scale (root, bend
// range) that is all a rebuild does, while after an edit of a pitch it visits every pitch again
// and reads the edited text anew. A first build reads every text anew. An unbent lookup runs over
// notes 0..127 with the wheel at its centre.

#include "model/IDs.h"
#include "model/RootData.h"
#include "model/Tuner.h"
#include "model/TunerTextCache.h"

#include <benchmark/benchmark.h>

namespace
{
    enum class BenchScale
    {
        just12,
        edo128,
        edo1000
    };

    juce::StringArray pitchTextsOf (BenchScale scale)
    {
        if (scale == BenchScale::just12)
            return { "1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "9/5", "15/8" };

        const auto steps = scale == BenchScale::edo128 ? 128 : 1000;
        juce::StringArray texts;

        for (int i = 0; i < steps; ++i)
            texts.add (juce::String (i) + "\\" + juce::String (steps));

        return texts;
    }

    /** A root state whose current tuning is the scale with period 2/1, note 69 at 440 Hz, and,
        when asked, a custom mapping that leaves every third key unmapped. */
    struct BenchState
    {
        explicit BenchState (BenchScale scale, bool customMapping = false)
        {
            auto& tuning = *rootData.currentTuning;
            tuning.rootNote = 69;
            tuning.rootFrequency = 440.0;
            tuning.scale.state.removeAllChildren (nullptr);
            tuning.scale.period = juce::String ("2/1");

            for (const auto& text : pitchTextsOf (scale))
                tuning.scale.addEmptyPitch()->expression = text;

            if (customMapping)
            {
                tuning.mapping.modeEnabled = true;
                const auto pitches = tuning.scale.getPitches (false);

                for (size_t i = 0; i < pitches.size(); ++i)
                {
                    juce::ValueTree key (IDs::Key);
                    const auto uuid = i % 3 == 2 ? juce::Uuid() : pitches[i]->uuid.get();
                    key.setProperty (IDs::pitchUuid, uuid.toString(), nullptr);
                    tuning.mapping.state.appendChild (key, nullptr);
                }
            }
        }

        juce::ValueTree rootTree { IDs::Data };
        RootData rootData { rootTree, nullptr, nullptr };
    };

    /** A rebuild as the processor makes one after a change: the cache has read the texts before. */
    void BM_TunerBuild (benchmark::State& state, BenchScale scale, bool customMapping)
    {
        BenchState bench (scale, customMapping);
        TunerTextCache textCache;

        for (auto _ : state)
        {
            Tuner tuner (bench.rootData, textCache);
            benchmark::DoNotOptimize (&tuner);
        }
    }

    /** A rebuild after the text of one pitch was edited. */
    void BM_TunerBuildAfterPitchEdit (benchmark::State& state, BenchScale scale)
    {
        BenchState bench (scale);
        TunerTextCache textCache;
        auto pitch = bench.rootData.currentTuning->scale.state.getChild (1);
        const auto text = pitch[IDs::expression].toString();
        int edits = 0;

        for (auto _ : state)
        {
            // A text that reads as the same pitch, but one the cache has not met in its place.
            pitch.setProperty (IDs::expression, ++edits % 2 == 0 ? text : text + " ", nullptr);
            Tuner tuner (bench.rootData, textCache);
            benchmark::DoNotOptimize (&tuner);
        }
    }

    void BM_TunerFirstBuild (benchmark::State& state, BenchScale scale, bool customMapping)
    {
        BenchState bench (scale, customMapping);

        for (auto _ : state)
        {
            Tuner tuner (bench.rootData);
            benchmark::DoNotOptimize (&tuner);
        }
    }

    void BM_TunerUnbentLookup (benchmark::State& state, BenchScale scale)
    {
        BenchState bench (scale);
        const Tuner tuner (bench.rootData);
        int note = 0;

        for (auto _ : state)
        {
            benchmark::DoNotOptimize (tuner.getFrequencyForMidiNote (note, 1, Tuner::wheelCentre));
            note = (note + 1) & 127;
        }
    }

    void BM_TunerBentLookup (benchmark::State& state, BenchScale scale, bool customMapping)
    {
        BenchState bench (scale, customMapping);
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

BENCHMARK_CAPTURE (BM_TunerBuild, just12, BenchScale::just12, false);
BENCHMARK_CAPTURE (BM_TunerBuild, just12custom, BenchScale::just12, true);
BENCHMARK_CAPTURE (BM_TunerBuild, edo128, BenchScale::edo128, false);
BENCHMARK_CAPTURE (BM_TunerBuild, edo128custom, BenchScale::edo128, true);
BENCHMARK_CAPTURE (BM_TunerBuild, edo1000, BenchScale::edo1000, false);
BENCHMARK_CAPTURE (BM_TunerBuild, edo1000custom, BenchScale::edo1000, true);
BENCHMARK_CAPTURE (BM_TunerBuildAfterPitchEdit, just12, BenchScale::just12);
BENCHMARK_CAPTURE (BM_TunerBuildAfterPitchEdit, edo1000, BenchScale::edo1000);
BENCHMARK_CAPTURE (BM_TunerFirstBuild, edo1000, BenchScale::edo1000, false);
BENCHMARK_CAPTURE (BM_TunerFirstBuild, edo1000custom, BenchScale::edo1000, true);
BENCHMARK_CAPTURE (BM_TunerUnbentLookup, just12, BenchScale::just12);
BENCHMARK_CAPTURE (BM_TunerUnbentLookup, edo1000, BenchScale::edo1000);
BENCHMARK_CAPTURE (BM_TunerBentLookup, just12, BenchScale::just12, false);
BENCHMARK_CAPTURE (BM_TunerBentLookup, just12custom, BenchScale::just12, true);
