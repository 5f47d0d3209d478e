#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

/*  Rows stored in a tuning library as another program could have stored them, past the checks
    of this program's own writers. Call them inside ASSERT_NO_FATAL_FAILURE. */
namespace rawrow
{
    /** A row whose title, short title, description, author, pitches, period and mapping are the
        SQL expressions in `columns`, in that order. */
    inline void insertWithColumns (sqlite3* connection, const std::string& id, const std::string& columns)
    {
        const auto sql = "INSERT INTO Scale(Id, Title, ShortTitle, Description, Author, Pitches, Period, Mapping, "
                         "RootFrequency, RootNote, WhiteKeysOnly) VALUES('" + id + "', " + columns + ", -1, -1, 0)";
        ASSERT_EQ (sqlite3_exec (connection, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }

    /** A row with the title (also its short title) and the pitch list and mapping texts as they are. */
    inline void insertWithLists (sqlite3* connection, const std::string& id, const std::string& title,
                                 const char* pitches, const char* mapping)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2 (connection, "INSERT INTO Scale(Id, Title, ShortTitle, Description, Author, Pitches, Period, "
                                        "RootFrequency, RootNote, WhiteKeysOnly, Mapping) "
                                        "VALUES(?1, ?2, ?2, '', '', ?3, '2/1', -1, -1, 0, ?4)",
                            -1, &statement, nullptr);
        sqlite3_bind_text (statement, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text (statement, 2, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text (statement, 3, pitches, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text (statement, 4, mapping, -1, SQLITE_TRANSIENT);
        const auto stepped = sqlite3_step (statement);
        sqlite3_finalize (statement);
        ASSERT_EQ (stepped, SQLITE_DONE) << sqlite3_errmsg (connection);
    }
}
