#pragma once

#include <juce_core/juce_core.h>

/*
    What tells the two programs apart at run time.

    Both programs link the same core library; the entry point of each selects
    its edition before JUCE starts, and the parts that behave differently in
    the MIDI-effect edition (no synthesizer, no plug-in hosting, no MTS-ESP
    master, a kept audio input bus, synthMode 1 by default) ask for it here.
*/
struct Edition
{
    enum class Kind { studio, midiEffect };

    Kind kind = Kind::studio;
    juce::String productName;

    bool isMidiEffect() const noexcept { return kind == Kind::midiEffect; }

    static Edition studio();
    static Edition midiEffect();

    /** The edition of this process: Kelvara Studio unless an entry point chose another. */
    static const Edition& current();
    static void select (const Edition& edition);
};
