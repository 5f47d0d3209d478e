#pragma once

#include <juce_core/juce_core.h>

#include "engine/InstrumentStage.h"

/*
    What tells the two programs apart.

    Both programs link the same core library; Kelvara Studio also links the instrument stage
    and its entry point hands the stage's factory over with its edition. The MIDI-effect
    edition is the program without it: the parts that behave differently there (no
    synthesizer, no plug-in hosting, no MTS-ESP master, a kept audio input bus, synthMode 1 by
    default) ask for it here.
*/
struct Edition
{
    juce::String productName;

    /** Builds a processor's instrument stage; none in the MIDI-effect edition. */
    InstrumentStage::Factory makeInstrumentStage = nullptr;

    bool isMidiEffect() const noexcept { return makeInstrumentStage == nullptr; }

    static Edition studio (InstrumentStage::Factory makeInstrumentStage);
    static Edition midiEffect();

    /** The edition of this process: the MIDI-effect edition unless an entry point selected
        Kelvara Studio's (only its entry point can hand the instrument stage over). */
    static const Edition& current();
    static void select (const Edition& edition);
};
