/*
 * Answers each note's frequency from the shared LockedTuner; a missing answer becomes 0, which
 * voices refuse.
 */
#include "instrument/TunableSimpleSynth.h"

#include "engine/LockedTuner.h"

TunableSimpleSynth::TunableSimpleSynth (LockedTuner& tunerToUse)
    : lockedTuner (&tunerToUse)
{
}

double TunableSimpleSynth::getFrequencyForMidiNote (int midiChannel, int midiNote, int pitchbend)
{
    // The tuner takes the note before the channel.
    return lockedTuner->getFrequencyForMidiNote (midiNote, midiChannel, pitchbend).value_or (0.0);
}
