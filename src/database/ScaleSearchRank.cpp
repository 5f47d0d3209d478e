#include "database/ScaleSearchRank.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

    /** How many rows each word of recent searches is found in, kept per connection while
        the search copy stays as it was: a word's count means walking every row that has it,
        and while the user types, every search repeats the words before the last one. */
    struct WordRowCounts
    {
        static constexpr size_t maxWords = 256;

        /** The connection's count of changed rows when the counts were taken: every change
            of the copy (taking in another program's rows, the triggers of a save) changes
            rows, so the counts belong to that one state of the copy. */
        sqlite3_int64 changeCount = -1;
        std::unordered_map<std::string, sqlite3_int64> rowsByWord;

        /** Forgets the counts of any other state of the copy. */
        void keepOnly (sqlite3_int64 currentChangeCount)
        {
            if (changeCount != currentChangeCount)
                rowsByWord.clear();

            changeCount = currentChangeCount;
        }

        std::optional<sqlite3_int64> find (const std::string& word) const
        {
            const auto known = rowsByWord.find (word);
            return known != rowsByWord.end() ? std::optional<sqlite3_int64> (known->second) : std::nullopt;
        }

        void keep (const std::string& word, sqlite3_int64 rows) noexcept
        {
            // Called from SQLite: no exception may leave. Without memory the count is merely
            // not kept.
            try
            {
                if (rowsByWord.size() >= maxWords)
                    rowsByWord.clear();

                rowsByWord[word] = rows;
            }
            catch (const std::bad_alloc&)
            {
                rowsByWord.clear();
            }
        }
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

    /** The query's words, each one phrase, when the function was given the query and the
        words are the query's phrases one for one. */
    std::optional<std::vector<std::string>> wordsOfPhrases (const Fts5ExtensionApi* api, Fts5Context* context,
                                                            sqlite3_value* queryArgument)
    {
        if (queryArgument == nullptr || sqlite3_value_type (queryArgument) != SQLITE_TEXT)
            return std::nullopt;

        const auto* text = reinterpret_cast<const char*> (sqlite3_value_text (queryArgument));
        std::optional<std::vector<std::string>> words;

        try
        {
            words = scaleSearchRank::wordsOfQuery (std::string_view (text, (size_t) sqlite3_value_bytes (queryArgument)));
        }
        catch (const std::bad_alloc&)
        {
            return std::nullopt; // counted afresh
        }

        // A quoted word without any letter or digit ("!") is no phrase at all: the rest
        // would be numbered differently.
        if (! words || (int) words->size() != api->xPhraseCount (context))
            return std::nullopt;

        return words;
    }

    int readQueryData (const Fts5ExtensionApi* api, Fts5Context* context, sqlite3_context* result,
                       sqlite3_value* queryArgument, QueryData*& data)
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

        // The rows of a word counted before, while the copy is the same, are not counted again.
        auto* counts = static_cast<WordRowCounts*> (api->xUserData (context));
        const auto words = counts != nullptr ? wordsOfPhrases (api, context, queryArgument) : std::nullopt;

        if (words)
            counts->keepOnly (sqlite3_total_changes64 (sqlite3_context_db_handle (result)));

        for (int phrase = 0; code == SQLITE_OK && phrase < phraseCount; ++phrase)
        {
            sqlite3_int64 hits = 0;
            const auto* word = words ? &(*words)[(size_t) phrase] : nullptr;
            const auto known = word != nullptr ? counts->find (*word) : std::nullopt;

            if (known)
            {
                hits = *known;
            }
            else
            {
                code = api->xQueryPhrase (context, phrase, &hits, countRow);

                if (code == SQLITE_OK && word != nullptr)
                    counts->keep (*word, hits);
            }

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
        auto code = readQueryData (api, context, result, argumentCount > 1 ? arguments[1] : nullptr, data);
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

    // FTS5 deletes the counts with the function, when the connection closes; a function it
    // could not take leaves them to us.
    auto* counts = new (std::nothrow) WordRowCounts();
    const auto code = api->xCreateFunction (api, functionName, counts, rankRow,
                                            [] (void* data) { delete static_cast<WordRowCounts*> (data); });

    if (code != SQLITE_OK)
        delete counts;

    return code;
}

std::optional<std::vector<std::string>> scaleSearchRank::wordsOfQuery (std::string_view query)
{
    constexpr std::string_view prefix = "-Id:";

    if (query.substr (0, prefix.size()) != prefix)
        return std::nullopt;

    query.remove_prefix (prefix.size());
    const auto bracketed = ! query.empty() && query.front() == '(';

    if (bracketed)
    {
        if (query.size() < 2 || query.back() != ')')
            return std::nullopt;

        query = query.substr (1, query.size() - 2);
    }

    std::vector<std::string> words;

    while (! query.empty())
    {
        if (! words.empty())
        {
            if (query.front() != ' ')
                return std::nullopt;

            query.remove_prefix (1);
        }

        // A quoted word ends at a quote that is not doubled.
        if (query.empty() || query.front() != '"')
            return std::nullopt;

        size_t end = 1;

        for (;; ++end)
        {
            if (end >= query.size())
                return std::nullopt;

            if (query[end] == '"')
            {
                if (end + 1 < query.size() && query[end + 1] == '"')
                    ++end;
                else
                    break;
            }
        }

        words.emplace_back (query.substr (0, end + 1));
        query.remove_prefix (end + 1);
    }

    if (words.empty() || (words.size() > 1 && ! bracketed))
        return std::nullopt;

    return words;
}
