/*
 * Binds a key node's name and pitchUuid properties to typed values that write through the given
 * undo manager.
 */
#include "model/KeyData.h"

// A missing pitchUuid reads as the null uuid, which getPitchPositionOfEachKey never matches to a
// pitch.
KeyData::KeyData (juce::ValueTree keyNode, juce::UndoManager* undoManagerToUse)
    : TreeWrapperBase (std::move (keyNode), undoManagerToUse),
      name (state, IDs::name, undoManager, {}),
      pitchUuid (state, IDs::pitchUuid, undoManager, juce::Uuid::null())
{
}
