// A row of a tuning library as another program (or a damaged disk) may have stored it: any bytes in
// its texts. The row is listed, searched for and loaded as pressing it in the browser does: into
// the program's current tuning, whose frequency table is then rebuilt from its texts.
//
// The input holds the row's texts separated by the byte 0x1E, in this order: title, short title,
// description, author, pitches (JSON), period, mapping (JSON); missing ones are empty.

#include "FuzzSupport.h"

#include "database/Database.h"
#include "model/Tuner.h"

#include <sqlite3.h>

#include <string_view>
#include <vector>

namespace
{
    constexpr const char* rowId = "0123456789abcdef0123456789abcdef";

    Database& library()
    {
        static auto* database = new Database (true, fuzz::usePrivateHome().getChildFile ("rows.sqlite3").getFullPathName(),
                                              [] (const juce::String&, const juce::String&) {});
        return *database;
    }

    std::vector<std::string_view> fieldsOf (const uint8_t* data, size_t size)
    {
        std::vector<std::string_view> fields;
        std::string_view rest (reinterpret_cast<const char*> (data), size);

        while (fields.size() < 7)
        {
            const auto end = rest.find ('\x1e');
            fields.push_back (rest.substr (0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr (end + 1);
        }

        return fields;
    }

    /** Stores the texts byte for byte, as other software may. */
    bool storeRow (const std::vector<std::string_view>& fields)
    {
        auto* connection = library().getConnection();
        sqlite3_exec (connection, "DELETE FROM Scale", nullptr, nullptr, nullptr);

        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2 (connection, "INSERT INTO Scale(Id, Title, ShortTitle, Description, Author, Pitches, Period, "
                                        "RootFrequency, RootNote, WhiteKeysOnly, Mapping) VALUES(?, ?, ?, ?, ?, ?, ?, -1, -1, 0, ?)",
                            -1, &statement, nullptr);
        sqlite3_bind_text (statement, 1, rowId, -1, SQLITE_STATIC);

        for (size_t i = 0; i < fields.size(); ++i)
            sqlite3_bind_text (statement, (int) i + 2, fields[i].data(), (int) fields[i].size(), SQLITE_TRANSIENT);

        const auto stored = sqlite3_step (statement) == SQLITE_DONE;
        sqlite3_finalize (statement);
        return stored;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseProgram();
    library();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto fields = fieldsOf (data, size);

    if (! storeRow (fields))
        return 0;

    for (const auto& entry : library().getScales ({}))
        juce::ignoreUnused (entry.title.size(), entry.shortTitle.size());

    const auto titles = library().getScaleTitles ({});

    for (size_t i = 0; i < titles.size(); ++i)
        juce::ignoreUnused (titles[i].title.size());

    // Searching for the stored title, as typed (or pasted) into the search field.
    juce::ignoreUnused (library().getScales (fuzz::toText (reinterpret_cast<const uint8_t*> (fields[0].data()), fields[0].size())));

    if (auto loaded = library().loadScale (rowId))
    {
        auto& processor = fuzz::programProcessor();
        processor.rootData.currentTuning->setState (*loaded);
        processor.undoManager.clearUndoHistory();

        const Tuner tuner (processor.rootData);

        for (int note = 0; note < 128; ++note)
            juce::ignoreUnused (tuner.getFrequencyForMidiNote (note, 1, 8192));

        // What loaded must store and load back.
        if (library().updateScale (*loaded).code != SQLITE_DONE || library().loadScale (rowId) == nullptr)
            std::abort();
    }

    fuzz::deliverPendingMessages();
    return 0;
}
