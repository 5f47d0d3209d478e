#include "database/ScaleSearchRank.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace
{
    // bm25's constants.
    constexpr double k1 = 1.2;
    constexpr double b = 0.75;

    /** What a query needs once: the phrases' inverse document frequencies and the
        average row length. Kept as the query's auxiliary data. */
    struct QueryData
    {
        double averageTokens = 0.0;
        std::vector<double> inverseFrequencies;
        std::vector<double> frequencies;   // of the current row, per phrase
    };

    int countRow (const Fts5ExtensionApi*, Fts5Context*, void* userData)
    {
        ++*static_cast<sqlite3_int64*> (userData);
        return SQLITE_OK;
    }

    void deleteQueryData (void* data)
    {
        delete static_cast<QueryData*> (data);
    }

    int readQueryData (const Fts5ExtensionApi* api, Fts5Context* context, QueryData*& data)
    {
        data = static_cast<QueryData*> (api->xGetAuxdata (context, 0));
        if (data != nullptr)
            return SQLITE_OK;

        auto* made = new (std::nothrow) QueryData();
        if (made == nullptr)
            return SQLITE_NOMEM;

        const auto phraseCount = api->xPhraseCount (context);
        sqlite3_int64 rowCount = 0, tokenCount = 0;

        auto code = api->xRowCount (context, &rowCount);
        if (code == SQLITE_OK)
            code = api->xColumnTotalSize (context, -1, &tokenCount);
        if (code == SQLITE_OK)
            made->averageTokens = (double) tokenCount / (double) rowCount;

        for (int phrase = 0; code == SQLITE_OK && phrase < phraseCount; ++phrase)
        {
            sqlite3_int64 hits = 0;
            code = api->xQueryPhrase (context, phrase, &hits, countRow);

            // bm25's: a phrase found in more than half the rows still counts a little.
            auto inverseFrequency = std::log ((rowCount - hits + 0.5) / (hits + 0.5));
            if (inverseFrequency <= 0.0)
                inverseFrequency = 1e-6;

            made->inverseFrequencies.push_back (inverseFrequency);
        }

        made->frequencies.assign ((size_t) phraseCount, 0.0);

        if (code == SQLITE_OK)
            code = api->xSetAuxdata (context, made, deleteQueryData);   // frees it on failure too
        else
            delete made;

        if (code == SQLITE_OK)
            data = made;

        return code;
    }

    /** The row's token count from its "_docsize" entry: one SQLite varint per column,
        filling the entry exactly. False when the entry is not that. */
    bool readTokenCount (sqlite3_value* entry, int columnCount, int& tokens)
    {
        if (sqlite3_value_type (entry) != SQLITE_BLOB)
            return false;

        const auto* bytes = static_cast<const unsigned char*> (sqlite3_value_blob (entry));
        const auto size = sqlite3_value_bytes (entry);
        int offset = 0;
        tokens = 0;

        for (int column = 0; column < columnCount; ++column)
        {
            uint32_t value = 0;
            bool ended = false;

            // Sizes are 32-bit: at most five bytes, seven bits each, high bit "more".
            for (int length = 0; length < 5 && offset < size && ! ended; ++length)
            {
                const auto byte = bytes[offset++];
                value = (value << 7) | (byte & 0x7fu);
                ended = (byte & 0x80u) == 0;
            }

            if (! ended)
                return false;

            tokens += (int) value;
        }

        return offset == size;
    }

    void rankRow (const Fts5ExtensionApi* api, Fts5Context* context, sqlite3_context* result, int argumentCount,
                  sqlite3_value** arguments)
    {
        QueryData* data = nullptr;
        auto code = readQueryData (api, context, data);
        int instances = 0;

        if (code == SQLITE_OK)
        {
            std::fill (data->frequencies.begin(), data->frequencies.end(), 0.0);
            code = api->xInstCount (context, &instances);
        }

        for (int i = 0; code == SQLITE_OK && i < instances; ++i)
        {
            int phrase = 0, column = 0, offset = 0;
            code = api->xInst (context, i, &phrase, &column, &offset);

            if (code == SQLITE_OK)
                data->frequencies[(size_t) phrase] += 1.0;
        }

        int tokens = 0;

        if (code == SQLITE_OK && ! (argumentCount > 0 && readTokenCount (arguments[0], api->xColumnCount (context), tokens)))
            code = api->xColumnSize (context, -1, &tokens);

        if (code != SQLITE_OK)
        {
            sqlite3_result_error_code (result, code);
            return;
        }

        // bm25's formula, term by term in its order, so that every score (and so every
        // tie) is bm25's to the last bit.
        const auto rowTokens = (double) tokens;
        double score = 0.0;

        for (size_t phrase = 0; phrase < data->frequencies.size(); ++phrase)
        {
            const auto frequency = data->frequencies[phrase];
            score += data->inverseFrequencies[phrase]
                     * ((frequency * (k1 + 1.0)) / (frequency + k1 * (1 - b + b * rowTokens / data->averageTokens)));
        }

        sqlite3_result_double (result, -1.0 * score);
    }

    fts5_api* findFts5 (sqlite3* connection)
    {
        fts5_api* api = nullptr;
        sqlite3_stmt* statement = nullptr;

        if (sqlite3_prepare_v2 (connection, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK)
        {
            sqlite3_bind_pointer (statement, 1, &api, "fts5_api_ptr", nullptr);
            sqlite3_step (statement);
        }

        sqlite3_finalize (statement);
        return api;
    }
}

int scaleSearchRank::registerFunction (sqlite3* connection)
{
    auto* api = connection != nullptr ? findFts5 (connection) : nullptr;

    if (api == nullptr || api->iVersion < 2)
        return SQLITE_ERROR;

    return api->xCreateFunction (api, functionName, nullptr, rankRow, nullptr);
}
