#pragma once

/*
    A list of scales as the browser shows it: id, title and short title of each row,
    kept in the one block the library read them into.

    The browser reads a list of the whole library at every keystroke in its search
    field. A list of strings costs two allocations per row to build and as many to
    free; this one costs none per row: the entries are views into the library's
    records. Texts that are not valid UTF-8 (stored by other software) are decoded
    for showing once, when the list is made, and kept beside it.

    Texts are cut to the records' widths, as every list of the library is; the ids
    are the rows' keys as stored.
*/

#include "database/PeladorDB.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace peladordb
{
    /** One entry of a ScaleTitleList; valid while the list is. */
    struct ScaleTitleView
    {
        std::string_view id;
        std::string_view title;
        std::string_view shortTitle;
    };

    class ScaleTitleList
    {
    public:
        ScaleTitleList() = default;

        /** Takes over the library's list (freed with it), drops entries without an id
            (or one that is not text) and decodes texts that are not UTF-8 as lists
            show them. */
        explicit ScaleTitleList (PeladorDB_ScaleTitleArray titles);

        size_t size() const noexcept { return count; }
        bool empty() const noexcept { return count == 0; }

        ScaleTitleView operator[] (size_t index) const;

    private:
        struct Free
        {
            void operator() (PeladorDB_ScaleTitle* titles) const noexcept { std::free (titles); }
        };

        std::string_view textOf (const char* field, size_t width) const;

        std::unique_ptr<PeladorDB_ScaleTitle, Free> entries;
        size_t count = 0;
        std::map<const char*, std::string> decoded;   // by the field they replace
    };
}
