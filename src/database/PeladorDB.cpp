#include "database/PeladorDB.h"

#include "database/ScaleSearchRank.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <tuple>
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
    constexpr Migration migrations[] = { { "WhiteKeysOnly", "JSON" }, { "Author", "TEXT" }, { "Mapping", "JSON" } };

    constexpr const char* indices = "CREATE INDEX IF NOT EXISTS ScaleTitleOrder ON Scale(Title, Id, ShortTitle);"
                                    "CREATE INDEX IF NOT EXISTS ScaleById ON Scale(Id);";

    // Every change of a row is logged with a rising number, by triggers that live in
    // the file and so run in every program that writes to it, older versions too.
    // A search then takes in another program's changes by reading the log instead
    // of comparing every row (see the search copy below). Triggers and table are
    // plain SQL: older versions of the program open the file as before. The log
    // holds one small row per rowid ever used.
    constexpr const char* changeLog =
        "CREATE TABLE IF NOT EXISTS ScaleChange(RowNumber INTEGER PRIMARY KEY, Version INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS ScaleChangeOrder ON ScaleChange(Version);"
        "CREATE TRIGGER IF NOT EXISTS ScaleChangeAfterInsert AFTER INSERT ON Scale BEGIN "
        "INSERT OR REPLACE INTO ScaleChange(RowNumber, Version) VALUES(new.rowid, (SELECT coalesce(max(Version), 0) + 1 FROM ScaleChange)); END;"
        "CREATE TRIGGER IF NOT EXISTS ScaleChangeAfterUpdate AFTER UPDATE ON Scale BEGIN "
        "INSERT OR REPLACE INTO ScaleChange(RowNumber, Version) VALUES(old.rowid, (SELECT coalesce(max(Version), 0) + 1 FROM ScaleChange)); "
        "INSERT OR REPLACE INTO ScaleChange(RowNumber, Version) VALUES(new.rowid, (SELECT coalesce(max(Version), 0) + 1 FROM ScaleChange)); END;"
        "CREATE TRIGGER IF NOT EXISTS ScaleChangeAfterDelete AFTER DELETE ON Scale BEGIN "
        "INSERT OR REPLACE INTO ScaleChange(RowNumber, Version) VALUES(old.rowid, (SELECT coalesce(max(Version), 0) + 1 FROM ScaleChange)); END;";

    constexpr const char* changeLogTriggerCount =
        "SELECT count(*) FROM main.sqlite_master WHERE type = 'trigger' AND tbl_name = 'Scale' "
        "AND name IN ('ScaleChangeAfterInsert', 'ScaleChangeAfterUpdate', 'ScaleChangeAfterDelete')";

    constexpr const char* noConnectionMessage = "No database connection";

    // Several programs may share one file (both editions use the same data folder):
    // wait for the other's lock instead of failing at once. Locks are held for
    // milliseconds, but SQLite's waiting is not first-come-first-served and a busy
    // disk slows every commit, so the wait allows for several seconds of contention.
    constexpr int busyTimeoutMilliseconds = 5000;

    /** Owns a prepared statement and finalizes it on every path out of a function; or, given
        the caller's slot for it, prepares it into the slot once and leaves it there after each
        use, reset and with its parameters cleared, for the next call. */
    class Statement
    {
    public:
        Statement (sqlite3* connection, const char* sql, sqlite3_stmt** keptStatement = nullptr)
            : kept (keptStatement)
        {
            if (kept != nullptr && *kept != nullptr)
            {
                statement = *kept;
                prepareCode = SQLITE_OK;
                return;
            }

            prepareCode = sqlite3_prepare_v3 (connection, sql, -1, kept != nullptr ? SQLITE_PREPARE_PERSISTENT : 0,
                                              &statement, nullptr);

            if (kept != nullptr && isPrepared())
                *kept = statement;
        }

        ~Statement()
        {
            if (kept != nullptr && statement != nullptr && statement == *kept)
            {
                // A statement left stepped would hold the file's lock, and its parameters would
                // point at texts that are gone; the next call starts from a clean one.
                sqlite3_reset (statement);
                sqlite3_clear_bindings (statement);
            }
            else
            {
                sqlite3_finalize (statement);
            }
        }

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
        sqlite3_stmt** kept = nullptr;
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
    // temporary database. Nothing is written to the shared file for a search, other
    // programs never see the copy (let alone a half-built one), and files of every
    // layout and version stay as they are.
    //
    // The copy is a plain table of the rows, under the rowids of the file's table,
    // with a full-text index over it that keeps no texts of its own. The two only
    // ever change together, so the index always describes the copy exactly:
    // - this connection's own changes reach them through temporary triggers, row by
    //   row and in the same transaction as the change;
    // - when another connection committed changes ("data_version" moves), the rows
    //   the file's change log names since the copy was made are copied and indexed
    //   again; this costs about as much as the changes themselves;
    // - when the file keeps no log to trust (an older or read-only file, or the table
    //   was altered, dropped or re-created: "schema_version" moves), the copy is
    //   compared with the file row by row and only the rows that differ are indexed
    //   again. Reading the whole table costs some milliseconds; indexing every row
    //   again would cost a hundred.
    // A trigger first forgets whatever the copy holds under a rowid before it
    // stores a row there: a copy that lags behind the other program (which deleted
    // a row whose rowid this connection then reuses) never makes a save fail.

    constexpr const char* searchColumns[] = { "Id", "Title", "ShortTitle", "Description", "Author", "Pitches",
                                              "Period", "RootFrequency", "RootNote", "WhiteKeysOnly", "Mapping" };

    /** The searched columns joined by ", ", each with the prefix: "new.Id, new.Title, ...". */
    std::string columnList (const std::string& prefix = {})
    {
        std::string list;

        for (const auto* column : searchColumns)
            list += (list.empty() ? "" : ", ") + prefix + column;

        return list;
    }

    /** True for a row of the file (m) that differs from its copy (c) in any column. */
    std::string rowDiffers()
    {
        std::string condition;

        for (const auto* column : searchColumns)
            condition += std::string (condition.empty() ? "" : " OR ") + "c." + column + " IS NOT m." + column;

        return condition;
    }

    struct FileVersions
    {
        sqlite3_int64 data = 0, schema = 0;
        sqlite3_int64 change = -1;   // the change log's last number taken in; -1: no log to trust
    };

    bool readFileVersions (sqlite3* connection, FileVersions& versions)
    {
        return readInteger (connection, "PRAGMA main.data_version", versions.data)
            && readInteger (connection, "PRAGMA main.schema_version", versions.schema);
    }

    /** The versions the copy was last brought up to, when there is a copy. */
    bool readSearchState (sqlite3* connection, FileVersions& versions)
    {
        // Fails (no such table) before the first search of the connection.
        Statement statement (connection, "SELECT DataVersion, SchemaVersion, ChangeVersion FROM temp.ScaleSearchState");
        if (! statement.isPrepared() || sqlite3_step (statement.get()) != SQLITE_ROW)
            return false;

        versions.data = sqlite3_column_int64 (statement.get(), 0);
        versions.schema = sqlite3_column_int64 (statement.get(), 1);
        versions.change = sqlite3_column_int64 (statement.get(), 2);
        return true;
    }

    bool searchCopyIsCurrent (sqlite3* connection, const FileVersions& versions)
    {
        FileVersions synced;
        return readSearchState (connection, synced) && synced.data == versions.data && synced.schema == versions.schema;
    }

    /** The last number of the change log, or -1 when the file keeps no complete log
        (an older or read-only file without the triggers). */
    sqlite3_int64 readChangeVersion (sqlite3* connection)
    {
        sqlite3_int64 triggers = 0, version = -1;

        if (readInteger (connection, changeLogTriggerCount, triggers) && triggers == 3
            && readInteger (connection, "SELECT coalesce(max(Version), 0) FROM main.ScaleChange", version))
            return version;

        return -1;
    }

    bool writeSearchState (sqlite3* connection)
    {
        FileVersions versions;
        if (! readFileVersions (connection, versions))
            return false;

        versions.change = readChangeVersion (connection);

        Statement statement (connection, "INSERT INTO temp.ScaleSearchState(DataVersion, SchemaVersion, ChangeVersion) VALUES(?, ?, ?)");
        if (! statement.isPrepared())
            return false;

        sqlite3_bind_int64 (statement.get(), 1, versions.data);
        sqlite3_bind_int64 (statement.get(), 2, versions.schema);
        sqlite3_bind_int64 (statement.get(), 3, versions.change);
        return sqlite3_step (statement.get()) == SQLITE_DONE;
    }

    /** Notes in temp.ScaleSearchChanged the rows logged since the copy was made, when
        the log can be trusted for all of that time: the triggers are there now and the
        schema did not change since (dropping or re-creating them would have changed it). */
    bool noteLoggedChanges (sqlite3* connection)
    {
        FileVersions synced, now;

        if (! readSearchState (connection, synced) || synced.change < 0 || ! readFileVersions (connection, now)
            || now.schema != synced.schema || readChangeVersion (connection) < 0)
            return false;

        Statement statement (connection, "INSERT INTO temp.ScaleSearchChanged(RowNumber) "
                                         "SELECT RowNumber FROM main.ScaleChange WHERE Version > ?");
        if (! statement.isPrepared())
            return false;

        sqlite3_bind_int64 (statement.get(), 1, synced.change);
        return sqlite3_step (statement.get()) == SQLITE_DONE;
    }

    /** Statements of a trigger (which take no schema names; a temporary trigger finds
        the temporary tables first) that drop the copy's row under the rowid, if any. */
    std::string forgetCopiedRow (const char* rowid)
    {
        const auto columns = columnList();
        return "INSERT INTO ScaleFTS5(ScaleFTS5, rowid, " + columns + ") SELECT 'delete', RowNumber, " + columns
               + " FROM ScaleSearchRows WHERE RowNumber = " + rowid + "; "
               + "DELETE FROM ScaleSearchRows WHERE RowNumber = " + rowid + ";";
    }

    std::string copyNewRow()
    {
        const auto columns = columnList();
        const auto values = columnList ("new.");
        return "INSERT INTO ScaleSearchRows(RowNumber, " + columns + ") VALUES(new.rowid, " + values + "); "
               + "INSERT INTO ScaleFTS5(rowid, " + columns + ") VALUES(new.rowid, " + values + "); "
               + "UPDATE ScaleSearchRows SET TokenCounts = (SELECT sz FROM ScaleFTS5_docsize WHERE id = new.rowid) "
                 "WHERE RowNumber = new.rowid;";
    }

    /** The triggers that keep the copy up to the file's rows. */
    const char* const searchCopyTriggers[] = { "ScaleSearchAfterInsert", "ScaleSearchAfterUpdate", "ScaleSearchAfterDelete" };

    /** Statements that drop the copy's triggers and, with tablesToo, its rows and index. The
        triggers go with the copy: a trigger that wrote to a missing table would make every
        save fail. */
    std::vector<std::string> dropSearchCopy (bool tablesToo)
    {
        std::vector<std::string> steps;

        for (const auto* trigger : searchCopyTriggers)
            steps.push_back (std::string ("DROP TRIGGER IF EXISTS temp.") + trigger);

        if (tablesToo)
        {
            steps.push_back ("DROP TABLE IF EXISTS temp.ScaleFTS5");
            steps.push_back ("DROP TABLE IF EXISTS temp.ScaleSearchRows");
        }

        return steps;
    }

    /** Statements that make the copy's rows and their index where they are missing. Beside the
        searched columns, each row keeps the index's token counts of it (its "_docsize" entry),
        which the ranking needs: a search then looks up one row per hit. */
    std::vector<std::string> createSearchCopy()
    {
        const auto columns = columnList();
        return { "CREATE TABLE IF NOT EXISTS temp.ScaleSearchRows(RowNumber INTEGER PRIMARY KEY, " + columns + ", TokenCounts BLOB)",
                 "CREATE VIRTUAL TABLE IF NOT EXISTS temp.ScaleFTS5 USING FTS5(" + columns
                     + ", content='ScaleSearchRows', content_rowid='RowNumber')" };
    }

    /** Releases a savepoint, keeping or undoing what was done in it. A release that fails
        (it can, on a damaged file) would leave the transaction the savepoint began open for
        ever: the file stayed locked for other programs, and every later change of this
        connection would be undone when it closes. So a transaction that the savepoint
        began is then rolled back whole. */
    void endSavepoint (sqlite3* connection, const std::string& name, bool keep, bool ownsTransaction)
    {
        if (! keep)
            sqlite3_exec (connection, ("ROLLBACK TO " + name).c_str(), nullptr, nullptr, nullptr);

        const auto released = sqlite3_exec (connection, ("RELEASE " + name).c_str(), nullptr, nullptr, nullptr);

        if (released != SQLITE_OK && ownsTransaction && sqlite3_get_autocommit (connection) == 0)
            sqlite3_exec (connection, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    /** Brings the copy up to the file's rows; with fromScratch it is first dropped. */
    PeladorDB_SQLiteResult syncSearchCopy (PeladorDB_SQLiteResult* out, sqlite3* connection, bool fromScratch)
    {
        const auto columns = columnList();
        const std::string changedRows = "(SELECT RowNumber FROM temp.ScaleSearchChanged)";

        auto setUp = dropSearchCopy (fromScratch);
        const auto copy = createSearchCopy();
        setUp.insert (setUp.end(), copy.begin(), copy.end());

        const std::string tables[] = {
            // Rows are taken in as one piece of index, not as many that every search would have
            // to read side by side (FTS5 writes out a piece whenever its pending terms outgrow
            // this size, by default a megabyte): a search then costs a sixth less.
            "INSERT INTO temp.ScaleFTS5(ScaleFTS5, rank) VALUES('hashsize', 67108864)",
            "CREATE TABLE IF NOT EXISTS temp.ScaleSearchChanged(RowNumber INTEGER PRIMARY KEY)",
            "CREATE TABLE IF NOT EXISTS temp.ScaleSearchState(DataVersion INTEGER, SchemaVersion INTEGER, ChangeVersion INTEGER)",
        };

        setUp.insert (setUp.end(), std::begin (tables), std::end (tables));

        // Without a log to trust, every row is compared with its copy.
        const std::string compare[] = {
            "INSERT OR IGNORE INTO temp.ScaleSearchChanged(RowNumber) SELECT m.rowid FROM main.Scale AS m "
                "LEFT JOIN temp.ScaleSearchRows AS c ON c.RowNumber = m.rowid WHERE c.RowNumber IS NULL OR " + rowDiffers(),
            "INSERT OR IGNORE INTO temp.ScaleSearchChanged(RowNumber) SELECT c.RowNumber FROM temp.ScaleSearchRows AS c "
                "WHERE NOT EXISTS (SELECT 1 FROM main.Scale AS m WHERE m.rowid = c.RowNumber)",
        };

        const std::string takeIn[] = {
            // The index forgets a row by the very texts it indexed: those of the copy.
            "INSERT INTO temp.ScaleFTS5(ScaleFTS5, rowid, " + columns + ") SELECT 'delete', RowNumber, " + columns
                + " FROM temp.ScaleSearchRows WHERE RowNumber IN " + changedRows,
            "DELETE FROM temp.ScaleSearchRows WHERE RowNumber IN " + changedRows,
            // Indexed first, so that each row is copied with its token counts. Both read the
            // same rows: the savepoint holds the file's read lock throughout.
            "INSERT INTO temp.ScaleFTS5(rowid, " + columns + ") SELECT rowid, " + columns
                + " FROM main.Scale WHERE rowid IN " + changedRows,
            "INSERT INTO temp.ScaleSearchRows(RowNumber, " + columns + ", TokenCounts) SELECT rowid, " + columns
                + ", (SELECT sz FROM temp.ScaleFTS5_docsize WHERE id = main.Scale.rowid) FROM main.Scale WHERE rowid IN " + changedRows,
            "DELETE FROM temp.ScaleSearchChanged",
        };

        const std::string createTriggers[] = {
            std::string ("CREATE TEMP TRIGGER ") + searchCopyTriggers[0] + " AFTER INSERT ON main.Scale BEGIN "
                + forgetCopiedRow ("new.rowid") + " " + copyNewRow() + " END",
            std::string ("CREATE TEMP TRIGGER ") + searchCopyTriggers[1] + " AFTER UPDATE ON main.Scale BEGIN "
                + forgetCopiedRow ("old.rowid") + " " + forgetCopiedRow ("new.rowid") + " " + copyNewRow() + " END",
            std::string ("CREATE TEMP TRIGGER ") + searchCopyTriggers[2] + " AFTER DELETE ON main.Scale BEGIN "
                + forgetCopiedRow ("old.rowid") + " END",
        };

        // Within the savepoint the file's read lock is held from the first read of the
        // file until the release, so the versions written at the end are those of the
        // rows read.
        const bool ownsTransaction = sqlite3_get_autocommit (connection) != 0;
        auto outcome = execute (out, connection, "SAVEPOINT ScaleSearch");
        if (outcome.code != SQLITE_OK)
            return outcome;

        auto run = [&] (const std::string* begin, const std::string* end)
        {
            for (auto* step = begin; step != end && outcome.code == SQLITE_OK; ++step)
                outcome = execute (out, connection, step->c_str());
        };

        // While the table is the same (the usual case: another program saved a scale),
        // copy and triggers stay as they are. Re-making triggers would change the
        // temporary schema, and every statement on the copy would be prepared anew.
        FileVersions synced, now;
        const bool sameTable = ! fromScratch && readSearchState (connection, synced) && readFileVersions (connection, now)
                            && synced.schema == now.schema;

        if (! sameTable)
            run (setUp.data(), setUp.data() + setUp.size());

        const std::string clearChanged = "DELETE FROM temp.ScaleSearchChanged";
        run (&clearChanged, &clearChanged + 1);

        if (outcome.code == SQLITE_OK && (fromScratch || ! noteLoggedChanges (connection)))
            run (std::begin (compare), std::end (compare));

        run (std::begin (takeIn), std::end (takeIn));

        if (! sameTable)
            run (std::begin (createTriggers), std::end (createTriggers));

        const std::string clearState = "DELETE FROM temp.ScaleSearchState";
        run (&clearState, &clearState + 1);

        if (outcome.code == SQLITE_OK && ! writeSearchState (connection))
            outcome = makeResult (out, sqlite3_errcode (connection), sqlite3_errmsg (connection));

        endSavepoint (connection, "ScaleSearch", outcome.code == SQLITE_OK, ownsTransaction);
        return outcome;
    }

    bool isLockConflict (int code) noexcept
    {
        const auto primary = code & 0xff;
        return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    }

    PeladorDB_SQLiteResult prepareSearchCopy (PeladorDB_SQLiteResult* out, sqlite3* connection)
    {
        FileVersions versions;
        if (! readFileVersions (connection, versions))
            return makeResult (out, sqlite3_errcode (connection), sqlite3_errmsg (connection));

        if (searchCopyIsCurrent (connection, versions))
            return makeResult (out, SQLITE_OK, "");

        const auto synced = syncSearchCopy (out, connection, false);

        // A copy that cannot be brought up to date row by row is made afresh; waiting
        // for another program's lock is no reason to.
        if (synced.code == SQLITE_OK || isLockConflict (synced.code))
            return synced;

        return syncSearchCopy (out, connection, true);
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

    /** Whether the column's text ends before its last byte: SQLite keeps text with a NUL
        inside (other software may store one), while C strings end at it. */
    bool holdsNul (sqlite3_stmt* statement, int column)
    {
        const auto* text = columnText (statement, column);
        return text != nullptr && std::strlen (text) != (size_t) sqlite3_column_bytes (statement, column);
    }

    /** An id as the lists hand it out: a row keyed by an id with a NUL inside would be loaded
        or deleted by the part before the NUL, which keys another row or none. Such a row gets
        no id; lists leave it out with the rows that have none. */
    const char* listedId (sqlite3_stmt* statement, int column)
    {
        return holdsNul (statement, column) ? "" : columnText (statement, column);
    }

    /** Where a search hit goes in the list: by score, best (lowest) first, then by row
        number, as "ORDER BY Score, RowNumber" orders them (a NULL score first). */
    struct SearchOrder
    {
        bool hasScore = false;
        double score = 0.0;
        sqlite3_int64 rowNumber = 0;
        size_t title = 0; // where the hit's title was read into the list

        bool operator< (const SearchOrder& other) const noexcept
        {
            if (hasScore != other.hasScore)
                return ! hasScore;

            if (hasScore && score != other.score)
                return score < other.score;

            return rowNumber < other.rowNumber;
        }
    };

    /** Steps through rows of (Id, Title, ShortTitle) and copies them into a title list.
        With `order`, each row starts with its row number and score, which are kept
        there, one entry per title, and the titles start at the third column. */
    PeladorDB_ScaleTitleArray readTitles (sqlite3* connection, sqlite3_stmt* statement, PeladorDB_SQLiteResult* result,
                                          std::vector<SearchOrder>* order = nullptr)
    {
        const auto firstTitleColumn = order != nullptr ? 2 : 0;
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
            PeladorDB_CopyText (entry.id, sizeof (entry.id), listedId (statement, firstTitleColumn));
            PeladorDB_CopyText (entry.title, sizeof (entry.title), columnText (statement, firstTitleColumn + 1));
            PeladorDB_CopyText (entry.shortTitle, sizeof (entry.shortTitle), columnText (statement, firstTitleColumn + 2));

            if (order != nullptr)
                order->push_back ({ sqlite3_column_type (statement, 1) != SQLITE_NULL, sqlite3_column_double (statement, 1),
                                    sqlite3_column_int64 (statement, 0), titles.count - 1 });
        }

        makeResult (result, SQLITE_DONE, "");
        return titles;
    }

    /** Puts the titles into the order of their search order entries (one per title). */
    void sortTitles (PeladorDB_ScaleTitleArray& titles, std::vector<SearchOrder>& order)
    {
        if (order.size() != titles.count)
            return; // the reading failed, and the list is empty

        std::sort (order.begin(), order.end());

        std::vector<PeladorDB_ScaleTitle> sorted;
        sorted.reserve (titles.count);

        for (const auto& hit : order)
            sorted.push_back (titles.scales[hit.title]);

        std::copy (sorted.begin(), sorted.end(), titles.scales);
    }
}

namespace
{
    // ---- Listing a damaged file ---------------------------------------------------
    //
    // A damaged page stops a listing where it is met. Read from both ends of the
    // table and of the title index, each up to the damage, whatever lies on the
    // other pages is still listed: with one damaged page, every row but those on
    // that page (and those usually from the index).

    bool isDamage (int code) noexcept
    {
        const auto primary = code & 0xff;
        return primary == SQLITE_CORRUPT || primary == SQLITE_IOERR;
    }

    struct ReadableTitle
    {
        std::string title, id, shortTitle;

        bool operator< (const ReadableTitle& other) const
        {
            return std::tie (title, id, shortTitle) < std::tie (other.title, other.id, other.shortTitle);
        }
    };

    /** Collects rows of (rowid, Id, Title, ShortTitle) until the statement ends or fails. */
    void readUntilDamage (sqlite3* connection, const char* sql, std::map<sqlite3_int64, ReadableTitle>& rows)
    {
        Statement statement (connection, sql);
        if (! statement.isPrepared())
            return;

        while (sqlite3_step (statement.get()) == SQLITE_ROW)
        {
            auto* stmt = statement.get();
            rows.emplace (sqlite3_column_int64 (stmt, 0),
                          ReadableTitle { orEmpty (columnText (stmt, 2)), orEmpty (listedId (stmt, 1)),
                                          orEmpty (columnText (stmt, 3)) });
        }
    }

    PeladorDB_ScaleTitleArray salvageTitles (sqlite3* connection, const PeladorDB_SQLiteResult& failure,
                                             PeladorDB_SQLiteResult* result)
    {
        std::map<sqlite3_int64, ReadableTitle> rows;

        for (const auto* sql : { "SELECT rowid, Id, Title, ShortTitle FROM main.Scale NOT INDEXED ORDER BY rowid ASC",
                                 "SELECT rowid, Id, Title, ShortTitle FROM main.Scale NOT INDEXED ORDER BY rowid DESC",
                                 "SELECT rowid, Id, Title, ShortTitle FROM main.Scale INDEXED BY ScaleTitleOrder "
                                 "ORDER BY Title ASC, Id ASC, ShortTitle ASC",
                                 "SELECT rowid, Id, Title, ShortTitle FROM main.Scale INDEXED BY ScaleTitleOrder "
                                 "ORDER BY Title DESC, Id DESC, ShortTitle DESC" })
            readUntilDamage (connection, sql, rows);

        std::vector<ReadableTitle> sorted;
        sorted.reserve (rows.size());

        for (auto& row : rows)
            sorted.push_back (std::move (row.second));

        // The order of the whole list: titles byte by byte, as SQLite compares them.
        std::sort (sorted.begin(), sorted.end());

        PeladorDB_ScaleTitleArray titles { 0, nullptr };

        if (! sorted.empty())
        {
            titles.scales = static_cast<PeladorDB_ScaleTitle*> (std::malloc (sorted.size() * sizeof (PeladorDB_ScaleTitle)));

            if (titles.scales == nullptr)
            {
                makeResult (result, PeladorDB_TitleArrayMemoryError, "Could not allocate memory for PeladorDB_ScaleTitleArray");
                return { 0, nullptr };
            }

            for (const auto& row : sorted)
            {
                auto& entry = titles.scales[titles.count++];
                PeladorDB_CopyText (entry.id, sizeof (entry.id), row.id.c_str());
                PeladorDB_CopyText (entry.title, sizeof (entry.title), row.title.c_str());
                PeladorDB_CopyText (entry.shortTitle, sizeof (entry.shortTitle), row.shortTitle.c_str());
            }
        }

        // What could be read is listed, and the damage is still reported.
        if (result != nullptr)
            *result = failure;

        return titles;
    }
}

namespace
{
    // ---- Searching a damaged file -------------------------------------------------
    //
    // The search copy is brought up to the file by statements that read the whole table,
    // and one damaged page stops them. Then the copy is made afresh from the rows that can
    // be read, from both ends of the table up to the damage, and searched as usual. It is
    // left without triggers and without a state, so the next search tries the file again.
    // (A file this damaged is read in full at every search; it is rare, and small.)

    /** The columns of one row read from the file, copied out of SQLite's statement. */
    struct CopiedRow
    {
        std::vector<sqlite3_value*> values;   // rowid first, then the searched columns

        CopiedRow() = default;
        CopiedRow (CopiedRow&& other) noexcept : values (std::move (other.values)) {}
        CopiedRow (const CopiedRow&) = delete;
        CopiedRow& operator= (const CopiedRow&) = delete;

        ~CopiedRow()
        {
            for (auto* value : values)
                sqlite3_value_free (value);
        }
    };

    /** Reads whole rows, in rowid order, until the end or the damage. Run outside any
        transaction: a damaged page met inside one makes SQLite fail what follows in it. */
    void readRowsUntilDamage (sqlite3* connection, const char* order, std::map<sqlite3_int64, CopiedRow>& rows)
    {
        Statement read (connection, ("SELECT rowid, " + columnList() + " FROM main.Scale NOT INDEXED ORDER BY rowid " + order).c_str());

        if (! read.isPrepared())
            return;

        while (sqlite3_step (read.get()) == SQLITE_ROW)
        {
            CopiedRow row;

            for (int column = 0; column <= (int) std::size (searchColumns); ++column)
                row.values.push_back (sqlite3_value_dup (sqlite3_column_value (read.get(), column)));

            rows.emplace (sqlite3_column_int64 (read.get(), 0), std::move (row));
        }
    }

    PeladorDB_SQLiteResult writeSearchRows (PeladorDB_SQLiteResult* out, sqlite3* connection,
                                            const std::map<sqlite3_int64, CopiedRow>& rows)
    {
        std::string parameters = "?1";
        for (size_t i = 0; i < std::size (searchColumns); ++i)
            parameters += ", ?" + std::to_string (i + 2);

        Statement write (connection, ("INSERT INTO temp.ScaleSearchRows(RowNumber, " + columnList() + ") VALUES("
                                      + parameters + ")").c_str());

        if (! write.isPrepared())
            return makeResult (out, sqlite3_errcode (connection), sqlite3_errmsg (connection));

        for (const auto& row : rows)
        {
            for (size_t column = 0; column < row.second.values.size(); ++column)
                sqlite3_bind_value (write.get(), (int) column + 1, row.second.values[column]);

            if (sqlite3_step (write.get()) != SQLITE_DONE)
                return makeResult (out, sqlite3_errcode (connection), sqlite3_errmsg (connection));

            sqlite3_reset (write.get());
        }

        return makeResult (out, SQLITE_OK, "");
    }

    PeladorDB_SQLiteResult salvageSearchCopy (PeladorDB_SQLiteResult* out, sqlite3* connection)
    {
        const auto columns = columnList();
        auto steps = dropSearchCopy (true);
        steps.push_back ("DROP TABLE IF EXISTS temp.ScaleSearchState");
        const auto copy = createSearchCopy();
        steps.insert (steps.end(), copy.begin(), copy.end());

        std::map<sqlite3_int64, CopiedRow> rows;

        for (const auto* order : { "ASC", "DESC" })
            readRowsUntilDamage (connection, order, rows);

        const bool ownsTransaction = sqlite3_get_autocommit (connection) != 0;
        auto outcome = execute (out, connection, "SAVEPOINT ScaleSearchSalvage");
        if (outcome.code != SQLITE_OK)
            return outcome;

        for (const auto& step : steps)
            if (outcome.code == SQLITE_OK)
                outcome = execute (out, connection, step.c_str());

        if (outcome.code == SQLITE_OK)
            outcome = writeSearchRows (out, connection, rows);

        const std::string index[] = {
            "INSERT INTO temp.ScaleFTS5(rowid, " + columns + ") SELECT RowNumber, " + columns + " FROM temp.ScaleSearchRows",
            "UPDATE temp.ScaleSearchRows SET TokenCounts = (SELECT sz FROM temp.ScaleFTS5_docsize WHERE id = RowNumber)",
        };

        for (const auto& step : index)
            if (outcome.code == SQLITE_OK)
                outcome = execute (out, connection, step.c_str());

        endSavepoint (connection, "ScaleSearchSalvage", outcome.code == SQLITE_OK, ownsTransaction);
        return outcome;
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
    // A connection is used by one thread at a time, so it need not lock itself at
    // every call (which costs a fifth of a listing's time).
    const auto code = sqlite3_open_v2 (path != nullptr ? path : "", &handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);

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

    // The ranking function the search uses (see ScaleSearchRank.h).
    scaleSearchRank::registerFunction (handle);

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

    // The columns are looked up first, so that the only migrations tried are those
    // the table needs: a failure is then a real one (a damaged file, a lock that
    // never came free) and is reported instead of leaving a table without columns.
    std::vector<std::string> columns;
    if (! readColumnNames (connection, columns))
        return failedStatement (result, connection);

    const bool tableExists = ! columns.empty();
    bool migrated = false;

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

            // Only what was done is written: a start with nothing to migrate is quiet.
            if (! migrated)
            {
                const auto* fileName = sqlite3_db_filename (connection, "main");
                std::fprintf (stderr, "Migrations for database at %s:\n", fileName != nullptr ? fileName : "");
                migrated = true;
            }

            std::fprintf (stderr, "Added %s column to Scale table\n", migration.column);
        }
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

    // A rebuilt table starts its rowids afresh: the log of the old rows says nothing.
    if (rebuild)
        execute (nullptr, connection, "DROP TABLE IF EXISTS ScaleChange;");

    execute (nullptr, connection, changeLog);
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

namespace
{
    /** What makes this process's ids its own: a random node (with the multicast bit set, which
        RFC 4122 asks of a node that is no network card's address) and a random clock sequence. */
    struct IdOrigin
    {
        unsigned char node[6];
        std::uint16_t clockSequence;
    };

    const IdOrigin& idOrigin()
    {
        static const IdOrigin origin = []
        {
            std::random_device entropy;
            IdOrigin o {};

            for (auto& byte : o.node)
                byte = (unsigned char) (entropy() & 0xff);

            o.node[0] |= 0x01;
            o.clockSequence = (std::uint16_t) (entropy() & 0x3fff);
            return o;
        }();

        return origin;
    }

    /** A new time-based (version 1) uuid. libuuid's uuid_generate_time asks a daemon over a
        socket, or locks and rewrites a clock file, for each id, and an import makes thousands;
        the same kind of id is made here from the clock alone. Its time counts 100 ns steps from
        the start of the Gregorian calendar, and never repeats within the process, however fast
        ids are asked for. */
    void makeTimeBasedUuid (unsigned char (&uuid)[16])
    {
        static std::atomic<std::uint64_t> lastTime { 0 };
        constexpr std::uint64_t gregorianToUnix = 0x01B21DD213814000ull;   // in 100 ns steps

        const auto sinceUnixEpoch = std::chrono::system_clock::now().time_since_epoch();
        const auto now = (std::uint64_t) std::chrono::duration_cast<std::chrono::nanoseconds> (sinceUnixEpoch).count() / 100
                         + gregorianToUnix;

        auto previous = lastTime.load (std::memory_order_relaxed);
        std::uint64_t time = 0;

        do
            time = std::max (now, previous + 1);
        while (! lastTime.compare_exchange_weak (previous, time, std::memory_order_relaxed));

        const auto& origin = idOrigin();
        const auto timeLow = (std::uint32_t) time;
        const auto timeMid = (std::uint16_t) (time >> 32);
        const auto timeHighAndVersion = (std::uint16_t) (((time >> 48) & 0x0fff) | 0x1000);
        const auto clockSequence = (std::uint16_t) (origin.clockSequence | 0x8000);   // the RFC 4122 variant

        const unsigned char fields[10] = { (unsigned char) (timeLow >> 24), (unsigned char) (timeLow >> 16),
                                           (unsigned char) (timeLow >> 8), (unsigned char) timeLow,
                                           (unsigned char) (timeMid >> 8), (unsigned char) timeMid,
                                           (unsigned char) (timeHighAndVersion >> 8), (unsigned char) timeHighAndVersion,
                                           (unsigned char) (clockSequence >> 8), (unsigned char) clockSequence };
        std::memcpy (uuid, fields, sizeof (fields));
        std::memcpy (uuid + sizeof (fields), origin.node, sizeof (origin.node));
    }
}

extern "C" char* PeladorDB_GetUUIDString (void)
{
    unsigned char uuid[16];
    makeTimeBasedUuid (uuid);

    auto* text = static_cast<char*> (std::malloc (33));
    if (text == nullptr)
        return nullptr;

    constexpr char digits[] = "0123456789abcdef";

    for (size_t i = 0; i < sizeof (uuid); ++i)
    {
        text[2 * i] = digits[uuid[i] >> 4];
        text[2 * i + 1] = digits[uuid[i] & 0x0f];
    }

    text[32] = '\0';
    return text;
}

// ---- Rows -----------------------------------------------------------------------

extern "C" void PeladorDB_FinalizeKeptStatement (sqlite3_stmt** kept)
{
    if (kept == nullptr)
        return;

    sqlite3_finalize (*kept);
    *kept = nullptr;
}

extern "C" PeladorDB_SQLiteResult PeladorDB_InsertScaleRow (PeladorDB_SQLiteResult* result, sqlite3* connection,
                                                            const PeladorDB_ScaleRow* row)
{
    return PeladorDB_InsertScaleRowKept (result, connection, nullptr, row);
}

extern "C" PeladorDB_SQLiteResult PeladorDB_InsertScaleRowKept (PeladorDB_SQLiteResult* result, sqlite3* connection,
                                                                sqlite3_stmt** kept, const PeladorDB_ScaleRow* row)
{
    if (connection == nullptr)
        return noConnection (result);

    if (row == nullptr)
        return makeResult (result, SQLITE_MISUSE, "No scale to insert");

    // The columns are named, never assumed: in a file migrated from an older layout
    // the added columns come last.
    Statement statement (connection, "INSERT INTO Scale(Id, Title, ShortTitle, Description, Author, Pitches, Period, "
                                     "RootFrequency, RootNote, WhiteKeysOnly, Mapping) "
                                     "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);", kept);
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
    return PeladorDB_ReadScaleRowByID (connection, id, nullptr);
}

extern "C" PeladorDB_ScaleRow* PeladorDB_ReadScaleRowByID (sqlite3* connection, const char* id, PeladorDB_SQLiteResult* result)
{
    if (connection == nullptr)
    {
        noConnection (result);
        return nullptr;
    }

    if (id == nullptr)
    {
        makeResult (result, SQLITE_DONE, "");
        return nullptr;
    }

    Statement statement (connection, "SELECT Title, ShortTitle, Description, Author, Pitches, Period, RootFrequency, "
                                     "RootNote, WhiteKeysOnly, Mapping FROM Scale WHERE Id = ?");
    if (! statement.isPrepared())
    {
        failedStatement (result, connection);
        return nullptr;
    }

    statement.bindText (1, id);

    auto* stmt = statement.get();
    const auto code = sqlite3_step (stmt);
    if (code != SQLITE_ROW)
    {
        if (code == SQLITE_DONE)
            makeResult (result, SQLITE_DONE, "");
        else
            failedStatement (result, connection);

        return nullptr;
    }

    // A text cut at a NUL would load as less than is stored, and a save would then write the
    // cut text over the whole one.
    for (const auto column : { 0, 1, 2, 3, 4, 5, 9 })
    {
        if (holdsNul (stmt, column))
        {
            makeResult (result, PeladorDB_TextWithNul, "a stored text holds a NUL byte");
            return nullptr;
        }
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
    {
        makeResult (result, SQLITE_NOMEM, "Could not allocate memory for PeladorDB_ScaleRow");
        return nullptr;
    }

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
    makeResult (result, SQLITE_DONE, "");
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

namespace
{
    /** Runs a prepared UPDATE of the row with one id. */
    PeladorDB_SQLiteResult stepUpdateOfOneRow (PeladorDB_SQLiteResult* result, sqlite3* connection, Statement& statement)
    {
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

    return stepUpdateOfOneRow (result, connection, statement);
}

extern "C" PeladorDB_SQLiteResult PeladorDB_UpdateScaleTexts (PeladorDB_SQLiteResult* result, sqlite3* connection,
                                                              const char* id, const char* title, const char* shortTitle,
                                                              const char* description)
{
    if (connection == nullptr)
        return noConnection (result);

    Statement statement (connection, "UPDATE Scale SET Title = ?, ShortTitle = ?, Description = ? WHERE Id = ?");
    if (! statement.isPrepared())
        return makeResult (result, statement.getPrepareCode(), sqlite3_errmsg (connection));

    statement.bindText (1, orEmpty (title));
    statement.bindText (2, orEmpty (shortTitle));
    statement.bindText (3, orEmpty (description));
    statement.bindText (4, orEmpty (id));

    return stepUpdateOfOneRow (result, connection, statement);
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

extern "C" PeladorDB_ScaleTitleArray PeladorDB_GetReadableScales (sqlite3* connection, PeladorDB_SQLiteResult* result)
{
    PeladorDB_SQLiteResult failure;
    auto titles = PeladorDB_GetAllScales (connection, &failure);

    if (result != nullptr)
        *result = failure;

    if (failure.code == SQLITE_DONE || ! isDamage (failure.code))
        return titles;

    std::free (titles.scales);
    return salvageTitles (connection, failure, result);
}

extern "C" PeladorDB_ScaleTitleArray PeladorDB_GetScalesFullTextSearch (sqlite3* connection, const char* query,
                                                                        PeladorDB_SQLiteResult* result)
{
    if (connection == nullptr)
    {
        noConnection (result);
        return { 0, nullptr };
    }

    auto prepared = prepareSearchCopy (result, connection);

    // A damaged file is searched in the rows that can be read, and the damage still reported.
    std::optional<PeladorDB_SQLiteResult> damage;

    if (isDamage (prepared.code))
    {
        reportFailedStatement (prepared.message);
        damage = prepared;
        prepared = salvageSearchCopy (result, connection);
    }

    if (prepared.code != SQLITE_OK)
    {
        reportFailedStatement (prepared.message);
        return { 0, nullptr };
    }

    // The index keeps no texts: the listed columns come from the copy, by rowid, the
    // index's hits first (CROSS JOIN keeps that order). Best match first by bm25's
    // score, rows of equal score in rowid order (the order FTS5's "ORDER BY rank"
    // gives), with each row's token count read from the same row of the copy instead
    // of by a lookup of its own, and the rows of each word counted once while the copy
    // stays the same (see ScaleSearchRank.h).
    // The hits are put in that order here rather than by "ORDER BY": SQLite's sorter
    // would copy every hit's texts into its records, which took a third of a search.
    const auto sql = std::string ("SELECT f.rowid, ") + scaleSearchRank::functionName
                     + "(ScaleFTS5, r.TokenCounts, ?1), r.Id, r.Title, r.ShortTitle FROM temp.ScaleFTS5 AS f "
                       "CROSS JOIN temp.ScaleSearchRows AS r ON r.RowNumber = f.rowid WHERE f.ScaleFTS5 MATCH ?1";
    std::optional<Statement> statement (std::in_place, connection, sql.c_str());

    // A connection opened elsewhere has no ranking function yet.
    if (! statement->isPrepared() && scaleSearchRank::registerFunction (connection) == SQLITE_OK)
        statement.emplace (connection, sql.c_str());

    if (! statement->isPrepared())
    {
        const auto* message = sqlite3_errmsg (connection);
        reportFailedStatement (message);
        makeResult (result, statement->getPrepareCode(), message);
        return { 0, nullptr };
    }

    // "-Id:" keeps the row ids out of the match. The query is bound, never pasted
    // into the statement.
    statement->bindText (1, std::string ("-Id:") + (query != nullptr ? query : ""));

    std::vector<SearchOrder> order;
    PeladorDB_SQLiteResult searched;
    auto titles = readTitles (connection, statement->get(), &searched, &order);
    sortTitles (titles, order);

    if (result != nullptr)
        *result = damage.has_value() && searched.code == SQLITE_DONE ? *damage : searched;

    return titles;
}
