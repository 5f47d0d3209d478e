#pragma once

#include "instrument/SimpleSynth.h"

struct LockedTuner;

/**
    The built-in synthesizer's synthesiser as the program uses it: every note's frequency
    comes from the current Tuner, so it plays the current tuning directly, bent by the raw
    14-bit pitch wheel through the input pitch-bend range of the current input mode.

    Each lookup holds the LockedTuner's spin lock for that one query. No Tuner yet, or an
    unmapped key, answers 0: the note does not start.
*/
class TunableSimpleSynth : public SimpleSynth
{
public:
    explicit TunableSimpleSynth (LockedTuner& tunerToUse);

    double getFrequencyForMidiNote (int midiChannel, int midiNote, int pitchbend) override;

private:
    LockedTuner* lockedTuner = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunableSimpleSynth)
};
