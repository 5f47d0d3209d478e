#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

/**
    Chooses the output channel of each new note over the member channels of one
    MPE zone or over a plain channel range, exactly as juce::MPEChannelAssigner
    does:

      - a free channel whose last note was the same note number, else
      - the next free channel in round-robin order, else
      - the channel playing the closest note that is not the same one.

    JUCE's class keeps each channel's notes in a growing juce::Array, which can
    allocate on the audio thread. This one keeps fixed tables instead (a count
    per channel and note number), so it never allocates after construction and
    has no capacity limit that could lose a note-off.

    Not thread-safe: the owner guards it (the retuner holds its spin lock).
*/
class FixedSizeMPEChannelAssigner
{
public:
    /** Assigns over the member channels of an active MPE zone. */
    explicit FixedSizeMPEChannelAssigner (juce::MPEZoneLayout::Zone zoneToUse);

    /** Assigns over the channels of the range (end excluded), like a legacy
        MPE instrument. The range must not be empty.
    */
    explicit FixedSizeMPEChannelAssigner (juce::Range<int> channelRange = juce::Range<int> (1, 17));

    /** The channel for a new note, which is then counted as sounding there. */
    int findMidiChannelForNewNote (int noteNumber) noexcept;

    /** The lowest channel on which the note is sounding, or -1. */
    int findMidiChannelForExistingNote (int noteNumber) const noexcept;

    /** Releases every instance of the note on the channel or, when the channel
        is outside 0..16, on the first channel that holds it.
    */
    void noteOff (int noteNumber, int midiChannel = -1) noexcept;

    /** Releases every note. */
    void allNotesOff() noexcept;

    /** How many instances of the note the channel holds (for tests and checks). */
    int getNumInstances (int midiChannel, int noteNumber) const noexcept;

private:
    static constexpr int numNoteNumbers = 128;

    static bool isValidNoteNumber (int noteNumber) noexcept { return noteNumber >= 0 && noteNumber < numNoteNumbers; }

    // Both for a mask that is not empty.
    static int lowestChannel (std::uint32_t channels) noexcept
    {
       #if defined (__GNUC__) || defined (__clang__)
        return __builtin_ctz (channels);
       #else
        return juce::findHighestSetBit (channels & (~channels + 1));
       #endif
    }

    static int highestChannel (std::uint32_t channels) noexcept
    {
       #if defined (__GNUC__) || defined (__clang__)
        return 31 - __builtin_clz (channels);
       #else
        return juce::findHighestSetBit (channels);
       #endif
    }

    struct MidiChannel
    {
        std::array<int, numNoteNumbers> noteCounts {};
        // When each note number was last added: the most recent one still held
        // is the one that JUCE's list would have at its end.
        std::array<std::uint64_t, numNoteNumbers> lastAdded {};
        int numNotes = 0;
        int lastNotePlayed = -1;

        bool isFree() const noexcept { return numNotes == 0; }
        void add (int noteNumber, std::uint64_t stamp) noexcept;
        bool removeAllInstancesOf (int noteNumber) noexcept;
        int getLastAddedNote() const noexcept;
        void clear() noexcept;
    };

    bool isInRange (int channel) const noexcept
    {
        return (isLegacy || isLowerZone) ? channel <= lastChannel : channel >= lastChannel;
    }

    void addNote (int channel, int noteNumber) noexcept;
    void setLastNotePlayed (int channel, int noteNumber) noexcept;
    std::uint32_t findChannelsWhoseLastNoteWas (int noteNumber) const noexcept;
    int findMidiChannelPlayingClosestNonequalNote (int noteNumber) const noexcept;

    /** The first channel of `channels` in the order the search walks the range, from `start` on
        and around (upwards from the first channel, or downwards in an upper zone), or -1. */
    int firstInSearchOrder (std::uint32_t channels, int start) const noexcept;

    bool isLegacy = false;
    bool isLowerZone = true;
    int channelIncrement = 1, numChannels = 0, firstChannel = 1, lastChannel = 16, midiChannelLastAssigned = 0;
    std::uint64_t addCounter = 0;
    std::array<MidiChannel, 17> midiChannels;

    // The same facts as bit masks over the channels (bit n: channel n), so that a new note finds
    // its channel in a few operations rather than a walk over the range: which channels hold no
    // note, which lie in the range, and for each note number, which channels played it last.
    std::uint32_t freeChannels = (1u << 17) - 1;
    std::uint32_t channelsInRange = 0;
    std::array<std::uint32_t, numNoteNumbers> channelsLastPlaying {};

    JUCE_LEAK_DETECTOR (FixedSizeMPEChannelAssigner)
};

//==============================================================================
// A new note and a released one, for every note the retuner sends: defined here, so that they
// cost no call where they are asked.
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

inline int FixedSizeMPEChannelAssigner::findMidiChannelForNewNote (int noteNumber) noexcept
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

inline void FixedSizeMPEChannelAssigner::noteOff (int noteNumber, int midiChannel) noexcept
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
