#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/**
    The notes that an MPE instrument holds, one entry per MIDI channel and note number, in
    storage fixed at construction.

    juce::MPEInstrument keeps its notes in a juce::Array that grows on note-on and shrinks
    again on note-off, so feeding it from the audio thread allocates with every few notes.
    This table never allocates: a note is either present in its (channel, note) slot or not.
    Iteration order is by channel, then note number.

    Not thread-safe: one thread (the audio thread) uses it.
*/
class FixedSizeMPENoteTable
{
public:
    static constexpr int numChannels = 16;
    static constexpr int numNotes = 128;

    /** The note held on a channel (1..16) and note number (0..127), or null. */
    juce::MPENote* find (int midiChannel, int noteNumber) noexcept;

    /** Stores the note in its slot, replacing what was there. Invalid notes are ignored. */
    void store (const juce::MPENote& note) noexcept;

    /** Empties the slot of a channel and note number. */
    void remove (int midiChannel, int noteNumber) noexcept;

    /** Number of notes held, in all channels or in one. */
    int size() const noexcept { return total; }
    int sizeOnChannel (int midiChannel) const noexcept;

    /** Calls fn (juce::MPENote&) for every note held on the channel; fn may remove that note. */
    template <typename Fn>
    void forEachOnChannel (int midiChannel, Fn&& fn)
    {
        if (! isValidChannel (midiChannel))
            return;

        for (int note = 0; note < numNotes && counts[(size_t) midiChannel - 1] > 0; ++note)
            if (auto& entry = slot (midiChannel, note); entry.isValid())
                fn (entry);
    }

    /** Calls fn (juce::MPENote&) for every note held; fn may remove that note. */
    template <typename Fn>
    void forEach (Fn&& fn)
    {
        for (int channel = 1; channel <= numChannels; ++channel)
            forEachOnChannel (channel, fn);
    }

private:
    std::array<juce::MPENote, (size_t) (numChannels * numNotes)> notes {};
    std::array<int, (size_t) numChannels> counts {};
    int total = 0;

    static bool isValidChannel (int midiChannel) noexcept { return midiChannel >= 1 && midiChannel <= numChannels; }
    static bool isValidNote (int noteNumber) noexcept { return noteNumber >= 0 && noteNumber < numNotes; }

    juce::MPENote& slot (int midiChannel, int noteNumber) noexcept
    {
        return notes[(size_t) ((midiChannel - 1) * numNotes + noteNumber)];
    }
};
