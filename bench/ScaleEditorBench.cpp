// One edit in the scale editor as the user makes it: a pitch text committed in its row, written
// through the undo manager, the rows re-sorted and refreshed, and the frequency table rebuilt by
// the processor. It must fit in one frame (16 ms) even for a scale of 1000 pitches.
#include <benchmark/benchmark.h>

#include "ScratchHome.h"

#include <cstdlib>

#include "engine/KelvaraStudioAudioProcessor.h"
#include "ui/views/Scale.h"

namespace
{
    void setEqualCentsScale (KelvaraStudioAudioProcessor& processor, int numPitches)
    {
        auto& scale = processor.rootData.currentTuning->scale;
        scale.state.removeAllChildren (nullptr);

        for (int i = 0; i < numPitches; ++i)
        {
            const auto step = (i * 7919) % numPitches;   // stored scrambled, so the order has to be sorted
            scale.addEmptyPitch()->expression = juce::String (1200.0 * step / numPitches, 3) + "c";
        }

        processor.undoManager.clearUndoHistory();
    }
}

static void BM_EditOnePitchInTheScaleEditor (benchmark::State& state)
{
    ScratchHome home;
    KelvaraStudioAudioProcessor processor;
    setEqualCentsScale (processor, (int) state.range (0));

    Scale editor (processor);
    editor.setSize (190, 800);
    editor.setVisible (true);   // a hidden editor keeps no rows
    auto& rows = *editor.getRows();

    // The edited pitch jumps from one end of the scale to the other, so every edit re-sorts.
    const juce::String texts[] = { "0.5c", "1199.5c" };
    int edit = 0;

    for (auto _ : state)
    {
        auto& row = *rows.rows[rows.rows.size() / 2];
        row.label.setText (texts[edit++ % 2], juce::sendNotificationSync);   // as a committed edit

        state.PauseTiming();
        processor.undoManager.beginNewTransaction();
        state.ResumeTiming();
    }

    state.counters["rows"] = (double) rows.rows.size();
}

// The same edit written straight into the tree with no editor open: what the model and the
// processor take of the frame, so that the editor's own share can be told apart.
static void BM_EditOnePitchWithoutTheEditor (benchmark::State& state)
{
    ScratchHome home;
    KelvaraStudioAudioProcessor processor;
    setEqualCentsScale (processor, (int) state.range (0));

    auto pitches = processor.rootData.currentTuning->scale.getPitches (false);
    auto& pitch = *pitches[pitches.size() / 2];
    const juce::String texts[] = { "0.5c", "1199.5c" };
    int edit = 0;

    for (auto _ : state)
    {
        pitch.expression = texts[edit++ % 2];

        state.PauseTiming();
        processor.undoManager.beginNewTransaction();
        state.ResumeTiming();
    }
}

BENCHMARK (BM_EditOnePitchWithoutTheEditor)->Arg (12)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditOnePitchInTheScaleEditor)->Arg (12)->Arg (1000)->Unit (benchmark::kMillisecond);
