#include "database/PeladorDB.h"

#include <uuid/uuid.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
    constexpr const char* scaleColumns =
        "Scale(Id TEXT NOT NULL, Title TEXT, ShortTitle TEXT NOT NULL, Description TEXT, Author TEXT, "
        "Pitches JSON NOT NULL, Period TEXT NOT NULL, RootFrequency NUMBER, RootNote INTEGER, "
        "WhiteKeysOnly INTEGER, Mapping JSON)";

    // Files written before these columns existed get them added at open.
    struct Migration
    {
        const char* column;
        const char* type;
    };
    constexpr Migration migrations[] = { { "WhiteKeysOnly", "JSON" }, { "Author", "TEXT" } };

    constexpr const char* noConnectionMessage = "No database connection";

    // Several programs may share one file (both editions use the same data folder):
    // wait a moment for the other's lock instead of failing at once.
    constexpr int busyTimeoutMilliseconds = 2000;

    /** Owns a prepared statement and finalizes it on every path out of a function. */
    class Statement
    {
    public:
        Statement (sqlite3* connection, const char* sql)
        {
            prepareCode = sqlite3_prepare_v2 (connection, sql, -1, &statement, nullptr);
        }

        ~Statement() { sqlite3_finalize (statement); }

        Statement (const Statement&) = delete;
        Statement& operator= (const Statement&) = delete;

        bool isPrepared() const noexcept { return prepareCode == SQLITE_OK && statement != nullptr; }
        int getPrepareCode() const noexcept { return prepareCode != SQLITE_OK ? prepareCode : SQLITE_ERROR; }
        sqlite3_stmt* get() const noexcept { return statement; }

        void bindText (int index, const char* text)
        {
            if (text == nullptr)
                sqlite3_bind_null (statement, index);
            else
                sqlite3_bind_text (statement, index, text, -1, SQLITE_TRANSIENT);
        }

        void bindText (int index, const std::string& text)
        {
            sqlite3_bind_text (statement, index, text.data(), (int) text.size(), SQLITE_TRANSIENT);
        }

    private:
        sqlite3_stmt* statement = nullptr;
        int prepareCode = SQLITE_ERROR;
    };

    /** Owns a malloc'd text and frees it on every path. */
    struct MallocText
    {
        explicit MallocText (char* t) : text (t) {}
        ~MallocText() { std::free (text); }
        MallocText (const MallocText&) = delete;
        MallocText& operator= (const MallocText&) = delete;
        char* text;
    };

    PeladorDB_SQLiteResult makeResult (PeladorDB_SQLiteResult* out, int code, const char* text)
    {
        PeladorDB_SQLiteResult result;
        PeladorDB_CreateSQLiteResult (&result, code, text);
        if (out != nullptr)
            *out = result;
        return result;
    }

    PeladorDB_SQLiteResult noConnection (PeladorDB_SQLiteResult* out)
    {
        return makeResult (out, SQLITE_MISUSE, noConnectionMessage);
    }

    void reportFailedStatement (const char* message)
    {
        std::fprintf (stderr, "Failed to execute statement: %s\n", message != nullptr ? message : "");
    }

    /** Runs statements without results; the error text sqlite3_exec hands out is
        copied into the result and released. */
    PeladorDB_SQLiteResult execute (PeladorDB_SQLiteResult* out, sqlite3* connection, const char* sql)
    {
        char* error = nullptr;
        const auto code = sqlite3_exec (connection, sql, nullptr, nullptr, &error);
        auto result = makeResult (out, code, code == SQLITE_OK ? "" : (error != nullptr ? error : sqlite3_errmsg (connection)));
        sqlite3_free (error);
        return result;
    }

    template <size_t width>
    std::string fieldText (const char (&field)[width])
    {
        return std::string (field, strnlen (field, width));
    }

    const char* columnText (sqlite3_stmt* statement, int column)
    {
        return reinterpret_cast<const char*> (sqlite3_column_text (statement, column));
    }

    /** Steps through rows of (Id, Title, ShortTitle) and copies them into a title list. */
    PeladorDB_ScaleTitleArray readTitles (sqlite3* connection, sqlite3_stmt* statement, PeladorDB_SQLiteResult* result)
    {
        PeladorDB_ScaleTitleArray titles { 0, nullptr };
        size_t capacity = 0;

        auto fail = [&] (int code, const char* message)
        {
            std::free (titles.scales);
            makeResult (result, code, message);
            return PeladorDB_ScaleTitleArray { 0, nullptr };
        };

        for (;;)
        {
            const auto code = sqlite3_step (statement);

            if (code == SQLITE_DONE)
                break;

            if (code != SQLITE_ROW)
            {
                const auto* message = sqlite3_errmsg (connection);
                reportFailedStatement (message);
                return fail (code, message);
            }

            if (titles.count == capacity)
            {
                const auto newCapacity = capacity == 0 ? 16 : capacity * 2;
                auto* grown = static_cast<PeladorDB_ScaleTitle*> (std::realloc (titles.scales, newCapacity * sizeof (PeladorDB_ScaleTitle)));
                if (grown == nullptr)
                    return fail (PeladorDB_TitleArrayMemoryError, "Could not allocate memory for PeladorDB_ScaleTitleArray");

                titles.scales = grown;
                capacity = newCapacity;
            }

            auto& entry = titles.scales[titles.count++];
            PeladorDB_CopyText (entry.id, sizeof (entry.id), columnText (statement, 0));
            PeladorDB_CopyText (entry.title, sizeof (entry.title), columnText (statement, 1));
            PeladorDB_CopyText (entry.shortTitle, sizeof (entry.shortTitle), columnText (statement, 2));
        }

        makeResult (result, SQLITE_DONE, "");
        return titles;
    }
}

// ---- Records --------------------------------------------------------------------

extern "C" size_t PeladorDB_Utf8PrefixLength (const char* text, size_t maxBytes)
{
    if (text == nullptr)
        return 0;

    auto length = strnlen (text, maxBytes + 1);
    if (length <= maxBytes)
        return length;

    // text[maxBytes] is the first byte left out: when it continues a sequence, that
    // sequence started inside the kept part, so leave the whole sequence out (at
    // most three continuation bytes in valid UTF-8).
    length = maxBytes;
    for (int backedOff = 0; length > 0 && backedOff < 3 && (static_cast<unsigned char> (text[length]) & 0xc0) == 0x80; ++backedOff)
        --length;

    return length;
}

extern "C" void PeladorDB_CopyText (char* destination, size_t width, const char* text)
{
    if (destination == nullptr || width == 0)
        return;

    const auto length = PeladorDB_Utf8PrefixLength (text, width - 1);
    if (length > 0)
        std::memcpy (destination, text, length);
    destination[length] = '\0';
}

extern "C" void PeladorDB_CreateSQLiteResult (PeladorDB_SQLiteResult* result, int code, const char* text)
{
    if (result == nullptr)
        return;

    result->code = code;
    PeladorDB_CopyText (result->message, sizeof (result->message), text);
}

extern "C" void PeladorDB_CreatePitch (PeladorDB_Pitch* pitch, const char* expression, const char* name)
{
    if (pitch == nullptr)
        return;

    PeladorDB_CopyText (pitch->expression, sizeof (pitch->expression), expression);
    PeladorDB_CopyText (pitch->name, sizeof (pitch->name), (name != nullptr && name[0] != '\0') ? name : "");
}

// ---- Connection -----------------------------------------------------------------

extern "C" PeladorDB_SQLiteResult PeladorDB_OpenDatabase (PeladorDB_SQLiteResult* result, sqlite3** connection, const char* path)
{
    sqlite3* handle = nullptr;
    const auto code = sqlite3_open (path != nullptr ? path : "", &handle);

    if (code != SQLITE_OK)
    {
        const auto outcome = makeResult (result, code, handle != nullptr ? sqlite3_errmsg (handle) : sqlite3_errstr (code));
        sqlite3_close (handle);
        if (connection != nullptr)
            *connection = nullptr;
        return outcome;
    }

    sqlite3_busy_timeout (handle, busyTimeoutMilliseconds);

    if (connection != nullptr)
        *connection = handle;
    else
        sqlite3_close (handle);

    return makeResult (result, SQLITE_OK, "");
}

extern "C" int PeladorDB_CloseDatabase (sqlite3* connection)
{
    if (connection == nullptr)
        return SQLITE_OK;

    return sqlite3_close (connection);
}

extern "C" PeladorDB_SQLiteResult PeladorDB_CreateScaleTable (PeladorDB_SQLiteResult* result, sqlite3* connection, bool rebuild)
{
    if (connection == nullptr)
        return noConnection (result);

    const auto* fileName = sqlite3_db_filename (connection, "main");
    std::fprintf (stderr, "Migrations for database at %s:\n", fileName != nullptr ? fileName : "");

    // A missing table or a column that is already there makes these fail; both are
    // expected, so the failures are not reported.
    for (const auto& migration : migrations)
    {
        const auto sql = std::string ("ALTER TABLE Scale ADD COLUMN ") + migration.column + " " + migration.type + ";";
        char* error = nullptr;
        if (sqlite3_exec (connection, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK)
            std::fprintf (stderr, "Added %s column to Scale table\n", migration.column);
        sqlite3_free (error);
        std::fprintf (stderr, "\n");
    }

    const auto sql = rebuild ? std::string ("DROP TABLE IF EXISTS Scale; CREATE TABLE ") + scaleColumns + ";"
                             : std::string ("CREATE TABLE IF NOT EXISTS ") + scaleColumns + ";";
    return execute (result, connection, sql.c_str());
}

extern "C" PeladorDB_SQLiteResult PeladorDB_BeginTransaction (PeladorDB_SQLiteResult* result, sqlite3* connection)
{
    if (connection == nullptr)
        return noConnection (result);

    return execute (result, connection, "BEGIN IMMEDIATE;");
}

extern "C" PeladorDB_SQLiteResult PeladorDB_EndTransaction (PeladorDB_SQLiteResult* result, sqlite3* connection, bool commit)
{
    if (connection == nullptr)
        return noConnection (result);

    return execute (result, connection, commit ? "COMMIT;" : "ROLLBACK;");
}

// ---- Ids ------------------------------------------------------------------------

extern "C" char* PeladorDB_GetUUIDString (void)
{
    uuid_t uuid;
    uuid_generate_time (uuid);

    auto* text = static_cast<char*> (std::malloc (33));
    if (text == nullptr)
        return nullptr;

    for (size_t i = 0; i < sizeof (uuid_t); ++i)
        std::snprintf (text + 2 * i, 3, "%02x", static_cast<unsigned> (uuid[i]));

    text[32] = '\0';
    return text;
}

// ---- Rows -----------------------------------------------------------------------

extern "C" PeladorDB_SQLiteResult PeladorDB_CreateScaleWithID (PeladorDB_SQLiteResult* result, sqlite3* connection,
                                                               const char* id, const char* title, const char* shortTitle,
                                                               const char* description, const char* author,
                                                               double rootFrequency, const PeladorDB_Pitch* pitches,
                                                               size_t pitchCount, const char* period, int rootNote,
                                                               bool whiteKeysOnly, const char* mapping)
{
    if (connection == nullptr)
        return noConnection (result);

    MallocText pitchesJson (PeladorDB_PitchArrayToJsonString (pitches, pitches != nullptr ? pitchCount : 0));
    if (pitchesJson.text == nullptr)
        return makeResult (result, PeladorDB_StatementMemoryError, "");

    Statement statement (connection, "INSERT INTO Scale(Id, Title, ShortTitle, Description, Author, Pitches, Period, "
                                     "RootFrequency, RootNote, WhiteKeysOnly, Mapping) "
                                     "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
    if (! statement.isPrepared())
        return makeResult (result, statement.getPrepareCode(), sqlite3_errmsg (connection));

    // Null texts of NOT NULL columns are stored as empty texts; only the author is
    // meant to be absent.
    auto orEmpty = [] (const char* text) { return text != nullptr ? text : ""; };

    statement.bindText (1, orEmpty (id));
    statement.bindText (2, orEmpty (title));
    statement.bindText (3, orEmpty (shortTitle));
    statement.bindText (4, orEmpty (description));
    statement.bindText (5, author);
    statement.bindText (6, pitchesJson.text);
    statement.bindText (7, orEmpty (period));
    sqlite3_bind_double (statement.get(), 8, rootFrequency);
    sqlite3_bind_int (statement.get(), 9, rootNote);
    sqlite3_bind_int (statement.get(), 10, whiteKeysOnly ? 1 : 0);
    statement.bindText (11, mapping);

    const auto code = sqlite3_step (statement.get());
    return makeResult (result, code, sqlite3_errmsg (connection));
}

extern "C" char* PeladorDB_CreateScale (sqlite3* connection, const char* title, const char* shortTitle,
                                        const char* description, const char* author, double rootFrequency,
                                        const PeladorDB_Pitch* pitches, size_t pitchCount, const char* period,
                                        int rootNote, bool whiteKeysOnly, const char* mapping,
                                        PeladorDB_SQLiteResult* result)
{
    auto* id = PeladorDB_GetUUIDString();

    if (id == nullptr || std::strlen (id) != 32)
    {
        std::free (id);
        makeResult (result, PeladorDB_UuidError, "UUID NULL or wrong length");
        return nullptr;
    }

    PeladorDB_CreateScaleWithID (result, connection, id, title, shortTitle, description, author, rootFrequency,
                                 pitches, pitchCount, period, rootNote, whiteKeysOnly, mapping);
    return id;
}

extern "C" PeladorDB_Scale* PeladorDB_GetScaleByID (sqlite3* connection, const char* id)
{
    if (connection == nullptr || id == nullptr)
        return nullptr;

    Statement statement (connection, "SELECT Title, ShortTitle, Description, Author, Pitches, Period, RootFrequency, "
                                     "RootNote, WhiteKeysOnly, Mapping FROM Scale WHERE Id = ?");
    if (! statement.isPrepared())
    {
        reportFailedStatement (sqlite3_errmsg (connection));
        return nullptr;
    }

    statement.bindText (1, id);

    const auto code = sqlite3_step (statement.get());
    if (code != SQLITE_ROW)
    {
        if (code != SQLITE_DONE)
            reportFailedStatement (sqlite3_errmsg (connection));
        return nullptr;
    }

    auto* stmt = statement.get();
    auto* scale = static_cast<PeladorDB_Scale*> (std::calloc (1, sizeof (PeladorDB_Scale)));
    if (scale == nullptr)
        return nullptr;

    PeladorDB_CopyText (scale->id, sizeof (scale->id), id);
    PeladorDB_CopyText (scale->title, sizeof (scale->title), columnText (stmt, 0));
    PeladorDB_CopyText (scale->shortTitle, sizeof (scale->shortTitle), columnText (stmt, 1));
    PeladorDB_CopyText (scale->description, sizeof (scale->description), columnText (stmt, 2));
    PeladorDB_CopyText (scale->author, sizeof (scale->author), columnText (stmt, 3));

    const auto parsedPitches = PeladorDB_ParsePitchArrayJson (columnText (stmt, 4));
    scale->pitchCount = parsedPitches.count;
    scale->pitches = parsedPitches.pitches;

    PeladorDB_CopyText (scale->period, sizeof (scale->period), columnText (stmt, 5));
    scale->rootFrequency = sqlite3_column_type (stmt, 6) == SQLITE_NULL ? -1.0 : sqlite3_column_double (stmt, 6);
    scale->rootNote = sqlite3_column_type (stmt, 7) == SQLITE_NULL ? -1 : sqlite3_column_int (stmt, 7);
    scale->whiteKeysOnly = (sqlite3_column_type (stmt, 8) != SQLITE_NULL && sqlite3_column_int (stmt, 8) != 0) ? 1 : 0;

    // A cut mapping would be invalid JSON and lose the whole custom mapping: leave
    // the field empty instead and let the caller fetch the whole text.
    if (const auto* mapping = columnText (stmt, 9); mapping != nullptr && std::strlen (mapping) < sizeof (scale->mapping))
        PeladorDB_CopyText (scale->mapping, sizeof (scale->mapping), mapping);

    return scale;
}

extern "C" char* PeladorDB_GetScaleMappingByID (sqlite3* connection, const char* id)
{
    if (connection == nullptr || id == nullptr)
        return nullptr;

    Statement statement (connection, "SELECT Mapping FROM Scale WHERE Id = ?");
    if (! statement.isPrepared())
    {
        reportFailedStatement (sqlite3_errmsg (connection));
        return nullptr;
    }

    statement.bindText (1, id);

    const auto code = sqlite3_step (statement.get());
    if (code != SQLITE_ROW)
    {
        if (code != SQLITE_DONE)
            reportFailedStatement (sqlite3_errmsg (connection));
        return nullptr;
    }

    const auto* mapping = columnText (statement.get(), 0);
    if (mapping == nullptr)
        return nullptr;

    const auto length = std::strlen (mapping);
    auto* copy = static_cast<char*> (std::malloc (length + 1));
    if (copy != nullptr)
        std::memcpy (copy, mapping, length + 1);

    return copy;
}

extern "C" PeladorDB_SQLiteResult PeladorDB_UpdateScale (PeladorDB_SQLiteResult* result, sqlite3* connection,
                                                         const PeladorDB_Scale* scale)
{
    if (scale == nullptr)
        return PeladorDB_UpdateScaleWithMapping (result, connection, scale, nullptr);

    const auto mapping = fieldText (scale->mapping);
    return PeladorDB_UpdateScaleWithMapping (result, connection, scale, mapping.c_str());
}

extern "C" PeladorDB_SQLiteResult PeladorDB_UpdateScaleWithMapping (PeladorDB_SQLiteResult* result, sqlite3* connection,
                                                                    const PeladorDB_Scale* scale, const char* mapping)
{
    if (connection == nullptr)
        return noConnection (result);

    if (scale == nullptr)
        return makeResult (result, SQLITE_MISUSE, "No scale to update");

    MallocText pitchesJson (PeladorDB_PitchArrayToJsonString (scale->pitches, scale->pitches != nullptr ? scale->pitchCount : 0));
    if (pitchesJson.text == nullptr)
        return makeResult (result, PeladorDB_StatementMemoryError, "");

    // A root value of -1 means the tuning has none: the stored one is kept.
    const bool hasRootFrequency = scale->rootFrequency != -1.0;
    const bool hasRootNote = scale->rootNote != -1;

    char sql[256];
    std::snprintf (sql, sizeof (sql),
                   "UPDATE Scale SET Title = ?, ShortTitle = ?, Description = ?, Author = ?, Pitches = ?, Period = ?%s%s, "
                   "WhiteKeysOnly = ?, Mapping = ? WHERE Id = ?",
                   hasRootFrequency ? ", RootFrequency = ?" : "",
                   hasRootNote ? ", RootNote = ?" : "");

    Statement statement (connection, sql);
    if (! statement.isPrepared())
        return makeResult (result, statement.getPrepareCode(), sqlite3_errmsg (connection));

    int index = 1;
    statement.bindText (index++, fieldText (scale->title));
    statement.bindText (index++, fieldText (scale->shortTitle));
    statement.bindText (index++, fieldText (scale->description));
    statement.bindText (index++, fieldText (scale->author));
    statement.bindText (index++, pitchesJson.text);
    statement.bindText (index++, fieldText (scale->period));

    if (hasRootFrequency)
        sqlite3_bind_double (statement.get(), index++, scale->rootFrequency);

    if (hasRootNote)
        sqlite3_bind_int (statement.get(), index++, scale->rootNote);

    sqlite3_bind_int (statement.get(), index++, scale->whiteKeysOnly != 0 ? 1 : 0);
    statement.bindText (index++, mapping);
    statement.bindText (index++, fieldText (scale->id));

    const auto code = sqlite3_step (statement.get());

    // The caller shows a failure to the user: give it SQLite's reason.
    return makeResult (result, code, code == SQLITE_DONE ? "" : sqlite3_errmsg (connection));
}

extern "C" PeladorDB_SQLiteResult PeladorDB_DeleteScaleByID (PeladorDB_SQLiteResult* result, sqlite3* connection, const char* id)
{
    if (connection == nullptr)
        return noConnection (result);

    Statement statement (connection, "DELETE FROM Scale WHERE Id = ?");
    if (! statement.isPrepared())
        return makeResult (result, statement.getPrepareCode(), sqlite3_errmsg (connection));

    statement.bindText (1, id != nullptr ? id : "");

    const auto code = sqlite3_step (statement.get());
    return makeResult (result, code, code == SQLITE_DONE ? "" : sqlite3_errmsg (connection));
}

// ---- Lists ----------------------------------------------------------------------

extern "C" int PeladorDB_GetNumberOfScales (sqlite3* connection)
{
    if (connection == nullptr)
        return -1;

    Statement statement (connection, "SELECT COUNT(*) FROM Scale");
    if (! statement.isPrepared() || sqlite3_step (statement.get()) != SQLITE_ROW)
    {
        reportFailedStatement (sqlite3_errmsg (connection));
        return -1;
    }

    return sqlite3_column_int (statement.get(), 0);
}

extern "C" PeladorDB_ScaleTitleArray PeladorDB_GetAllScales (sqlite3* connection, PeladorDB_SQLiteResult* result)
{
    if (connection == nullptr)
    {
        noConnection (result);
        return { 0, nullptr };
    }

    Statement statement (connection, "SELECT Id, Title, ShortTitle FROM Scale ORDER BY Title ASC");
    if (! statement.isPrepared())
    {
        const auto* message = sqlite3_errmsg (connection);
        reportFailedStatement (message);
        makeResult (result, statement.getPrepareCode(), message);
        return { 0, nullptr };
    }

    return readTitles (connection, statement.get(), result);
}

extern "C" PeladorDB_ScaleTitleArray PeladorDB_GetScalesFullTextSearch (sqlite3* connection, const char* query,
                                                                        PeladorDB_SQLiteResult* result)
{
    if (connection == nullptr)
    {
        noConnection (result);
        return { 0, nullptr };
    }

    // The full-text table is a throw-away copy, rebuilt before each search so that
    // it always matches the Scale table.
    char* error = nullptr;
    sqlite3_exec (connection, "DROP TABLE ScaleFTS5", nullptr, nullptr, &error);
    sqlite3_free (error);

    // The columns are named rather than taken with *: in a file migrated from an
    // older layout the added columns come last, and the copy must not shift them.
    const char* rebuildSteps[] = {
        "CREATE VIRTUAL TABLE ScaleFTS5 USING FTS5(Id, Title, ShortTitle, Description, Author, Pitches, Period, "
        "RootFrequency, RootNote, WhiteKeysOnly, Mapping)",
        "INSERT INTO ScaleFTS5 SELECT Id, Title, ShortTitle, Description, Author, Pitches, Period, RootFrequency, "
        "RootNote, WhiteKeysOnly, Mapping FROM Scale"
    };

    for (const auto* step : rebuildSteps)
    {
        const auto outcome = execute (result, connection, step);
        if (outcome.code != SQLITE_OK)
        {
            reportFailedStatement (outcome.message);
            return { 0, nullptr };
        }
    }

    Statement statement (connection, "SELECT Id, Title, ShortTitle FROM ScaleFTS5 WHERE ScaleFTS5 MATCH ? ORDER BY rank");
    if (! statement.isPrepared())
    {
        const auto* message = sqlite3_errmsg (connection);
        reportFailedStatement (message);
        makeResult (result, statement.getPrepareCode(), message);
        return { 0, nullptr };
    }

    // "-Id:" keeps the row ids out of the match. The query is bound, never pasted
    // into the statement.
    statement.bindText (1, std::string ("-Id:") + (query != nullptr ? query : ""));

    return readTitles (connection, statement.get(), result);
}
