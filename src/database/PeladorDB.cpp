#include "database/PeladorDB.h"

#include <uuid/uuid.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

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

    constexpr const char* indices = "CREATE INDEX IF NOT EXISTS ScaleTitleOrder ON Scale(Title, Id, ShortTitle);"
                                    "CREATE INDEX IF NOT EXISTS ScaleById ON Scale(Id);";

    constexpr const char* noConnectionMessage = "No database connection";

    // Several programs may share one file (both editions use the same data folder):
    // wait for the other's lock instead of failing at once. Locks are held for
    // milliseconds, but SQLite's waiting is not first-come-first-served and a busy
    // disk slows every commit, so the wait allows for several seconds of contention.
    constexpr int busyTimeoutMilliseconds = 5000;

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

    const char* orEmpty (const char* text) noexcept
    {
        return text != nullptr ? text : "";
    }

    /** Reports the connection's last error as a failed statement and returns it. */
    PeladorDB_SQLiteResult failedStatement (PeladorDB_SQLiteResult* out, sqlite3* connection)
    {
        const auto* message = sqlite3_errmsg (connection);
        reportFailedStatement (message);
        const auto code = sqlite3_errcode (connection);
        return makeResult (out, code != SQLITE_OK ? code : SQLITE_ERROR, message);
    }

    /** The column names of the Scale table, none when there is no table yet; false
        when the file cannot be read. */
    bool readColumnNames (sqlite3* connection, std::vector<std::string>& columns)
    {
        Statement statement (connection, "PRAGMA main.table_info(Scale)");
        if (! statement.isPrepared())
            return false;

        for (;;)
        {
            const auto code = sqlite3_step (statement.get());
            if (code == SQLITE_DONE)
                return true;
            if (code != SQLITE_ROW)
                return false;

            columns.emplace_back (orEmpty (reinterpret_cast<const char*> (sqlite3_column_text (statement.get(), 1))));
        }
    }

    /** One integer answered by a statement without parameters. */
    bool readInteger (sqlite3* connection, const char* sql, sqlite3_int64& value)
    {
        Statement statement (connection, sql);
        if (! statement.isPrepared() || sqlite3_step (statement.get()) != SQLITE_ROW)
            return false;

        value = sqlite3_column_int64 (statement.get(), 0);
        return true;
    }

    // ---- The search copy ----------------------------------------------------------
    //
    // Full-text search runs on a copy of the Scale table in the connection's own
    // temporary database. Nothing is written to the shared file for a search, and
    // other programs never see the copy (let alone a half-built one). The
    // connection's own changes reach the copy through temporary triggers, row by
    // row and in the same transaction; the copy is rebuilt whole only when another
    // connection committed changes ("data_version" moves) or the table was dropped
    // or re-created ("schema_version" moves). Copy rows share the rowids of the
    // table rows.

    constexpr const char* searchColumnList = "Id, Title, ShortTitle, Description, Author, Pitches, Period, "
                                             "RootFrequency, RootNote, WhiteKeysOnly, Mapping";

    struct FileVersions
    {
        sqlite3_int64 data = 0, schema = 0;
    };

    bool readFileVersions (sqlite3* connection, FileVersions& versions)
    {
        return readInteger (connection, "PRAGMA main.data_version", versions.data)
            && readInteger (connection, "PRAGMA main.schema_version", versions.schema);
    }

    bool searchCopyIsCurrent (sqlite3* connection, const FileVersions& versions)
    {
        // Fails (no such table) before the first search of the connection.
        Statement statement (connection, "SELECT DataVersion, SchemaVersion FROM temp.ScaleSearchState");
        if (! statement.isPrepared() || sqlite3_step (statement.get()) != SQLITE_ROW)
            return false;

        return sqlite3_column_int64 (statement.get(), 0) == versions.data
            && sqlite3_column_int64 (statement.get(), 1) == versions.schema;
    }

    bool writeSearchState (sqlite3* connection)
    {
        FileVersions versions;
        if (! readFileVersions (connection, versions))
            return false;

        Statement statement (connection, "INSERT INTO temp.ScaleSearchState(DataVersion, SchemaVersion) VALUES(?, ?)");
        if (! statement.isPrepared())
            return false;

        sqlite3_bind_int64 (statement.get(), 1, versions.data);
        sqlite3_bind_int64 (statement.get(), 2, versions.schema);
        return sqlite3_step (statement.get()) == SQLITE_DONE;
    }

    /** The column list with each name prefixed, e.g. "new.Id, new.Title, ...". */
    std::string prefixedColumns (const char* prefix)
    {
        std::string list;
        const std::string columns (searchColumnList);

        for (size_t start = 0; start < columns.size();)
        {
            auto end = columns.find (',', start);
            if (end == std::string::npos)
                end = columns.size();

            while (start < end && columns[start] == ' ')
                ++start;

            list += (list.empty() ? "" : ", ") + std::string (prefix) + columns.substr (start, end - start);
            start = end + 1;
        }

        return list;
    }

    PeladorDB_SQLiteResult rebuildSearchCopy (PeladorDB_SQLiteResult* out, sqlite3* connection)
    {
        const std::string columns (searchColumnList);
        const auto copyRows = "INSERT INTO temp.ScaleFTS5(rowid, " + columns + ") SELECT rowid, " + columns + " FROM main.Scale";
        const auto createCopy = "CREATE VIRTUAL TABLE temp.ScaleFTS5 USING FTS5(" + columns + ")";

        // Statements inside triggers take no schema names; a temporary trigger finds
        // the temporary tables first.
        const auto insertNew = "INSERT INTO ScaleFTS5(rowid, " + columns + ") VALUES(new.rowid, " + prefixedColumns ("new.") + ");";
        const auto deleteOld = std::string ("DELETE FROM ScaleFTS5 WHERE rowid = old.rowid;");

        const std::string steps[] = {
            "DROP TABLE IF EXISTS temp.ScaleFTS5",
            createCopy,
            // Within the savepoint the file's read lock is held from this copy until
            // the release, so the versions written below are those of the rows copied.
            copyRows,
            "CREATE TABLE IF NOT EXISTS temp.ScaleSearchState(DataVersion INTEGER, SchemaVersion INTEGER)",
            "DELETE FROM temp.ScaleSearchState",
            // Triggers left from an earlier copy may have been written for another
            // layout of the copy: always make them afresh.
            "DROP TRIGGER IF EXISTS temp.ScaleSearchAfterInsert",
            "DROP TRIGGER IF EXISTS temp.ScaleSearchAfterUpdate",
            "DROP TRIGGER IF EXISTS temp.ScaleSearchAfterDelete",
            "CREATE TEMP TRIGGER ScaleSearchAfterInsert AFTER INSERT ON main.Scale BEGIN " + insertNew + " END",
            "CREATE TEMP TRIGGER ScaleSearchAfterUpdate AFTER UPDATE ON main.Scale BEGIN " + deleteOld + " " + insertNew + " END",
            "CREATE TEMP TRIGGER ScaleSearchAfterDelete AFTER DELETE ON main.Scale BEGIN " + deleteOld + " END",
        };

        auto outcome = execute (out, connection, "SAVEPOINT ScaleSearch");
        if (outcome.code != SQLITE_OK)
            return outcome;

        for (const auto& step : steps)
        {
            outcome = execute (out, connection, step.c_str());
            if (outcome.code != SQLITE_OK)
                break;
        }

        if (outcome.code == SQLITE_OK && ! writeSearchState (connection))
            outcome = makeResult (out, sqlite3_errcode (connection), sqlite3_errmsg (connection));

        if (outcome.code != SQLITE_OK)
            sqlite3_exec (connection, "ROLLBACK TO ScaleSearch", nullptr, nullptr, nullptr);

        sqlite3_exec (connection, "RELEASE ScaleSearch", nullptr, nullptr, nullptr);
        return outcome;
    }

    PeladorDB_SQLiteResult prepareSearchCopy (PeladorDB_SQLiteResult* out, sqlite3* connection)
    {
        FileVersions versions;
        if (! readFileVersions (connection, versions))
            return makeResult (out, sqlite3_errcode (connection), sqlite3_errmsg (connection));

        if (searchCopyIsCurrent (connection, versions))
            return makeResult (out, SQLITE_OK, "");

        return rebuildSearchCopy (out, connection);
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

    // Room for a large database in memory: listing and searching re-read it often.
    // The full-text copy of the search lives in the temporary database, kept in
    // memory so that searching never waits for a temporary file.
    sqlite3_exec (handle, "PRAGMA main.cache_size = -16384; PRAGMA temp_store = MEMORY; PRAGMA temp.cache_size = -16384;",
                  nullptr, nullptr, nullptr);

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

    // The columns are looked up first, so that the only migrations tried are those
    // the table needs: a failure is then a real one (a damaged file, a lock that
    // never came free) and is reported instead of leaving a table without columns.
    std::vector<std::string> columns;
    if (! readColumnNames (connection, columns))
        return failedStatement (result, connection);

    const bool tableExists = ! columns.empty();

    for (const auto& migration : migrations)
    {
        const bool needed = tableExists && std::find (columns.begin(), columns.end(), migration.column) == columns.end();

        if (needed)
        {
            const auto sql = std::string ("ALTER TABLE Scale ADD COLUMN ") + migration.column + " " + migration.type + ";";
            const auto outcome = execute (result, connection, sql.c_str());

            if (outcome.code != SQLITE_OK)
            {
                reportFailedStatement (outcome.message);
                return outcome;
            }

            std::fprintf (stderr, "Added %s column to Scale table\n", migration.column);
        }

        std::fprintf (stderr, "\n");
    }

    // sqlite3_exec runs every statement of the text, so the rebuild both drops and
    // re-creates.
    const auto sql = rebuild ? std::string ("DROP TABLE IF EXISTS Scale; CREATE TABLE ") + scaleColumns + ";"
                             : std::string ("CREATE TABLE IF NOT EXISTS ") + scaleColumns + ";";
    const auto created = execute (result, connection, sql.c_str());
    if (created.code != SQLITE_OK)
        return created;

    // The list in title order reads an index alone instead of sorting every row of
    // the table, and a row is found by its id without reading the others. Older
    // versions of the program open a file with indices as before. Not having them
    // (a read-only file) only makes things slower.
    execute (nullptr, connection, indices);
    return created;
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

extern "C" PeladorDB_SQLiteResult PeladorDB_InsertScaleRow (PeladorDB_SQLiteResult* result, sqlite3* connection,
                                                            const PeladorDB_ScaleRow* row)
{
    if (connection == nullptr)
        return noConnection (result);

    if (row == nullptr)
        return makeResult (result, SQLITE_MISUSE, "No scale to insert");

    // The columns are named, never assumed: in a file migrated from an older layout
    // the added columns come last.
    Statement statement (connection, "INSERT INTO Scale(Id, Title, ShortTitle, Description, Author, Pitches, Period, "
                                     "RootFrequency, RootNote, WhiteKeysOnly, Mapping) "
                                     "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
    if (! statement.isPrepared())
        return makeResult (result, statement.getPrepareCode(), sqlite3_errmsg (connection));

    // Null texts of NOT NULL columns are stored as empty texts; only the author is
    // meant to be absent.
    statement.bindText (1, orEmpty (row->id));
    statement.bindText (2, orEmpty (row->title));
    statement.bindText (3, orEmpty (row->shortTitle));
    statement.bindText (4, orEmpty (row->description));
    statement.bindText (5, row->author);
    statement.bindText (6, row->pitches != nullptr ? row->pitches : "[]");
    statement.bindText (7, orEmpty (row->period));
    sqlite3_bind_double (statement.get(), 8, row->rootFrequency);
    sqlite3_bind_int (statement.get(), 9, row->rootNote);
    sqlite3_bind_int (statement.get(), 10, row->whiteKeysOnly != 0 ? 1 : 0);
    statement.bindText (11, row->mapping);

    const auto code = sqlite3_step (statement.get());
    return makeResult (result, code, sqlite3_errmsg (connection));
}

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

    const PeladorDB_ScaleRow row { id, title, shortTitle, description, author, pitchesJson.text, period,
                                   rootFrequency, rootNote, whiteKeysOnly ? 1 : 0, mapping };
    return PeladorDB_InsertScaleRow (result, connection, &row);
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

extern "C" PeladorDB_ScaleRow* PeladorDB_GetScaleRowByID (sqlite3* connection, const char* id)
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

    auto* stmt = statement.get();
    const auto code = sqlite3_step (stmt);
    if (code != SQLITE_ROW)
    {
        if (code != SQLITE_DONE)
            reportFailedStatement (sqlite3_errmsg (connection));
        return nullptr;
    }

    // The record and its texts share one allocation, in the order of the fields.
    const std::string texts[] = { id,
                                  orEmpty (columnText (stmt, 0)), orEmpty (columnText (stmt, 1)),
                                  orEmpty (columnText (stmt, 2)), orEmpty (columnText (stmt, 3)),
                                  orEmpty (columnText (stmt, 4)), orEmpty (columnText (stmt, 5)),
                                  orEmpty (columnText (stmt, 9)) };

    auto size = sizeof (PeladorDB_ScaleRow);
    for (const auto& text : texts)
        size += text.size() + 1;

    auto* block = static_cast<char*> (std::malloc (size));
    if (block == nullptr)
        return nullptr;

    auto* row = new (block) PeladorDB_ScaleRow();
    auto* next = block + sizeof (PeladorDB_ScaleRow);
    const char* copies[std::size (texts)];

    for (size_t i = 0; i < std::size (texts); ++i)
    {
        std::memcpy (next, texts[i].c_str(), texts[i].size() + 1);
        copies[i] = next;
        next += texts[i].size() + 1;
    }

    row->id = copies[0];
    row->title = copies[1];
    row->shortTitle = copies[2];
    row->description = copies[3];
    row->author = copies[4];
    row->pitches = copies[5];
    row->period = copies[6];
    row->mapping = copies[7];
    row->rootFrequency = sqlite3_column_type (stmt, 6) == SQLITE_NULL ? -1.0 : sqlite3_column_double (stmt, 6);
    row->rootNote = sqlite3_column_type (stmt, 7) == SQLITE_NULL ? -1 : sqlite3_column_int (stmt, 7);
    row->whiteKeysOnly = (sqlite3_column_type (stmt, 8) != SQLITE_NULL && sqlite3_column_int (stmt, 8) != 0) ? 1 : 0;
    return row;
}

extern "C" PeladorDB_Scale* PeladorDB_GetScaleByID (sqlite3* connection, const char* id)
{
    auto* row = PeladorDB_GetScaleRowByID (connection, id);
    if (row == nullptr)
        return nullptr;

    auto* scale = static_cast<PeladorDB_Scale*> (std::calloc (1, sizeof (PeladorDB_Scale)));
    if (scale == nullptr)
    {
        std::free (row);
        return nullptr;
    }

    PeladorDB_CopyText (scale->id, sizeof (scale->id), row->id);
    PeladorDB_CopyText (scale->title, sizeof (scale->title), row->title);
    PeladorDB_CopyText (scale->shortTitle, sizeof (scale->shortTitle), row->shortTitle);
    PeladorDB_CopyText (scale->description, sizeof (scale->description), row->description);
    PeladorDB_CopyText (scale->author, sizeof (scale->author), row->author);

    const auto parsedPitches = PeladorDB_ParsePitchArrayJson (row->pitches);
    scale->pitchCount = parsedPitches.count;
    scale->pitches = parsedPitches.pitches;

    PeladorDB_CopyText (scale->period, sizeof (scale->period), row->period);
    scale->rootFrequency = row->rootFrequency;
    scale->rootNote = row->rootNote;
    scale->whiteKeysOnly = row->whiteKeysOnly;

    // A cut mapping would be invalid JSON and lose the whole custom mapping: leave
    // the field empty instead and let the caller fetch the whole text.
    if (std::strlen (row->mapping) < sizeof (scale->mapping))
        PeladorDB_CopyText (scale->mapping, sizeof (scale->mapping), row->mapping);

    std::free (row);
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

extern "C" PeladorDB_SQLiteResult PeladorDB_UpdateScaleRow (PeladorDB_SQLiteResult* result, sqlite3* connection,
                                                            const PeladorDB_ScaleRow* row)
{
    if (connection == nullptr)
        return noConnection (result);

    if (row == nullptr)
        return makeResult (result, SQLITE_MISUSE, "No scale to update");

    // A root value of -1 means the tuning has none: the stored one is kept.
    const bool hasRootFrequency = row->rootFrequency != -1.0;
    const bool hasRootNote = row->rootNote != -1;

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
    statement.bindText (index++, orEmpty (row->title));
    statement.bindText (index++, orEmpty (row->shortTitle));
    statement.bindText (index++, orEmpty (row->description));
    statement.bindText (index++, orEmpty (row->author));
    statement.bindText (index++, row->pitches != nullptr ? row->pitches : "[]");
    statement.bindText (index++, orEmpty (row->period));

    if (hasRootFrequency)
        sqlite3_bind_double (statement.get(), index++, row->rootFrequency);

    if (hasRootNote)
        sqlite3_bind_int (statement.get(), index++, row->rootNote);

    sqlite3_bind_int (statement.get(), index++, row->whiteKeysOnly != 0 ? 1 : 0);
    statement.bindText (index++, row->mapping);
    statement.bindText (index++, orEmpty (row->id));

    const auto code = sqlite3_step (statement.get());

    // The caller shows a failure to the user: give it SQLite's reason.
    if (code != SQLITE_DONE)
        return makeResult (result, code, sqlite3_errmsg (connection));

    // Updating nothing is not saving: the scale was deleted meanwhile (perhaps by
    // the other program), and its changes would be lost without a word.
    if (sqlite3_changes (connection) == 0)
        return makeResult (result, PeladorDB_NoSuchScale, "No scale with this id");

    return makeResult (result, code, "");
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

    const auto id = fieldText (scale->id);
    const auto title = fieldText (scale->title);
    const auto shortTitle = fieldText (scale->shortTitle);
    const auto description = fieldText (scale->description);
    const auto author = fieldText (scale->author);
    const auto period = fieldText (scale->period);

    const PeladorDB_ScaleRow row { id.c_str(), title.c_str(), shortTitle.c_str(), description.c_str(), author.c_str(),
                                   pitchesJson.text, period.c_str(), scale->rootFrequency, scale->rootNote,
                                   scale->whiteKeysOnly, mapping };
    return PeladorDB_UpdateScaleRow (result, connection, &row);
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

    const auto prepared = prepareSearchCopy (result, connection);
    if (prepared.code != SQLITE_OK)
    {
        reportFailedStatement (prepared.message);
        return { 0, nullptr };
    }

    Statement statement (connection, "SELECT Id, Title, ShortTitle FROM temp.ScaleFTS5 WHERE ScaleFTS5 MATCH ? ORDER BY rank");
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
