#include "database/ScaleTitleList.h"

#include "database/Database.h"

#include <cstring>

namespace peladordb
{
    ScaleTitleList::ScaleTitleList (PeladorDB_ScaleTitleArray titles)
        : entries (titles.scales)
    {
        if (titles.scales == nullptr)
            return;

        auto isUtf8 = [] (const char* field, size_t width)
        {
            return juce::CharPointer_UTF8::isValidString (field, (int) strnlen (field, width));
        };

        for (size_t i = 0; i < titles.count; ++i)
        {
            const auto& entry = titles.scales[i];

            // A row without an id could be neither loaded nor deleted.
            if (entry.id[0] == '\0')
                continue;

            auto& kept = titles.scales[count++];
            if (&kept != &entry)
                kept = entry;

            for (auto* field : { kept.title, kept.shortTitle })
            {
                const auto width = field == kept.title ? sizeof (kept.title) : sizeof (kept.shortTitle);

                if (! isUtf8 (field, width))
                    decoded[field] = Database::decodeStoredText (std::string (field, strnlen (field, width))).toStdString();
            }
        }
    }

    std::string_view ScaleTitleList::textOf (const char* field, size_t width) const
    {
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
