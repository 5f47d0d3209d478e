#pragma once

/*
    PeladorDB: the small C library that keeps scales in one SQLite table.

    Design:
    - One table "Scale" (no key, no index) holds one row per scale; the pitch list
      is JSON text in "Pitches" and the key mapping JSON text in "Mapping".
    - Functions are free, keep no state and take no locks; a connection is used by
      one thread at a time.
    - Every function that changes the database reports through a
      PeladorDB_SQLiteResult: an SQLite result code (0 and 101 mean success) or one
      of the library's own codes below, and a short message.
    - Everything handed out through a pointer (id texts, JSON texts, scale records
      with their pitch arrays, title lists) is allocated with malloc; the caller
      releases it with free. Statements are finalized on every path.
    - Texts are cut to the fixed widths of the records, counted in UTF-8 bytes; a
      cut never splits a UTF-8 sequence, so a cut text is always valid UTF-8 when
      its source was. Callers that must not lose anything (the Database class) use
      PeladorDB_ScaleRow, whose texts are whole.
    - Searches use a full-text copy of the table that lives in the connection's
      private temporary database, never in the shared file. The connection's own
      changes reach it at once; after another program's changes, only the rows
      that differ are indexed again at the next search.
    - User text only ever reaches SQLite as a bound parameter.
*/

#include <sqlite3.h>
#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The library's own result codes. */
enum
{
    PeladorDB_UuidError = 1001,          /* no usable new id */
    PeladorDB_StatementMemoryError = 1002, /* no memory for a statement's texts */
    PeladorDB_TitleArrayMemoryError = -1, /* no memory for a title list */
    PeladorDB_NoSuchScale = 1003,         /* an update found no row with the id */
    PeladorDB_TextWithNul = 1004          /* a stored text holds a NUL byte, which would cut it short */
};

/* Result of every function that changes the database. */
typedef struct PeladorDB_SQLiteResult
{
    int code;
    char message[64];
} PeladorDB_SQLiteResult;

/* One pitch of a scale: its text and an optional name. */
typedef struct PeladorDB_Pitch
{
    char expression[32];
    char name[16];
} PeladorDB_Pitch;

/* One row of the Scale table. rootFrequency and rootNote are -1 when not stored. */
typedef struct PeladorDB_Scale
{
    char id[33];
    char title[32];
    char shortTitle[16];
    char description[512];
    char author[16];
    char period[32];
    double rootFrequency;
    int rootNote;
    int whiteKeysOnly;
    size_t pitchCount;
    PeladorDB_Pitch* pitches;
    char mapping[256];
} PeladorDB_Scale;

/* One row with every text whole, as stored: pitches is the Pitches JSON text.
   Given to PeladorDB_InsertScaleRow and PeladorDB_UpdateScaleRow (texts borrowed),
   and returned by PeladorDB_GetScaleRowByID as one malloc'd block that holds the
   texts too (one free releases everything). */
typedef struct PeladorDB_ScaleRow
{
    const char* id;
    const char* title;
    const char* shortTitle;
    const char* description;
    const char* author;       /* null is stored as SQL NULL */
    const char* pitches;
    const char* period;
    double rootFrequency;     /* -1: none (an update keeps the stored value) */
    int rootNote;             /* -1: none (an update keeps the stored value) */
    int whiteKeysOnly;
    const char* mapping;
} PeladorDB_ScaleRow;

typedef struct PeladorDB_ScaleTitle
{
    char id[33];
    char title[32];
    char shortTitle[16];
} PeladorDB_ScaleTitle;

typedef struct PeladorDB_ScaleTitleArray
{
    size_t count;
    PeladorDB_ScaleTitle* scales;
} PeladorDB_ScaleTitleArray;

typedef struct PeladorDB_PitchArray
{
    size_t count;
    PeladorDB_Pitch* pitches;
} PeladorDB_PitchArray;

/* ---- Records ---------------------------------------------------------------- */

/** Copies at most width - 1 bytes of text (null reads as empty) into destination and
    terminates it, backing off so that no UTF-8 sequence is split. */
void PeladorDB_CopyText (char* destination, size_t width, const char* text);

/** The number of bytes of text that fit in maxBytes without splitting a UTF-8 sequence. */
size_t PeladorDB_Utf8PrefixLength (const char* text, size_t maxBytes);

void PeladorDB_CreateSQLiteResult (PeladorDB_SQLiteResult* result, int code, const char* text);

/** Fills a pitch record; name may be null or empty for a pitch without a name. */
void PeladorDB_CreatePitch (PeladorDB_Pitch* pitch, const char* expression, const char* name);

/* ---- Connection ------------------------------------------------------------- */

/** Opens (and creates when missing) the database file. On failure the connection is
    closed and *connection set to null. The result is also written to *result when
    result is not null. */
PeladorDB_SQLiteResult PeladorDB_OpenDatabase (PeladorDB_SQLiteResult* result, sqlite3** connection, const char* path);

/** Closes the connection; closing null does nothing. */
int PeladorDB_CloseDatabase (sqlite3* connection);

/** Adds the columns older files lack, then creates the table (or, with rebuild,
    drops and re-creates it), its indices and the change log that lets searches of
    other connections take in changes row by row (table "ScaleChange" and three
    triggers; a read-only file goes without). Each added column is written to
    standard error; nothing is written when there was nothing to add. A migration
    that fails for another reason than a missing table is reported on standard
    error and returned as the result. Run it inside PeladorDB_BeginTransaction when
    other programs may open the same file, so that two of them never migrate at once. */
PeladorDB_SQLiteResult PeladorDB_CreateScaleTable (PeladorDB_SQLiteResult* result, sqlite3* connection, bool rebuild);

/** Groups the following changes into one transaction, so that a rebuild is seen by
    others (the other program sharing the file) whole or not at all, and costs one
    disk sync instead of one per row. */
PeladorDB_SQLiteResult PeladorDB_BeginTransaction (PeladorDB_SQLiteResult* result, sqlite3* connection);

/** Commits (or, with commit false, rolls back) the transaction begun last. */
PeladorDB_SQLiteResult PeladorDB_EndTransaction (PeladorDB_SQLiteResult* result, sqlite3* connection, bool commit);

/* ---- Ids and pitch JSON ----------------------------------------------------- */

/** A new time-based id: 32 lowercase hexadecimal digits (malloc'd), or null. */
char* PeladorDB_GetUUIDString (void);

/** The compact JSON text of the pitch list (malloc'd), or null on failure. */
char* PeladorDB_PitchArrayToJsonString (const PeladorDB_Pitch* pitches, size_t count);

/** The pitch records of a JSON text; {0, null} when the text is not a JSON array. */
PeladorDB_PitchArray PeladorDB_ParsePitchArrayJson (const char* text);

/* ---- Rows ------------------------------------------------------------------- */

/** Inserts a row under the given id. Texts are stored whole; author null is stored
    as SQL NULL. */
PeladorDB_SQLiteResult PeladorDB_CreateScaleWithID (PeladorDB_SQLiteResult* result, sqlite3* connection,
                                                    const char* id, const char* title, const char* shortTitle,
                                                    const char* description, const char* author,
                                                    double rootFrequency, const PeladorDB_Pitch* pitches,
                                                    size_t pitchCount, const char* period, int rootNote,
                                                    bool whiteKeysOnly, const char* mapping);

/** Inserts a row under a new id and returns that id (malloc'd), whatever the insert's
    result; null (with code 1001) when no id could be made. */
char* PeladorDB_CreateScale (sqlite3* connection, const char* title, const char* shortTitle,
                             const char* description, const char* author, double rootFrequency,
                             const PeladorDB_Pitch* pitches, size_t pitchCount, const char* period,
                             int rootNote, bool whiteKeysOnly, const char* mapping,
                             PeladorDB_SQLiteResult* result);

/** Inserts a row with its texts whole. */
PeladorDB_SQLiteResult PeladorDB_InsertScaleRow (PeladorDB_SQLiteResult* result, sqlite3* connection,
                                                 const PeladorDB_ScaleRow* row);

/** As PeladorDB_InsertScaleRow, for callers that insert many rows (an import of thousands of
    files): the statement is prepared into *kept at the first call and used again by the later
    ones. Every call, successful or not, leaves it reset with its parameters cleared. The caller
    owns it and finalizes it with PeladorDB_FinalizeKeptStatement before closing the connection
    (which refuses to close while a statement is left). */
PeladorDB_SQLiteResult PeladorDB_InsertScaleRowKept (PeladorDB_SQLiteResult* result, sqlite3* connection,
                                                     sqlite3_stmt** kept, const PeladorDB_ScaleRow* row);

/** Finalizes a statement kept by PeladorDB_InsertScaleRowKept and sets *kept to null; null does nothing. */
void PeladorDB_FinalizeKeptStatement (sqlite3_stmt** kept);

/** Rewrites the row with row->id, texts whole; root values of -1 leave the stored
    ones unchanged. No row with the id is a failure (PeladorDB_NoSuchScale). */
PeladorDB_SQLiteResult PeladorDB_UpdateScaleRow (PeladorDB_SQLiteResult* result, sqlite3* connection,
                                                 const PeladorDB_ScaleRow* row);

/** Rewrites only the title, short title and description of the row with the id (a rename):
    its pitches, period, roots and mapping stay as stored, whoever wrote them last. No row with
    the id is a failure (PeladorDB_NoSuchScale). */
PeladorDB_SQLiteResult PeladorDB_UpdateScaleTexts (PeladorDB_SQLiteResult* result, sqlite3* connection, const char* id,
                                                   const char* title, const char* shortTitle, const char* description);

/** The row with the id, texts whole (NULL texts read as empty, NULL roots as -1),
    in one malloc'd block; null when there is no such row, or when one of its texts
    holds a NUL byte (a C string would end there: the rest would be lost to a caller
    that saves what it read). */
PeladorDB_ScaleRow* PeladorDB_GetScaleRowByID (sqlite3* connection, const char* id);

/** As PeladorDB_GetScaleRowByID, and tells a missing row (null with code 101) from
    a failure to read (null with SQLite's code and message, e.g. a damaged page) and
    from a row whose texts cannot be handed out whole (null with PeladorDB_TextWithNul). */
PeladorDB_ScaleRow* PeladorDB_ReadScaleRowByID (sqlite3* connection, const char* id, PeladorDB_SQLiteResult* result);

/** The row with the id (malloc'd, with its pitch array), or null. A mapping text
    longer than the record's field is not cut into invalid JSON: the field is left
    empty, and PeladorDB_GetScaleMappingByID gives the whole text. */
PeladorDB_Scale* PeladorDB_GetScaleByID (sqlite3* connection, const char* id);

/** The whole Mapping text of the row with the id (malloc'd), or null when there is
    no such row or the column is NULL. */
char* PeladorDB_GetScaleMappingByID (sqlite3* connection, const char* id);

/** Rewrites the row with the record's id; root values of -1 leave the stored ones
    unchanged. No row with the id is a failure (PeladorDB_NoSuchScale), so that a
    caller never takes an unsaved scale for saved. */
PeladorDB_SQLiteResult PeladorDB_UpdateScale (PeladorDB_SQLiteResult* result, sqlite3* connection,
                                              const PeladorDB_Scale* scale);

/** As PeladorDB_UpdateScale, with the mapping text given whole instead of the
    record's fixed-width field (for mappings longer than 255 bytes). */
PeladorDB_SQLiteResult PeladorDB_UpdateScaleWithMapping (PeladorDB_SQLiteResult* result, sqlite3* connection,
                                                         const PeladorDB_Scale* scale, const char* mapping);

/** Deletes the row with the id; 101 also when no row has it. */
PeladorDB_SQLiteResult PeladorDB_DeleteScaleByID (PeladorDB_SQLiteResult* result, sqlite3* connection,
                                                  const char* id);

/* ---- Lists ------------------------------------------------------------------ */

/** The number of rows, or -1 when the statement fails. */
int PeladorDB_GetNumberOfScales (sqlite3* connection);

/** Id, title and short title of every row, ordered by title (byte order). */
PeladorDB_ScaleTitleArray PeladorDB_GetAllScales (sqlite3* connection, PeladorDB_SQLiteResult* result);

/** As PeladorDB_GetAllScales, but a damaged file still lists every row that can be
    read (in title order) while the result reports the damage. */
PeladorDB_ScaleTitleArray PeladorDB_GetReadableScales (sqlite3* connection, PeladorDB_SQLiteResult* result);

/** Rows matching the FTS5 query "-Id:" + query, best match first (FTS5's bm25 score;
    rows of equal score in the order they were stored). The query is FTS5
    query syntax: callers quote user words (see Database::getScales). The search
    runs on a full-text copy in the connection's temporary database, brought up to
    date first with the rows that changed since the last search. */
PeladorDB_ScaleTitleArray PeladorDB_GetScalesFullTextSearch (sqlite3* connection, const char* query,
                                                             PeladorDB_SQLiteResult* result);

#ifdef __cplusplus
}
#endif
