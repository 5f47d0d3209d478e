#include "database/Database.h"

#include "database/PublicDB.h"
#include "model/IDs.h"
#include "model/TuningData.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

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

    /** For each key of a custom mapping, the position in the stored (value-sorted)
        pitch list of the first pitch in tree order with the key's uuid, or null. */
    std::string toMappingJson (const TuningData& tuning,
                               const std::vector<std::shared_ptr<PitchData>>& sortedPitches)
    {
        if (! tuning.mapping.modeEnabled.get())
            return "null";

        const auto treePitches = tuning.scale.getPitches (false);

        // Ranks come from the very list that is stored, matched by node, so pitches
        // of equal value still point at the row's own order.
        auto storedPositionOf = [&sortedPitches] (const PitchData& pitch) -> std::optional<size_t>
        {
            for (size_t i = 0; i < sortedPitches.size(); ++i)
                if (sortedPitches[i]->state == pitch.state)
                    return i;
            return std::nullopt;
        };

        auto array = nlohmann::json::array();

        for (const auto& key : tuning.mapping.getKeys())
        {
            const auto wanted = key->pitchUuid.get();
            nlohmann::json element = nullptr;

            for (const auto& pitch : treePitches)
            {
                if (pitch->uuid.get() == wanted)
                {
                    if (auto position = storedPositionOf (*pitch))
                        element = *position;
                    break;
                }
            }

            array.push_back (element);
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

    void applyMappingJson (TuningData& tuning, const std::string& text)
    {
        const auto parsed = nlohmann::json::parse (text, nullptr, false);

        if (parsed.is_discarded() || parsed.is_null())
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

    /** The row that stores a tuning: pitches sorted by value, the custom mapping as
        positions in that order. */
    peladordb::Scale toPeladorDBScale (const TuningData& tuning)
    {
        peladordb::Scale row;
        const auto& scale = tuning.scale;

        const auto sortedPitches = scale.getPitches (true);
        row.pitches.reserve (sortedPitches.size());

        for (const auto& pitch : sortedPitches)
        {
            PeladorDB_Pitch record;
            PeladorDB_CreatePitch (&record, pitch->expression.get().toRawUTF8(), nullptr);
            row.pitches.push_back (record);
        }

        row.mapping = toMappingJson (tuning, sortedPitches);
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

    /** The row of a library record; the mapping comes whole from the database when
        it was too long for the record. */
    peladordb::Scale toRow (const PeladorDB_Scale& record, sqlite3* connection)
    {
        peladordb::Scale row;
        row.id = record.id;
        row.title = record.title;
        row.shortTitle = record.shortTitle;
        row.description = record.description;
        row.author = record.author;
        row.pitches.assign (record.pitches, record.pitches + (record.pitches != nullptr ? record.pitchCount : 0));
        row.period = record.period;

        if (record.rootFrequency != -1.0)
            row.rootFrequency = record.rootFrequency;

        if (record.rootNote != -1)
            row.rootNote = record.rootNote;

        row.whiteKeysOnly = record.whiteKeysOnly != 0;
        row.mapping = record.mapping;

        if (row.mapping.empty())
        {
            if (auto* whole = PeladorDB_GetScaleMappingByID (connection, record.id))
            {
                row.mapping = whole;
                std::free (whole);
            }
        }

        return row;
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
        list.push_back ({ std::string (entry.id, strnlen (entry.id, sizeof (entry.id))),
                          std::string (entry.title, strnlen (entry.title, sizeof (entry.title))),
                          std::string (entry.shortTitle, strnlen (entry.shortTitle, sizeof (entry.shortTitle))) });
    }

    return list;
}

//==============================================================================
Database::Database (bool isUserDatabase, const juce::String& pathToUse, ErrorReporter errorReporter)
    : userDatabase (isUserDatabase), path (pathToUse.toStdString())
{
    const auto result = openAndPrepareTable();

    if (isSuccess (result))
        return;

    openError = juce::String::fromUTF8 (result.message);

    if (errorReporter)
        errorReporter ("Error opening database", openError);
    else
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error opening database", openError);
}

Database::~Database()
{
    PeladorDB_CloseDatabase (connection);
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

    const bool rebuild = ! userDatabase && ! hasBeenRebuilt (path);

    if (! rebuild)
        return PeladorDB_CreateScaleTable (&result, connection, false);

    // The drop, the re-creation and the refill are one transaction: another
    // program reading the file meanwhile sees the old rows or the new ones.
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

    markRebuilt (path);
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
    juce::StringArray words;
    words.addTokens (search, " \t\n\v\f\r", "");
    words.removeEmptyStrings();

    std::string query;

    for (const auto& word : words)
    {
        if (! query.empty())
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

    return query;
}

std::vector<peladordb::ScaleTitle> Database::getScales (const juce::String& search) const
{
    if (connection == nullptr)
        return {};

    const auto query = toFullTextQuery (search);

    PeladorDB_SQLiteResult result;
    auto titles = query.empty() ? PeladorDB_GetAllScales (connection, &result)
                                : PeladorDB_GetScalesFullTextSearch (connection, query.c_str(), &result);

    auto list = peladordb::PeladorDB().toScaleTitles (titles);
    std::free (titles.scales);

    list.erase (std::remove_if (list.begin(), list.end(), [] (const auto& entry) { return entry.id.empty(); }), list.end());
    return list;
}

std::optional<std::string> Database::addScale (const TuningData& tuning, const juce::String& title,
                                               const juce::String& shortTitle, const juce::String& description,
                                               const juce::String& author, bool keepId)
{
    if (connection == nullptr)
        return std::nullopt;

    auto row = toPeladorDBScale (tuning);
    row.title = toUtf8 (title);
    row.shortTitle = toUtf8 (shortTitle);
    row.description = toUtf8 (description);
    row.author = toUtf8 (author);

    const auto rootFrequency = row.rootFrequency.value_or (-1.0);
    const auto rootNote = row.rootNote.value_or (-1);

    PeladorDB_SQLiteResult result;
    std::string id;

    if (keepId && ! row.id.empty())
    {
        PeladorDB_CreateScaleWithID (&result, connection, row.id.c_str(), row.title.c_str(), row.shortTitle.c_str(),
                                     row.description.c_str(), row.author.c_str(), rootFrequency, row.pitches.data(),
                                     row.pitches.size(), row.period.c_str(), rootNote, row.whiteKeysOnly,
                                     row.mapping.c_str());
        id = row.id;
    }
    else
    {
        char* newId = PeladorDB_CreateScale (connection, row.title.c_str(), row.shortTitle.c_str(),
                                             row.description.c_str(), row.author.c_str(), rootFrequency,
                                             row.pitches.data(), row.pitches.size(), row.period.c_str(), rootNote,
                                             row.whiteKeysOnly, row.mapping.c_str(), &result);
        if (newId != nullptr)
        {
            id = newId;
            std::free (newId);
        }
    }

    if (! isSuccess (result) || id.empty())
        return std::nullopt;

    return id;
}

std::optional<std::string> Database::addScale (const TuningData& tuning)
{
    return addScale (tuning, tuning.scale.title.get(), tuning.scale.shortTitle.get(), tuning.scale.description.get(),
                     {}, false);
}

PeladorDB_SQLiteResult Database::updateScale (const TuningData& tuning)
{
    if (connection == nullptr)
        return makeResult (SQLITE_MISUSE, openError.toRawUTF8());

    const auto row = toPeladorDBScale (tuning);

    PeladorDB_Scale record {};
    PeladorDB_CopyText (record.id, sizeof (record.id), row.id.c_str());
    PeladorDB_CopyText (record.title, sizeof (record.title), row.title.c_str());
    PeladorDB_CopyText (record.shortTitle, sizeof (record.shortTitle), row.shortTitle.c_str());
    PeladorDB_CopyText (record.description, sizeof (record.description), row.description.c_str());
    PeladorDB_CopyText (record.author, sizeof (record.author), row.author.c_str());
    PeladorDB_CopyText (record.period, sizeof (record.period), row.period.c_str());
    record.rootFrequency = row.rootFrequency.value_or (-1.0);
    record.rootNote = row.rootNote.value_or (-1);
    record.whiteKeysOnly = row.whiteKeysOnly ? 1 : 0;
    record.pitchCount = row.pitches.size();
    record.pitches = const_cast<PeladorDB_Pitch*> (row.pitches.data());

    if (row.mapping.size() < sizeof (record.mapping))
        PeladorDB_CopyText (record.mapping, sizeof (record.mapping), row.mapping.c_str());

    // A long custom mapping does not fit the record; it is passed whole so that the
    // stored text stays valid JSON.
    PeladorDB_SQLiteResult result;
    return PeladorDB_UpdateScaleWithMapping (&result, connection, &record, row.mapping.c_str());
}

std::shared_ptr<TuningData> Database::loadScale (const juce::String& id) const
{
    if (connection == nullptr)
        return nullptr;

    auto* record = PeladorDB_GetScaleByID (connection, id.toRawUTF8());
    if (record == nullptr)
        return nullptr;

    const auto row = toRow (*record, connection);
    std::free (record->pitches);
    std::free (record);

    auto tuning = std::make_shared<TuningData> (juce::ValueTree (IDs::Tuning), nullptr);
    auto& scale = tuning->scale;

    scale.database = userDatabase ? DatabaseType::User : DatabaseType::Public;
    scale.id = juce::String::fromUTF8 (row.id.c_str());
    scale.title = juce::String::fromUTF8 (row.title.c_str());
    scale.shortTitle = juce::String::fromUTF8 (row.shortTitle.c_str());
    scale.description = juce::String::fromUTF8 (row.description.c_str());
    scale.author = juce::String::fromUTF8 (row.author.c_str());
    scale.period = juce::String::fromUTF8 (row.period.c_str());

    // Stored in ascending value order, so the loaded tree order is ascending too.
    for (const auto& storedPitch : row.pitches)
    {
        juce::ValueTree pitchNode (IDs::Pitch);
        PitchData pitch (pitchNode, nullptr);
        pitch.expression = juce::String::fromUTF8 (storedPitch.expression, (int) strnlen (storedPitch.expression, sizeof (storedPitch.expression)));
        scale.state.appendChild (pitchNode, nullptr);
    }

    if (row.rootFrequency)
        tuning->rootFrequency = *row.rootFrequency;

    if (row.rootNote)
        tuning->rootNote = *row.rootNote;

    tuning->ignoreBlackKeys = row.whiteKeysOnly;

    applyMappingJson (*tuning, row.mapping);

    tuning->dirty = false;
    return tuning;
}

PeladorDB_SQLiteResult Database::deleteScale (const juce::String& id)
{
    PeladorDB_SQLiteResult result;
    return PeladorDB_DeleteScaleByID (&result, connection, id.toRawUTF8());
}
