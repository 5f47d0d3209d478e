#include "database/Database.h"

#include "database/PublicDB.h"
#include "model/FileText.h"
#include "model/IDs.h"
#include "model/TunerTextCache.h"
#include "model/TuningData.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

namespace
{
    bool isSuccess (const PeladorDB_SQLiteResult& result) noexcept
    {
        return result.code == SQLITE_OK || result.code == SQLITE_DONE;
    }

    PeladorDB_SQLiteResult makeResult (int code, const char* message)
    {
        PeladorDB_SQLiteResult result;
        PeladorDB_CreateSQLiteResult (&result, code, message);
        return result;
    }

    juce::File fileAt (const std::string& path)
    {
        // getChildFile keeps an absolute path as it is and resolves a relative one.
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
    }

    /** For each key of a custom mapping, the position in the stored (value-sorted) pitch list
        of the first pitch in tree order with the key's uuid, or null. storedOrder holds the
        tree positions of the pitches in stored order. */
    std::string toMappingJson (const TuningData& tuning, const std::vector<int>& storedOrder, TunerTextCache* textCache)
    {
        if (! tuning.mapping.modeEnabled.get())
            return "null";

        // Ranks come from the very order that is stored, so pitches of equal value still point
        // at the row's own order. Keys are matched to pitches as the frequency table matches them,
        // in n log n: a search of the pitches per key grew with the product of the two counts.
        std::vector<size_t> storedPositionOfTreePosition (storedOrder.size());

        for (size_t i = 0; i < storedOrder.size(); ++i)
            storedPositionOfTreePosition[(size_t) storedOrder[i]] = i;

        const auto& mapping = tuning.mapping;
        const auto& scaleNode = tuning.scale.state;
        const auto keyPositions = textCache != nullptr ? textCache->readPitchPositionOfEachKey (mapping.state, scaleNode)
                                                       : mapping.getPitchPositionOfEachKey (scaleNode);
        auto array = nlohmann::json::array();

        for (const auto& position : keyPositions)
        {
            if (position.has_value())
                array.push_back (storedPositionOfTreePosition[(size_t) *position]);
            else
                array.push_back (nullptr);
        }

        return array.dump();
    }

    /** A mapping element as an index into the pitch list: integers as they are,
        booleans and reals converted; anything else, or an index outside the list,
        gives nothing. */
    std::optional<size_t> pitchIndexOf (const nlohmann::json& element, size_t pitchCount)
    {
        double number = 0.0;

        if (element.is_boolean())
            number = element.get<bool>() ? 1.0 : 0.0;
        else if (element.is_number())
            number = std::trunc (element.get<double>());
        else
            return std::nullopt;

        if (number < 0.0 || number >= (double) pitchCount)
            return std::nullopt;

        return (size_t) number;
    }

    /** The stored mapping as JSON, or nothing when the text is not JSON at all (cut short):
        loading it as an automatic mapping would let the next save write "null" over it. An
        empty text (the column of a file older than the column) is no mapping. */
    std::optional<nlohmann::json> readMappingJson (const std::string& text)
    {
        if (text.empty())
            return nlohmann::json();

        auto parsed = nlohmann::json::parse (text, nullptr, false);

        if (parsed.is_discarded())
            return std::nullopt;

        return parsed;
    }

    void applyMappingJson (TuningData& tuning, const nlohmann::json& parsed)
    {
        if (parsed.is_null())
        {
            tuning.mapping.modeEnabled = false;
            return;
        }

        if (! parsed.is_array())
            return;

        tuning.mapping.modeEnabled = true;

        const auto pitches = tuning.scale.getPitches (false);

        for (const auto& element : parsed)
        {
            juce::ValueTree keyNode (IDs::Key);
            tuning.mapping.state.appendChild (keyNode, nullptr);

            KeyData key (keyNode, nullptr);
            const auto index = pitchIndexOf (element, pitches.size());

            // A fresh uuid matches no pitch: the key stays unmapped.
            key.pitchUuid = index ? pitches[*index]->uuid.get() : juce::Uuid();
        }
    }

    std::string toUtf8 (const juce::String& text)
    {
        return text.toStdString();
    }

    /** The tree positions of the scale's pitches in ascending order of value, as getPitches (true)
        orders them. */
    std::vector<int> storedOrderOf (const ScaleData& scale, TunerTextCache* textCache)
    {
        return ScaleData::getOrderByValue (textCache != nullptr ? textCache->readPitchValues (scale.state)
                                                                : scale.getPitchValues());
    }

    /** The row that stores a tuning: pitches sorted by value (expression and name,
        whole), the custom mapping as positions in that order. */
    peladordb::Scale toPeladorDBScale (const TuningData& tuning, TunerTextCache* textCache = nullptr)
    {
        peladordb::Scale row;
        const auto& scale = tuning.scale;

        // Read from the nodes: a wrapper per pitch would read each pitch's uuid for nothing, and an
        // import stores thousands of scales.
        std::vector<juce::ValueTree> treeOrder;
        treeOrder.reserve ((size_t) scale.state.getNumChildren());

        for (const auto& child : scale.state)
            if (child.hasType (IDs::Pitch))
                treeOrder.push_back (child);

        const auto storedOrder = storedOrderOf (scale, textCache);
        row.pitches.reserve (storedOrder.size());

        for (auto position : storedOrder)
        {
            const auto& pitch = treeOrder[(size_t) position];
            row.pitches.push_back ({ toUtf8 (pitch[IDs::expression].toString()), toUtf8 (pitch[IDs::name].toString()) });
        }

        row.mapping = toMappingJson (tuning, storedOrder, textCache);
        row.id = toUtf8 (scale.id.get());
        row.title = toUtf8 (scale.title.get());
        row.shortTitle = toUtf8 (scale.shortTitle.get());
        row.description = toUtf8 (scale.description.get());
        row.author = toUtf8 (scale.author.get());
        row.period = toUtf8 (scale.period.get());
        row.rootFrequency = tuning.rootFrequency.get();
        row.rootNote = tuning.rootNote.get();
        row.whiteKeysOnly = tuning.ignoreBlackKeys.get();
        return row;
    }

    /** A listed title as valid UTF-8: what is not UTF-8 shows as replacement characters
        (such a row is listed, so that it can be deleted, but loadScale refuses it). */
    std::string asUtf8 (std::string_view bytes)
    {
        if (FileText::isValidUtf8 (bytes.data(), bytes.size()))
            return std::string (bytes);

        return FileText::toDisplayText (bytes).toStdString();
    }

    /** A text field of a library record (cut to its width, not always ended by a 0). */
    std::string_view fieldText (const char* field, size_t width)
    {
        return { field, strnlen (field, width) };
    }

    /** The row's texts and values; its pitches are read on their own (readPitchJson). */
    peladordb::Scale toRow (const PeladorDB_ScaleRow& stored)
    {
        peladordb::Scale row;
        row.id = stored.id;
        row.title = stored.title;
        row.shortTitle = stored.shortTitle;
        row.description = stored.description;
        row.author = stored.author;
        row.period = stored.period;

        if (stored.rootFrequency != -1.0)
            row.rootFrequency = stored.rootFrequency;

        if (stored.rootNote != -1)
            row.rootNote = stored.rootNote;

        row.whiteKeysOnly = stored.whiteKeysOnly != 0;
        row.mapping = stored.mapping;
        return row;
    }

    /** The library's view of a row; the texts stay owned by the row. */
    PeladorDB_ScaleRow toLibraryRow (const peladordb::Scale& row, const std::string& pitchesJson)
    {
        return { row.id.c_str(), row.title.c_str(), row.shortTitle.c_str(), row.description.c_str(),
                 row.author.c_str(), pitchesJson.c_str(), row.period.c_str(), row.rootFrequency.value_or (-1.0),
                 row.rootNote.value_or (-1), row.whiteKeysOnly ? 1 : 0, row.mapping.c_str() };
    }

    std::set<std::string>& rebuiltPublicFiles()
    {
        static std::set<std::string> files;
        return files;
    }
}

//==============================================================================
std::vector<peladordb::ScaleTitle> peladordb::PeladorDB::toScaleTitles (const PeladorDB_ScaleTitleArray& titles) const
{
    std::vector<ScaleTitle> list;

    if (titles.scales == nullptr)
        return list;

    list.reserve (titles.count);

    for (size_t i = 0; i < titles.count; ++i)
    {
        const auto& entry = titles.scales[i];

        // Titles handed on are valid UTF-8, whatever other software stored; every text is
        // copied once, as a list of the whole library is made at each keystroke. The id stays
        // as stored: it is the key of the row.
        // A row whose id is not text could be neither loaded nor deleted: it is left out with
        // the rows that have none.
        const auto id = fieldText (entry.id, sizeof (entry.id));

        list.push_back ({ Database::isUsableId (id) ? std::string (id) : std::string(),
                          asUtf8 (fieldText (entry.title, sizeof (entry.title))),
                          asUtf8 (fieldText (entry.shortTitle, sizeof (entry.shortTitle))) });
    }

    return list;
}

//==============================================================================
Database::Database (bool isUserDatabase, const juce::String& pathToUse, ErrorReporter errorReporterToUse)
    : userDatabase (isUserDatabase), path (pathToUse.toStdString()), errorReporter (std::move (errorReporterToUse))
{
    const auto result = openAndPrepareTable();
    watchRowChanges();

    if (isSuccess (result))
        return;

    openError = juce::String::fromUTF8 (result.message);
    showError ("Error opening database", openError);

    // Lists that fail for the same reason later need not say it again.
    reportedListError = openError;
}

void Database::showError (const juce::String& title, const juce::String& message) const
{
    if (errorReporter)
        errorReporter (title, message);
    else
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

const PeladorDB_SQLiteResult& Database::remember (const PeladorDB_SQLiteResult& result) const
{
    lastError = isSuccess (result) ? juce::String() : juce::String::fromUTF8 (result.message);

    // Some failures come without a text of their own.
    if (! isSuccess (result) && lastError.isEmpty())
        lastError = juce::String::fromUTF8 (sqlite3_errstr (result.code));

    return result;
}

Database::~Database()
{
    if (connection != nullptr)
        sqlite3_update_hook (connection, nullptr, nullptr);

    // SQLite keeps a connection open while a statement of it is left.
    PeladorDB_FinalizeKeptStatement (&keptInsert);
    PeladorDB_CloseDatabase (connection);
}

void Database::watchRowChanges()
{
    if (connection == nullptr)
        return;

    // The hook sees every row written through the connection, whoever wrote it: the lists of
    // the rows follow an import, a save and a delete alike, without each writer having to
    // tell them. It runs inside SQLite's step, where nothing may use the connection, so the
    // listeners are told later, once for the whole run of changes.
    sqlite3_update_hook (connection, [] (void* self, int, const char* database, const char* table, sqlite3_int64)
    {
        if (std::strcmp (table, "Scale") != 0 || std::strcmp (database, "main") != 0)
            return;

        auto& owner = *static_cast<Database*> (self);
        ++owner.changeCount;
        owner.triggerAsyncUpdate();
    }, this);
}

void Database::handleAsyncUpdate()
{
    listeners.call ([this] (Listener& listener) { listener.libraryChanged (*this); });
}

PeladorDB_SQLiteResult Database::openAndPrepareTable()
{
    // Creating the file first also creates its folders; SQLite would not.
    const auto file = fileAt (path);
    if (! file.existsAsFile())
        file.create();

    PeladorDB_SQLiteResult result;
    if (! isSuccess (PeladorDB_OpenDatabase (&result, &connection, path.c_str())))
        return result;

    if (! userDatabase && ! hasBeenRebuilt (path))
    {
        result = rebuildFromCollections();
        if (isSuccess (result))
            markRebuilt (path);
        return result;
    }

    // Migrating in one write transaction keeps two programs that open an old file
    // at once from adding the same column twice. When no write transaction can be
    // had (a read-only file), the table is still checked, only without one.
    const bool inTransaction = isSuccess (PeladorDB_BeginTransaction (nullptr, connection));
    PeladorDB_CreateScaleTable (&result, connection, false);

    if (inTransaction && ! isSuccess (PeladorDB_EndTransaction (nullptr, connection, isSuccess (result))))
        PeladorDB_EndTransaction (nullptr, connection, false);

    return result;
}

PeladorDB_SQLiteResult Database::rebuildFromCollections()
{
    PeladorDB_SQLiteResult result;

    if (connection == nullptr)
        return makeResult (SQLITE_MISUSE, openError.toRawUTF8());

    // The user's own scales are never replaced by the collections.
    if (userDatabase)
        return makeResult (SQLITE_MISUSE, "Only the public database is rebuilt");

    if (! isSuccess (PeladorDB_BeginTransaction (&result, connection)))
        return result;

    if (! isSuccess (PeladorDB_CreateScaleTable (&result, connection, true)))
    {
        PeladorDB_EndTransaction (nullptr, connection, false);
        return result;
    }

    publicDB::importTuningsFromBinaryData (*this);

    PeladorDB_SQLiteResult commit;
    if (! isSuccess (PeladorDB_EndTransaction (&commit, connection, true)))
    {
        PeladorDB_EndTransaction (nullptr, connection, false);
        return commit;
    }

    return result;
}

// The rebuild happens once per process for each public file; in the program
// there is one such file, so this is "once per process".
bool Database::hasBeenRebuilt (const std::string& filePath)
{
    return rebuiltPublicFiles().count (toUtf8 (fileAt (filePath).getFullPathName())) > 0;
}

void Database::markRebuilt (const std::string& filePath)
{
    rebuiltPublicFiles().insert (toUtf8 (fileAt (filePath).getFullPathName()));
}

//==============================================================================
std::string Database::toFullTextQuery (const juce::String& search)
{
    const auto* blanks = " \t\n\v\f\r";

    // Typed or pasted text (the clipboard holds whatever another program put there) is
    // checked as every outside text is: JUCE's strings misread some invalid bytes.
    const auto valid = FileText::isValidText (search) ? search : FileText::toDisplayText (search.toRawUTF8());

    // Cut in characters, not bytes: never inside a UTF-8 sequence. A word cut in two
    // is left out, as it would find nothing; a single long word is searched for its start.
    auto text = valid.substring (0, maxSearchLength);

    if (valid.length() > maxSearchLength && ! juce::CharacterFunctions::isWhitespace (valid[maxSearchLength])
        && text.containsAnyOf (blanks))
        text = text.substring (0, text.lastIndexOfAnyOf (blanks));

    juce::StringArray words;
    words.addTokens (text, blanks, "");
    words.removeEmptyStrings();

    std::string query;

    if (words.size() > 1)
        query += '(';

    for (const auto& word : words)
    {
        if (&word != words.begin())
            query += ' ';

        query += '"';
        for (const auto c : toUtf8 (word))
        {
            if (c == '"')
                query += '"';
            query += c;
        }
        query += '"';
    }

    if (words.size() > 1)
        query += ')';

    return query;
}

bool Database::isUsableId (std::string_view id) noexcept
{
    return ! id.empty() && FileText::isValidUtf8 (id.data(), id.size());
}

PeladorDB_ScaleTitleArray Database::readTitles (const juce::String& search) const
{
    if (connection == nullptr)
    {
        lastError = openError.isNotEmpty() ? openError : juce::String ("No database connection");
        return { 0, nullptr };
    }

    const auto query = toFullTextQuery (search);

    PeladorDB_SQLiteResult result;
    auto titles = query.empty() ? PeladorDB_GetReadableScales (connection, &result)
                                : PeladorDB_GetScalesFullTextSearch (connection, query.c_str(), &result);
    remember (result);
    return titles;
}

Database::ScaleList Database::listScales (const juce::String& search) const
{
    auto titles = readTitles (search);
    auto list = peladordb::PeladorDB().toScaleTitles (titles);
    std::free (titles.scales);

    list.erase (std::remove_if (list.begin(), list.end(), [] (const auto& entry) { return entry.id.empty(); }), list.end());
    return { std::move (list), lastError };
}

std::vector<peladordb::ScaleTitle> Database::getScales (const juce::String& search) const
{
    auto list = listScales (search);
    reportListError (list.error);
    return std::move (list.scales);
}

peladordb::ScaleTitleList Database::getScaleTitles (const juce::String& search) const
{
    peladordb::ScaleTitleList list (readTitles (search));
    reportListError (lastError);
    return list;
}

juce::String Database::getFileName() const
{
    return fileAt (path).getFileName();
}

void Database::reportListError (const juce::String& error) const
{
    // The list is asked for often (per keystroke while searching): the same failure
    // is shown once, and again only after the file could be read in between.
    if (error == reportedListError)
        return;

    reportedListError = error;

    if (error.isNotEmpty())
        showError (readErrorTitle, "The scales of " + getFileName() + " could not all be read (" + error
                                       + "). Only those that could be read are listed.");
}

std::optional<std::string> Database::addScale (const TuningData& tuning, const juce::String& title,
                                               const juce::String& shortTitle, const juce::String& description,
                                               const juce::String& author, bool keepId)
{
    if (connection == nullptr)
    {
        remember (makeResult (SQLITE_MISUSE, openError.toRawUTF8()));
        return std::nullopt;
    }

    auto row = toPeladorDBScale (tuning);
    row.title = toUtf8 (title);
    row.shortTitle = toUtf8 (shortTitle);
    row.description = toUtf8 (description);
    row.author = toUtf8 (author);

    if (! keepId || row.id.empty())
    {
        char* newId = PeladorDB_GetUUIDString();
        row.id = newId != nullptr ? newId : "";
        std::free (newId);

        if (row.id.size() != 32)
        {
            remember (makeResult (PeladorDB_UuidError, "UUID NULL or wrong length"));
            return std::nullopt;
        }
    }

    // The texts go in whole; the library's fixed-width records would cut pitch
    // expressions, names, the period and long mappings.
    const auto pitchesJson = peladordb::toPitchJson (row.pitches);
    const auto libraryRow = toLibraryRow (row, pitchesJson);

    PeladorDB_SQLiteResult result;
    if (! isSuccess (remember (PeladorDB_InsertScaleRowKept (&result, connection, &keptInsert, &libraryRow))))
        return std::nullopt;

    return row.id;
}

std::optional<std::string> Database::addScale (const TuningData& tuning)
{
    return addScale (tuning, tuning.scale.title.get(), tuning.scale.shortTitle.get(), tuning.scale.description.get(),
                     {}, false);
}

PeladorDB_SQLiteResult Database::updateScale (const TuningData& tuning)
{
    if (connection == nullptr)
        return remember (makeResult (SQLITE_MISUSE, openError.toRawUTF8()));

    const auto row = toPeladorDBScale (tuning);
    const auto pitchesJson = peladordb::toPitchJson (row.pitches);
    const auto libraryRow = toLibraryRow (row, pitchesJson);

    PeladorDB_SQLiteResult result;
    return remember (PeladorDB_UpdateScaleRow (&result, connection, &libraryRow));
}

PeladorDB_SQLiteResult Database::updateScaleTexts (const juce::String& id, const juce::String& title,
                                                   const juce::String& shortTitle, const juce::String& description)
{
    if (connection == nullptr)
        return remember (makeResult (SQLITE_MISUSE, openError.toRawUTF8()));

    PeladorDB_SQLiteResult result;
    return remember (PeladorDB_UpdateScaleTexts (&result, connection, id.toRawUTF8(), toUtf8 (title).c_str(),
                                                 toUtf8 (shortTitle).c_str(), toUtf8 (description).c_str()));
}

bool Database::succeeded (const PeladorDB_SQLiteResult& result) noexcept
{
    return isSuccess (result);
}

PeladorDB_SQLiteResult Database::beginTransaction()
{
    if (connection == nullptr)
        return remember (makeResult (SQLITE_MISUSE, openError.toRawUTF8()));

    PeladorDB_SQLiteResult result;
    return remember (PeladorDB_BeginTransaction (&result, connection));
}

PeladorDB_SQLiteResult Database::endTransaction (bool commit)
{
    if (connection == nullptr)
        return remember (makeResult (SQLITE_MISUSE, openError.toRawUTF8()));

    PeladorDB_SQLiteResult result;
    return remember (PeladorDB_EndTransaction (&result, connection, commit));
}

bool Database::isInTransaction() const
{
    return connection != nullptr && sqlite3_get_autocommit (connection) == 0;
}

std::shared_ptr<TuningData> Database::loadScale (const juce::String& id) const
{
    if (connection == nullptr)
    {
        remember (makeResult (SQLITE_MISUSE, openError.toRawUTF8()));
        return nullptr;
    }

    PeladorDB_SQLiteResult result;
    lastRefusal = {};
    auto* stored = PeladorDB_ReadScaleRowByID (connection, id.toRawUTF8(), &result);
    remember (result);

    // The file was read; the row's texts are what cannot be taken as they are.
    if (result.code == PeladorDB_TextWithNul)
    {
        lastError = {};
        lastRefusal = unreadableTextMessage;
    }

    if (stored == nullptr)
        return nullptr;

    const auto row = toRow (*stored);
    const auto* pitchesText = stored->pitches != nullptr ? stored->pitches : "";
    const bool pitchesAreText = FileText::isValidUtf8 (pitchesText, std::strlen (pitchesText));
    const auto storedPitches = peladordb::readPitchJson (pitchesText);
    std::free (stored);

    // Every text goes through the strict check: JUCE would misread some bytes that are not
    // UTF-8 (an overlong NUL makes its strings write past their ends), and a row holding
    // them was not written by this program. The pitches' texts come out of a JSON reader that
    // is as strict (it refuses what is not UTF-8, surrogates included), except for the NUL
    // that a JSON escape spells, which would cut the text short.
    const std::optional<juce::String> texts[] = { FileText::fromUtf8 (row.id), FileText::fromUtf8 (row.title),
                                                  FileText::fromUtf8 (row.shortTitle), FileText::fromUtf8 (row.description),
                                                  FileText::fromUtf8 (row.author), FileText::fromUtf8 (row.period),
                                                  FileText::fromUtf8 (row.mapping) };

    const auto isWholeText = [] (const std::string& text) { return text.find ('\0') == std::string::npos; };
    const bool pitchTextsAreWhole = ! storedPitches.has_value()
                                 || std::all_of (storedPitches->begin(), storedPitches->end(), [&] (const auto& pitch)
                                    {
                                        return isWholeText (pitch.expression) && isWholeText (pitch.name);
                                    });

    if (! pitchesAreText || ! pitchTextsAreWhole
        || std::any_of (std::begin (texts), std::end (texts), [] (const auto& text) { return ! text.has_value(); }))
    {
        lastRefusal = unreadableTextMessage;
        return nullptr;
    }

    // A list that is no JSON at all (cut short, or JSON that no reader takes) is refused as
    // unreadable text is: loading it as no pitches, or no mapping, would let a save destroy it.
    const auto mapping = readMappingJson (row.mapping);

    if (! storedPitches.has_value() || ! mapping.has_value())
    {
        lastRefusal = ! storedPitches.has_value() ? unreadablePitchesMessage : unreadableMappingMessage;
        return nullptr;
    }

    auto tuning = std::make_shared<TuningData> (juce::ValueTree (IDs::Tuning), nullptr);
    auto& scale = tuning->scale;

    scale.database = userDatabase ? DatabaseType::User : DatabaseType::Public;
    scale.id = *texts[0];
    scale.title = *texts[1];
    scale.shortTitle = *texts[2];
    scale.description = *texts[3];
    scale.author = *texts[4];
    scale.period = *texts[5];

    // Stored in ascending value order, so the loaded tree order is ascending too.
    for (const auto& storedPitch : *storedPitches)
    {
        juce::ValueTree pitchNode (IDs::Pitch);
        PitchData pitch (pitchNode, nullptr);
        pitch.expression = juce::String::fromUTF8 (storedPitch.expression.c_str());

        if (const auto name = juce::String::fromUTF8 (storedPitch.name.c_str()); name.isNotEmpty())
            pitch.name = name;

        scale.state.appendChild (pitchNode, nullptr);
    }

    if (row.rootFrequency)
        tuning->rootFrequency = *row.rootFrequency;

    if (row.rootNote)
        tuning->rootNote = *row.rootNote;

    tuning->ignoreBlackKeys = row.whiteKeysOnly;

    applyMappingJson (*tuning, *mapping);

    tuning->dirty = false;
    return tuning;
}

peladordb::Scale Database::makeRow (const TuningData& tuning, TunerTextCache* textCache)
{
    return toPeladorDBScale (tuning, textCache);
}

Database::StoredRow Database::readStoredRow (const juce::String& id) const
{
    // The reasons kept for the user's last action stay theirs.
    const juce::ScopedValueSetter<juce::String> keepError (lastError, lastError);
    const juce::ScopedValueSetter<juce::String> keepRefusal (lastRefusal, lastRefusal);

    if (connection == nullptr || id.isEmpty())
        return {};

    if (const auto loaded = loadScale (id))
        return { StoredRow::State::found, toPeladorDBScale (*loaded) };

    // Only a read that found no row says so; a row that cannot be handed out is still there.
    if (lastError.isEmpty() && lastRefusal.isEmpty())
        return { StoredRow::State::missing, {} };

    return {};
}

std::optional<juce::int64> Database::getOtherConnectionsVersion() const
{
    if (connection == nullptr)
        return std::nullopt;

    sqlite3_stmt* statement = nullptr;
    std::optional<juce::int64> version;

    if (sqlite3_prepare_v2 (connection, "PRAGMA main.data_version", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step (statement) == SQLITE_ROW)
        version = (juce::int64) sqlite3_column_int64 (statement, 0);

    sqlite3_finalize (statement);
    return version;
}

PeladorDB_SQLiteResult Database::deleteScale (const juce::String& id)
{
    PeladorDB_SQLiteResult result;
    return remember (PeladorDB_DeleteScaleByID (&result, connection, id.toRawUTF8()));
}
