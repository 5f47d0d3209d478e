// The PeladorDB C interface: records, pitch JSON, rows, lists and search.
#include "database/PeladorDB.h"
#include "database/PeladorJson.h"
#include "support/DamagedDatabase.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
    /** A fresh database file in a temporary folder, opened with the table created. */
    class PeladorDBFile : public ::testing::Test
    {
    protected:
        // Each test gets its own folder and database file, so no test sees another test's rows or
        // leftover files. Assertion failures inside open() only leave that helper, but they still
        // mark the test as failed.
        void SetUp() override
        {
            // createTempFile only yields an unused name in the temporary folder. The next line
            // turns that name into a directory, which then holds the database file.
            folder = juce::File::createTempFile ("pelador");
            ASSERT_TRUE (folder.createDirectory().wasOk());
            file = folder.getChildFile ("test.sqlite3");
            open();
        }

        void TearDown() override
        {
            // Closing fails with SQLITE_BUSY while any statement is left unfinalized.
            EXPECT_EQ (PeladorDB_CloseDatabase (db), SQLITE_OK);
            // Removing the whole folder also deletes any side files SQLite created next to
            // test.sqlite3.
            folder.deleteRecursively();
        }

        // Opens the file and creates the table with rebuild set to false, so an existing file
        // keeps its rows. Tests that write an older layout first rely on this call to run the
        // migrations and print their log.
        void open()
        {
            PeladorDB_SQLiteResult result;
            PeladorDB_OpenDatabase (&result, &db, file.getFullPathName().toRawUTF8());
            ASSERT_EQ (result.code, 0);
            // false keeps an existing table and its rows, as
            // CreatingTheTableAgainKeepsRowsAndRebuildingDropsThem checks.
            PeladorDB_CreateScaleTable (&result, db, false);
            ASSERT_EQ (result.code, 0) << result.message;
        }

        // The close result is not checked, and db is cleared before open() assigns it again. A
        // reopen lets a test see what the file itself holds, for example that a migrated file logs
        // nothing the second time.
        void reopen()
        {
            PeladorDB_CloseDatabase (db);
            db = nullptr;
            open();
        }

        // Wraps PeladorDB_CreateScale with fixed root values: 440.0 Hz, note 69, period "2/1",
        // white keys off and mapping "null". The author defaults to nullptr, which is stored as
        // SQL NULL (see NullAuthorReadsAsEmpty). An empty pitch vector passes its data() pointer
        // with a count of 0.
        std::string insert (const char* title, const char* description = "", const char* author = nullptr,
                            std::vector<PeladorDB_Pitch> pitches = {}, const char* shortTitle = "short")
        {
            PeladorDB_SQLiteResult result;
            char* id = PeladorDB_CreateScale (db, title, shortTitle, description, author, 440.0, pitches.data(),
                                              pitches.size(), "2/1", 69, false, "null", &result);
            EXPECT_EQ (result.code, SQLITE_DONE) << result.message;
            // The id is copied before the malloc'd C string is freed. A null id becomes "", which
            // EXPECT_FALSE (own.empty()) later relies on to detect a failed insert.
            std::string copy = id != nullptr ? id : "";
            std::free (id);
            return copy;
        }

        // Builds a fixed-width pitch record; CreatePitch cuts long text, as
        // PitchRecordCutsExpressionAndName shows.
        static PeladorDB_Pitch pitch (const char* expression, const char* name = "")
        {
            PeladorDB_Pitch p;
            PeladorDB_CreatePitch (&p, expression, name);
            return p;
        }

        // Takes over the returned array: it copies each title in the order given, then frees the
        // scales block. Callers must not free it again. Passing a count of 0 just yields an empty
        // list.
        std::vector<std::string> titlesOf (PeladorDB_ScaleTitleArray titles)
        {
            std::vector<std::string> list;
            for (size_t i = 0; i < titles.count; ++i)
                list.emplace_back (titles.scales[i].title);
            std::free (titles.scales);
            return list;
        }

        // Titles come back in the order the search returns them. The result is passed by reference
        // so callers can check its code after each query.
        std::vector<std::string> search (const char* query, PeladorDB_SQLiteResult& result)
        {
            return titlesOf (PeladorDB_GetScalesFullTextSearch (db, query, &result));
        }

        /** For results whose rank ties. */
        static std::vector<std::string> sorted (std::vector<std::string> titles)
        {
            std::sort (titles.begin(), titles.end());
            return titles;
        }

        // Reads the first column straight through SQLite, around the PeladorDB reader. This shows
        // what the table really stores, such as a full 40-byte title that the record would cut.
        // The id is bound to the single placeholder, which can also be a LIKE pattern.
        std::string columnText (const char* sqlWithId, const std::string& id)
        {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2 (db, sqlWithId, -1, &statement, nullptr);
            // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the binding does not
            // depend on the lifetime of id.
            sqlite3_bind_text (statement, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            std::string text;
            // A missing row and a NULL value both give "". NullAuthorReadsAsEmpty therefore asks
            // for typeof(Author) to tell NULL apart from empty text.
            if (sqlite3_step (statement) == SQLITE_ROW && sqlite3_column_text (statement, 0) != nullptr)
                text = reinterpret_cast<const char*> (sqlite3_column_text (statement, 0));
            // Without this finalize, the statement would stay open and the close in TearDown would
            // return SQLITE_BUSY.
            sqlite3_finalize (statement);
            return text;
        }

        // folder owns the temporary directory; file is the database path inside it that open() and
        // the tests reuse.
        juce::File folder, file;
        // Every manual close resets this to nullptr. TearDown closes it again, and
        // PeladorDB_CloseDatabase(nullptr) returns SQLITE_OK.
        sqlite3* db = nullptr;
    };

    // A scale from PeladorDB_GetScaleByID comes with a separately allocated pitches array. The
    // deleter frees that array first, then the record itself.
    struct ScaleDeleter
    {
        void operator() (PeladorDB_Scale* scale) const
        {
            // The pitches member is read only when a record exists; std::free on a null scale then
            // does nothing.
            if (scale != nullptr)
                std::free (scale->pitches);
            std::free (scale);
        }
    };
    using ScalePtr = std::unique_ptr<PeladorDB_Scale, ScaleDeleter>;
}

// ---- Records --------------------------------------------------------------------

TEST (PeladorDBText, CutsAtWidthWithoutSplittingUtf8Sequences)
{
    // width is the whole field in bytes, terminator included, so at most width − 1 bytes of text
    // fit. For "two-byte char across the cut", 14 x's plus the two-byte é make 16 bytes, but only
    // 15 fit. The é is dropped whole, leaving 14 x's rather than half a character.
    struct Case { const char* name; std::string text; size_t width; std::string expected; };
    const std::string e = "\xc3\xa9";            // é, two bytes
    const std::string clef = "\xf0\x9d\x84\x9e"; // four bytes
    const Case cases[] = {
        { "fits", "abc", 16, "abc" },
        { "exactly fills", std::string (15, 'x'), 16, std::string (15, 'x') },
        { "ascii cut", std::string (40, 'x'), 32, std::string (31, 'x') },
        { "two-byte char across the cut", std::string (14, 'x') + e, 16, std::string (14, 'x') },
        { "two-byte char at the end", std::string (13, 'x') + e + "y", 16, std::string (13, 'x') + e },
        { "four-byte char across the cut", std::string (13, 'x') + clef, 16, std::string (13, 'x') },
        { "four-byte char after one byte", std::string (12, 'x') + clef + clef, 16, std::string (12, 'x') },
        { "null", "", 16, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The field starts filled with '#', so only the bytes CopyText writes, up to its
        // terminator, can match the expected text.
        std::vector<char> field (c.width, '#');
        // Only the case named "null" passes a null pointer, and it expects an empty string back.
        PeladorDB_CopyText (field.data(), field.size(), std::string (c.name) == "null" ? nullptr : c.text.c_str());
        EXPECT_EQ (std::string (field.data()), c.expected);
        // After any cut, the bytes up to the terminator must still be valid UTF-8, with no partial
        // sequence left at the end.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (field.data(), (int) field.size()));
    }
}

TEST (PeladorDBText, ResultMessageHoldsAtMost63Bytes)
{
    // The code 19 is kept as given. The 100-byte message is cut to its first 63 bytes.
    PeladorDB_SQLiteResult result;
    const std::string longText (100, 'm');
    PeladorDB_CreateSQLiteResult (&result, 19, longText.c_str());
    EXPECT_EQ (result.code, 19);
    EXPECT_EQ (std::string (result.message), std::string (63, 'm'));
}

TEST (PeladorDBText, PitchRecordCutsExpressionAndName)
{
    // The 40-byte expression is cut to 31 bytes. The 22-byte name is cut to 15 bytes: "a very long
    // pit".
    PeladorDB_Pitch p;
    PeladorDB_CreatePitch (&p, std::string (40, '1').c_str(), "a very long pitch name");
    EXPECT_EQ (std::string (p.expression), std::string (31, '1'));
    EXPECT_EQ (std::string (p.name), "a very long pit");

    // A null name is stored as an empty string, not left unset.
    PeladorDB_CreatePitch (&p, "3/2", nullptr);
    EXPECT_STREQ (p.name, "");
}

// ---- Ids and JSON ----------------------------------------------------------------

TEST (PeladorDBIds, AreFreshLowercaseHexOf32Digits)
{
    // Each id is a malloc'd string that the caller frees. It holds 32 lowercase hex digits with no
    // hyphens, and two calls in a row must give different ids.
    char* first = PeladorDB_GetUUIDString();
    char* second = PeladorDB_GetUUIDString();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    EXPECT_EQ (std::strlen (first), 32u);
    EXPECT_EQ (std::string (first).find_first_not_of ("0123456789abcdef"), std::string::npos);
    EXPECT_STRNE (first, second);

    std::free (first);
    std::free (second);
}

TEST (PeladorDBJson, WritesCompactArrayWithoutEscapingSlashes)
{
    PeladorDB_Pitch pitches[3];
    PeladorDB_CreatePitch (&pitches[0], "1/1", "");
    PeladorDB_CreatePitch (&pitches[1], "7\\12", "");
    PeladorDB_CreatePitch (&pitches[2], "say \"hi\"", "named");

    // The text is compact, with no spaces. The name key is left out when the name is empty. The
    // backslash and the quotes are escaped, but the slash in "1/1" is written as it is.
    char* text = PeladorDB_PitchArrayToJsonString (pitches, 3);
    ASSERT_NE (text, nullptr);
    EXPECT_STREQ (text, R"([{"expression":"1/1"},{"expression":"7\\12"},{"expression":"say \"hi\"","name":"named"}])");
    std::free (text);

    // A null array with a count of 0 still gives an allocated "[]", never a null pointer.
    char* empty = PeladorDB_PitchArrayToJsonString (nullptr, 0);
    ASSERT_NE (empty, nullptr);
    EXPECT_STREQ (empty, "[]");
    std::free (empty);
}

TEST (PeladorDBJson, ReplacesInvalidUtf8RatherThanFailing)
{
    PeladorDB_Pitch pitch;
    // 0xff can never occur in UTF-8, so this expression is invalid text.
    PeladorDB_CreatePitch (&pitch, "3\xff/2", "");

    // Writing does not fail on invalid text: the bad byte is replaced by the three-byte
    // replacement sequence expected below.
    char* text = PeladorDB_PitchArrayToJsonString (&pitch, 1);
    ASSERT_NE (text, nullptr);
    EXPECT_STREQ (text, "[{\"expression\":\"3\xef\xbf\xbd/2\"}]");
    std::free (text);
}

// A round trip keeps backslashes and non-ASCII names byte for byte. A pitch written without a name
// key reads back with an empty name.
TEST (PeladorDBJson, ReadsBackWhatItWrote)
{
    PeladorDB_Pitch pitches[2];
    PeladorDB_CreatePitch (&pitches[0], "7\\12", "");
    PeladorDB_CreatePitch (&pitches[1], "=2^(1/3)", "third \xc3\xa9");

    char* text = PeladorDB_PitchArrayToJsonString (pitches, 2);
    // The JSON text is freed once parsed, so the parsed pitches must not depend on it.
    auto parsed = PeladorDB_ParsePitchArrayJson (text);
    std::free (text);

    ASSERT_EQ (parsed.count, 2u);
    EXPECT_STREQ (parsed.pitches[0].expression, "7\\12");
    EXPECT_STREQ (parsed.pitches[0].name, "");
    EXPECT_STREQ (parsed.pitches[1].expression, "=2^(1/3)");
    EXPECT_STREQ (parsed.pitches[1].name, "third \xc3\xa9");
    std::free (parsed.pitches);
}

TEST (PeladorDBJson, ReadsOddTextsWithoutFailing)
{
    // count is the number of pitches expected. firstExpression, when given, is the expected
    // expression of the first one. Parsing never fails outright: input that is not an array gives
    // no pitches, and array elements of the wrong type still count.
    struct Case { const char* text; size_t count; const char* firstExpression; };
    const Case cases[] = {
        { "{\"expression\":\"3/2\"}", 0, nullptr },                  // not an array
        { "not json", 0, nullptr },
        { "", 0, nullptr },
        { "[]", 0, nullptr },
        { "[1, \"x\", null]", 3, "" },                                // elements that are not objects
        { "[{\"expression\":5,\"name\":[1]}]", 1, "" },               // values that are not strings
        { "[{\"name\":\"only\"}]", 1, "" },
        { "[{\"expression\":\"12345678901234567890123456789012345\"}]", 1, "1234567890123456789012345678901" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // For "[1, \"x\", null]", each of the three elements becomes a pitch with an empty
        // expression, giving a count of 3.
        auto parsed = PeladorDB_ParsePitchArrayJson (c.text);
        EXPECT_EQ (parsed.count, c.count);
        // Only cases that name a first expression check it. The last case shows a 35-digit
        // expression cut to 31 bytes.
        if (c.firstExpression != nullptr && parsed.count > 0)
        {
            EXPECT_STREQ (parsed.pitches[0].expression, c.firstExpression);
        }
        // A count of 0 must come with no allocation at all, so the free below is then a free of
        // nullptr.
        if (c.count == 0)
        {
            EXPECT_EQ (parsed.pitches, nullptr);
        }
        std::free (parsed.pitches);
    }

    // A null text is treated like empty input.
    EXPECT_EQ (PeladorDB_ParsePitchArrayJson (nullptr).count, 0u);
}

// ---- Connection and table ---------------------------------------------------------

TEST_F (PeladorDBFile, CreatingTheTableAgainKeepsRowsAndRebuildingDropsThem)
{
    // This row must survive the next plain create call.
    insert ("kept");

    PeladorDB_SQLiteResult result;
    PeladorDB_CreateScaleTable (&result, db, false);
    EXPECT_EQ (result.code, 0);
    // A create call with rebuild set to false on an existing table leaves its one row in place.
    EXPECT_EQ (PeladorDB_GetNumberOfScales (db), 1);

    // Both statements run: the rows are dropped and the table is there again.
    PeladorDB_CreateScaleTable (&result, db, true);
    // A rebuild reports success with an empty message, and the new table accepts inserts right
    // away.
    EXPECT_EQ (result.code, 0);
    EXPECT_STREQ (result.message, "");
    EXPECT_EQ (PeladorDB_GetNumberOfScales (db), 0);
    insert ("after the rebuild");
    EXPECT_EQ (PeladorDB_GetNumberOfScales (db), 1);
}

TEST_F (PeladorDBFile, MigrationThatFailsIsReported)
{
    // The fixture's connection is closed and its file deleted, so the next open finds only the
    // view written below.
    PeladorDB_CloseDatabase (db);
    db = nullptr;
    file.deleteFile();

    // A "Scale" that is a view: it lacks the later columns and cannot take them.
    sqlite3* odd = nullptr;
    sqlite3_open (file.getFullPathName().toRawUTF8(), &odd);
    // A view cannot be altered, so any migration that adds a column to it fails.
    sqlite3_exec (odd, "CREATE VIEW Scale AS SELECT 1 AS Id;", nullptr, nullptr, nullptr);
    sqlite3_close (odd);

    PeladorDB_SQLiteResult result;
    PeladorDB_OpenDatabase (&result, &db, file.getFullPathName().toRawUTF8());
    ASSERT_EQ (result.code, 0);

    // Migration messages go to stderr, and capturing them lets the test check what was logged.
    testing::internal::CaptureStderr();
    PeladorDB_CreateScaleTable (&result, db, false);
    const auto log = testing::internal::GetCapturedStderr();

    // The failure reaches the caller as a nonzero code with a message. The log has a failure line
    // but no "Added" line, since no column was added.
    EXPECT_NE (result.code, SQLITE_OK);
    EXPECT_STRNE (result.message, "");
    EXPECT_NE (log.find ("Failed to execute statement: "), std::string::npos) << log;
    EXPECT_EQ (log.find ("Added"), std::string::npos);
}

TEST_F (PeladorDBFile, FileThatIsNotADatabaseFailsAtTableCreation)
{
    PeladorDB_CloseDatabase (db);
    db = nullptr;
    // 100 lines of plain text make a file whose header is not a database header.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("this is not a database file\n", 100)));

    PeladorDB_SQLiteResult result;
    PeladorDB_OpenDatabase (&result, &db, file.getFullPathName().toRawUTF8());
    // Opening still succeeds; the bad header first shows up when table creation reads the file.
    ASSERT_EQ (result.code, 0);

    PeladorDB_CreateScaleTable (&result, db, false);
    EXPECT_EQ (result.code, SQLITE_NOTADB);
    EXPECT_STRNE (result.message, "");

    // After that failure, the count function gives -1 and a lookup gives nullptr, their usual
    // failure values.
    EXPECT_EQ (PeladorDB_GetNumberOfScales (db), -1);
    EXPECT_EQ (PeladorDB_GetScaleByID (db, "x"), nullptr);
}

TEST_F (PeladorDBFile, OpeningAnUnreachablePathFailsAndLeavesNoConnection)
{
    // Starts from a non-null value that is never dereferenced, so the test can see that a failed
    // open writes nullptr back.
    sqlite3* other = reinterpret_cast<sqlite3*> (0x1);
    PeladorDB_SQLiteResult result;
    // The two folders in the path do not exist, so the file cannot be created and the open returns
    // SQLITE_CANTOPEN.
    const auto path = folder.getChildFile ("missing/deeper/file.sqlite3").getFullPathName();
    PeladorDB_OpenDatabase (&result, &other, path.toRawUTF8());
    EXPECT_EQ (result.code, SQLITE_CANTOPEN);
    EXPECT_STRNE (result.message, "");
    EXPECT_EQ (other, nullptr);
}

TEST (PeladorDBNoConnection, EveryFunctionFailsQuietly)
{
    PeladorDB_SQLiteResult result;
    // Every call below gets a null connection. None of them may crash: close reports SQLITE_OK,
    // and the others give failure codes, -1, nullptr or empty lists.
    EXPECT_EQ (PeladorDB_CloseDatabase (nullptr), SQLITE_OK);
    EXPECT_NE (PeladorDB_CreateScaleTable (&result, nullptr, false).code, 0);
    EXPECT_NE (PeladorDB_CreateScaleWithID (&result, nullptr, "id", "t", "s", "d", nullptr, 1.0, nullptr, 0, "2", 60, false, "null").code, SQLITE_DONE);
    EXPECT_NE (PeladorDB_DeleteScaleByID (&result, nullptr, "id").code, SQLITE_DONE);
    EXPECT_EQ (PeladorDB_GetScaleByID (nullptr, "id"), nullptr);
    EXPECT_EQ (PeladorDB_GetNumberOfScales (nullptr), -1);
    EXPECT_EQ (PeladorDB_GetAllScales (nullptr, &result).count, 0u);
    EXPECT_EQ (PeladorDB_GetScalesFullTextSearch (nullptr, "x", &result).count, 0u);
}

// ---- Rows -------------------------------------------------------------------------

TEST_F (PeladorDBFile, InsertedRowReadsBackField)
{
    // The pitch in the middle has a name, so reading back checks a named pitch between unnamed
    // ones.
    std::vector<PeladorDB_Pitch> pitches { pitch ("9/8"), pitch ("7\\12", "fifth"), pitch ("2/1") };
    PeladorDB_SQLiteResult result;
    // CreateScaleWithID stores the caller's id instead of generating one, so the lookup below can
    // use the same literal.
    PeladorDB_CreateScaleWithID (&result, db, "0123456789abcdef0123456789abcdef", "Title", "Short", "Description",
                                 "Author", 261.5, pitches.data(), pitches.size(), "3/1", 60, true, "[0,null]");
    ASSERT_EQ (result.code, SQLITE_DONE);

    ScalePtr scale (PeladorDB_GetScaleByID (db, "0123456789abcdef0123456789abcdef"));
    ASSERT_NE (scale, nullptr);
    EXPECT_STREQ (scale->id, "0123456789abcdef0123456789abcdef");
    EXPECT_STREQ (scale->title, "Title");
    EXPECT_STREQ (scale->shortTitle, "Short");
    EXPECT_STREQ (scale->description, "Description");
    EXPECT_STREQ (scale->author, "Author");
    EXPECT_STREQ (scale->period, "3/1");
    EXPECT_DOUBLE_EQ (scale->rootFrequency, 261.5);
    EXPECT_EQ (scale->rootNote, 60);
    // The true passed for white keys only reads back as the integer 1.
    EXPECT_EQ (scale->whiteKeysOnly, 1);
    // The mapping text is stored and returned as given, with no reformatting.
    EXPECT_STREQ (scale->mapping, "[0,null]");
    ASSERT_EQ (scale->pitchCount, 3u);
    EXPECT_STREQ (scale->pitches[1].expression, "7\\12");
    EXPECT_STREQ (scale->pitches[1].name, "fifth");

    // An unknown id gives nullptr, not an empty record.
    EXPECT_EQ (PeladorDB_GetScaleByID (db, "no such id"), nullptr);
}

TEST_F (PeladorDBFile, NullAuthorReadsAsEmpty)
{
    const auto id = insert ("No author", "", nullptr);
    // A null author is stored as SQL NULL, not as empty text.
    EXPECT_EQ (columnText ("SELECT typeof(Author) FROM Scale WHERE Id = ?", id), "null");

    ScalePtr scale (PeladorDB_GetScaleByID (db, id.c_str()));
    ASSERT_NE (scale, nullptr);
    // In the fixed-width record, that NULL reads as an empty string.
    EXPECT_STREQ (scale->author, "");
}

TEST_F (PeladorDBFile, LongTitleIsStoredWholeButReadAndListedCut)
{
    const std::string title (40, 't');
    const auto id = insert (title.c_str());

    // The table keeps the full 40-byte title.
    EXPECT_EQ (columnText ("SELECT Title FROM Scale WHERE Id = ?", id), title);

    ScalePtr scale (PeladorDB_GetScaleByID (db, id.c_str()));
    ASSERT_NE (scale, nullptr);
    // Both the single record and the listing cut the title to 31 bytes, the same width as
    // CopyText's 32-byte case.
    EXPECT_EQ (std::string (scale->title), std::string (31, 't'));

    PeladorDB_SQLiteResult result;
    EXPECT_EQ (titlesOf (PeladorDB_GetAllScales (db, &result)), std::vector<std::string> { std::string (31, 't') });
}

TEST_F (PeladorDBFile, NonArrayPitchesReadAsNoPitches)
{
    const auto id = insert ("broken pitches");
    // This UPDATE has no WHERE clause; it is safe here only because the table holds this one row.
    sqlite3_exec (db, "UPDATE Scale SET Pitches = '{\"a\":1}'", nullptr, nullptr, nullptr);

    // Pitches that are valid JSON but not an array do not make the lookup fail: it returns the row
    // with no pitches.
    ScalePtr scale (PeladorDB_GetScaleByID (db, id.c_str()));
    ASSERT_NE (scale, nullptr);
    EXPECT_EQ (scale->pitchCount, 0u);
    EXPECT_EQ (scale->pitches, nullptr);
}

TEST_F (PeladorDBFile, UpdateRewritesTheRowAndKeepsAbsentRootValues)
{
    const auto id = insert ("Before");

    ScalePtr scale (PeladorDB_GetScaleByID (db, id.c_str()));
    ASSERT_NE (scale, nullptr);
    PeladorDB_CopyText (scale->title, sizeof (scale->title), "After");
    PeladorDB_CopyText (scale->author, sizeof (scale->author), "Someone");
    PeladorDB_CopyText (scale->mapping, sizeof (scale->mapping), "[1]");
    // A negative root frequency and a negative root note mean "keep the stored value": the update
    // leaves 440.0 and 69 from insert() in place.
    scale->rootFrequency = -1.0;
    scale->rootNote = -1;
    scale->whiteKeysOnly = 1;

    PeladorDB_SQLiteResult result;
    PeladorDB_UpdateScale (&result, db, scale.get());
    EXPECT_EQ (result.code, SQLITE_DONE);
    EXPECT_STREQ (result.message, "");

    ScalePtr updated (PeladorDB_GetScaleByID (db, id.c_str()));
    ASSERT_NE (updated, nullptr);
    EXPECT_STREQ (updated->title, "After");
    EXPECT_STREQ (updated->author, "Someone");
    EXPECT_STREQ (updated->mapping, "[1]");
    EXPECT_EQ (updated->whiteKeysOnly, 1);
    EXPECT_DOUBLE_EQ (updated->rootFrequency, 440.0);
    EXPECT_EQ (updated->rootNote, 69);

    // Non-negative values do replace the stored root values: 300.0 and 50 are read back.
    updated->rootFrequency = 300.0;
    updated->rootNote = 50;
    PeladorDB_UpdateScale (&result, db, updated.get());
    ScalePtr again (PeladorDB_GetScaleByID (db, id.c_str()));
    EXPECT_DOUBLE_EQ (again->rootFrequency, 300.0);
    EXPECT_EQ (again->rootNote, 50);
}

TEST_F (PeladorDBFile, UpdatingAMissingIdFailsAndDeletingItSucceeds)
{
    const auto id = insert ("Only");

    ScalePtr scale (PeladorDB_GetScaleByID (db, id.c_str()));
    ASSERT_NE (scale, nullptr);
    // The record now names an id that no row has, so the update matches nothing.
    PeladorDB_CopyText (scale->id, sizeof (scale->id), "ffffffffffffffffffffffffffffffff");
    PeladorDB_CopyText (scale->title, sizeof (scale->title), "Changed");

    // An update that stores nothing must not pass for a save.
    PeladorDB_SQLiteResult result;
    // PeladorDB_NoSuchScale and its message are set when the update changes no row.
    EXPECT_EQ (PeladorDB_UpdateScale (&result, db, scale.get()).code, PeladorDB_NoSuchScale);
    EXPECT_STREQ (result.message, "No scale with this id");

    // Deleting what is not there leaves the wanted state: success.
    EXPECT_EQ (PeladorDB_DeleteScaleByID (&result, db, "ffffffffffffffffffffffffffffffff").code, SQLITE_DONE);
    EXPECT_STREQ (result.message, "");

    // Neither call touched the real row, which still lists under its old title.
    EXPECT_EQ (titlesOf (PeladorDB_GetAllScales (db, &result)), std::vector<std::string> { "Only" });
}

TEST_F (PeladorDBFile, WholeRowsKeepEveryTextWhole)
{
    // Every text here is longer than its fixed-width record field: a 37-byte expression, a 40-byte
    // title, a 600-byte description and a 26-byte short title. The 128-entry mapping is longer
    // than 255 bytes. ScaleRow holds pointers to whole texts, so none of them may be cut.
    const std::string longExpression = "701.955000865387456789012345678901234";
    const std::string longName = "Perfect fifth, just and whole";
    const std::string pitches = "[{\"expression\":\"" + longExpression + "\",\"name\":\"" + longName + "\"}]";
    const std::string period = "2000000000000000000000001/1000000000000000000000000";
    const std::string title (40, 't');
    const std::string description (600, 'd');
    std::string mapping = "[";
    for (int i = 0; i < 128; ++i)
        mapping += (i > 0 ? "," : "") + std::to_string (i % 12);
    mapping += "]";

    // The fields are in table order: id, title, short title, description, author, pitches, period,
    // root frequency, root note, white keys and mapping.
    const PeladorDB_ScaleRow row { "0123456789abcdef0123456789abcdef", title.c_str(), "short title longer than 15",
                                   description.c_str(), "An author with a long name", pitches.c_str(),
                                   period.c_str(), 261.5, 60, 1, mapping.c_str() };
    PeladorDB_SQLiteResult result;
    ASSERT_EQ (PeladorDB_InsertScaleRow (&result, db, &row).code, SQLITE_DONE);

    auto check = [&] (const std::string& expectedTitle, double rootFrequency, int rootNote)
    {
        // A whole row comes back as one allocation, released with a single std::free.
        std::unique_ptr<PeladorDB_ScaleRow, decltype (&std::free)> read (PeladorDB_GetScaleRowByID (db, row.id), &std::free);
        ASSERT_NE (read, nullptr);
        EXPECT_STREQ (read->id, row.id);
        EXPECT_EQ (read->title, expectedTitle);
        EXPECT_STREQ (read->shortTitle, "short title longer than 15");
        EXPECT_EQ (read->description, description);
        EXPECT_STREQ (read->author, "An author with a long name");
        EXPECT_EQ (read->pitches, pitches);
        EXPECT_EQ (read->period, period);
        EXPECT_EQ (read->mapping, mapping);
        EXPECT_DOUBLE_EQ (read->rootFrequency, rootFrequency);
        EXPECT_EQ (read->rootNote, rootNote);
        EXPECT_EQ (read->whiteKeysOnly, 1);
    };

    check (title, 261.5, 60);

    // An update without root values keeps the stored ones.
    const std::string newTitle (50, 'u');
    // The copy shares every text pointer with row; only the title pointer is replaced.
    auto changed = row;
    changed.title = newTitle.c_str();
    changed.rootFrequency = -1.0;
    changed.rootNote = -1;
    // UpdateScaleRow keeps the stored root values when given negative ones, just like UpdateScale
    // does with the fixed record.
    ASSERT_EQ (PeladorDB_UpdateScaleRow (&result, db, &changed).code, SQLITE_DONE);
    check (newTitle, 261.5, 60);

    // Parsed whole, then cut for the fixed-width record on character boundaries.
    const auto parsed = peladordb::parsePitchJson (pitches.c_str());
    ASSERT_EQ (parsed.size(), 1u);
    EXPECT_EQ (parsed[0].expression, longExpression);
    EXPECT_EQ (parsed[0].name, longName);
    // toPitchJson writes exactly the text that was stored, so the Pitches column is already in the
    // library's own form.
    EXPECT_EQ (peladordb::toPitchJson (parsed), pitches);

    // Like GetScaleByID, an unknown id gives nullptr.
    EXPECT_EQ (PeladorDB_GetScaleRowByID (db, "no such id"), nullptr);
}

TEST_F (PeladorDBFile, DeleteRemovesTheRow)
{
    const auto gone = insert ("Gone");
    insert ("Stays");

    PeladorDB_SQLiteResult result;
    // Only the named row is removed; "Stays" remains, so the count drops from 2 to 1.
    EXPECT_EQ (PeladorDB_DeleteScaleByID (&result, db, gone.c_str()).code, SQLITE_DONE);
    EXPECT_EQ (PeladorDB_GetScaleByID (db, gone.c_str()), nullptr);
    EXPECT_EQ (PeladorDB_GetNumberOfScales (db), 1);
}

TEST_F (PeladorDBFile, MappingLongerThanTheRecordFieldIsNeverCut)
{
    std::string mapping = "[";
    // Entries cycle 0..11. The 128 entries take 148 digits, plus 127 commas and 2 brackets, for
    // 277 bytes.
    for (int i = 0; i < 128; ++i)
        mapping += (i > 0 ? "," : "") + std::to_string (i % 12);
    mapping += "]";
    ASSERT_GT (mapping.size(), 255u);

    PeladorDB_SQLiteResult result;
    PeladorDB_CreateScaleWithID (&result, db, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "Long map", "s", "", nullptr, 440.0,
                                 nullptr, 0, "2/1", 69, false, mapping.c_str());
    ASSERT_EQ (result.code, SQLITE_DONE);

    ScalePtr scale (PeladorDB_GetScaleByID (db, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"));
    ASSERT_NE (scale, nullptr);
    // A mapping that does not fit the record is read back as empty, not as a cut, unparseable
    // prefix.
    EXPECT_STREQ (scale->mapping, "");

    // PeladorDB_GetScaleMappingByID returns the whole stored mapping as a malloc'd string.
    char* whole = PeladorDB_GetScaleMappingByID (db, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    ASSERT_NE (whole, nullptr);
    EXPECT_EQ (std::string (whole), mapping);
    std::free (whole);

    // The final "]" becomes ",11]", giving a mapping of 129 entries that is longer still.
    const auto longer = mapping.substr (0, mapping.size() - 1) + ",11]";
    // The mapping passed here is stored in place of the record's empty mapping field, and the
    // table then holds it in full.
    PeladorDB_UpdateScaleWithMapping (&result, db, scale.get(), longer.c_str());
    EXPECT_EQ (result.code, SQLITE_DONE);
    EXPECT_EQ (columnText ("SELECT Mapping FROM Scale WHERE Id = ?", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), longer);
}

// ---- Lists and search ---------------------------------------------------------------

TEST_F (PeladorDBFile, EmptyTableListsNothingWithSuccess)
{
    PeladorDB_SQLiteResult result;
    auto titles = PeladorDB_GetAllScales (db, &result);
    // An empty table is a success: the code is SQLITE_DONE with a count of 0, and the count
    // function gives 0, not -1.
    EXPECT_EQ (result.code, SQLITE_DONE);
    EXPECT_EQ (titles.count, 0u);
    std::free (titles.scales);
    EXPECT_EQ (PeladorDB_GetNumberOfScales (db), 0);
}

TEST_F (PeladorDBFile, ListsByTitleInByteOrder)
{
    // Sorting compares raw bytes: capitals come before lowercase letters, and the title that
    // starts with a multi-byte character sorts last, after "cherry".
    for (const auto* title : { "cherry", "apple", "Banana", "Zed", "\xc3\xa9t\xc3\xa9" })
        insert (title);

    PeladorDB_SQLiteResult result;
    const auto titles = titlesOf (PeladorDB_GetAllScales (db, &result));
    EXPECT_EQ (result.code, SQLITE_DONE);
    EXPECT_EQ (titles, (std::vector<std::string> { "Banana", "Zed", "apple", "cherry", "\xc3\xa9t\xc3\xa9" }));
}

TEST_F (PeladorDBFile, ManyRowsAreAllListed)
{
    // One transaction around the 100 inserts means the file commits once instead of 100 times.
    sqlite3_exec (db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < 100; ++i)
        insert (juce::String (i).paddedLeft ('0', 3).toRawUTF8());
    sqlite3_exec (db, "COMMIT", nullptr, nullptr, nullptr);

    PeladorDB_SQLiteResult result;
    const auto titles = titlesOf (PeladorDB_GetAllScales (db, &result));
    ASSERT_EQ (titles.size(), 100u);
    EXPECT_EQ (titles.front(), "000");
    EXPECT_EQ (titles.back(), "099");
}

TEST_F (PeladorDBFile, SearchFindsAnyColumnButTheId)
{
    // The terms sought live in the description, the author and the pitch expressions, not in the
    // titles.
    const auto harmonic = insert ("Harmonic series", "overtones of a string", "Quenby",
                                  { pitch ("13/8"), pitch ("7/4") });
    insert ("Meantone", "quarter-comma");

    PeladorDB_SQLiteResult result;
    EXPECT_EQ (search ("overtones", result), std::vector<std::string> { "Harmonic series" });
    EXPECT_EQ (result.code, SQLITE_DONE);
    // Matching ignores case: "quenby" finds the author "Quenby".
    EXPECT_EQ (search ("quenby", result), std::vector<std::string> { "Harmonic series" });
    // The expression is quoted so the search reads it as a phrase rather than as query syntax. The
    // pitch text is searchable, too.
    EXPECT_EQ (search ("\"13/8\"", result), std::vector<std::string> { "Harmonic series" });
    // The id is left out of the search. Searching for a row's own id finds nothing, and that is
    // still reported as SQLITE_DONE.
    EXPECT_TRUE (search (("\"" + harmonic + "\"").c_str(), result).empty());
    EXPECT_EQ (result.code, SQLITE_DONE);
}

TEST_F (PeladorDBFile, QueriesFts5RejectsFailWithoutTouchingTheTable)
{
    insert ("Kept");

    // None of these texts are valid search queries. Each one must give an empty list, a code other
    // than SQLITE_DONE and a stderr line.
    for (const auto* query : { "it's", "a; DROP TABLE Scale", "\"unbalanced", "AND" })
    {
        SCOPED_TRACE (query);
        PeladorDB_SQLiteResult result;
        testing::internal::CaptureStderr();
        const auto titles = search (query, result);
        const auto errors = testing::internal::GetCapturedStderr();

        EXPECT_TRUE (titles.empty());
        EXPECT_NE (result.code, SQLITE_DONE);
        EXPECT_NE (errors.find ("Failed to execute statement: "), std::string::npos);
    }

    // The row count is still 1, so the query text never ran as SQL.
    EXPECT_EQ (PeladorDB_GetNumberOfScales (db), 1);
}

TEST_F (PeladorDBFile, SearchWorksOnAFileMigratedFromTheOldLayout)
{
    PeladorDB_CloseDatabase (db);
    db = nullptr;
    file.deleteFile();

    // The layout before the author and white-keys columns existed.
    sqlite3* old = nullptr;
    sqlite3_open (file.getFullPathName().toRawUTF8(), &old);
    // This layout has no Author or WhiteKeysOnly column, and its row has only nine values.
    sqlite3_exec (old,
                  "CREATE TABLE Scale(Id TEXT NOT NULL, Title TEXT, ShortTitle TEXT NOT NULL, Description TEXT, "
                  "Pitches JSON NOT NULL, Period TEXT NOT NULL, RootFrequency NUMBER, RootNote INTEGER, Mapping JSON);"
                  "INSERT INTO Scale VALUES('00000000000000000000000000000001', 'Old scale', 'Old', 'kept from before',"
                  " '[{\"expression\":\"5/4\"}]', '2/1', 261.6, 60, 'null');",
                  nullptr, nullptr, nullptr);
    sqlite3_close (old);

    testing::internal::CaptureStderr();
    open();
    const auto log = testing::internal::GetCapturedStderr();
    // The whole log is compared, so any extra or reordered line fails the test. Two columns were
    // missing, which gives two "Added" lines.
    const auto expectedLog = "Migrations for database at " + file.getFullPathName().toStdString() + ":\n"
                             "Added WhiteKeysOnly column to Scale table\n"
                             "Added Author column to Scale table\n";
    EXPECT_EQ (log, expectedLog);

    ScalePtr scale (PeladorDB_GetScaleByID (db, "00000000000000000000000000000001"));
    ASSERT_NE (scale, nullptr);
    EXPECT_STREQ (scale->title, "Old scale");
    // Rows from before the migration read with defaults: an empty author and white keys off.
    EXPECT_STREQ (scale->author, "");
    EXPECT_EQ (scale->whiteKeysOnly, 0);
    EXPECT_STREQ (scale->mapping, "null");
    ASSERT_EQ (scale->pitchCount, 1u);
    EXPECT_STREQ (scale->pitches[0].expression, "5/4");

    PeladorDB_SQLiteResult result;
    EXPECT_EQ (search ("kept", result), std::vector<std::string> { "Old scale" });

    testing::internal::CaptureStderr();
    // The file is now up to date, so reopening must print nothing.
    reopen();
    const auto second = testing::internal::GetCapturedStderr();
    EXPECT_EQ (second, "") << "nothing to migrate, nothing to say";
}

TEST_F (PeladorDBFile, SearchIgnoresAFullTextTableLeftInTheFileByAnOlderVersion)
{
    insert ("Current", "wanted");
    // A main.ScaleFTS5 table with a stale row that shares the search term.
    sqlite3_exec (db, "CREATE VIRTUAL TABLE main.ScaleFTS5 USING FTS5(Id, Title, ShortTitle, Description, Author, "
                      "Pitches, Period, RootFrequency, RootNote, WhiteKeysOnly, Mapping);"
                      "INSERT INTO main.ScaleFTS5(Id, Title, Description) VALUES('0000000000000000000000000000000f', 'Stale', 'wanted');",
                  nullptr, nullptr, nullptr);

    PeladorDB_SQLiteResult result;
    // Only the real Scale row is found, so the search does not read this table. New inserts are
    // still found, which makes 2.
    EXPECT_EQ (search ("wanted", result), std::vector<std::string> { "Current" });
    EXPECT_EQ (result.code, SQLITE_DONE);
    insert ("Newer", "wanted");
    EXPECT_EQ (search ("wanted", result).size(), 2u);
}

TEST_F (PeladorDBFile, SearchCopyStaysOutOfTheSharedFileAndFollowsEveryChange)
{
    const auto first = insert ("Alpha", "common");
    insert ("Beta", "common");

    PeladorDB_SQLiteResult result;
    EXPECT_EQ (search ("common", result).size(), 2u);

    // Nothing of the search is in the file that other programs share.
    EXPECT_EQ (columnText ("SELECT count(*) FROM main.sqlite_master WHERE name LIKE ?", "ScaleFTS5%"), "0");

    // This connection's own changes.
    insert ("Gamma", "common");
    EXPECT_EQ (search ("common", result).size(), 3u);
    // A raw UPDATE that bypasses PeladorDB still reaches the copy: Beta stops matching.
    sqlite3_exec (db, "UPDATE Scale SET Description = 'other' WHERE Title = 'Beta'", nullptr, nullptr, nullptr);
    EXPECT_EQ (search ("common", result), (std::vector<std::string> { "Alpha", "Gamma" }));
    PeladorDB_DeleteScaleByID (&result, db, first.c_str());
    EXPECT_EQ (search ("common", result), std::vector<std::string> { "Gamma" });

    // A change that is rolled back leaves the copy as it was.
    sqlite3_exec (db, "BEGIN", nullptr, nullptr, nullptr);
    insert ("Undone", "common");
    // A rolled-back insert never reaches the copy, so only Gamma matches.
    sqlite3_exec (db, "ROLLBACK", nullptr, nullptr, nullptr);
    EXPECT_EQ (search ("common", result), std::vector<std::string> { "Gamma" });

    // Another connection's changes, and its rebuild of the whole table.
    sqlite3* other = nullptr;
    ASSERT_EQ (PeladorDB_OpenDatabase (&result, &other, file.getFullPathName().toRawUTF8()).code, SQLITE_OK);
    PeladorDB_CreateScaleWithID (&result, other, "0000000000000000000000000000000d", "Delta", "D", "common", nullptr,
                                 440.0, nullptr, 0, "2/1", 69, false, "null");
    // Gamma plus the other connection's Delta makes 2 matches.
    EXPECT_EQ (search ("common", result).size(), 2u);

    // A rebuild on the other connection empties the table, and the search follows it to an empty
    // result that is still SQLITE_DONE.
    PeladorDB_CreateScaleTable (&result, other, true);
    EXPECT_TRUE (search ("common", result).empty());
    EXPECT_EQ (result.code, SQLITE_DONE);
    PeladorDB_CreateScaleWithID (&result, other, "0000000000000000000000000000000e", "Epsilon", "E", "common", nullptr,
                                 440.0, nullptr, 0, "2/1", 69, false, "null");
    EXPECT_EQ (search ("common", result), std::vector<std::string> { "Epsilon" });
    EXPECT_EQ (PeladorDB_CloseDatabase (other), SQLITE_OK);

    // And its own rebuild of the table.
    PeladorDB_CreateScaleTable (&result, db, true);
    EXPECT_TRUE (search ("common", result).empty());
    insert ("Zeta", "common");
    EXPECT_EQ (search ("common", result), std::vector<std::string> { "Zeta" });
}

// With the file's change log (a file of this version) and without it (an older or
// read-only file, where every row is compared with the copy).
TEST_F (PeladorDBFile, SearchCopyTakesAnotherConnectionsChangesRowByRow)
{
    // The change log is the ScaleChange table with its three triggers. Each pass starts by
    // clearing all rows. The second pass drops the log, so changes must then be found by comparing
    // rows.
    for (const bool withChangeLog : { true, false })
    {
        SCOPED_TRACE (withChangeLog ? "with the change log" : "without the change log");
        sqlite3_exec (db, "DELETE FROM Scale", nullptr, nullptr, nullptr);

        if (! withChangeLog)
            sqlite3_exec (db, "DROP TRIGGER ScaleChangeAfterInsert; DROP TRIGGER ScaleChangeAfterUpdate;"
                              "DROP TRIGGER ScaleChangeAfterDelete; DROP TABLE ScaleChange;", nullptr, nullptr, nullptr);

        const auto first = insert ("Alpha", "common");
        insert ("Beta", "common");
        insert ("Gamma", "common");

        PeladorDB_SQLiteResult result;
        ASSERT_EQ (search ("common", result).size(), 3u);

        sqlite3* other = nullptr;
        ASSERT_EQ (PeladorDB_OpenDatabase (&result, &other, file.getFullPathName().toRawUTF8()).code, SQLITE_OK);
        // Both statements run on the other connection in one exec: Beta now holds "rare", and
        // Gamma, the newest row, is gone.
        sqlite3_exec (other, "UPDATE Scale SET Description = 'rare' WHERE Title = 'Beta';"
                             "DELETE FROM Scale WHERE Title = 'Gamma';",
                      nullptr, nullptr, nullptr);

        // The other connection freed the highest rowid; it is taken again by the next
        // row, here inserted by the other connection, then by this one.
        PeladorDB_CreateScaleWithID (&result, other, "0000000000000000000000000000000d", "Delta", "D", "common rare", nullptr,
                                     440.0, nullptr, 0, "2/1", 69, false, "null");
        // Beta no longer matches "common", and Gamma is deleted. "rare" finds Beta and Delta,
        // whose description is "common rare".
        EXPECT_EQ (sorted (search ("common", result)), (std::vector<std::string> { "Alpha", "Delta" }));
        EXPECT_EQ (search ("rare", result).size(), 2u);
        EXPECT_EQ (result.code, SQLITE_DONE);

        sqlite3_exec (other, "DELETE FROM Scale WHERE Title = 'Delta'", nullptr, nullptr, nullptr);
        // The other connection's delete of Delta frees the highest rowid again, so this insert
        // likely takes a rowid the copy saw before.
        const auto own = insert ("Epsilon", "common");
        EXPECT_FALSE (own.empty());
        EXPECT_EQ (sorted (search ("common", result)), (std::vector<std::string> { "Alpha", "Epsilon" }));
        EXPECT_EQ (search ("rare", result), std::vector<std::string> { "Beta" });

        // An update and a delete of rows the copy still holds in their older state.
        sqlite3_exec (other, "UPDATE Scale SET Description = 'changed' WHERE Title = 'Alpha'", nullptr, nullptr, nullptr);
        sqlite3_exec (db, "UPDATE Scale SET Description = 'common again' WHERE Title = 'Alpha'", nullptr, nullptr, nullptr);
        EXPECT_EQ (search ("again", result), std::vector<std::string> { "Alpha" });
        EXPECT_EQ (search ("changed", result), std::vector<std::string> {});
        // Deleting a row that the copy holds in its newer state leaves only Epsilon.
        PeladorDB_DeleteScaleByID (&result, db, first.c_str());
        EXPECT_EQ (search ("common", result), std::vector<std::string> { "Epsilon" });
        EXPECT_EQ (PeladorDB_CloseDatabase (other), SQLITE_OK);
    }
}

TEST_F (PeladorDBFile, OwnSaveSucceedsWhenAnotherConnectionDeletedTheRowTheSearchCopyHolds)
{
    insert ("Alpha", "common");

    sqlite3* other = nullptr;
    PeladorDB_SQLiteResult result;
    ASSERT_EQ (PeladorDB_OpenDatabase (&result, &other, file.getFullPathName().toRawUTF8()).code, SQLITE_OK);
    PeladorDB_CreateScaleWithID (&result, other, "0000000000000000000000000000000b", "Beta", "B", "common", nullptr,
                                 440.0, nullptr, 0, "2/1", 69, false, "null");

    // The copy now holds the other connection's newest row; it deletes it, and this
    // connection's next row takes the same rowid.
    ASSERT_EQ (search ("common", result).size(), 2u);
    // The copy still holds Beta under the rowid that Gamma takes below.
    PeladorDB_DeleteScaleByID (&result, other, "0000000000000000000000000000000b");

    // Saving into a rowid that the copy holds under another row must still succeed.
    PeladorDB_CreateScale (db, "Gamma", "G", "common", nullptr, 440.0, nullptr, 0, "2/1", 69, false, "null", &result);
    EXPECT_EQ (result.code, SQLITE_DONE) << result.message;
    char* id = PeladorDB_CreateScale (db, "Delta", "D", "common", nullptr, 440.0, nullptr, 0, "2/1", 69, false, "null", &result);
    EXPECT_EQ (result.code, SQLITE_DONE) << result.message;
    // Value-initialised: every text field is empty, there are no pitches, white keys is 0 and
    // pitchCount is 0.
    PeladorDB_Scale update {};
    PeladorDB_CopyText (update.id, sizeof (update.id), id);
    PeladorDB_CopyText (update.title, sizeof (update.title), "Delta changed");
    PeladorDB_CopyText (update.description, sizeof (update.description), "common");
    PeladorDB_CopyText (update.mapping, sizeof (update.mapping), "null");
    // Negative root values keep the stored 440.0 and 69 during the update.
    update.rootFrequency = -1;
    update.rootNote = -1;
    // The update of the row created after the reused rowid must also succeed and reach the copy.
    EXPECT_EQ (PeladorDB_UpdateScale (&result, db, &update).code, SQLITE_DONE) << result.message;
    std::free (id);

    EXPECT_EQ (sorted (search ("common", result)), (std::vector<std::string> { "Alpha", "Delta changed", "Gamma" }));
    EXPECT_EQ (PeladorDB_CloseDatabase (other), SQLITE_OK);
}

TEST_F (PeladorDBFile, DamagedTableStillListsTheRowsOfItsOtherPages)
{
    // 300 rows, each with a 200-byte description, span many pages, so damaging one middle leaf
    // page loses only part of them.
    constexpr int rowCount = 300;
    const std::string longText (200, 'x');

    sqlite3_exec (db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < rowCount; ++i)
        insert (("Scale " + std::to_string (1000 + i)).c_str(), longText.c_str());
    sqlite3_exec (db, "COMMIT", nullptr, nullptr, nullptr);

    // Without the title index, as in a file of an older version opened read-only.
    sqlite3_exec (db, "DROP INDEX ScaleTitleOrder", nullptr, nullptr, nullptr);
    PeladorDB_CloseDatabase (db);
    db = nullptr;

    // damaged.rows is the number of rows on the damaged page; it must be above 0 for the test to
    // mean anything.
    const auto damaged = DamagedDatabase::damageMiddleLeafPage (file, "Scale");
    ASSERT_GT (damaged.rows, 0);

    PeladorDB_SQLiteResult result;
    ASSERT_EQ (PeladorDB_OpenDatabase (&result, &db, file.getFullPathName().toRawUTF8()).code, SQLITE_OK);

    testing::internal::CaptureStderr();
    const auto listed = titlesOf (PeladorDB_GetReadableScales (db, &result));
    const auto log = testing::internal::GetCapturedStderr();

    // & 0xff keeps only the primary result code, so an extended corruption code also matches.
    EXPECT_EQ (result.code & 0xff, SQLITE_CORRUPT);
    EXPECT_STRNE (result.message, "");
    EXPECT_NE (log.find ("Failed to execute statement: "), std::string::npos);
    // Every row not on the damaged page is listed in order. The first and last rows are off that
    // page.
    EXPECT_EQ (listed.size(), (size_t) (rowCount - damaged.rows));
    EXPECT_TRUE (std::is_sorted (listed.begin(), listed.end()));
    EXPECT_EQ (listed.front(), "Scale 1000");
    EXPECT_EQ (listed.back(), "Scale " + std::to_string (1000 + rowCount - 1));

    // A search finds what it can read, says what it could not, and tries the file again
    // at the next search.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        SCOPED_TRACE (attempt);
        testing::internal::CaptureStderr();
        // Every row's description is the same 200 x's, so this phrase should find exactly the rows
        // the listing could read.
        const auto found = sorted (search (("\"" + longText + "\"").c_str(), result));
        const auto searchLog = testing::internal::GetCapturedStderr();

        EXPECT_EQ (result.code & 0xff, SQLITE_CORRUPT);
        EXPECT_NE (searchLog.find ("Failed to execute statement: "), std::string::npos);
        EXPECT_EQ (found, listed);
        // After each failed search, the connection must be back in autocommit mode.
        EXPECT_NE (sqlite3_get_autocommit (db), 0) << "no transaction is left open, which would lock the file "
                                                       "and undo every later change at close";
    }

    // Searching "1005" finds only the title "Scale 1005".
    EXPECT_EQ (search ("\"1005\"", result), std::vector<std::string> { "Scale 1005" });
}

TEST_F (PeladorDBFile, FileOfThisVersionServesOlderProgramsAsBefore)
{
    insert ("Alpha", "common");

    // What an older version does with the file: its search copies every column of the
    // table into a full-text table of its own, it inserts, updates and deletes rows,
    // and it rebuilds a table by dropping and re-creating it.
    sqlite3* older = nullptr;
    ASSERT_EQ (sqlite3_open (file.getFullPathName().toRawUTF8(), &older), SQLITE_OK);
    // The fourth step inserts into all eleven named columns. The second step copies rows with
    // SELECT *, which needs the table to keep exactly the eleven columns named in the first step,
    // in that order.
    const char* const steps[] = {
        "CREATE VIRTUAL TABLE ScaleFTS5 USING FTS5(Id, Title, ShortTitle, Description, Author, Pitches, Period, "
        "RootFrequency, RootNote, WhiteKeysOnly, Mapping)",
        "INSERT INTO ScaleFTS5 SELECT * FROM Scale",
        "INSERT INTO Scale(Id, Title, ShortTitle, Description, Author, Pitches, Period, RootFrequency, RootNote, WhiteKeysOnly, "
        "Mapping) VALUES('0000000000000000000000000000000b', 'Beta', 'B', 'common', NULL, '[]', '2/1', 440.0, 69, 0, 'null')",
        "UPDATE Scale SET Description = 'common rare' WHERE Title = 'Beta'",
        "DELETE FROM Scale WHERE Title = 'Alpha'",
    };

    for (const auto* step : steps)
        EXPECT_EQ (sqlite3_exec (older, step, nullptr, nullptr, nullptr), SQLITE_OK) << step << ": " << sqlite3_errmsg (older);

    PeladorDB_SQLiteResult result;
    // Alpha was deleted and Beta inserted, then updated. The search copy follows changes made by a
    // program that knows nothing of it.
    EXPECT_EQ (search ("common", result), std::vector<std::string> { "Beta" });

    // The older program replaces Scale with a bare table of its own and one row, Gamma.
    EXPECT_EQ (sqlite3_exec (older, "DROP TABLE IF EXISTS Scale; CREATE TABLE Scale(Id TEXT NOT NULL, Title TEXT, "
                                    "ShortTitle TEXT NOT NULL, Description TEXT, Author TEXT, Pitches JSON NOT NULL, "
                                    "Period TEXT NOT NULL, RootFrequency NUMBER, RootNote INTEGER, WhiteKeysOnly INTEGER, "
                                    "Mapping JSON);"
                                    "INSERT INTO Scale VALUES('0000000000000000000000000000000c', 'Gamma', 'G', 'rare', NULL, "
                                    "'[]', '2/1', 440.0, 69, 0, 'null');",
                               nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg (older);
    EXPECT_EQ (sqlite3_close (older), SQLITE_OK);

    // The search follows the replaced table: Gamma matches "rare", and "common" no longer matches
    // anything.
    EXPECT_EQ (search ("rare", result), std::vector<std::string> { "Gamma" });
    EXPECT_TRUE (search ("common", result).empty());
    // Inserting into the bare table still works and reaches the search.
    insert ("Delta", "rare");
    EXPECT_EQ (sorted (search ("rare", result)), (std::vector<std::string> { "Delta", "Gamma" }));
}

//==============================================================================
TEST_F (PeladorDBFile, AKeptInsertIsPreparedOnceAndLeftCleanAfterEveryInsertGoodOrBad)
{
    // The file refuses one title, as a rule of another program's schema might.
    ASSERT_EQ (sqlite3_exec (db, "CREATE TRIGGER RefuseOne BEFORE INSERT ON Scale WHEN NEW.Title = 'refused' "
                                 "BEGIN SELECT RAISE(ABORT, 'the row was refused'); END;",
                             nullptr, nullptr, nullptr), SQLITE_OK);

    // stored tells whether this title should be saved; the trigger above refuses each "refused"
    // title.
    const struct
    {
        const char* title;
        bool stored;
    } cases[] = { { "first", true }, { "refused", false }, { "second", true }, { "refused", false }, { "third", true } };

    // The kept statement starts as nullptr, so the first call prepares it. firstKept records that
    // first statement, to check that later calls reuse it.
    sqlite3_stmt* kept = nullptr;
    sqlite3_stmt* firstKept = nullptr;
    int stored = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        // The id depends on how many rows have been saved, so each saved row gets its own id.
        // "first" takes 32 a's. The refused row tries 32 b's, and "second" then stores 32 b's.
        const auto id = std::string (32, 'a' + (char) stored);
        const PeladorDB_ScaleRow row { id.c_str(), c.title, "short", "", nullptr, "[]", "2/1", 440.0, 69, 0, "null" };

        PeladorDB_SQLiteResult result;
        PeladorDB_InsertScaleRowKept (&result, db, &kept, &row);

        // Success means SQLITE_DONE. A refused row gives some other code, and the message passed
        // to the failure output explains it.
        EXPECT_EQ (result.code == SQLITE_DONE, c.stored) << result.message;
        stored += c.stored ? 1 : 0;

        ASSERT_NE (kept, nullptr);
        firstKept = firstKept != nullptr ? firstKept : kept;
        EXPECT_EQ (kept, firstKept) << "prepared again";
        // sqlite3_next_stmt walks the connection's prepared statements. Here that is only the kept
        // one, so the insert leaves no statement behind.
        EXPECT_EQ (sqlite3_next_stmt (db, nullptr), kept) << "one statement, the kept one";
        EXPECT_EQ (sqlite3_next_stmt (db, kept), nullptr);

        // Reset, so it holds no lock and no transaction; its parameters cleared, so no text of
        // this call is read by the next.
        EXPECT_FALSE (sqlite3_stmt_busy (kept));
        EXPECT_NE (sqlite3_get_autocommit (db), 0);
        // sqlite3_expanded_sql returns a copy with the bound values filled in; it must be freed
        // with sqlite3_free.
        auto* expanded = sqlite3_expanded_sql (kept);
        ASSERT_NE (expanded, nullptr);
        // Eleven NULLs, one per column, show that every parameter was cleared after the call.
        EXPECT_NE (std::strstr (expanded, "VALUES(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"), nullptr)
            << expanded;
        sqlite3_free (expanded);
    }

    // Exactly the three allowed titles were stored.
    EXPECT_EQ (PeladorDB_GetNumberOfScales (db), stored);

    // Finalizing sets the pointer to nullptr, which leaves no prepared statement on the
    // connection, so TearDown can close it.
    PeladorDB_FinalizeKeptStatement (&kept);
    EXPECT_EQ (kept, nullptr);
    EXPECT_EQ (sqlite3_next_stmt (db, nullptr), nullptr);
    PeladorDB_FinalizeKeptStatement (&kept);   // nothing left: does nothing
}

TEST (PeladorDBJson, PitchListTextIsWhatTheJsonLibraryWrites)
{
    // A name is used only when it is not empty. The cases include backslashes, quotes, control
    // characters, multi-byte text, invalid and cut-off UTF-8, and empty strings.
    const struct
    {
        std::string expression, name;
    } cases[] = {
        { "3/2", "" },
        { "701.955c", "fifth" },
        { "7\\12", "" },
        { "say \"hi\"", "a \\ b" },
        { std::string ("tab\there\nline\x01\x1f\x7f", 17), "" },
        { "d\xc3\xa9j\xc3\xa0 vu \xe2\x82\xac", "\xf0\x9f\x8e\xb5" },
        { "bad \xff\xfe bytes \xc3", "cut \xe2\x82" },
        { "", "" },
    };

    std::vector<peladordb::Pitch> pitches;
    auto expected = nlohmann::json::array();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expression);
        // pitches grows by one case on each pass. The second check below compares the whole list
        // so far, not just the newest entry.
        pitches.push_back ({ c.expression, c.name });

        auto object = nlohmann::json::object();
        object["expression"] = c.expression;

        // The name key is left out when the name is empty, matching toPitchJson.
        if (! c.name.empty())
            object["name"] = c.name;

        expected.push_back (object);
        const auto dump = [] (const nlohmann::json& json) { return json.dump (-1, ' ', false, nlohmann::json::error_handler_t::replace); };

        EXPECT_EQ (peladordb::toPitchJson ({ pitches.back() }), dump (nlohmann::json::array ({ object })));
        EXPECT_EQ (peladordb::toPitchJson (pitches), dump (expected));
    }

    // An empty list is written as "[]".
    EXPECT_EQ (peladordb::toPitchJson ({}), "[]");
}

TEST (PeladorDBIds, AreTimeBasedAndNeverRepeatHoweverFastTheyAreMade)
{
    // The ids seen so far, and the time read from the previous id.
    std::set<std::string> ids;
    std::string previousTime;

    // 20000 ids are made as fast as the loop runs, likely several within one tick of the clock,
    // yet none may repeat.
    for (int i = 0; i < 20000; ++i)
    {
        char* id = PeladorDB_GetUUIDString();
        ASSERT_NE (id, nullptr);
        const std::string text (id);
        std::free (id);

        ASSERT_EQ (text.size(), 32u);
        ASSERT_EQ (text.find_first_not_of ("0123456789abcdef"), std::string::npos) << text;
        // Digit 12 holds the version, and digit 16 must be one of 8, 9, a or b.
        ASSERT_EQ (text[12], '1') << "version 1: time-based";
        ASSERT_NE (std::string ("89ab").find (text[16]), std::string::npos) << "the RFC 4122 variant";
        ASSERT_TRUE (ids.insert (text).second) << "repeated: " << text;

        // Time high, middle and low: later ids carry later times.
        const auto time = text.substr (13, 3) + text.substr (8, 4) + text.substr (0, 8);
        ASSERT_GT (time, previousTime);
        previousTime = time;
    }
}
