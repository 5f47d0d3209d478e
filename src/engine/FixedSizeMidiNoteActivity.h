#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

/**
    The held notes of each of the 16 MIDI channels, as a stack per channel in
    the order of their note-ons, in fixed storage (the audio thread uses it).

    The top of a channel's stack is its most recent held note. A released note
    leaves the stack wherever it stands, so the stack holds exactly the held
    notes: a long legato passage, where the top is never released first, can
    never fill the 128 places. After the last note of a channel is released the
    top message stays that note (the last one that sounded there); before any
    note-on it is JUCE's default message, which is no note message.

    A stack keeps each note-on as its note number and velocity, the bytes that
    make it up besides the channel: the retuner asks after the notes for every
    event, and small numbers are quicker to search and move than messages.

    Channels are numbered 1..16, the channel of a message being the low four
    bits of its status byte.
*/
class FixedSizeMidiNoteActivity
{
public:
    static constexpr int numChannels = 16;
    static constexpr int maxNotesPerChannel = 128;

    FixedSizeMidiNoteActivity();

    /** Pushes a note-on (velocity above 0) unless its note is already held on
        its channel or the channel's stack is full. Other messages are ignored.
    */
    void noteOn (const juce::MidiMessage& message) noexcept;

    /** The same from the message's parts: channel 1..16, note 0..127, velocity 1..127. */
    void noteOn (int channel, int noteNumber, int velocity) noexcept;

    /** Removes the released note (note-off, or note-on with velocity 0) from its
        channel's stack. Anything else, and notes that are not held, are ignored.
    */
    void noteOff (const juce::MidiMessage& message) noexcept;

    /** The same from the message's parts. */
    void noteOff (int channel, int noteNumber) noexcept;

    /** Releases every held note of every channel at once. Each channel's top message stays
        the note that was on top (the last one that sounded there), as after releasing its
        notes one by one from the bottom.
    */
    void releaseAll() noexcept;

    // The questions below are asked for nearly every event the retuner handles: they are
    // defined here, so that they cost a read or two where they are asked.
    int getNumNotes (int channel) const noexcept { return isValidChannel (channel) ? numNotes[(size_t) (channel - 1)] : 0; }
    bool hasNotes (int channel) const noexcept { return getNumNotes (channel) > 0; }

    /** The channel's top note-on, or JUCE's default message before its first note. */
    juce::MidiMessage getTopMessage (int channel) const noexcept;

    /** The note number of the channel's top message, or -1 while that is no note
        message (before the channel's first note-on). Cheaper than reading the
        message: the retuner asks it for every output channel of a fanned-out event.
    */
    int getTopNoteNumber (int channel) const noexcept
    {
        const auto c = (size_t) (juce::jlimit (1, numChannels, channel) - 1);
        return topNotes[c];
    }

    /** The velocity of the channel's top note-on (0 before its first note). */
    int getTopVelocity (int channel) const noexcept
    {
        const auto c = (size_t) (juce::jlimit (1, numChannels, channel) - 1);
        return topVelocities[c];
    }

    bool isNoteActive (int channel, int noteNumber) const noexcept
    {
        return isValidChannel (channel) && isValidNote (noteNumber)
            && isActive[(size_t) (channel - 1)][(size_t) noteNumber];
    }

    bool isNoteActiveOnAnyChannel (int noteNumber) const noexcept
    {
        return isValidNote (noteNumber) && numChannelsHolding[(size_t) noteNumber] > 0;
    }

private:
    static bool isValidChannel (int channel) noexcept { return channel >= 1 && channel <= numChannels; }
    static bool isValidNote (int noteNumber) noexcept { return noteNumber >= 0 && noteNumber < maxNotesPerChannel; }
    void removeBelowTop (size_t channelIndex, int noteNumber) noexcept;

    /** One note-on of a stack. */
    struct Entry
    {
        std::uint8_t note = 0;
        std::uint8_t velocity = 0;
    };

    void setTop (size_t channelIndex, Entry entry) noexcept
    {
        topNotes[channelIndex] = entry.note;
        topVelocities[channelIndex] = entry.velocity;
    }

    std::array<int, numChannels> numNotes {};
    // The top entry, kept when the stack empties: its note number is -1 (and its velocity 0)
    // until the channel's first note-on, so that asking for it costs a single read.
    std::array<int, numChannels> topNotes;
    std::array<int, numChannels> topVelocities {};
    std::array<std::array<Entry, maxNotesPerChannel>, numChannels> entries {};
    std::array<std::array<bool, maxNotesPerChannel>, numChannels> isActive {};
    std::array<int, maxNotesPerChannel> numChannelsHolding {}; // per note number, so that "held anywhere" is one read

    JUCE_LEAK_DETECTOR (FixedSizeMidiNoteActivity)
};

// Called for every note the retuner handles, twice: defined here, so that it costs no call.
inline void FixedSizeMidiNoteActivity::noteOn (int channel, int noteNumber, int velocity) noexcept
{
    if (! isValidChannel (channel) || ! isValidNote (noteNumber) || velocity <= 0)
        return;

    const auto c = (size_t) (channel - 1);

    if (numNotes[c] >= maxNotesPerChannel || isActive[c][(size_t) noteNumber])
        return;

    const Entry entry { (std::uint8_t) noteNumber, (std::uint8_t) juce::jmin (velocity, 127) };
    entries[c][(size_t) numNotes[c]] = entry;
    setTop (c, entry);
    ++numNotes[c];
    isActive[c][(size_t) noteNumber] = true;
    ++numChannelsHolding[(size_t) noteNumber];
}

inline void FixedSizeMidiNoteActivity::noteOff (int channel, int noteNumber) noexcept
{
    if (! isValidChannel (channel) || ! isValidNote (noteNumber))
        return;

    const auto c = (size_t) (channel - 1);

    // Only a held note is on its channel's stack (so a held note means a stack that is not empty).
    if (! isActive[c][(size_t) noteNumber])
        return;

    isActive[c][(size_t) noteNumber] = false;
    --numChannelsHolding[(size_t) noteNumber];

    // Mostly the newest note is let go: it leaves the top, with nothing to search or move. An
    // emptied stack keeps its top, the last note that sounded here.
    const auto newest = numNotes[c] - 1;

    if (entries[c][(size_t) newest].note != noteNumber)
    {
        removeBelowTop (c, noteNumber);
        return;
    }

    numNotes[c] = newest;

    if (newest > 0)
        setTop (c, entries[c][(size_t) (newest - 1)]);
}
