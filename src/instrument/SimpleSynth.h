#pragma once

#include "instrument/FixedSizeMPENoteTable.h"
#include "instrument/SimpleSynthVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/**
    The MPE synthesiser of the built-in synthesizer: 12 SimpleSynthVoices over its own
    instrument in legacy mode (MIDI channels 1 to 16, every channel a member channel), with
    voice stealing.

    Frequencies come from getFrequencyForMidiNote, which subclasses override
    (TunableSimpleSynth asks the current Tuner); here it is plain 12-tone equal temperament
    at 440 Hz. A frequency of 0 means the note has none.

    Every pitch-bend message re-tunes every voice sounding on its channel, also when the value
    did not change: the chain re-sends the last pitch wheel after a tuning change, and that is
    how sounding notes follow a new tuning.

    Two things differ from a plain juce::MPESynthesiser over a juce::MPEInstrument:
      - Notes are tracked in a fixed table instead of the instrument's growing array, so
        rendering never allocates. The instrument still parses the MIDI; its note inputs
        (note on and off, pitch bend, pressure, timbre, pedals, all notes off) are overridden.
      - A note without a playable frequency (an unmapped key, or above half the sample rate)
        is tracked but takes no voice, so it can never steal a sounding one.

    Audio thread: renderNextBlock and everything it calls. Message thread: construction and
    setCurrentPlaybackSampleRate, never while a block renders.
*/
class SimpleSynth : private juce::MPEInstrument,
                    public juce::MPESynthesiser
{
public:
    static constexpr int numVoices = 12;
    static constexpr int legacyPitchbendRange = 48;

    SimpleSynth();
    ~SimpleSynth() override;

    /** Re-tunes the channel's notes: the instrument's bookkeeping, then every active voice on
        the channel (also in its release). */
    void pitchbend (int midiChannel, juce::MPEValue value) override;

    /** The note's frequency in Hz, or 0 when it has none. Audio thread. */
    virtual double getFrequencyForMidiNote (int midiChannel, int midiNote, int pitchbend);

    /** The voices, in index order; valid for the synthesiser's life. */
    SimpleSynthVoice& getSimpleSynthVoice (int index) const noexcept { return *voicePointers[(size_t) index]; }

    /** Notes held (keys down or sustained), sounding or not. */
    int getNumHeldNotes() const noexcept { return heldNotes.size(); }

    void turnOffAllVoices (bool allowTailOff) override;

protected:
    /** JUCE's choice of the voice to steal, without its working array (which JUCE empties,
        freeing its storage, and refills on every steal): oldest notes first; a voice already
        playing the new note's number; else a released one, a sustained one, any one, sparing
        the lowest and the highest held notes as long as possible. */
    juce::MPESynthesiserVoice* findVoiceToSteal (juce::MPENote noteToStealVoiceFor) const override;

private:
    std::array<SimpleSynthVoice*, (size_t) numVoices> voicePointers {};
    FixedSizeMPENoteTable heldNotes;
    std::array<juce::MPEValue, 16> lastPitchbend, lastPressure, lastTimbre;
    std::array<bool, 16> channelSustained {};

    // The instrument's inputs, redirected to the fixed note table.
    void processNextMidiEvent (const juce::MidiMessage& message) override;
    void noteOn (int midiChannel, int midiNoteNumber, juce::MPEValue velocity) override;
    void noteOff (int midiChannel, int midiNoteNumber, juce::MPEValue velocity) override;
    void pressure (int midiChannel, juce::MPEValue value) override;
    void timbre (int midiChannel, juce::MPEValue value) override;
    void sustainPedal (int midiChannel, bool isDown) override;
    void sostenutoPedal (int midiChannel, bool isDown) override;

    bool hasPlayableFrequency (const juce::MPENote& note);
    void releaseNote (juce::MPENote& note);
    void releaseNotesOnChannel (int midiChannel);
    void handlePedal (int midiChannel, bool isDown, bool isSostenuto);
    static bool isValidChannel (int midiChannel) noexcept { return midiChannel >= 1 && midiChannel <= 16; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleSynth)
};
