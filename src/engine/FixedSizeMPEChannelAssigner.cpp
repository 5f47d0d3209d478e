#include "engine/FixedSizeMPEChannelAssigner.h"

#include <cstdlib>

namespace
{
    bool isValidNoteNumber (int noteNumber) noexcept { return noteNumber >= 0 && noteNumber < 128; }
}

//==============================================================================
void FixedSizeMPEChannelAssigner::MidiChannel::add (int noteNumber, std::uint64_t stamp) noexcept
{
    ++noteCounts[(size_t) noteNumber];
    lastAdded[(size_t) noteNumber] = stamp;
    ++numNotes;
}

bool FixedSizeMPEChannelAssigner::MidiChannel::removeAllInstancesOf (int noteNumber) noexcept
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
}

//==============================================================================
bool FixedSizeMPEChannelAssigner::isInRange (int channel) const noexcept
{
    return (isLegacy || isLowerZone) ? channel <= lastChannel : channel >= lastChannel;
}

void FixedSizeMPEChannelAssigner::addNote (int channel, int noteNumber) noexcept
{
    // Only note numbers 0..127 can be kept; the retuner never asks for others.
    jassert (isValidNoteNumber (noteNumber));

    if (isValidNoteNumber (noteNumber) && channel >= 0 && channel < (int) midiChannels.size())
        midiChannels[(size_t) channel].add (noteNumber, ++addCounter);
}

int FixedSizeMPEChannelAssigner::findMidiChannelForNewNote (int noteNumber) noexcept
{
    if (numChannels <= 1)
        return firstChannel;

    for (int ch = firstChannel; isInRange (ch); ch += channelIncrement)
    {
        if (midiChannels[(size_t) ch].isFree() && midiChannels[(size_t) ch].lastNotePlayed == noteNumber)
        {
            midiChannelLastAssigned = ch;
            addNote (ch, noteNumber);
            return ch;
        }
    }

    for (int ch = midiChannelLastAssigned + channelIncrement;; ch += channelIncrement)
    {
        if (ch == lastChannel + channelIncrement) // wrap around
            ch = firstChannel;

        if (midiChannels[(size_t) ch].isFree())
        {
            midiChannelLastAssigned = ch;
            addNote (ch, noteNumber);
            return ch;
        }

        if (ch == midiChannelLastAssigned)
            break; // no free channel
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
    const auto removeNote = [noteNumber] (MidiChannel& ch)
    {
        if (! ch.removeAllInstancesOf (noteNumber))
            return false;

        ch.lastNotePlayed = noteNumber;
        return true;
    };

    if (midiChannel >= 0 && midiChannel <= 16)
    {
        removeNote (midiChannels[(size_t) midiChannel]);
        return;
    }

    for (auto& ch : midiChannels)
        if (removeNote (ch))
            return;
}

void FixedSizeMPEChannelAssigner::allNotesOff() noexcept
{
    for (auto& ch : midiChannels)
    {
        if (! ch.isFree())
            ch.lastNotePlayed = ch.getLastAddedNote();

        ch.clear();
    }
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
