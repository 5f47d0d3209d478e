#pragma once

#include "database/Database.h"
#include "model/TunerTextCache.h"

#include <juce_data_structures/juce_data_structures.h>

class TuningData;

/**
    Answers whether a tuning is stored exactly as it is shown: whether the library row it is
    linked to (its scale's id, in the library its scale's database names) holds what a Save
    would write for it now: the same pitch texts in the same order, period, mapping, texts,
    roots and white-keys flag. Everything that shows or acts on "saved" (the header's " *",
    the browser's row mark) asks here, so none of them can disagree with another.

    The tuning's dirty flag cannot answer this alone. Save's clear of the flag is an undo step
    of its own, so undoing past a Save brings back content that the row no longer holds while
    the flag reads clean; another program may change or delete the row; and an edit undone by
    hand leaves the flag set while the row holds the scale again. The flag is only trusted
    when the row cannot be read.

    Cost: the check runs after every change of the current tuning (a drag in the radial graph
    makes many). The linked row is read again only when the link changes or the library's rows
    may have changed (through this program's connection, or committed by another program);
    the answer is worked out again only when the tuning or the row changed, so that the
    header and the browser asking about one change cost one comparison, and that comparison
    reads again only the pitch and key texts that changed.

    Message thread only, like the libraries it reads.
*/
class StoredTuningCheck
{
public:
    /** The text cache is the one the frequency table is rebuilt with: both read the current
        tuning's texts after every change, and the second reader finds them read already. */
    StoredTuningCheck (const Database& userLibrary, const Database& publicLibrary, TunerTextCache& textCache);

    /** False for a tuning linked to no row (no id: new, imported into the tuning only, or its
        row deleted), for one whose row is gone, and for one whose row differs from what a
        Save would write now. When the row cannot be read, the tuning answers by itself
        (TuningData::isUnsaved). Asks the library's file whether another program changed it,
        which waits while another program holds the file locked, as every read of it does. */
    bool isStoredAsShown (const TuningData& tuning);

private:
    /** Everything the stored form of the linked row depends on. */
    struct RowVersion
    {
        const Database* library = nullptr;
        juce::String id;
        juce::uint64 ownChanges = 0;
        std::optional<juce::int64> otherChanges;

        bool operator== (const RowVersion& other) const
        {
            return library == other.library && id == other.id && ownChanges == other.ownChanges
                && otherChanges == other.otherChanges;
        }
    };

    /** Reads the linked row again when its version moved. */
    void refreshRow (const Database& library, const juce::String& id);

    const Database& userLibrary;
    const Database& publicLibrary;

    TunerTextCache& textCache;   // what the tuning's texts read as, kept from one change to the next
    std::optional<RowVersion> rowVersion;
    Database::StoredRow storedRow;
    juce::uint64 rowReads = 0;

    // The last answer and what it was worked out from. The node tells a tuning made anew at the
    // address of one gone (its count starting again) from the one answered about.
    const TuningData* answeredTuning = nullptr;
    juce::ValueTree answeredNode;
    juce::uint64 answeredTuningChanges = 0, answeredRowReads = 0;
    bool answer = false;

    JUCE_DECLARE_NON_COPYABLE (StoredTuningCheck)
};
