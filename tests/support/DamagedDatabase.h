#pragma once

#include <juce_core/juce_core.h>
#include <sqlite3.h>

#include <string>
#include <vector>

/*  Damages one page of a database file as a failing disk or a crash in the middle of a write
    would: the middle leaf page of a table or index is overwritten with garbage, every other
    page stays readable. The file must be closed by every connection first. */
struct DamagedDatabase
{
    /** The leaf pages of the table or index, in page order, and the rows each holds. */
    struct LeafPage
    {
        int number = 0, rows = 0;
    };

    static std::vector<LeafPage> leafPagesOf (const juce::File& file, const char* objectName)
    {
        std::vector<LeafPage> pages;
        sqlite3* connection = nullptr;

        if (sqlite3_open (file.getFullPathName().toRawUTF8(), &connection) == SQLITE_OK)
        {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2 (connection, "SELECT pageno, ncell FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY pageno",
                                -1, &statement, nullptr);
            sqlite3_bind_text (statement, 1, objectName, -1, SQLITE_TRANSIENT);

            while (sqlite3_step (statement) == SQLITE_ROW)
                pages.push_back ({ sqlite3_column_int (statement, 0), sqlite3_column_int (statement, 1) });

            sqlite3_finalize (statement);
        }

        sqlite3_close (connection);
        return pages;
    }

    /** Overwrites the middle leaf page of the table or index; the page as it was, or an
        empty page when the object has fewer than three leaf pages (nothing is damaged). */
    static LeafPage damageMiddleLeafPage (const juce::File& file, const char* objectName)
    {
        const auto pages = leafPagesOf (file, objectName);

        if (pages.size() < 3)
            return {};

        const auto page = pages[pages.size() / 2];

        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);

        // The page size is the big-endian 16-bit number at offset 16 of the header.
        const auto* header = static_cast<const unsigned char*> (bytes.getData());
        const auto pageSize = (size_t) ((header[16] << 8) | header[17]);
        const auto start = (size_t) (page.number - 1) * pageSize;

        for (size_t i = 0; i < pageSize && start + i < bytes.getSize(); ++i)
            bytes[start + i] = (char) (0xa5 ^ (i * 31));

        file.replaceWithData (bytes.getData(), bytes.getSize());
        return page;
    }
};
