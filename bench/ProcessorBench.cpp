// The message thread's work after a tuning change: a new Tuner, the 128 note names and, as
// MTS-ESP master, the publication of every note (without the library the calls cost nothing,
// so this measures our side of it).
#include <benchmark/benchmark.h>

#include "ScratchHome.h"

#include <cstdlib>

#include "engine/KelvaraStudioAudioProcessor.h"

namespace
{
    void setEqualDivision (KelvaraStudioAudioProcessor& processor, int divisions)
    {
        auto& scale = processor.rootData.currentTuning->scale;
        scale.state.removeAllChildren (nullptr);

        for (int step = 0; step < divisions; ++step)
            scale.addEmptyPitch()->expression = juce::String (step) + "\\" + juce::String (divisions);
    }
}

static void BM_TuningChangeAsMtsEspMaster (benchmark::State& state)
{
    ScratchHome home;
    KelvaraStudioAudioProcessor processor;
    setEqualDivision (processor, (int) state.range (0));
    processor.rootData.synthMode = SynthMode::MtsEspMaster;

    double frequency = 440.0;

    for (auto _ : state)
    {
        // One change of the current tuning: the processor rebuilds and republishes.
        frequency = frequency > 441.0 ? 440.0 : frequency + 0.01;
        processor.rootData.currentTuning->rootFrequency.setValue (frequency, nullptr);
    }

    processor.rootData.synthMode = SynthMode::None;
}
BENCHMARK (BM_TuningChangeAsMtsEspMaster)->Arg (12)->Arg (1000)->Unit (benchmark::kMicrosecond);

static void BM_UpdateTuner (benchmark::State& state)
{
    ScratchHome home;
    KelvaraStudioAudioProcessor processor;
    setEqualDivision (processor, (int) state.range (0));

    for (auto _ : state)
        processor.updateTuner();
}
BENCHMARK (BM_UpdateTuner)->Arg (12)->Arg (1000)->Unit (benchmark::kMicrosecond);
