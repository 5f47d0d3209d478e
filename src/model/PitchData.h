#pragma once

#include "model/IDs.h"
#include "model/TreeWrapperBase.h"
#include "model/TypedValue.h"

/**
    Wrapper of one "Pitch" node of a scale: the pitch text as typed, an optional name, and a uuid
    that custom key mappings refer to.

    Wrappers are made on demand (ScaleData::getPitches) and do not listen to their node. Wrapping
    a node that has no uuid gives it a fresh random one, so every pitch ever wrapped has an
    identity. getValue() caches the ratio per pitch text; a fresh wrapper always follows the
    scale's current period. Message thread only.
*/
class PitchData : public TreeWrapperBase
{
public:
    PitchData (juce::ValueTree pitchNode, juce::UndoManager* undoManagerToUse);
    ~PitchData() override = default;

    /** The frequency ratio that the pitch text denotes (an EDO step is the period raised to the
        step's fraction of it); 0 for an empty or non-numeric text. */
    double getValue();

    /** Removes the node from its scale through the undo manager; a pitch without parent is left alone. */
    void removeFromScale();

    TypedValue<juce::String> name;
    TypedValue<juce::String> expression;
    TypedValue<juce::Uuid> uuid;

private:
    juce::String cachedExpression;
    double cachedValue = 0.0;

    juce::String getPeriodText() const;
};
