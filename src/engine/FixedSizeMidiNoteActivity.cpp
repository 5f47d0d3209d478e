#include "engine/FixedSizeMidiNoteActivity.h"

FixedSizeMidiNoteActivity::FixedSizeMidiNoteActivity() = default;

void FixedSizeMidiNoteActivity::noteOn (const juce::MidiMessage& message) noexcept
{
    if (message.isNoteOn (false))
        noteOn (message.getChannel(), message.getNoteNumber(), message.getVelocity());
}

void FixedSizeMidiNoteActivity::noteOff (const juce::MidiMessage& message) noexcept
{
    if (message.isNoteOff (true))
        noteOff (message.getChannel(), message.getNoteNumber());
}

void FixedSizeMidiNoteActivity::noteOff (int channel, int noteNumber) noexcept
{
    if (! isValidChannel (channel) || ! isValidNote (noteNumber))
        return;

    const auto c = (size_t) (channel - 1);

    if (numNotes[c] == 0 || ! isActive[c][(size_t) noteNumber])
        return;

    isActive[c][(size_t) noteNumber] = false;
    --numChannelsHolding[(size_t) noteNumber];

    for (auto entry = numNotes[c] - 1; entry >= 0; --entry)
    {
        if (entries[c][(size_t) entry].note == noteNumber)
        {
            removeEntry (c, entry);
            return;
        }
    }
}

void FixedSizeMidiNoteActivity::removeEntry (size_t c, int entry) noexcept
{
    auto& stack = entries[c];

    for (auto i = entry; i + 1 < numNotes[c]; ++i)
        stack[(size_t) i] = stack[(size_t) (i + 1)];

    --numNotes[c];

    // An emptied stack keeps its top: its only entry was the one just removed, and it
    // stays as the last note that sounded here.
    if (numNotes[c] > 0)
        tops[c] = stack[(size_t) (numNotes[c] - 1)];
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
    const auto c = (size_t) (juce::jlimit (1, numChannels, channel) - 1);

    if (! hasTop[c])
        return {};

    return juce::MidiMessage::noteOn ((int) c + 1, tops[c].note, (juce::uint8) tops[c].velocity);
}

