/*
 * Runs a fixed set of SimpleSynthVoice objects as an MPE synthesiser in legacy mode, using its own
 * MPEInstrument base as the instrument but its own table of held notes, heldNotes, in place of the
 * instrument's note list. Note-on, note-off, pitch wheel, pressure, timbre and pedal callbacks
 * update that table and the per-channel last values, then report to the MPESynthesiser base
 * through noteAdded, noteReleased, noteKeyStateChanged and notePitchbendChanged. Notes above half
 * the sample rate are stored but never sound. When every voice is busy, findVoiceToSteal picks
 * one, sparing the lowest and highest held notes where it can.
 */
#include "instrument/SimpleSynth.h"

#include <algorithm>
#include <cmath>

SimpleSynth::SimpleSynth()
    : juce::MPEInstrument(),
      juce::MPESynthesiser (static_cast<juce::MPEInstrument&> (*this))
{
    // These are the values the next note on each channel starts with: centred bend and timbre, and
    // minimum pressure.
    lastPitchbend.fill (juce::MPEValue::centreValue());
    lastPressure.fill (juce::MPEValue::minValue());
    lastTimbre.fill (juce::MPEValue::centreValue());

    // The sample rate is still 0 here, so the voices stay unprepared until the first
    // setCurrentPlaybackSampleRate.
    for (size_t i = 0; i < voicePointers.size(); ++i)
    {
        auto voice = std::make_unique<SimpleSynthVoice> (*this);
        // voicePointers keeps typed pointers to the voices the base holds after addVoice.
        voicePointers[i] = voice.get();
        addVoice (voice.release());
    }

    // Legacy mode covers channels 1 to 16, since the range's end is exclusive, with one bend range
    // for every note, matching the per-channel bend tracking.
    juce::MPEInstrument::enableLegacyMode (legacyPitchbendRange, juce::Range<int> (1, 17));
    setVoiceStealingEnabled (true);
    juce::MPEInstrument::setPitchbendTrackingMode (juce::MPEInstrument::allNotesOnChannel);
}

SimpleSynth::~SimpleSynth() = default;

double SimpleSynth::getFrequencyForMidiNote (int, int midiNote, int)
{
    // This is equal temperament with A4 at 440 Hz: note 69 gives 440 and note 81 gives 880.
    // Channel and bend are ignored.
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

//==============================================================================
void SimpleSynth::processNextMidiEvent (const juce::MidiMessage& message)
{
    // In legacy mode both release every note of their channel; the instrument would do it on
    // its own note list, which this synthesiser does not use.
    if (message.isResetAllControllers() || message.isAllNotesOff())
    {
        releaseNotesOnChannel (message.getChannel());
        return;
    }

    juce::MPEInstrument::processNextMidiEvent (message);
}

bool SimpleSynth::hasPlayableFrequency (const juce::MPENote& note)
{
    // Only the note number sets the frequency. At a rate of 16000 Hz the limit is 8000 Hz, so note
    // 119 (about 7902 Hz) plays and note 120 (about 8372 Hz) stays silent.
    const auto frequency = getFrequencyForMidiNote (note.midiChannel, note.initialNote, note.pitchbend.as14BitInt());
    return frequency > 0.0 && frequency <= getSampleRate() / 2.0;
}

void SimpleSynth::noteOn (int midiChannel, int midiNoteNumber, juce::MPEValue velocity)
{
    if (! isValidChannel (midiChannel))
        return;

    // Channels are numbered from 1 and the per-channel arrays from 0.
    const auto channelIndex = (size_t) midiChannel - 1;
    juce::MPENote newNote (midiChannel, midiNoteNumber, velocity,
                           lastPitchbend[channelIndex], lastPressure[channelIndex], lastTimbre[channelIndex],
                           channelSustained[channelIndex] ? juce::MPENote::keyDownAndSustained : juce::MPENote::keyDown);
    // The signed bend, from -1 to 1, is scaled by the legacy range; for example, a range of 2 and
    // a full upward bend give +2 semitones.
    newNote.totalPitchbendInSemitones = newNote.pitchbend.asSignedFloat() * (double) legacyPitchbendRange;

    // A second note-on for a held note retriggers it.
    if (auto* alreadyHeld = heldNotes.find (midiChannel, midiNoteNumber))
        releaseNote (*alreadyHeld);

    heldNotes.store (newNote);

    // An unplayable note still goes in the table, so its note-off and pedal events find it, but no
    // voice starts.
    if (hasPlayableFrequency (newNote))
        juce::MPESynthesiser::noteAdded (newNote);
}

void SimpleSynth::noteOff (int midiChannel, int midiNoteNumber, juce::MPEValue velocity)
{
    auto* note = heldNotes.find (midiChannel, midiNoteNumber);

    if (note == nullptr)
        return;

    note->noteOffVelocity = velocity;

    // A key released under the pedal becomes sustained and keeps sounding; handlePedal ends it
    // when the pedal comes up.
    if (note->keyState == juce::MPENote::keyDownAndSustained)
    {
        note->keyState = juce::MPENote::sustained;
        juce::MPESynthesiser::noteKeyStateChanged (*note);
        return;
    }

    // The note is copied before its entry is removed, since note points into the table.
    auto finished = *note;
    finished.keyState = juce::MPENote::off;
    heldNotes.remove (midiChannel, midiNoteNumber);
    juce::MPESynthesiser::noteReleased (finished);
}

void SimpleSynth::pitchbend (int midiChannel, juce::MPEValue value)
{
    if (! isValidChannel (midiChannel))
        return;

    lastPitchbend[(size_t) midiChannel - 1] = value;

    heldNotes.forEachOnChannel (midiChannel, [this, value] (juce::MPENote& note)
    {
        // A note whose bend is unchanged is skipped here; the voice loop below still refreshes it.
        if (note.pitchbend == value)
            return;

        note.pitchbend = value;
        note.totalPitchbendInSemitones = value.asSignedFloat() * (double) legacyPitchbendRange;
        juce::MPESynthesiser::notePitchbendChanged (note);
    });

    // Also voices whose bend did not change (and voices in their release, whose notes the
    // table no longer holds): a repeated pitch wheel is how notes follow a new tuning.
    for (auto* voice : voicePointers)
        if (voice->isActive() && voice->getCurrentlyPlayingNote().midiChannel == midiChannel)
            voice->notePitchbendChanged();
}

void SimpleSynth::pressure (int midiChannel, juce::MPEValue value)
{
    if (! isValidChannel (midiChannel))
        return;

    // Pressure does not change the sound; it is only kept on the notes for completeness.
    lastPressure[(size_t) midiChannel - 1] = value;
    heldNotes.forEachOnChannel (midiChannel, [value] (juce::MPENote& note) { note.pressure = value; });
}

void SimpleSynth::timbre (int midiChannel, juce::MPEValue value)
{
    if (! isValidChannel (midiChannel))
        return;

    // Timbre does not change the sound; it is only kept on the notes for completeness.
    lastTimbre[(size_t) midiChannel - 1] = value;
    heldNotes.forEachOnChannel (midiChannel, [value] (juce::MPENote& note) { note.timbre = value; });
}

void SimpleSynth::sustainPedal (int midiChannel, bool isDown)
{
    handlePedal (midiChannel, isDown, false);
}

void SimpleSynth::sostenutoPedal (int midiChannel, bool isDown)
{
    handlePedal (midiChannel, isDown, true);
}

void SimpleSynth::handlePedal (int midiChannel, bool isDown, bool isSostenuto)
{
    if (! isValidChannel (midiChannel))
        return;

    // In legacy mode a pedal holds the notes of its own channel: keys down when it goes down
    // stay sustained after their release until it comes up again.
    heldNotes.forEachOnChannel (midiChannel, [this, isDown] (juce::MPENote& note)
    {
        if (note.keyState == juce::MPENote::keyDown && isDown)
            note.keyState = juce::MPENote::keyDownAndSustained;
        else if (note.keyState == juce::MPENote::sustained && ! isDown)
            note.keyState = juce::MPENote::off;
        else if (note.keyState == juce::MPENote::keyDownAndSustained && ! isDown)
            note.keyState = juce::MPENote::keyDown;

        // Notes that reach off leave the table and are released; every other note on the channel,
        // changed or not, is reported.
        if (note.keyState == juce::MPENote::off)
        {
            const auto finished = note;
            heldNotes.remove (finished.midiChannel, finished.initialNote);
            juce::MPESynthesiser::noteReleased (finished);
        }
        else
        {
            juce::MPESynthesiser::noteKeyStateChanged (note);
        }
    });

    // Only the sustain pedal marks the channel, so notes that start while it is down begin as
    // keyDownAndSustained; sostenuto holds only the keys already down.
    if (! isSostenuto)
        channelSustained[(size_t) midiChannel - 1] = isDown;
}

void SimpleSynth::releaseNote (juce::MPENote& note)
{
    auto finished = note;
    finished.keyState = juce::MPENote::off;
    // Forced releases (retrigger, reset, all notes off and turnOffAllVoices) all use the middle
    // note-off velocity, 64.
    finished.noteOffVelocity = juce::MPEValue::from7BitInt (64);
    heldNotes.remove (finished.midiChannel, finished.initialNote);
    juce::MPESynthesiser::noteReleased (finished);
}

void SimpleSynth::releaseNotesOnChannel (int midiChannel)
{
    heldNotes.forEachOnChannel (midiChannel, [this] (juce::MPENote& note) { releaseNote (note); });
}

void SimpleSynth::turnOffAllVoices (bool allowTailOff)
{
    juce::MPESynthesiser::turnOffAllVoices (allowTailOff);
    // The base only silences voices; the table is emptied too, so later note-offs and pedal
    // changes find nothing left to release.
    heldNotes.forEach ([this] (juce::MPENote& note) { releaseNote (note); });
}

juce::MPESynthesiserVoice* SimpleSynth::findVoiceToSteal (juce::MPENote noteToStealVoiceFor) const
{
    // The voices are sorted oldest first by noteOnTime, so each search below returns the oldest
    // match.
    std::array<SimpleSynthVoice*, (size_t) numVoices> byAge = voicePointers;
    std::sort (byAge.begin(), byAge.end(), [] (const SimpleSynthVoice* a, const SimpleSynthVoice* b)
    {
        return a->noteOnTime < b->noteOnTime;
    });

    // The lowest and highest notes still held (not in their release) are kept longest.
    SimpleSynthVoice* low = nullptr;
    SimpleSynthVoice* top = nullptr;

    for (auto* voice : byAge)
    {
        if (voice->isPlayingButReleased())
            continue;

        const auto note = voice->getCurrentlyPlayingNote().initialNote;

        // Strict comparisons keep the older voice when two share a note.
        if (low == nullptr || note < low->getCurrentlyPlayingNote().initialNote)
            low = voice;

        if (top == nullptr || note > top->getCurrentlyPlayingNote().initialNote)
            top = voice;
    }

    // With a single held note, low and top are the same voice, so top is cleared and only one
    // voice is spared.
    if (top == low)
        top = nullptr;

    const auto isSpared = [&] (const SimpleSynthVoice* voice) { return voice == low || voice == top; };

    // The order of choice is a voice on the same note number, then the oldest released voice, then
    // the oldest whose key is no longer down, then the oldest unspared voice, and last top or low.
    if (noteToStealVoiceFor.isValid())
        for (auto* voice : byAge)
            if (voice->getCurrentlyPlayingNote().initialNote == noteToStealVoiceFor.initialNote)
                return voice;

    for (auto* voice : byAge)
        if (! isSpared (voice) && voice->isPlayingButReleased())
            return voice;

    for (auto* voice : byAge)
    {
        const auto keyState = voice->getCurrentlyPlayingNote().keyState;

        if (! isSpared (voice) && keyState != juce::MPENote::keyDown && keyState != juce::MPENote::keyDownAndSustained)
            return voice;
    }

    // For example, with held notes 48, 60 and 72 all keyed and none released, 48 and 72 are
    // spared, so 60 is stolen.
    for (auto* voice : byAge)
        if (! isSpared (voice))
            return voice;

    return top != nullptr ? top : low;
}
