#include "engine/FixedSizeMidiNoteActivity.h"

void FixedSizeMidiNoteActivity::noteOn (const juce::MidiMessage& message) noexcept
{
    if (! message.isNoteOn (false))
        return;

    const auto channel = message.getChannel();
    const auto note = message.getNoteNumber();

    if (! isValidChannel (channel) || ! isValidNote (note))
        return;

    const auto c = (size_t) (channel - 1);

    if (numNotes[c] >= maxNotesPerChannel || isActive[c][(size_t) note])
        return;

    messages[c][(size_t) numNotes[c]] = message;
    topIndex[c] = numNotes[c];
    ++numNotes[c];
    isActive[c][(size_t) note] = true;
    ++numChannelsHolding[(size_t) note];
}

void FixedSizeMidiNoteActivity::noteOff (const juce::MidiMessage& message) noexcept
{
    if (! message.isNoteOff (true))
        return;

    const auto channel = message.getChannel();
    const auto note = message.getNoteNumber();

    if (! isValidChannel (channel) || ! isValidNote (note))
        return;

    const auto c = (size_t) (channel - 1);

    if (numNotes[c] == 0 || ! isActive[c][(size_t) note])
        return;

    isActive[c][(size_t) note] = false;
    --numChannelsHolding[(size_t) note];

    for (auto entry = numNotes[c] - 1; entry >= 0; --entry)
    {
        if (messages[c][(size_t) entry].getNoteNumber() == note)
        {
            removeEntry (c, entry);
            return;
        }
    }
}

void FixedSizeMidiNoteActivity::removeEntry (size_t c, std::int64_t entry) noexcept
{
    auto& stack = messages[c];

    for (auto i = entry; i + 1 < numNotes[c]; ++i)
        stack[(size_t) i] = stack[(size_t) (i + 1)];

    --numNotes[c];

    // An emptied stack keeps its top index: its only entry was the one just
    // removed, and it stays in place as the last note that sounded here.
    if (numNotes[c] > 0)
        topIndex[c] = numNotes[c] - 1;
}

void FixedSizeMidiNoteActivity::releaseAll() noexcept
{
    for (size_t c = 0; c < (size_t) numChannels; ++c)
    {
        for (std::int64_t entry = 0; entry < numNotes[c]; ++entry)
        {
            const auto note = (size_t) messages[c][(size_t) entry].getNoteNumber();
            isActive[c][note] = false;
            --numChannelsHolding[note];
        }

        numNotes[c] = 0;
    }
}

int FixedSizeMidiNoteActivity::getNumNotes (int channel) const noexcept
{
    return isValidChannel (channel) ? (int) numNotes[(size_t) (channel - 1)] : 0;
}

const juce::MidiMessage& FixedSizeMidiNoteActivity::getTopMessage (int channel) const noexcept
{
    const auto c = (size_t) (juce::jlimit (1, numChannels, channel) - 1);
    return messages[c][(size_t) topIndex[c]];
}

bool FixedSizeMidiNoteActivity::isNoteActive (int channel, int noteNumber) const noexcept
{
    return isValidChannel (channel) && isValidNote (noteNumber)
        && isActive[(size_t) (channel - 1)][(size_t) noteNumber];
}

bool FixedSizeMidiNoteActivity::isNoteActiveOnAnyChannel (int noteNumber) const noexcept
{
    return isValidNote (noteNumber) && numChannelsHolding[(size_t) noteNumber] > 0;
}

int FixedSizeMidiNoteActivity::getTopNoteNumber (int channel) const noexcept
{
    const auto& top = getTopMessage (channel);
    const auto* data = top.getRawData();
    const auto kind = data[0] & 0xf0;

    return top.getRawDataSize() >= 3 && (kind == 0x80 || kind == 0x90) ? (int) data[1] : -1;
}
