#pragma once

#include "model/IDs.h"
#include "model/TreeWrapperBase.h"
#include "model/TypedValue.h"

/**
    Wrapper of one "Key" node of a custom mapping: the pitch (by uuid) that the key plays and an
    optional name. A key whose pitchUuid matches no pitch of the scale leaves its note unmapped.
    Message thread only.
*/
class KeyData : public TreeWrapperBase,
                private juce::ValueTree::Listener
{
public:
    KeyData (juce::ValueTree keyNode, juce::UndoManager* undoManagerToUse);
    ~KeyData() override = default;

    TypedValue<juce::String> name;
    TypedValue<juce::Uuid> pitchUuid;
};
