#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

/**
    Groups undoable changes into undo steps.

    Every change message of the undo manager restarts a 350 ms timer; when it
    fires with no mouse button held, a new transaction begins. So a burst of
    changes less than 350 ms apart, or everything done during one drag, is one
    undo step. Message thread only.
*/
class UndoTransactionTimer : private juce::ChangeListener,
                             private juce::Timer
{
public:
    static constexpr int intervalMs = 350;

    explicit UndoTransactionTimer (juce::UndoManager& undoManagerToGroup);
    ~UndoTransactionTimer() override;

    /** Lets tests stand in for the mouse; by default JUCE's current modifier state is asked. */
    std::function<bool()> isMouseButtonDown;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    juce::UndoManager& undoManager;
};
