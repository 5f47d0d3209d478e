/*
 * Compares a tuning with the library row it is linked to, caching both the row and the last
 * answer. refreshRow reads the row again only when its library, id or either change count moves,
 * and then bumps rowReads. isStoredAsShown rebuilds what a Save would write only when the tuning,
 * its node, its change count or rowReads differ from the last answer.
 */
#include "database/StoredTuningCheck.h"

#include "model/TuningData.h"

StoredTuningCheck::StoredTuningCheck (const Database& userLibraryToUse, const Database& publicLibraryToUse,
                                      TunerTextCache& textCacheToUse)
    : userLibrary (userLibraryToUse), publicLibrary (publicLibraryToUse), textCache (textCacheToUse)
{
}

bool StoredTuningCheck::isStoredAsShown (const TuningData& tuning)
{
    const auto id = tuning.scale.id.get();

    if (id.isEmpty())
        return false;

    const auto& library = tuning.scale.database.get() == DatabaseType::User ? userLibrary : publicLibrary;
    refreshRow (library, id);

    switch (storedRow.state)
    {
        case Database::StoredRow::State::missing:    return false;
        // When the row cannot be read, the tuning's own unsaved flag decides.
        case Database::StoredRow::State::unreadable: return ! tuning.isUnsaved();
        case Database::StoredRow::State::found:      break;
    }

    // rowReads ties the cached answer to one read of the row: any new read forces a new
    // comparison, even if the row is identical.
    if (answeredTuning != &tuning || answeredNode != tuning.state
        || answeredTuningChanges != tuning.getChangeCount() || answeredRowReads != rowReads)
    {
        answer = Database::makeRow (tuning, &textCache) == storedRow.row;
        answeredTuning = &tuning;
        answeredNode = tuning.state;
        answeredTuningChanges = tuning.getChangeCount();
        answeredRowReads = rowReads;
    }

    return answer;
}

void StoredTuningCheck::refreshRow (const Database& library, const juce::String& id)
{
    const RowVersion version { &library, id, library.getChangeCount(), library.getOtherConnectionsVersion() };

    if (rowVersion == version)
        return;

    // While the file cannot be read (another program holds it locked), the row is not read
    // either: it counts as unreadable until the file's version can be read again.
    storedRow = version.otherChanges.has_value() ? library.readStoredRow (id) : Database::StoredRow {};
    // An empty rowVersion never equals a version, so the next call reads the row again.
    rowVersion = version.otherChanges.has_value() ? std::optional<RowVersion> (version) : std::nullopt;
    ++rowReads;
}
