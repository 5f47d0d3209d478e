// What the musician waits for with the main window open: from a click on a big scale in the
// browser (an undo or redo of that load, a Scala import through the settings menu, a single pitch
// edit) until every view has followed: the load itself, every view's update (the scale editor's
// rows, the five tabs, the browser, the keyboards) and the updates the views defer to the message
// loop. What the window then paints is measured with it in BM_ClickLoadAndPaint,
// BM_ClickLoadOverBigAndPaint and BM_ImportScalaWithEditor with paint: painting all of the editor
// shows the cost of the views' rows and dots being made, placed and drawn.
//
// Both programs' editors are measured, with the browser and the scale editor open and every tab
// shown once; the Info tab is the one on screen. The tuning being replaced has 100 pitches.
#include <benchmark/benchmark.h>

#include "BigScales.h"
#include "ScratchHome.h"

#include <algorithm>
#include <filesystem>

#include "editions/Edition.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "instrument/StudioInstrumentStage.h"
#include "ui/frame/FileActions.h"
#include "ui/frame/KelvaraStudioAudioProcessorEditor.h"

namespace
{
    /** Runs the message loop until what is posted now has run, and what that posts in turn. */
    void deliverPendingMessages()
    {
        for (int round = 0; round < 3; ++round)
        {
            bool reached = false;
            juce::MessageManager::callAsync ([&reached] { reached = true; });

            while (! reached)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
        }
    }

    /** Selects an edition for the life of a benchmark (before its processor is made). */
    struct EditionScope
    {
        explicit EditionScope (bool midiEffect) : previous (Edition::current())
        {
            Edition::select (midiEffect ? Edition::midiEffect() : Edition::studio (&StudioInstrumentStage::create));
        }

        ~EditionScope() { Edition::select (previous); }

        Edition previous;
    };

    struct EditorBench
    {
        /** edition: 0 Kelvara Studio, 1 the Midi Effect. */
        EditorBench (benchmark::State& state, int edition, int bigPitches, bool scaleEditorOpen = true)
            : editionScope (edition != 0)
        {
            state.SetLabel (std::string (edition != 0 ? "Midi Effect" : "Kelvara Studio")
                            + (scaleEditorOpen ? "" : ", scale editor collapsed"));

            auto& root = processor.rootData;
            root.browserExpanded = true;
            root.scaleExpanded = scaleEditorOpen;
            root.visibleDatabase.setValue (DatabaseType::User, nullptr);

            smallId = store (*bigscales::makeTuning (100));

            if (bigPitches > 0)
                bigId = store (*bigscales::makeTuning (bigPitches));

            editor.reset (dynamic_cast<KelvaraStudioAudioProcessorEditor*> (processor.createEditor()));
            editor->setSize (1400, 860);
            browser().updateListBoxContent();

            for (int tab = 0; tab < 5; ++tab)
            {
                root.currentTab = tab;
                showResult();
            }

            root.currentTab = 0;
            loadSmall();
        }

        ~EditorBench()
        {
            editor = nullptr;
            deliverPendingMessages();
        }

        juce::String store (const TuningData& tuning)
        {
            return juce::String (processor.userDatabase.addScale (tuning).value_or (std::string()));
        }

        Browser& browser() { return editor->pluginEditor->centre.browser; }
        TuningData& current() { return *processor.rootData.currentTuning; }

        /** A press on the browser's row of the scale, as the row's mouse handling makes it. */
        void click (const juce::String& id)
        {
            auto& list = browser().listBox;

            for (int row = 0; row < browser().getNumRows(); ++row)
            {
                if (Browser::toDisplayText (browser().items[(size_t) row].id) != id)
                    continue;

                list.scrollToEnsureRowIsOnscreen (row);

                if (auto* item = dynamic_cast<BrowserItem*> (list.getComponentForRowNumber (row)); item != nullptr && item->onClick != nullptr)
                    item->onClick();

                return;
            }
        }

        /** The updates the views deferred to the message loop. */
        void showResult()
        {
            deliverPendingMessages();
        }

        /** One paint of the whole editor, as the window's first paint after a change. */
        void paint()
        {
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
            benchmark::DoNotOptimize (image);
        }

        void loadSmall()
        {
            click (smallId);
            showResult();
            paint();
            processor.undoManager.clearUndoHistory();
        }

        void check (benchmark::State& state, int expectedPitches)
        {
            if (current().scale.state.getNumChildren() != expectedPitches)
                state.SkipWithError ("the scale did not arrive");
        }

        EditionScope editionScope;
        ScratchHome home;
        KelvaraStudioAudioProcessor processor;
        std::unique_ptr<KelvaraStudioAudioProcessorEditor> editor;
        juce::String smallId, bigId;
    };
}

/** A click on a big scale in the browser, with the scale editor open or collapsed (as at the
    first start). */
static void BM_ClickLoadWithEditor (benchmark::State& state)
{
    const auto pitches = (int) state.range (0);
    EditorBench bench (state, (int) state.range (1), pitches, state.range (2) != 0);

    for (auto _ : state)
    {
        bench.click (bench.bigId);
        bench.showResult();

        state.PauseTiming();
        bench.check (state, pitches);
        bench.loadSmall();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ClickLoadWithEditor)->ArgNames ({ "pitches", "edition", "scaleEditor" })
    ->ArgsProduct ({ { 612, 1000 }, { 0, 1 }, { 1, 0 } })
    ->Unit (benchmark::kMillisecond)->MinTime (0.5);

/** Undo of that load, then redo, each shown. */
static void BM_UndoRedoLoadWithEditor (benchmark::State& state)
{
    const auto pitches = (int) state.range (0);
    EditorBench bench (state, (int) state.range (1), pitches);
    bench.click (bench.bigId);
    bench.showResult();
    bench.processor.undoManager.beginNewTransaction();

    for (auto _ : state)
    {
        bench.processor.undoManager.undo();
        bench.showResult();
        bench.processor.undoManager.redo();
        bench.showResult();
    }

    bench.check (state, pitches);
}
BENCHMARK (BM_UndoRedoLoadWithEditor)->ArgNames ({ "pitches", "edition" })->ArgsProduct ({ { 1000 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond)->MinTime (0.5);

/** The settings menu's "Import Scala" of one big file: into the library and the current scale
    (and, with paint, the first paint of the whole editor after it). */
static void BM_ImportScalaWithEditor (benchmark::State& state)
{
    const auto notes = (int) state.range (0);
    const bool paint = state.range (2) != 0;
    EditorBench bench (state, (int) state.range (1), 0);
    const auto file = bench.home.folder.getChildFile ("big.scl");
    file.replaceWithText (bigscales::makeScalaText (notes));
    FileActions actions (bench.processor);

    for (auto _ : state)
    {
        actions.importScala ({ file });
        bench.showResult();

        if (paint)
            bench.paint();

        state.PauseTiming();
        bench.check (state, notes);
        bench.loadSmall();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ImportScalaWithEditor)->ArgNames ({ "notes", "edition", "paint" })->ArgsProduct ({ { 4000 }, { 0, 1 }, { 0 } })
    ->Args ({ 4000, 0, 1 })->Unit (benchmark::kMillisecond)->MinTime (0.5);

/** One pitch text committed in the scale editor's row of a big scale. */
static void BM_EditOnePitchWithEditor (benchmark::State& state)
{
    const auto pitches = (int) state.range (0);
    EditorBench bench (state, (int) state.range (1), pitches);
    bench.click (bench.bigId);
    bench.showResult();
    bench.processor.undoManager.clearUndoHistory();

    auto* rows = bench.editor->pluginEditor->centre.scale.getRows();

    if (rows == nullptr || rows->rows.empty())
    {
        state.SkipWithError ("the scale editor shows no rows");
        return;
    }

    // The edited pitch jumps from one end of the scale to the other, so every edit re-sorts.
    const juce::String texts[] = { "0.5c", "1199.5c" };
    int edit = 0;

    for (auto _ : state)
    {
        auto& row = *rows->rows[rows->rows.size() / 2];
        row.label.setText (texts[edit++ % 2], juce::sendNotificationSync);   // as a committed edit
        bench.showResult();

        state.PauseTiming();
        bench.processor.undoManager.beginNewTransaction();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_EditOnePitchWithEditor)->ArgNames ({ "pitches", "edition" })->ArgsProduct ({ { 1000 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond)->MinTime (0.5);

/** One step of a drag in the radial graph: one pitch text written, every view following, and the
    header and the browser asking whether the library row still holds the scale as shown. With
    linked 0 the scale is linked to no row (nothing to compare), with 1 it is a user row's. */
static void BM_DragStepWithEditor (benchmark::State& state)
{
    const auto pitches = (int) state.range (0);
    EditorBench bench (state, 0, pitches);
    bench.click (bench.bigId);
    bench.showResult();

    if (state.range (1) == 0)
        bench.current().scale.id = juce::String();

    bench.processor.undoManager.clearUndoHistory();
    const auto pitch = bench.current().scale.getPitches (false)[(size_t) pitches / 2];
    const juce::String texts[] = { "601.5c", "602.5c" };
    int step = 0;

    for (auto _ : state)
    {
        pitch->expression = texts[step++ % 2];
        bench.showResult();
    }

    const auto header = bench.editor->pluginEditor->menuBar.tuningNameLabel.getText();

    if (! header.endsWith (" *"))
        state.SkipWithError ("the dragged scale is not marked as unsaved");
}
BENCHMARK (BM_DragStepWithEditor)->ArgNames ({ "pitches", "linked" })->ArgsProduct ({ { 12, 1000 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond)->MinTime (0.5);

namespace
{
    /** count Scala files in the folder, made from the real files kept with the tests (good and
        bad ones, as in the public archive) under names of their own. */
    juce::Array<juce::File> writeScalaFolder (const juce::File& folder, int count)
    {
        namespace fs = std::filesystem;
        std::vector<fs::path> sources;
        std::error_code error;

        for (const auto& entry : fs::recursive_directory_iterator (KELVARA_TESTDATA_DIR "/scala", error))
            if (entry.is_regular_file() && entry.path().extension() == ".scl")
                sources.push_back (entry.path());

        std::sort (sources.begin(), sources.end());
        folder.createDirectory();
        juce::Array<juce::File> files;

        for (int i = 0; i < count && ! sources.empty(); ++i)
        {
            const juce::File source (sources[(size_t) i % sources.size()].string());
            const auto file = folder.getChildFile (source.getFileNameWithoutExtension() + "-" + juce::String (i) + ".scl");
            source.copyFileTo (file);
            files.add (file);
        }

        return files;
    }
}

/** "Import Scala" of a whole folder: the 3,932 files of the public Scala archive chosen at once. */
static void BM_ImportScalaFolder (benchmark::State& state)
{
    EditorBench bench (state, 0, 0);
    const auto files = writeScalaFolder (bench.home.folder.getChildFile ("scales"), (int) state.range (0));
    FileActions actions (bench.processor);

    for (auto _ : state)
    {
        actions.importScala (files);
        bench.showResult();

        state.PauseTiming();
        sqlite3_exec (bench.processor.userDatabase.getConnection(), "DELETE FROM Scale WHERE Id <> ''", nullptr, nullptr, nullptr);
        bench.smallId = bench.store (*bigscales::makeTuning (100));
        bench.browser().updateListBoxContent();
        bench.loadSmall();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ImportScalaFolder)->ArgNames ({ "files" })->Arg (3932)->Unit (benchmark::kMillisecond)->Iterations (2);

/** The click of BM_ClickLoadWithEditor and the first paint of the whole editor after it. */
static void BM_ClickLoadAndPaint (benchmark::State& state)
{
    const auto pitches = (int) state.range (0);
    EditorBench bench (state, 0, pitches);

    for (auto _ : state)
    {
        bench.click (bench.bigId);
        bench.showResult();
        bench.paint();

        state.PauseTiming();
        bench.check (state, pitches);
        bench.loadSmall();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ClickLoadAndPaint)->ArgNames ({ "pitches" })->Arg (612)->Arg (1000)->Arg (4000)->Unit (benchmark::kMillisecond)->MinTime (0.5);

/** The click of a big scale with the 4,000-pitch scale shown before (its rows, dots and bar all
    replaced), and the first paint after it. */
static void BM_ClickLoadOverBigAndPaint (benchmark::State& state)
{
    const auto pitches = (int) state.range (0);
    EditorBench bench (state, 0, pitches);
    const auto otherId = bench.store (*bigscales::makeTuning (4000));
    bench.browser().updateListBoxContent();

    for (auto _ : state)
    {
        state.PauseTiming();
        bench.click (otherId);
        bench.showResult();
        bench.paint();
        state.ResumeTiming();

        bench.click (bench.bigId);
        bench.showResult();
        bench.paint();

        state.PauseTiming();
        bench.check (state, pitches);
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ClickLoadOverBigAndPaint)->ArgNames ({ "pitches" })->Arg (1000)->Unit (benchmark::kMillisecond)->MinTime (0.5);

/** For comparison: a paint of the whole editor with nothing changed since the last one. */
static void BM_PaintEditor (benchmark::State& state)
{
    EditorBench bench (state, 0, (int) state.range (0));
    bench.click (bench.bigId);
    bench.showResult();
    bench.paint();

    for (auto _ : state)
        bench.paint();
}
BENCHMARK (BM_PaintEditor)->ArgNames ({ "pitches" })->Arg (12)->Arg (1000)->Unit (benchmark::kMillisecond)->MinTime (0.5);
