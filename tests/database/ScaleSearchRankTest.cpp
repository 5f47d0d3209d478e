// The search's ranking: the order of FTS5's own "ORDER BY rank" (bm25), ties included,
// on the public collections and on a library full of rows that tie.
#include "database/Database.h"
#include "database/ScaleSearchRank.h"
#include "model/IDs.h"
#include "model/TuningData.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
    // Each test opens its databases in its own temporary folder. The databases vector keeps them
    // alive until TearDown clears it, and only then is the folder deleted.
    class SearchRanking : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder = juce::File::createTempFile ("ranking");
            ASSERT_TRUE (folder.createDirectory().wasOk());
        }

        void TearDown() override
        {
            databases.clear();
            folder.deleteRecursively();
        }

        // The returned reference stays valid even after later pushes reallocate the vector,
        // because each Database lives behind its own unique_ptr.
        Database& open (bool user, const char* name)
        {
            databases.push_back (std::make_unique<Database> (user, folder.getChildFile (name).getFullPathName(),
                                                             [] (const juce::String&, const juce::String&) {}));
            return *databases.back();
        }

        /** A user library like a large one: few distinct words, so many rows tie. */
        Database& openLibraryOfTies()
        {
            auto& database = open (true, "user.sqlite3");
            const char* const words[] = { "meantone", "harmonic", "just", "equal", "septimal" };
            // All 300 adds share one transaction. The results of BEGIN and COMMIT are not checked.
            sqlite3_exec (database.getConnection(), "BEGIN", nullptr, nullptr, nullptr);

            for (int i = 0; i < 300; ++i)
            {
                TuningData tuning (juce::ValueTree (IDs::Tuning), nullptr);
                // The title word cycles with each row and the description word changes every five
                // rows, so many rows share words. For example, row 14 gets the title "septimal
                // scale 14" and, since 14 % 7 == 0, the description "A just tuning just just".
                tuning.scale.title = juce::String (words[i % 5]) + " scale " + juce::String (i);
                tuning.scale.shortTitle = "S" + juce::String (i);
                tuning.scale.description = juce::String ("A ") + words[(i / 5) % 5] + " tuning"
                                           + (i % 7 == 0 ? juce::String (" just ") + words[i % 3] : juce::String());

                // Row i gets 1 + i % 12 pitches, so pitch counts run from 1 to 12 and then repeat.
                for (int step = 1; step <= 1 + i % 12; ++step)
                    tuning.scale.addEmptyPitch()->expression = juce::String (step) + "\\12";

                database.addScale (tuning);
            }

            sqlite3_exec (database.getConnection(), "COMMIT", nullptr, nullptr, nullptr);
            return database;
        }

        /** The ids FTS5's own ranking gives, read from the search copy the last search left. */
        static std::vector<std::string> idsRankedByFts5 (Database& database, const juce::String& search)
        {
            sqlite3_stmt* statement = nullptr;
            // The FTS rowid is joined to the copy's RowNumber to get each hit's Id. The tables are
            // in temp, so they must already exist on this connection, and the prepare result is
            // not checked.
            sqlite3_prepare_v2 (database.getConnection(),
                                "SELECT r.Id FROM temp.ScaleFTS5 AS f JOIN temp.ScaleSearchRows AS r "
                                "ON r.RowNumber = f.rowid WHERE f.ScaleFTS5 MATCH ? ORDER BY f.rank",
                                -1, &statement, nullptr);
            // In FTS5, the "-Id:" column filter matches every column except Id.
            const auto query = "-Id:" + Database::toFullTextQuery (search);
            // SQLITE_TRANSIENT makes SQLite take its own copy of the query text.
            sqlite3_bind_text (statement, 1, query.c_str(), -1, SQLITE_TRANSIENT);

            std::vector<std::string> ids;
            while (sqlite3_step (statement) == SQLITE_ROW)
                ids.emplace_back (reinterpret_cast<const char*> (sqlite3_column_text (statement, 0)));

            sqlite3_finalize (statement);
            return ids;
        }

        /** Every hit's score by bm25 and by the ranking function, given the row's token
            entry, as nothing, and as an unreadable entry; and the way the search calls it,
            with the copy's own record of the entry and the query, twice over, so that the
            second time takes the words' row counts that the first kept. */
        static void expectBm25Scores (Database& database, const juce::String& search)
        {
            expectBm25ScoresOfQuery (database, "-Id:" + Database::toFullTextQuery (search));
        }

        static void expectBm25ScoresOfQuery (Database& database, const std::string& query)
        {
            // Columns 1 to 5 call the ranking function in five ways: with the index's docsize
            // blob, with NULL, with the unreadable blob x'8080', with the blob plus one extra
            // byte, and with the copy's TokenCounts and the query. ?1 appears twice but is bound
            // once, and the LEFT JOIN keeps hits that have no docsize row.
            const auto sql = std::string ("SELECT bm25(ScaleFTS5), ") + scaleSearchRank::functionName + "(ScaleFTS5, d.sz), "
                             + scaleSearchRank::functionName + "(ScaleFTS5, NULL), "
                             + scaleSearchRank::functionName + "(ScaleFTS5, x'8080'), "
                             + scaleSearchRank::functionName + "(ScaleFTS5, d.sz || x'01'), "
                             + scaleSearchRank::functionName + "(ScaleFTS5, r.TokenCounts, ?1) "
                             "FROM temp.ScaleFTS5 AS f LEFT JOIN temp.ScaleFTS5_docsize AS d ON d.id = f.rowid "
                             "JOIN temp.ScaleSearchRows AS r ON r.RowNumber = f.rowid WHERE f.ScaleFTS5 MATCH ?1";
            sqlite3_stmt* statement = nullptr;
            ASSERT_EQ (sqlite3_prepare_v2 (database.getConnection(), sql.c_str(), -1, &statement, nullptr), SQLITE_OK);

            // The same statement is reset and rebound for a second pass, which runs after the
            // first pass has left its row counts behind.
            for (int pass = 0; pass < 2; ++pass)
            {
                SCOPED_TRACE (query + ", pass " + std::to_string (pass));
                sqlite3_reset (statement);
                sqlite3_bind_text (statement, 1, query.c_str(), -1, SQLITE_TRANSIENT);

                int rows = 0;
                while (sqlite3_step (statement) == SQLITE_ROW)
                {
                    ++rows;
                    const auto bm25 = sqlite3_column_double (statement, 0);

                    for (int column = 1; column <= 5; ++column)
                    {
                        const auto score = sqlite3_column_double (statement, column);
                        // memcmp demands the same bit pattern. That is stricter than ==, which
                        // would accept 0.0 against -0.0 and would reject matching NaNs.
                        EXPECT_EQ (std::memcmp (&score, &bm25, sizeof (double)), 0) << "column " << column << ": " << score << " " << bm25;
                    }
                }

                // Each pass must see at least one hit, so a search with no matches cannot pass
                // without comparing any scores.
                EXPECT_GT (rows, 0);
            }

            sqlite3_finalize (statement);
        }

        static std::vector<std::string> idsOf (const std::vector<peladordb::ScaleTitle>& scales)
        {
            std::vector<std::string> ids;
            for (const auto& scale : scales)
                ids.push_back (scale.id);
            return ids;
        }

        /** Every row of the search copy holds the index's token counts of it. */
        static void expectTokenCountsKept (Database& database)
        {
            sqlite3_stmt* statement = nullptr;
            // The second column counts rows whose TokenCounts differ from the index's docsize
            // blob. IS NOT treats two NULLs as equal but NULL against a value as different, so a
            // copy row with no docsize entry but a non-NULL count is counted.
            ASSERT_EQ (sqlite3_prepare_v2 (database.getConnection(),
                                           "SELECT count(*), sum(r.TokenCounts IS NOT d.sz) FROM temp.ScaleSearchRows AS r "
                                           "LEFT JOIN temp.ScaleFTS5_docsize AS d ON d.id = r.RowNumber",
                                           -1, &statement, nullptr),
                       SQLITE_OK);
            ASSERT_EQ (sqlite3_step (statement), SQLITE_ROW);
            EXPECT_GT (sqlite3_column_int (statement, 0), 0);
            EXPECT_EQ (sqlite3_column_int (statement, 1), 0);
            sqlite3_finalize (statement);
        }

        static void expectFts5Order (Database& database, std::initializer_list<const char*> searches)
        {
            for (const auto* text : searches)
            {
                SCOPED_TRACE (text);
                const auto search = juce::String::fromUTF8 (text);
                // getScales runs first, so the temp tables that idsRankedByFts5 and the score
                // checks read reflect this search.
                const auto found = idsOf (database.getScales (search));

                EXPECT_FALSE (found.empty());
                EXPECT_EQ (found, idsRankedByFts5 (database, search));
                expectBm25Scores (database, search);
            }

            // The token counts are checked once for the whole copy, after every search in the list
            // has run.
            expectTokenCountsKept (database);
        }

        juce::File folder;
        std::vector<std::unique_ptr<Database>> databases;
    };
}

TEST_F (SearchRanking, PublicCollectionsRankAsFts5Does)
{
    // Opened with the user flag false, unlike every other database in these tests.
    expectFts5Order (open (false, "public.sqlite3"),
                     { "equal", "tone", "just", "temperament", "equal temperament", "just intonation", "1", "2",
                       "quenby", "marrowel", "meantone", "harmonic", "scale 12", "7 5 3" });
}

TEST_F (SearchRanking, RowsThatTieKeepFts5sOrder)
{
    auto& database = openLibraryOfTies();
    // These searches are checked against a library where many rows tie, where any difference in
    // tie order between the two rankings would show.
    expectFts5Order (database, { "septimal", "tuning", "just", "scale", "12", "just meantone", "septimal tuning",
                                 "a scale 3" });

    // After changes, also those of another connection.
    const auto first = database.getScales ("harmonic").front().id;
    ASSERT_EQ (database.deleteScale (juce::String (first)).code, SQLITE_DONE);

    sqlite3* other = nullptr;
    ASSERT_EQ (sqlite3_open (database.getPath().c_str(), &other), SQLITE_OK);
    // The 5000 ms busy timeout lets the second connection wait out a lock instead of failing at
    // once. Rows whose rowid is a multiple of 11 get "harmonic" twice in their description.
    sqlite3_busy_timeout (other, 5000);
    sqlite3_exec (other, "UPDATE Scale SET Description = 'harmonic harmonic just' WHERE rowid % 11 = 0", nullptr, nullptr, nullptr);
    sqlite3_close (other);

    expectFts5Order (database, { "harmonic", "just", "harmonic just" });
}

TEST_F (SearchRanking, KeptRowCountsOfWordsFollowEveryChange)
{
    auto& database = openLibraryOfTies();
    // The same four searches are rerun after each change, and two of them hold the same words in
    // opposite order.
    const auto searches = { "septimal tuning", "harmonic", "just harmonic", "harmonic just" };
    expectFts5Order (database, searches);

    // Changes that add and take away rows of the searched words: this connection's saves,
    // which reach the copy through its triggers, and another connection's, which the next
    // search takes in.
    TuningData tuning (juce::ValueTree (IDs::Tuning), nullptr);
    tuning.scale.title = "harmonic septimal";
    tuning.scale.description = "just just harmonic tuning";
    // This add goes through the same connection that holds the search copy.
    ASSERT_TRUE (database.addScale (tuning).has_value());
    expectFts5Order (database, searches);

    sqlite3* other = nullptr;
    ASSERT_EQ (sqlite3_open (database.getPath().c_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout (other, 5000);
    // Every third row is deleted behind this Database's back, and the result of the statement is
    // not checked.
    sqlite3_exec (other, "DELETE FROM Scale WHERE rowid % 3 = 0", nullptr, nullptr, nullptr);
    sqlite3_close (other);

    expectFts5Order (database, searches);
}

TEST_F (SearchRanking, QueriesOfAnyOtherFormAreCountedAfresh)
{
    auto& database = openLibraryOfTies();
    // The result is ignored, because the call is made only for what it leaves on the connection.
    database.getScales ("tuning"); // makes the copy and keeps the row count of "tuning"

    // A prefix, another column, a phrase without a token (which FTS5 leaves out, so the
    // words no longer match the phrases one for one), an operator, words without brackets.
    for (const auto* query : { "-Id:\"tun\"*", "-Id:(\"tuning\" \"septimal\"*)", "Description:\"tuning\"", "-Id:(\"!!\" \"tuning\")",
                               "-Id:(\"tuning\" OR \"just\")", "-Id:\"tuning\" \"just\"", "-Id:(\"\"\"just\"\"\" \"tuning\")" })
        expectBm25ScoresOfQuery (database, query);
}

TEST (ScaleSearchRankWords, OnlyTheSearchsOwnFormGivesItsWords)
{
    using Words = std::vector<std::string>;
    // Words come only from "-Id:" followed by a single quoted word or a bracketed list of quoted
    // words separated by single spaces. Each word keeps its quotes and doubled quotes. A double
    // space, a trailing *, OR, a column filter of another form, an unclosed quote or bracket, or
    // an empty list all give nullopt.
    const std::pair<const char*, std::optional<Words>> cases[] = {
        { "-Id:\"tuning\"", Words { "\"tuning\"" } },
        { "-Id:(\"septimal\" \"tuning\")", Words { "\"septimal\"", "\"tuning\"" } },
        { "-Id:(\"a \"\"b\"\"\" \"c\")", Words { "\"a \"\"b\"\"\"", "\"c\"" } },
        { "-Id:(\"!!\")", Words { "\"!!\"" } },
        { "\"tuning\"", std::nullopt },
        { "Title:\"tuning\"", std::nullopt },
        { "-Id:\"tun\"*", std::nullopt },
        { "-Id:(\"a\" \"b\"*)", std::nullopt },
        { "-Id:\"a\" \"b\"", std::nullopt },
        { "-Id:(\"a\" OR \"b\")", std::nullopt },
        { "-Id:(\"a\"  \"b\")", std::nullopt },
        { "-Id:(\"a)", std::nullopt },
        { "-Id:(\"a\"", std::nullopt },
        { "-Id:()", std::nullopt },
        { "-Id:", std::nullopt },
    };

    for (const auto& [query, words] : cases)
        EXPECT_EQ (scaleSearchRank::wordsOfQuery (query), words) << query;
}
