// Cost of the tuning databases as the browser meets them: the public rebuild at start, listing
// and searching a large user database (once per keystroke in the search field) and loading one
// scale (once per click in the list), and asking after an edit whether the edited scale is still
// stored as shown (once per change of the current tuning).

#include "BigScales.h"
#include "database/Database.h"
#include "database/StoredTuningCheck.h"
#include "model/IDs.h"
#include "model/TuningData.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int userScaleCount = 10000;

    // Words spread over the descriptions so that a search finds a realistic share of rows.
    const char* const words[] = { "meantone", "harmonic", "just", "equal", "pythagorean", "septimal",
                                  "undecimal", "tridecimal", "werckmeister", "kirnberger" };

    juce::File makeFolder (const char* name)
    {
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name).getNonexistentSibling();
        folder.createDirectory();
        return folder;
    }

    void fillTuning (TuningData& tuning, int index)
    {
        tuning.scale.title = "Scale " + juce::String (index).paddedLeft ('0', 5);
        tuning.scale.shortTitle = "S" + juce::String (index);
        tuning.scale.description = juce::String ("A ") + words[index % 10] + " tuning, number " + juce::String (index)
                                   + (index % 100 == 0 ? " (rare)" : "");
        tuning.scale.period = "2/1";

        for (int step = 1; step <= 12; ++step)
            tuning.scale.addEmptyPitch()->expression = juce::String (step) + "\\12";
    }

    /** A user database of many scales, built once for every benchmark that reads it. */
    struct LargeUserDatabase
    {
        LargeUserDatabase()
        {
            database = std::make_unique<Database> (true, folder.getChildFile ("user.sqlite3").getFullPathName());

            // One transaction: building the fixture is not what is measured.
            sqlite3_exec (database->getConnection(), "BEGIN", nullptr, nullptr, nullptr);

            for (int i = 0; i < userScaleCount; ++i)
            {
                TuningData tuning (juce::ValueTree (IDs::Tuning), nullptr);
                fillTuning (tuning, i);
                const auto id = database->addScale (tuning);

                if (i == userScaleCount / 2 && id)
                    middleId = *id;
            }

            sqlite3_exec (database->getConnection(), "COMMIT", nullptr, nullptr, nullptr);
        }

        ~LargeUserDatabase()
        {
            database.reset();
            folder.deleteRecursively();
        }

        static LargeUserDatabase& get()
        {
            static LargeUserDatabase instance;
            return instance;
        }

        juce::File folder = makeFolder ("kelvara-bench-user");
        std::unique_ptr<Database> database;
        std::string middleId;
    };
}

static void BM_PublicDatabaseRebuild (benchmark::State& state)
{
    const auto folder = makeFolder ("kelvara-bench-public");
    {
        Database database (false, folder.getChildFile ("public.sqlite3").getFullPathName());

        for (auto _ : state)
        {
            const auto result = database.rebuildFromCollections();
            benchmark::DoNotOptimize (result.code);
        }
    }
    folder.deleteRecursively();
}
BENCHMARK (BM_PublicDatabaseRebuild)->Unit (benchmark::kMillisecond);

static void BM_ListAllScales (benchmark::State& state)
{
    auto& database = *LargeUserDatabase::get().database;

    for (auto _ : state)
    {
        const auto scales = database.getScales ({});
        benchmark::DoNotOptimize (scales.data());
    }
}
BENCHMARK (BM_ListAllScales)->Unit (benchmark::kMillisecond);

// The full-text copy is current: the common case while the user types. Repeated with no change
// in between, a search reuses the row counts of its words that the first one took.
static void BM_SearchScales (benchmark::State& state)
{
    auto& database = *LargeUserDatabase::get().database;
    // One row in a hundred, one in ten, and one in ten combined with a word of every row.
    const char* const searches[] = { "rare", "septimal", "septimal tuning" };
    const juce::String search (searches[state.range (0)]);
    state.SetLabel (searches[state.range (0)]);

    for (auto _ : state)
    {
        const auto scales = database.getScales (search);
        benchmark::DoNotOptimize (scales.data());
    }
}
BENCHMARK (BM_SearchScales)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);

// The first search after a save: the full-text copy took the change along, and every word's
// row count is taken afresh (a search repeated with no change in between reuses them, as
// BM_SearchScales does).
static void BM_SearchAfterOwnChange (benchmark::State& state)
{
    auto& large = LargeUserDatabase::get();
    auto& database = *large.database;
    const char* const searches[] = { "rare", "septimal tuning" };
    const juce::String search (searches[state.range (0)]);
    state.SetLabel (searches[state.range (0)]);
    int round = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        const auto sql = "UPDATE Scale SET ShortTitle = 'R" + std::to_string (round++) + "' WHERE Id = '" + large.middleId + "'";
        sqlite3_exec (database.getConnection(), sql.c_str(), nullptr, nullptr, nullptr);
        state.ResumeTiming();

        const auto scales = database.getScales (search);
        benchmark::DoNotOptimize (scales.data());
    }
}
BENCHMARK (BM_SearchAfterOwnChange)->DenseRange (0, 1)->Unit (benchmark::kMillisecond);

// The first search after the other program saved (one row changed, added, or deleted
// after this program's copy had taken it in), with the search that finds a thousand
// rows: the full-text copy takes in the change first.
static void BM_SearchAfterAnotherProgramsChange (benchmark::State& state)
{
    auto& large = LargeUserDatabase::get();
    auto& database = *large.database;
    sqlite3* other = nullptr;
    sqlite3_open (large.folder.getChildFile ("user.sqlite3").getFullPathName().toRawUTF8(), &other);
    sqlite3_busy_timeout (other, 5000);

    const char* const changes[] = { "update", "add", "delete" };
    const auto change = state.range (0);
    state.SetLabel (changes[change]);
    int round = 0;

    auto run = [other] (const std::string& sql) { sqlite3_exec (other, sql.c_str(), nullptr, nullptr, nullptr); };
    const auto addRow = [&] (const std::string& id)
    {
        run ("INSERT INTO Scale(Id, Title, ShortTitle, Description, Author, Pitches, Period, RootFrequency, RootNote, "
             "WhiteKeysOnly, Mapping) VALUES('" + id + "', 'Other " + id + "', 'O', 'A septimal tuning from the other program', "
             "'', '[{\"expression\":\"7/4\"}]', '2/1', -1, -1, 0, 'null')");
    };

    for (auto _ : state)
    {
        state.PauseTiming();
        const auto id = "f" + std::to_string (1000000 + round++);

        if (change == 0)
        {
            run ("UPDATE Scale SET ShortTitle = 'O" + id + "' WHERE Id = '" + large.middleId + "'");
        }
        else if (change == 1)
        {
            addRow (id);
        }
        else
        {
            addRow (id);
            benchmark::DoNotOptimize (database.getScales ("septimal").data());
            run ("DELETE FROM Scale WHERE Id = '" + id + "'");
        }

        state.ResumeTiming();

        const auto scales = database.getScales ("septimal");
        benchmark::DoNotOptimize (scales.data());
    }

    // The rows added stay out of the other benchmarks.
    run ("DELETE FROM Scale WHERE Id LIKE 'f1%'");
    sqlite3_close (other);
}
BENCHMARK (BM_SearchAfterAnotherProgramsChange)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);

static void BM_LoadScale (benchmark::State& state)
{
    auto& large = LargeUserDatabase::get();
    const juce::String id (large.middleId);

    for (auto _ : state)
    {
        const auto tuning = large.database->loadScale (id);
        benchmark::DoNotOptimize (tuning.get());
    }
}
BENCHMARK (BM_LoadScale)->Unit (benchmark::kMicrosecond);

/** After one pitch edit of a scale linked to a user row: whether the row still holds it as shown,
    asked as the header and the browser ask it (twice per change), without and with a custom
    mapping of one key per pitch. */
static void BM_StoredAsShownAfterAnEdit (benchmark::State& state)
{
    auto& large = LargeUserDatabase::get();
    auto& database = *large.database;
    const auto pitches = (int) state.range (0);
    const auto scale = bigscales::makeTuning (pitches);

    // With a custom mapping: one key per pitch, in reverse order.
    if (state.range (1) != 0)
    {
        scale->mapping.modeEnabled = true;
        const auto storedPitches = scale->scale.getPitches (false);

        for (auto p = storedPitches.rbegin(); p != storedPitches.rend(); ++p)
        {
            juce::ValueTree key (IDs::Key);
            KeyData (key, nullptr).pitchUuid = (*p)->uuid.get();
            scale->mapping.state.appendChild (key, nullptr);
        }
    }

    const auto id = juce::String (database.addScale (*scale).value_or (""));
    const auto tuning = database.loadScale (id);
    TunerTextCache textCache;
    StoredTuningCheck check (database, database, textCache);
    const auto pitch = tuning->scale.getPitches (false)[(size_t) pitches / 2];
    const juce::String texts[] = { "601.5c", "602.5c" };
    int step = 0;
    bool stored = true;

    for (auto _ : state)
    {
        pitch->expression = texts[step++ % 2];
        stored = check.isStoredAsShown (*tuning) && check.isStoredAsShown (*tuning);
        benchmark::DoNotOptimize (stored);
    }

    if (stored)
        state.SkipWithError ("the edited scale counts as stored");

    database.deleteScale (id);
}
BENCHMARK (BM_StoredAsShownAfterAnEdit)->ArgNames ({ "pitches", "keys" })->ArgsProduct ({ { 12, 1000 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);
