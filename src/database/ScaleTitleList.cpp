/*
 * Wraps the library's block of fixed-width scale title records without copying them. The
 * constructor compacts the block in place, keeping only rows with usable ids. It also decodes
 * titles that are not UTF-8 into a map keyed by each field's address, so operator[] returns views
 * either into the records or into that map.
 */
#include "database/ScaleTitleList.h"

#include "database/Database.h"
#include "model/FileText.h"

#include <cstring>

namespace peladordb
{
    ScaleTitleList::ScaleTitleList (PeladorDB_ScaleTitleArray titles)
        : entries (titles.scales)
    {
        if (titles.scales == nullptr)
            return;

        // Fields need not end in a zero byte: strnlen stops at the record's width.
        auto textOfField = [] (const char* field, size_t width) { return std::string_view (field, strnlen (field, width)); };

        for (size_t i = 0; i < titles.count; ++i)
        {
            const auto& entry = titles.scales[i];

            // A row without an id (or one that is not text) could be neither loaded nor deleted.
            if (! Database::isUsableId (textOfField (entry.id, sizeof (entry.id))))
                continue;

            // Kept rows move down over dropped ones. For rows A, bad, C, row C is copied to index
            // 1 and count ends at 2; entries past count are never read.
            auto& kept = titles.scales[count++];
            if (&kept != &entry)
                kept = entry;

            for (auto* field : { kept.title, kept.shortTitle })
            {
                const auto width = field == kept.title ? sizeof (kept.title) : sizeof (kept.shortTitle);

                // This runs after the move, so the map key is the kept record's field address, the
                // one textOf later looks up.
                if (const auto text = textOfField (field, width); ! FileText::isValidUtf8 (text.data(), text.size()))
                    decoded[field] = FileText::toDisplayText (text).toStdString();
            }
        }
    }

    std::string_view ScaleTitleList::textOf (const char* field, size_t width) const
    {
        // Most lists hold no invalid text, and an empty map skips the lookup.
        if (! decoded.empty())
            if (const auto found = decoded.find (field); found != decoded.end())
                return found->second;

        return { field, strnlen (field, width) };
    }

    ScaleTitleView ScaleTitleList::operator[] (size_t index) const
    {
        const auto& entry = entries.get()[index];
        return { textOf (entry.id, sizeof (entry.id)), textOf (entry.title, sizeof (entry.title)),
                 textOf (entry.shortTitle, sizeof (entry.shortTitle)) };
    }
}
