/*
 * Keeps MPE notes in one slot per channel and initial note, with a per-channel count and a total
 * that store and remove keep in step with which slots hold a valid note.
 */
#include "instrument/FixedSizeMPENoteTable.h"

juce::MPENote* FixedSizeMPENoteTable::find (int midiChannel, int noteNumber) noexcept
{
    if (! isValidChannel (midiChannel) || ! isValidNote (noteNumber))
        return nullptr;

    auto& entry = slot (midiChannel, noteNumber);
    // An empty slot holds a default MPENote, which is not valid, so it reads as not found.
    return entry.isValid() ? &entry : nullptr;
}

void FixedSizeMPENoteTable::store (const juce::MPENote& note) noexcept
{
    if (! note.isValid())
        return;

    auto& entry = slot (note.midiChannel, note.initialNote);

    // Counts rise only when an empty slot fills; storing over a held note replaces it without
    // counting twice.
    if (! entry.isValid())
    {
        ++counts[(size_t) note.midiChannel - 1];
        ++total;
    }

    entry = note;
}

void FixedSizeMPENoteTable::remove (int midiChannel, int noteNumber) noexcept
{
    // Removing an absent note changes nothing, so the counts cannot drop below the number of notes
    // held.
    if (find (midiChannel, noteNumber) == nullptr)
        return;

    slot (midiChannel, noteNumber) = juce::MPENote();
    --counts[(size_t) midiChannel - 1];
    --total;
}

int FixedSizeMPENoteTable::sizeOnChannel (int midiChannel) const noexcept
{
    // An out-of-range channel reads as holding no notes.
    return isValidChannel (midiChannel) ? counts[(size_t) midiChannel - 1] : 0;
}
