#pragma once

#include "model/TreeWrapperBase.h"
#include "model/TypedValue.h"

/**
    The built-in synthesizer's ten parameters on the root's "SimpleSynth" node.

    Every value is written through the root's undo manager, so knob turns undo
    like any other edit. No range is enforced here: the synthesizer clamps what
    it plays, and a restored state keeps whatever it stored.
*/
class SimpleSynthData : public TreeWrapperBase
{
public:
    SimpleSynthData (juce::ValueTree simpleSynthNode, juce::UndoManager* undoManagerToUse);

    /** Copies the ten values of another synthesizer node, in declaration order. */
    void setState (const SimpleSynthData& other);

    TypedValue<float> volume;
    TypedValue<float> attack;
    TypedValue<float> decay;
    TypedValue<float> sustain;
    TypedValue<float> release;
    TypedValue<SynthShape> shape;
    TypedValue<float> tone;
    TypedValue<float> delayTime;
    TypedValue<float> feedback;
    TypedValue<float> delaySend;

private:
    JUCE_DECLARE_NON_COPYABLE (SimpleSynthData)
};
