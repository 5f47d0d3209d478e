/*
 * Binds the built-in synthesizer's ten parameters to properties of one tree node, giving each a
 * default, and copies all ten from another such node.
 */
#include "model/SimpleSynthData.h"

#include "model/IDs.h"

// The base is built first, so state and undoManager already hold the node and undo manager when
// each typed value is bound to them.
SimpleSynthData::SimpleSynthData (juce::ValueTree simpleSynthNode, juce::UndoManager* undoManagerToUse)
    : TreeWrapperBase (std::move (simpleSynthNode), undoManagerToUse),
      volume (state, IDs::volume, undoManager, 0.75f),
      attack (state, IDs::attack, undoManager, 0.002f),
      decay (state, IDs::decay, undoManager, 0.5f),
      sustain (state, IDs::sustain, undoManager, 0.5f),
      release (state, IDs::release, undoManager, 0.15f),
      shape (state, IDs::shape, undoManager, SynthShape::Sine),
      tone (state, IDs::tone, undoManager, 0.0f),
      delayTime (state, IDs::delayTime, undoManager, 0.0f),
      feedback (state, IDs::feedback, undoManager, 0.0f),
      delaySend (state, IDs::delaySend, undoManager, 0.0f)
{
}

void SimpleSynthData::setState (const SimpleSynthData& other)
{
    // Each value is read from the other node and assigned to this node's typed value, one property
    // at a time.
    volume = other.volume.get();
    attack = other.attack.get();
    decay = other.decay.get();
    sustain = other.sustain.get();
    release = other.release.get();
    shape = other.shape.get();
    tone = other.tone.get();
    delayTime = other.delayTime.get();
    feedback = other.feedback.get();
    delaySend = other.delaySend.get();
}
