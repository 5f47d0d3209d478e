#pragma once

#include <juce_core/juce_core.h>

/**
    Marks a run of state changes that belong together: a tuning or a scale copied in, a saved
    state restored, an undo or redo step.

    Listeners of the tree still hear of every single change. What is costly to derive from the
    state (the frequency table, the note names, the MTS-ESP publication) is postponed while a
    batch is open and derived once when the outermost batch ends: a load of hundreds of pitches
    reports hundreds of changes, and rebuilding after each made it grow with the square of the
    pitch count. A change made outside any batch (a single edit) is not held back at all.

    Batches nest; only the end of the outermost one is announced, before its destructor returns.
    Message thread only (or under the message manager lock), like every tree access.
*/
class ChangeBatch
{
public:
    ChangeBatch() noexcept;
    ~ChangeBatch();

    /** True while any batch is open. */
    static bool isOpen() noexcept;

    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** After the outermost batch has closed; isOpen() is false again. */
        virtual void changeBatchEnded() = 0;
    };

    static void addListener (Listener* listener);
    static void removeListener (Listener* listener);

private:
    JUCE_DECLARE_NON_COPYABLE (ChangeBatch)
};
