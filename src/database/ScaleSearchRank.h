#pragma once

/*
    The ranking of the scale search: FTS5's own bm25 score, computed the same way
    (same formula, same constants, same order of operations, so the very same
    numbers), but with the row's token count taken from an argument instead of a
    lookup of its own.

    FTS5's bm25() reads each hit's token count with a statement of its own, row by
    row; for a search that finds thousands of rows that lookup is most of the cost
    of the search. The search query joins the index's "_docsize" table instead and
    hands the row's entry to ScaleSearchRank as its one argument:

        ScaleSearchRank(ScaleFTS5, d.sz)

    When the argument is not a readable entry (null, or not one size per column),
    the function asks FTS5 for the token count, exactly as bm25() does. Column
    weights are not taken: every column weighs 1, as in bm25() without arguments.

    Scores are negative, best match lowest, as bm25()'s: ORDER BY score ascending.
*/

#include <sqlite3.h>

namespace scaleSearchRank
{
    /** The SQL name of the auxiliary function. */
    constexpr const char* functionName = "ScaleSearchRank";

    /** Registers the function with the connection's FTS5. Registering again adds
        another copy, so call it once per connection. SQLITE_OK, or SQLite's code
        when FTS5 is not there. */
    int registerFunction (sqlite3* connection);
}
