#pragma once

/*
    The ranking of the scale search: FTS5's own bm25 score, computed the same way
    (same formula, same constants, same order of operations, so the very same
    numbers), but with the row's token count taken from an argument instead of a
    lookup of its own.

    FTS5's bm25() reads each hit's token count with a statement of its own, row by
    row; for a search that finds thousands of rows that lookup is most of the cost
    of the search. The search hands the row's "_docsize" entry to ScaleSearchRank
    instead, from the copy of it that each row of the search copy keeps:

        ScaleSearchRank(ScaleFTS5, r.TokenCounts)

    (or joined from the "_docsize" table itself: ScaleSearchRank(ScaleFTS5, d.sz)).

    When the argument is not a readable entry (null, or not one size per column),
    the function asks FTS5 for the token count, exactly as bm25() does. Column
    weights are not taken: every column weighs 1, as in bm25() without arguments.

    bm25 weighs each phrase by the number of rows it is found in, which FTS5 can
    only tell by walking all of them: for a word found in every row, most of a
    search. Given the query text as a second argument,

        ScaleSearchRank(ScaleFTS5, r.TokenCounts, ?1) ... MATCH ?1

    the function keeps each word's count per connection and takes it from there
    while the search copy has not changed since (no row of the connection changed),
    so while the user types, only the new word is counted. This is only done for
    queries of the search's own form ("-Id:" and quoted words, see
    Database::toFullTextQuery); any other query is counted afresh.

    Scores are negative, best match lowest, as bm25()'s: ORDER BY score ascending.
*/

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scaleSearchRank
{
    /** The SQL name of the auxiliary function. */
    constexpr const char* functionName = "ScaleSearchRank";

    /** Registers the function with the connection's FTS5. Registering again adds
        another copy, so call it once per connection. SQLITE_OK, or SQLite's code
        when FTS5 is not there. */
    int registerFunction (sqlite3* connection);

    /** The words of a search query in the one form the search writes, "-Id:" before one
        quoted word or a bracketed list of them separated by single blanks, each with its
        quotes, in order (FTS5 numbers the phrases in that order). Nothing for any other
        query, whose phrases cannot be told apart by their text alone (prefixes, other
        columns, operators). */
    std::optional<std::vector<std::string>> wordsOfQuery (std::string_view query);
}
