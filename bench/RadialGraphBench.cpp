// The radial graph's costs: building the prime-limit tables (once per run), one drag step from an
// angle to a snapped pitch text at the largest prime limit, and painting the graph of a large scale
// while notes sound (it repaints whenever a sounding note moves).
#include <benchmark/benchmark.h>

#include "ScratchHome.h"

#include <cstdlib>

#include "engine/KelvaraStudioAudioProcessor.h"
#include "engine/MidiKeyboardInputState.h"
#include "model/IDs.h"
#include "ui/frame/CustomLookAndFeel.h"
#include "ui/views/PrimeLimitRatioTable.h"
#include "ui/views/RadialGraph.h"
#include "ui/views/RadialGraphSnapping.h"
#include "ui/views/RadialGraphTools.h"

namespace
{
    void setCentsScale (KelvaraStudioAudioProcessor& processor, int numPitches)
    {
        auto& scale = processor.rootData.currentTuning->scale;
        scale.state.removeAllChildren (nullptr);
        scale.period = "2/1";

        for (int i = 0; i < numPitches; ++i)
        {
            const auto step = (i * 7919) % numPitches;   // 7919 is prime: every step once
            scale.addEmptyPitch()->expression = juce::String (1200.0 * step / numPitches, 3) + "c";
        }
    }
}

static void BM_BuildPrimeLimitTables (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto tables = PrimeLimitRatioTable::buildTables (8);
        benchmark::DoNotOptimize (tables.data());
    }
}
BENCHMARK (BM_BuildPrimeLimitTables)->Unit (benchmark::kMillisecond);

static void BM_DragStepLargestPrimeLimit (benchmark::State& state)
{
    const auto ratios = RadialGraphSnapping::buildSnapRatios (RadialGraphTools::primeLimitTables, 2.0, 7);
    double theta = 0.0;

    for (auto _ : state)
    {
        theta = theta > 6.2 ? 0.0 : theta + 0.0137;
        auto text = RadialGraphSnapping::dragText (theta, 2.0, SnapMode::PrimeLimit, true, 12, ratios);
        benchmark::DoNotOptimize (text.getCharPointer().getAddress());
    }

    state.SetLabel (juce::String ((int) ratios.size()).toStdString() + " allowed ratios");
}
BENCHMARK (BM_DragStepLargestPrimeLimit)->Unit (benchmark::kMicrosecond);

static void BM_PaintGraphWhileNotesSound (benchmark::State& state)
{
    ScratchHome home;
    CustomLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);

    {
        KelvaraStudioAudioProcessor processor;
        setCentsScale (processor, (int) state.range (0));
        processor.rootData.showIntervalArc = true;

        RadialGraph graph (processor, true);
        graph.setSize (1000, 700);

        auto& instrument = processor.midiKeyboardInputState->mpeInstrument;

        for (int i = 0; i < 16; ++i)
            instrument.noteOn (i + 1, 40 + 3 * i, juce::MPEValue::from7BitInt (100));

        graph.rebuildNoteComponents();

        juce::Image image (juce::Image::ARGB, 1000, 700, true);

        // Cold: as after a change of the tuning or the size, everything is drawn afresh.
        // Warm: as while notes move over an unchanged tuning.
        const bool cold = state.range (1) != 0;

        for (auto _ : state)
        {
            if (cold)
                graph.resized();

            image.clear (image.getBounds());
            juce::Graphics g (image);
            graph.paintEntireComponent (g, true);
        }

        state.SetLabel (cold ? "after a tuning change" : "notes moving");

        for (int i = 0; i < 16; ++i)
            instrument.noteOff (i + 1, 40 + 3 * i, juce::MPEValue::from7BitInt (0));
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
BENCHMARK (BM_PaintGraphWhileNotesSound)->Args ({ 12, 0 })->Args ({ 1000, 0 })->Args ({ 12, 1 })->Args ({ 1000, 1 })
    ->Unit (benchmark::kMillisecond);
