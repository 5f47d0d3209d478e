#pragma once

/*
    One tuning-database file ("user.sqlite3" or "public.sqlite3") seen from the
    rest of the program.

    Design:
    - Rows are PeladorDB rows (see PeladorDB.h); this class translates between them
      and the state tree: a stored scale loads as a detached "Tuning" tree, and a
      tuning is stored as a row whose pitches are sorted by value and whose custom
      mapping refers to pitches by their position in that sorted list.
    - The public database is not shipped as a file: the first public Database of a
      process for a given file drops its table and fills it again from the tuning
      collections embedded in the program (see PublicDB.h).
    - Lookups that find nothing answer empty (null tuning, empty list, no id);
      failures of the library have already been written to standard error.
    - What is stored is what loads back: texts, pitch expressions and names, the
      period and the mapping are stored whole (only the lists cut titles to their
      fixed width).
    - Another program (or another instance) may use the same file at the same time:
      connections wait for each other's locks, changes that belong together are
      one transaction, and searching writes nothing to the file.
    - Whatever changes the rows through this connection (this class, the library's
      functions on it, plain SQL) is told to the listeners afterwards, once for a
      run of changes, from the message loop.
    - Message thread only.
*/

#include "database/PeladorDB.h"
#include "database/PeladorJson.h"
#include "database/ScaleTitleList.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TunerTextCache;
class TuningData;

namespace peladordb
{
    /** One entry of a list of scales. */
    struct ScaleTitle
    {
        std::string id;
        std::string title;
        std::string shortTitle;
    };

    /** One row in memory, built from a tuning before it is stored. */
    struct Scale
    {
        std::string id;
        std::string title;
        std::string shortTitle;
        std::string description;
        std::string author;
        std::vector<Pitch> pitches;           // sorted by value, texts whole
        std::string period;
        std::optional<double> rootFrequency;
        std::optional<int> rootNote;
        bool whiteKeysOnly = false;
        std::string mapping;                  // "null", or a JSON array of sorted pitch positions

        bool operator== (const Scale& other) const
        {
            return id == other.id && title == other.title && shortTitle == other.shortTitle
                && description == other.description && author == other.author && pitches == other.pitches
                && period == other.period && rootFrequency == other.rootFrequency && rootNote == other.rootNote
                && whiteKeysOnly == other.whiteKeysOnly && mapping == other.mapping;
        }

        bool operator!= (const Scale& other) const { return ! operator== (other); }
    };

    /** Conversions from the library's C records. */
    class PeladorDB
    {
    public:
        std::vector<ScaleTitle> toScaleTitles (const PeladorDB_ScaleTitleArray& titles) const;
    };
}

class Database : private juce::AsyncUpdater
{
public:
    /** Hears that rows of the library were added, changed or deleted through this
        connection. Told from the message loop after the change, once for all the
        changes made since the last call (an import of thousands of files is one). */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void libraryChanged (Database& database) = 0;
    };

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Counts the row changes made through this connection (rolled back ones too): a
        reader that noted it when it read the rows knows whether they may have changed. */
    juce::uint64 getChangeCount() const noexcept { return changeCount; }

    /** Receives the title and text of an error that the user should see. By default
        the error is shown in an asynchronous native warning box. */
    using ErrorReporter = std::function<void (const juce::String& title, const juce::String& message)>;

    /** Opens (creating when missing, with its folders) the file at path. A public
        database (isUserDatabase false) is rebuilt from the embedded collections the
        first time the process opens that file. A failure is reported as "Error
        opening database" with SQLite's message; the object then stays usable as far
        as its connection allows. */
    Database (bool isUserDatabase, const juce::String& path, ErrorReporter errorReporterToUse = {});
    ~Database();

    /** A list of scales and, when the file could not be read whole, why. */
    struct ScaleList
    {
        std::vector<peladordb::ScaleTitle> scales;
        juce::String error;    // empty when the list is complete
    };

    /** Every row (empty search) in title order, or the rows matching the words of
        the search text, best match first. Each word is searched for literally; only
        the first maxSearchLength characters of the text are searched. A damaged file
        lists the rows that can still be read, with the error. */
    ScaleList listScales (const juce::String& search) const;

    /** The scales of listScales. A failure is also shown through the error reporter
        ("Error reading database"), once until a listing succeeds again, so that a
        list that lacks rows never goes unexplained. */
    std::vector<peladordb::ScaleTitle> getScales (const juce::String& search) const;

    /** The rows of getScales (same rows, order, texts and error reporting) as one
        block without an allocation per row: for lists read at every keystroke. */
    peladordb::ScaleTitleList getScaleTitles (const juce::String& search) const;

    /** Stores the tuning as a new row with the given metadata; with keepId (and a
        tuning that has an id) the row keeps the tuning's id, else it gets a new one.
        Returns the row's id, or nothing when the insert failed. */
    std::optional<std::string> addScale (const TuningData& tuning, const juce::String& title,
                                         const juce::String& shortTitle, const juce::String& description,
                                         const juce::String& author, bool keepId);

    /** Stores the tuning under a new id with its own title, short title and
        description and an empty author. */
    std::optional<std::string> addScale (const TuningData& tuning);

    /** Rewrites the row with the tuning's scale id. Code 101 is success; a tuning
        whose row is gone (or that was never stored) gives PeladorDB_NoSuchScale, so
        that it is not taken for saved. */
    PeladorDB_SQLiteResult updateScale (const TuningData& tuning);

    /** Renames the row with the id: only its title, short title and description change, so
        what another program stored in it meanwhile stays. PeladorDB_NoSuchScale when no row
        has the id. */
    PeladorDB_SQLiteResult updateScaleTexts (const juce::String& id, const juce::String& title,
                                             const juce::String& shortTitle, const juce::String& description);

    /** The row with the id as a new detached tuning without undo manager, or null:
        when no row has the id, when the file could not be read (getLastError then
        says why), or when a stored text is not valid UTF-8 or holds a NUL, or its
        pitch list or mapping is not JSON at all (getLastRefusal then says so): such a
        row was not written by this program, and is refused rather than guessed at, as
        loading less than is stored would let a save write that over the row. */
    std::shared_ptr<TuningData> loadScale (const juce::String& id) const;

    /** The row that updateScale (and addScale, with its own id and texts) writes for the
        tuning: its pitches sorted by value with their texts whole, a custom mapping as
        positions in that order, its texts, roots and white-keys flag as it holds them. A caller
        that asks after every change may pass the text cache it keeps, so that only the texts
        that changed are read again. */
    static peladordb::Scale makeRow (const TuningData& tuning, TunerTextCache* textCache = nullptr);

    /** What the file holds under an id. */
    struct StoredRow
    {
        enum class State { found, missing, unreadable };

        State state = State::unreadable;

        /** When found: the row as makeRow gives it for the tuning that loadScale makes of it, so
            that it compares field by field with makeRow of a tuning as shown: a root the row
            lacks reads as the default a load gives, a key that points nowhere as null. */
        peladordb::Scale row;
    };

    /** Reads the row with the id as loadScale does. Missing only when the file could be read and
        no row has the id; a file that cannot be read, or a row that loadScale refuses, is
        unreadable and claims nothing. Leaves getLastError and getLastRefusal as they were: no
        action of the user's asked for this read. */
    StoredRow readStoredRow (const juce::String& id) const;

    /** A number that moves whenever another connection (another program or instance) has
        committed changes to the file; this connection's own changes are counted by
        getChangeCount instead. Nothing when the file cannot be read now. */
    std::optional<juce::int64> getOtherConnectionsVersion() const;

    /** Deletes the row with the id; 101 also when no row has it. */
    PeladorDB_SQLiteResult deleteScale (const juce::String& id);

    /** Starts a write transaction for a run of adds that belong together (an import of many
        files): its rows are written to the disk once, at the commit, rather than once each.
        Another program's writes wait for it, so a long run is cut into several. */
    PeladorDB_SQLiteResult beginTransaction();

    /** Commits (or rolls back) the transaction begun with beginTransaction. */
    PeladorDB_SQLiteResult endTransaction (bool commit);

    /** Whether a transaction is open on the connection; SQLite rolls one back by itself after
        some failures (a full disk), which loses every row added in it. */
    bool isInTransaction() const;

    /** Drops the table, re-creates it and fills it from the embedded collections,
        all in one transaction: another program reading the file meanwhile sees the
        old rows or the new ones, never a half-filled table. The constructor of the
        first public Database of a process does this. A user database refuses. */
    PeladorDB_SQLiteResult rebuildFromCollections();

    /** Whether a result is a success: codes 0 and 101 (SQLITE_DONE). */
    static bool succeeded (const PeladorDB_SQLiteResult& result) noexcept;

    bool isUserDatabase() const noexcept { return userDatabase; }
    const std::string& getPath() const noexcept { return path; }
    juce::String getFileName() const;

    /** The open connection, or null when opening failed. */
    sqlite3* getConnection() const noexcept { return connection; }

    /** The message of the failure met while opening, empty when opening went well. */
    const juce::String& getOpenError() const noexcept { return openError; }

    /** SQLite's reason for the failure of the last listing, load, add, update or
        delete; empty when it succeeded (a load that found no row succeeded). */
    const juce::String& getLastError() const noexcept { return lastError; }

    /** Why the last load refused a row that the file gave (its texts are not valid
        UTF-8, its lists are not JSON); empty when it did not. */
    const juce::String& getLastRefusal() const noexcept { return lastRefusal; }

    static constexpr const char* unreadableTextMessage = "its stored texts are not valid UTF-8";
    static constexpr const char* unreadablePitchesMessage = "its stored pitch list is not valid JSON";
    static constexpr const char* unreadableMappingMessage = "its stored key mapping is not valid JSON";

    /** The longest search text searched, in characters. FTS5's cost grows with the
        square of the number of words; no title or description needs more. */
    static constexpr int maxSearchLength = 256;

    static constexpr const char* readErrorTitle = "Error reading database";

    /** The text of a search prepared for the full-text query: every blank-separated
        word as one quoted FTS5 string (quotes inside doubled), so user text is never
        read as query syntax; several words are grouped in parentheses so that the
        library's "-Id:" filter covers all of them. Empty when the text has no words. */
    static std::string toFullTextQuery (const juce::String& search);

    /** Whether a stored id can key a row in the program: not empty, valid UTF-8. Lists
        leave out rows without such an id. */
    static bool isUsableId (std::string_view id) noexcept;

private:
    PeladorDB_SQLiteResult openAndPrepareTable();
    PeladorDB_ScaleTitleArray readTitles (const juce::String& search) const;
    void reportListError (const juce::String& error) const;
    void showError (const juce::String& title, const juce::String& message) const;
    const PeladorDB_SQLiteResult& remember (const PeladorDB_SQLiteResult& result) const;
    void handleAsyncUpdate() override;
    void watchRowChanges();
    static bool hasBeenRebuilt (const std::string& path);
    static void markRebuilt (const std::string& path);

    const bool userDatabase;
    const std::string path;
    sqlite3* connection = nullptr;
    sqlite3_stmt* keptInsert = nullptr;   // prepared at the first add, finalized before closing
    juce::String openError;
    ErrorReporter errorReporter;
    mutable juce::String lastError, lastRefusal, reportedListError;
    juce::uint64 changeCount = 0;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (Database)
};
