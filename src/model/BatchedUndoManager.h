#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "model/ChangeBatch.h"

/**
    The program's undo manager. An undo or redo step replays every change of the transaction it
    takes back or brings again (all pitches of a loaded scale), so it runs as one ChangeBatch, as
    the load itself did.

    juce::UndoManager's undo and redo are not virtual: the batch applies where this type is named
    (the processor's undoManager, which the menu bar's buttons use). A call through a plain
    juce::UndoManager still undoes correctly; its changes then take effect one by one.
*/
class BatchedUndoManager : public juce::UndoManager
{
public:
    using juce::UndoManager::UndoManager;

    bool undo()
    {
        const ChangeBatch batch;
        return juce::UndoManager::undo();
    }

    bool redo()
    {
        const ChangeBatch batch;
        return juce::UndoManager::redo();
    }

    bool undoCurrentTransactionOnly()
    {
        const ChangeBatch batch;
        return juce::UndoManager::undoCurrentTransactionOnly();
    }
};
