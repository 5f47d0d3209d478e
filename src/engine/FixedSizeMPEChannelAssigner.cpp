#include "engine/FixedSizeMPEChannelAssigner.h"

#include <cstdlib>

namespace
{
    bool isValidNoteNumber (int noteNumber) noexcept { return noteNumber >= 0 && noteNumber < 128; }

    std::uint32_t channelsFrom (int first, int last) noexcept
    {
        return first > last ? 0u : ((2u << last) - 1) & ~((1u << first) - 1);
    }

    // Both for a mask that is not empty.
    int lowestChannel (std::uint32_t channels) noexcept
    {
       #if defined (__GNUC__) || defined (__clang__)
        return __builtin_ctz (channels);
       #else
        return juce::findHighestSetBit (channels & (~channels + 1));
       #endif
    }

    int highestChannel (std::uint32_t channels) noexcept
    {
       #if defined (__GNUC__) || defined (__clang__)
        return 31 - __builtin_clz (channels);
       #else
        return juce::findHighestSetBit (channels);
       #endif
    }
}

//==============================================================================
inline void FixedSizeMPEChannelAssigner::MidiChannel::add (int noteNumber, std::uint64_t stamp) noexcept
{
    ++noteCounts[(size_t) noteNumber];
    lastAdded[(size_t) noteNumber] = stamp;
    ++numNotes;
}

inline bool FixedSizeMPEChannelAssigner::MidiChannel::removeAllInstancesOf (int noteNumber) noexcept
{
    if (! isValidNoteNumber (noteNumber) || noteCounts[(size_t) noteNumber] == 0)
        return false;

    numNotes -= noteCounts[(size_t) noteNumber];
    noteCounts[(size_t) noteNumber] = 0;
    return true;
}

int FixedSizeMPEChannelAssigner::MidiChannel::getLastAddedNote() const noexcept
{
    int latest = -1;

    for (int note = 0; note < numNoteNumbers; ++note)
        if (noteCounts[(size_t) note] > 0 && (latest < 0 || lastAdded[(size_t) note] > lastAdded[(size_t) latest]))
            latest = note;

    return latest;
}

void FixedSizeMPEChannelAssigner::MidiChannel::clear() noexcept
{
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
    channelsInRange = channelsFrom (juce::jlimit (0, 16, firstChannel), juce::jlimit (0, 16, lastChannel));
}

//==============================================================================
inline void FixedSizeMPEChannelAssigner::addNote (int channel, int noteNumber) noexcept
{
    // Only note numbers 0..127 can be kept; the retuner never asks for others.
    jassert (isValidNoteNumber (noteNumber));

    if (isValidNoteNumber (noteNumber) && channel >= 0 && channel < (int) midiChannels.size())
    {
        midiChannels[(size_t) channel].add (noteNumber, ++addCounter);
        freeChannels &= ~(1u << channel);
    }
}

inline void FixedSizeMPEChannelAssigner::setLastNotePlayed (int channel, int noteNumber) noexcept
{
    auto& last = midiChannels[(size_t) channel].lastNotePlayed;

    if (isValidNoteNumber (last))
        channelsLastPlaying[(size_t) last] &= ~(1u << channel);

    last = noteNumber;

    if (isValidNoteNumber (noteNumber))
        channelsLastPlaying[(size_t) noteNumber] |= 1u << channel;
}

inline int FixedSizeMPEChannelAssigner::firstInSearchOrder (std::uint32_t channels, int start) const noexcept
{
    if (channels == 0)
        return -1;

    if (channelIncrement > 0)
    {
        const auto fromStart = start <= 0 ? channels : channels & ~((1u << juce::jmin (start, 31)) - 1);
        return lowestChannel (fromStart != 0 ? fromStart : channels);
    }

    const auto fromStart = start >= 31 ? channels : start < 0 ? 0u : channels & ((2u << start) - 1);
    return highestChannel (fromStart != 0 ? fromStart : channels);
}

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

int FixedSizeMPEChannelAssigner::findMidiChannelForNewNote (int noteNumber) noexcept
{
    if (numChannels <= 1)
        return firstChannel;

    // A free channel whose last note was this one, the first from the start of the range; else
    // the next free channel after the last one assigned, going round.
    const auto freeInRange = freeChannels & channelsInRange;
    const auto lastPlayedHere = isValidNoteNumber (noteNumber) ? channelsLastPlaying[(size_t) noteNumber]
                                                               : findChannelsWhoseLastNoteWas (noteNumber);
    auto ch = firstInSearchOrder (freeInRange & lastPlayedHere, firstChannel);

    if (ch < 0)
        ch = firstInSearchOrder (freeInRange, midiChannelLastAssigned + channelIncrement);

    if (ch >= 0)
    {
        midiChannelLastAssigned = ch;
        addNote (ch, noteNumber);
        return ch;
    }

    midiChannelLastAssigned = findMidiChannelPlayingClosestNonequalNote (noteNumber);
    addNote (midiChannelLastAssigned, noteNumber);
    return midiChannelLastAssigned;
}

int FixedSizeMPEChannelAssigner::findMidiChannelForExistingNote (int noteNumber) const noexcept
{
    if (! isValidNoteNumber (noteNumber))
        return -1;

    for (size_t ch = 0; ch < midiChannels.size(); ++ch)
        if (midiChannels[ch].noteCounts[(size_t) noteNumber] > 0)
            return (int) ch;

    return -1;
}

void FixedSizeMPEChannelAssigner::noteOff (int noteNumber, int midiChannel) noexcept
{
    const auto removeNote = [this, noteNumber] (int channel)
    {
        auto& ch = midiChannels[(size_t) channel];

        if (! ch.removeAllInstancesOf (noteNumber))
            return false;

        setLastNotePlayed (channel, noteNumber);

        if (ch.isFree())
            freeChannels |= 1u << channel;

        return true;
    };

    if (midiChannel >= 0 && midiChannel <= 16)
    {
        removeNote (midiChannel);
        return;
    }

    for (int channel = 0; channel < (int) midiChannels.size(); ++channel)
        if (removeNote (channel))
            return;
}

void FixedSizeMPEChannelAssigner::allNotesOff() noexcept
{
    for (int channel = 0; channel < (int) midiChannels.size(); ++channel)
    {
        auto& ch = midiChannels[(size_t) channel];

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

            if (noteDistance > 0 && noteDistance < closestNoteDistance)
            {
                closestNoteDistance = noteDistance;
                channelWithClosestNote = ch;
            }
        }
    }

    return channelWithClosestNote;
}
