/*
 * Closes the undo manager's open transaction once its change messages have paused for intervalMs
 * with no mouse button down.
 */
#include "engine/UndoTransactionTimer.h"
#include <juce_gui_basics/juce_gui_basics.h>

UndoTransactionTimer::UndoTransactionTimer (juce::UndoManager& undoManagerToGroup)
    : undoManager (undoManagerToGroup)
{
    isMouseButtonDown = []
    {
        return juce::ModifierKeys::getCurrentModifiers().isAnyMouseButtonDown();
    };

    undoManager.addChangeListener (this);
}

UndoTransactionTimer::~UndoTransactionTimer()
{
    // Listener removed first, so no late change message can restart the timer after it is stopped.
    undoManager.removeChangeListener (this);
    stopTimer();
}

void UndoTransactionTimer::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // startTimer restarts a running countdown, so only the last change of a burst sets when the
    // transaction ends.
    startTimer (intervalMs);
}

void UndoTransactionTimer::timerCallback()
{
    // While a button is held the user is still dragging: keep the transaction open.
    if (isMouseButtonDown && isMouseButtonDown())
        return;

    // Reached only with the button up; while it is held the timer keeps firing every intervalMs to
    // check again.
    stopTimer();
    undoManager.beginNewTransaction();
}
