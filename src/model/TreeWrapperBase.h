#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    Base of every wrapper of a node of the state tree.

    The wrapper holds its node by JUCE's reference counting, so a wrapper over a
    detached tree (a tuning loaded from a database, a tree parsed from a file)
    keeps that tree alive. The undo manager may be null; wrappers hand the same
    pointer to the typed values and child wrappers they create.
*/
class TreeWrapperBase
{
public:
    TreeWrapperBase (juce::ValueTree tree, juce::UndoManager* undoManagerToUse)
        : state (std::move (tree)), undoManager (undoManagerToUse)
    {
    }

    virtual ~TreeWrapperBase() = default;

    juce::ValueTree state;
    juce::UndoManager* undoManager = nullptr;
};
