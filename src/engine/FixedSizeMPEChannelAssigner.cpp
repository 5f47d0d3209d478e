/*
 * Tracks how many instances of each note every one of the 17 channel slots holds, and keeps bit
 * masks of free slots, slots in range and last notes in step with those counts. The out-of-line
 * parts here build the range mask at construction, rebuild the last-note masks on a full release,
 * and do the slower walks over the slots.
 */
#include "engine/FixedSizeMPEChannelAssigner.h"

#include <cstdlib>

namespace
{
    // Bits first..last inclusive, or 0 when first > last: with first 2 and last 4, (2 << 4) - 1 is
    // 31 (bits 0..4), and clearing bits 0..1 leaves 28.
    std::uint32_t channelsFrom (int first, int last) noexcept
    {
        return first > last ? 0u : ((2u << last) - 1) & ~((1u << first) - 1);
    }
}

//==============================================================================


int FixedSizeMPEChannelAssigner::MidiChannel::getLastAddedNote() const noexcept
{
    // The held note with the newest add stamp, or -1 when none is held; a stamp left from a
    // released note is never read, because that note's count is 0.
    int latest = -1;

    for (int note = 0; note < numNoteNumbers; ++note)
        if (noteCounts[(size_t) note] > 0 && (latest < 0 || lastAdded[(size_t) note] > lastAdded[(size_t) latest]))
            latest = note;

    return latest;
}

void FixedSizeMPEChannelAssigner::MidiChannel::clear() noexcept
{
    // lastNotePlayed and the stamps stay as they are: a stamp only counts while its note's count
    // is above 0.
    noteCounts.fill (0);
    numNotes = 0;
}

//==============================================================================
FixedSizeMPEChannelAssigner::FixedSizeMPEChannelAssigner (juce::MPEZoneLayout::Zone zoneToUse)
    : isLowerZone (zoneToUse.isLowerZone()),
      channelIncrement (isLowerZone ? 1 : -1),
      numChannels (zoneToUse.numMemberChannels),
      firstChannel (zoneToUse.getFirstMemberChannel()),
      lastChannel (zoneToUse.getLastMemberChannel()),
      midiChannelLastAssigned (firstChannel - channelIncrement)
{
    // must be an active MPE zone
    jassert (numChannels > 0);
    // An upper zone counts down, so its first member channel is the higher bound of the mask.
    channelsInRange = isLowerZone ? channelsFrom (firstChannel, lastChannel) : channelsFrom (lastChannel, firstChannel);
}

FixedSizeMPEChannelAssigner::FixedSizeMPEChannelAssigner (juce::Range<int> channelRange)
    : isLegacy (true),
      channelIncrement (1),
      numChannels (channelRange.getLength()),
      firstChannel (channelRange.getStart()),
      lastChannel (channelRange.getEnd() - 1),
      midiChannelLastAssigned (firstChannel - channelIncrement)
{
    jassert (! channelRange.isEmpty());
    // Clamped to 0..16 so that the shifts stay within the 17 slots; the default range 1..17 gives
    // bits 1..16.
    channelsInRange = channelsFrom (juce::jlimit (0, 16, firstChannel), juce::jlimit (0, 16, lastChannel));
}

//==============================================================================



std::uint32_t FixedSizeMPEChannelAssigner::findChannelsWhoseLastNoteWas (int noteNumber) const noexcept
{
    // Only for a note number outside 0..127, which has no mask: -1 matches the channels that
    // have not played yet, as JUCE's comparison of the numbers does.
    std::uint32_t channels = 0;

    for (int channel = 0; channel < (int) midiChannels.size(); ++channel)
        if (midiChannels[(size_t) channel].lastNotePlayed == noteNumber)
            channels |= 1u << channel;

    return channels;
}


int FixedSizeMPEChannelAssigner::findMidiChannelForExistingNote (int noteNumber) const noexcept
{
    if (! isValidNoteNumber (noteNumber))
        return -1;

    // Walks all 17 slots from 0, not just the assigner's range, so the lowest holding slot wins.
    for (size_t ch = 0; ch < midiChannels.size(); ++ch)
        if (midiChannels[ch].noteCounts[(size_t) noteNumber] > 0)
            return (int) ch;

    return -1;
}


void FixedSizeMPEChannelAssigner::allNotesOff() noexcept
{
    for (int channel = 0; channel < (int) midiChannels.size(); ++channel)
    {
        auto& ch = midiChannels[(size_t) channel];

        // Must come before clear(), which zeroes the counts that getLastAddedNote reads; a channel
        // holding nothing keeps its last note.
        if (! ch.isFree())
            setLastNotePlayed (channel, ch.getLastAddedNote());

        ch.clear();
    }

    freeChannels = (1u << midiChannels.size()) - 1;
}

int FixedSizeMPEChannelAssigner::getNumInstances (int midiChannel, int noteNumber) const noexcept
{
    if (midiChannel < 0 || midiChannel > 16 || ! isValidNoteNumber (noteNumber))
        return 0;

    return midiChannels[(size_t) midiChannel].noteCounts[(size_t) noteNumber];
}

int FixedSizeMPEChannelAssigner::findMidiChannelPlayingClosestNonequalNote (int noteNumber) const noexcept
{
    auto channelWithClosestNote = firstChannel;
    int closestNoteDistance = 127;

    for (int ch = firstChannel; isInRange (ch); ch += channelIncrement)
    {
        const auto& channel = midiChannels[(size_t) ch];

        for (int note = 0; note < numNoteNumbers; ++note)
        {
            if (channel.noteCounts[(size_t) note] == 0)
                continue;

            const auto noteDistance = std::abs (note - noteNumber);

            // The strict less-than keeps the channel met first in the walk on a tie. For note 60,
            // with channel 2 holding 62 and channel 3 holding 59, channel 3 (distance 1) is
            // chosen; if no channel holds a different note, firstChannel is returned.
            if (noteDistance > 0 && noteDistance < closestNoteDistance)
            {
                closestNoteDistance = noteDistance;
                channelWithClosestNote = ch;
            }
        }
    }

    return channelWithClosestNote;
}
