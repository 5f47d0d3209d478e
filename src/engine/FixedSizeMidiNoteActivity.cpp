/*
 * Holds the out-of-line parts of the per-channel note stacks: the message filters, the removal of
 * a note below the top, the release of all notes, and the rebuilding of the top note-on.
 */
#include "engine/FixedSizeMidiNoteActivity.h"

FixedSizeMidiNoteActivity::FixedSizeMidiNoteActivity()
{
    topNotes.fill (-1);
}

void FixedSizeMidiNoteActivity::noteOn (const juce::MidiMessage& message) noexcept
{
    // isNoteOn (false) rejects velocity-0 note-ons, which the noteOff overload takes as releases
    // through isNoteOff (true).
    if (message.isNoteOn (false))
        noteOn (message.getChannel(), message.getNoteNumber(), message.getVelocity());
}

void FixedSizeMidiNoteActivity::noteOff (const juce::MidiMessage& message) noexcept
{
    if (message.isNoteOff (true))
        noteOff (message.getChannel(), message.getNoteNumber());
}

void FixedSizeMidiNoteActivity::removeBelowTop (size_t c, int noteNumber) noexcept
{
    // A note below the top leaves a gap that the newer notes close: the top stays as it is.
    auto& stack = entries[c];
    // Only called for a held note that is not on top, so at least two notes are stacked and the
    // search stops at 0 without comparing. With [60, 64, 67], releasing 60 drops entry to 0, and
    // the shift leaves [64, 67] with the top still 67.
    auto entry = numNotes[c] - 2;

    while (entry > 0 && stack[(size_t) entry].note != noteNumber)
        --entry;

    for (auto i = entry; i + 1 < numNotes[c]; ++i)
        stack[(size_t) i] = stack[(size_t) (i + 1)];

    --numNotes[c];
}

void FixedSizeMidiNoteActivity::releaseAll() noexcept
{
    for (size_t c = 0; c < (size_t) numChannels; ++c)
    {
        for (int entry = 0; entry < numNotes[c]; ++entry)
        {
            const auto note = (size_t) entries[c][(size_t) entry].note;
            isActive[c][note] = false;
            --numChannelsHolding[note];
        }

        numNotes[c] = 0;
    }
}

juce::MidiMessage FixedSizeMidiNoteActivity::getTopMessage (int channel) const noexcept
{
    // A channel outside 1..16 reads the nearest valid one.
    const auto c = (size_t) (juce::jlimit (1, numChannels, channel) - 1);

    if (topNotes[c] < 0)
        return {};

    return juce::MidiMessage::noteOn ((int) c + 1, topNotes[c], (juce::uint8) topVelocities[c]);
}

