// What the musician waits for when a big scale arrives: from the call that loads it (a tuning
// from the library, an undo of that load, a saved state, a Scala import) until the new frequency
// table is in use, as the processor does it on the message thread. The tuning being replaced has
// 100 pitches; the largest scale of the Scala archive has 612.
#include <benchmark/benchmark.h>

#include "BigScales.h"
#include "ScratchHome.h"

#include <cstdlib>

#include "engine/KelvaraStudioAudioProcessor.h"
#include "model/IDs.h"
#include "model/ScalaFile.h"
#include "model/ScaleData.h"
#include "model/Tuner.h"
#include "ui/frame/FileActions.h"

namespace
{
    struct LoadBench
    {
        explicit LoadBench (benchmark::State& state)
            : big (bigscales::makeTuning ((int) state.range (0))),
              small (bigscales::makeTuning (100))
        {
            if (state.range (1) != 0)
                processor.rootData.synthMode = SynthMode::MtsEspMaster;

            current().setState (*small);
            processor.undoManager.clearUndoHistory();
        }

        ~LoadBench()
        {
            processor.rootData.synthMode = SynthMode::None;
        }

        TuningData& current() { return *processor.rootData.currentTuning; }

        /** Proof that the new table is in use: the note an octave of pitches above the root. */
        void touchTable (benchmark::State& state)
        {
            const auto frequency = processor.lockedTuner.getFrequencyForMidiNote (61, 1, 8192);

            if (! frequency.has_value())
                state.SkipWithError ("the loaded tuning gives no frequency");

            benchmark::DoNotOptimize (frequency);
        }

        ScratchHome home;
        KelvaraStudioAudioProcessor processor;
        std::unique_ptr<TuningData> big, small;
    };
}

/** A tuning from the library copied into the current tuning, through the undo manager. */
static void BM_LoadTuning (benchmark::State& state)
{
    LoadBench bench (state);

    for (auto _ : state)
    {
        bench.current().setState (*bench.big);
        bench.touchTable (state);

        state.PauseTiming();
        bench.current().setState (*bench.small);
        bench.processor.undoManager.clearUndoHistory();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_LoadTuning)->ArgNames ({ "pitches", "master" })->Args ({ 612, 0 })->Args ({ 612, 1 })->Args ({ 1000, 0 })
    ->Args ({ 1000, 1 })->Unit (benchmark::kMillisecond)->MinTime (0.5);

/** Undoing a load and redoing it: each puts the other tuning back in one step. */
static void BM_UndoRedoLoad (benchmark::State& state)
{
    LoadBench bench (state);
    bench.current().setState (*bench.big);
    bench.processor.undoManager.beginNewTransaction();

    for (auto _ : state)
    {
        bench.processor.undoManager.undo();
        bench.processor.undoManager.redo();
        bench.touchTable (state);
    }
}
BENCHMARK (BM_UndoRedoLoad)->ArgNames ({ "pitches", "master" })->Args ({ 1000, 0 })->Args ({ 1000, 1 })
    ->Unit (benchmark::kMillisecond)->MinTime (0.5);

/** A saved state whose own tuning and four groups hold a big scale, restored over small ones. */
static void BM_RestoreState (benchmark::State& state)
{
    LoadBench bench (state);
    auto& root = bench.processor.rootData;

    root.tuning.setState (*bench.big);
    for (auto& group : root.sharedTuningGroups->tunings)
        group->setState (*bench.big);

    juce::MemoryBlock bigState, smallState;
    bench.processor.getStateInformation (bigState);

    root.tuning.setState (*bench.small);
    for (auto& group : root.sharedTuningGroups->tunings)
        group->setState (*bench.small);

    bench.processor.getStateInformation (smallState);

    for (auto _ : state)
    {
        bench.processor.setStateInformation (bigState.getData(), (int) bigState.getSize());
        bench.touchTable (state);

        state.PauseTiming();
        bench.processor.setStateInformation (smallState.getData(), (int) smallState.getSize());
        state.ResumeTiming();
    }
}
BENCHMARK (BM_RestoreState)->ArgNames ({ "pitches", "master" })->Args ({ 612, 0 })->Args ({ 612, 1 })
    ->Unit (benchmark::kMillisecond)->MinTime (0.5);

/** The settings menu's Scala import of one file: read, parse, add to the user library and make
    it the current scale. */
static void BM_ImportScalaFile (benchmark::State& state)
{
    LoadBench bench (state);
    const auto file = bench.home.folder.getChildFile ("big.scl");
    file.replaceWithText (bigscales::makeScalaText ((int) state.range (0)));
    FileActions actions (bench.processor);

    for (auto _ : state)
    {
        actions.importScala ({ file });
        bench.touchTable (state);

        state.PauseTiming();
        bench.current().setState (*bench.small);
        bench.processor.undoManager.clearUndoHistory();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ImportScalaFile)->ArgNames ({ "notes", "master" })->Args ({ 612, 0 })->Args ({ 4000, 0 })
    ->Args ({ 4000, 1 })->Unit (benchmark::kMillisecond)->MinTime (0.5);

/** The same import without the library: the text to the current scale and its table. */
static void BM_ImportScalaText (benchmark::State& state)
{
    LoadBench bench (state);
    const auto bytes = bigscales::makeScalaText ((int) state.range (0)).toStdString();

    for (auto _ : state)
    {
        auto scale = ScaleData::fromScalaSCLFile (ScalaFile::decodeText (bytes.data(), bytes.size()), "big");
        bench.current().scale.setState (*scale);
        bench.touchTable (state);

        state.PauseTiming();
        bench.current().setState (*bench.small);
        bench.processor.undoManager.clearUndoHistory();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ImportScalaText)->ArgNames ({ "notes", "master" })->Args ({ 612, 0 })->Args ({ 2000, 0 })
    ->Args ({ 4000, 0 })->Unit (benchmark::kMillisecond)->MinTime (0.5);
