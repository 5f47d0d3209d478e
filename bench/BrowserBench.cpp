// One keystroke in the browser's search field over a user library of 10,000 scales: the search
// in the database and the refresh of the rows the list shows. It must fit in one frame (16 ms).
#include <benchmark/benchmark.h>

#include "ScratchHome.h"

#include <cstdlib>

#include "engine/KelvaraStudioAudioProcessor.h"
#include "model/IDs.h"
#include "ui/views/Browser.h"

namespace
{
    constexpr int userScaleCount = 10000;

    const char* const words[] = { "meantone", "harmonic", "just", "equal", "pythagorean", "septimal",
                                  "undecimal", "tridecimal", "werckmeister", "kirnberger" };

    void fillUserLibrary (Database& database)
    {
        // One transaction: building the library is not what is measured.
        sqlite3_exec (database.getConnection(), "BEGIN", nullptr, nullptr, nullptr);

        for (int i = 0; i < userScaleCount; ++i)
        {
            TuningData tuning (juce::ValueTree (IDs::Tuning), nullptr);
            tuning.scale.title = juce::String (words[i % 10]) + " scale " + juce::String (i).paddedLeft ('0', 5);
            tuning.scale.shortTitle = "S" + juce::String (i);
            tuning.scale.description = juce::String ("A ") + words[(i / 10) % 10] + " tuning" + (i % 100 == 0 ? " (rare)" : "");

            for (int step = 1; step <= 12; ++step)
                tuning.scale.addEmptyPitch()->expression = juce::String (step) + "\\12";

            database.addScale (tuning);
        }

        sqlite3_exec (database.getConnection(), "COMMIT", nullptr, nullptr, nullptr);
    }
}

static void BM_BrowserSearchAndRefresh (benchmark::State& state)
{
    ScratchHome home;
    {
        KelvaraStudioAudioProcessor processor;
        fillUserLibrary (processor.userDatabase);

        Browser browser (processor);
        browser.setSize (190, 900);
        processor.rootData.visibleDatabase.setValue (DatabaseType::User, nullptr);

        // The whole list (a cleared field), about one row in five, one in a hundred.
        const char* const searches[] = { "", "septimal", "rare" };
        const juce::String search (searches[state.range (0)]);
        const juce::String other = search.isEmpty() ? "rare" : "";

        // Both steps of a keystroke, or only the database's search, or only the list's refresh.
        const char* const parts[] = { "search and refresh", "search only", "refresh only" };
        const auto part = state.range (1);
        state.SetLabel (juce::String (search.isEmpty() ? "(empty)" : searches[state.range (0)]).toStdString()
                        + ", " + parts[part]);

        auto& database = processor.userDatabase;

        for (auto _ : state)
        {
            state.PauseTiming();
            browser.searchBar.setText (other, false);
            browser.updateListBoxContent();
            browser.searchBar.setText (search, false);
            auto found = part == 2 ? database.getScaleTitles (search) : decltype (browser.items) {};
            state.ResumeTiming();

            if (part == 0)
            {
                // What the field's change callback does at a keystroke.
                browser.updateListBoxContent();
            }
            else if (part == 1)
            {
                found = database.getScaleTitles (search);
            }
            else
            {
                browser.items = std::move (found);
                browser.listBox.updateContent();
            }

            benchmark::DoNotOptimize (browser.getNumRows());
        }
    }
}
BENCHMARK (BM_BrowserSearchAndRefresh)->ArgsProduct ({ { 0, 1, 2 }, { 0, 1, 2 } })->Unit (benchmark::kMillisecond);
