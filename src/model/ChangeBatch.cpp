/*
 * Counts open batches in one shared counter: constructors raise it, destructors lower it, and the
 * destructor that returns it to zero calls each listener in registration order.
 */
#include "model/ChangeBatch.h"

#include "model/ListenerCalls.h"

namespace
{
    int openBatches = 0;   // message thread only, like every tree access

    juce::ListenerList<ChangeBatch::Listener>& batchListeners()
    {
        static juce::ListenerList<ChangeBatch::Listener> listeners;
        return listeners;
    }
}

ChangeBatch::ChangeBatch() noexcept
{
    ++openBatches;
}

ChangeBatch::~ChangeBatch()
{
    // The count reaches zero before listeners run, so isOpen() already reads false within them.
    if (--openBatches == 0)
        callInRegistrationOrder (batchListeners(), [] (Listener& l) { l.changeBatchEnded(); });
}

bool ChangeBatch::isOpen() noexcept
{
    return openBatches > 0;
}

void ChangeBatch::addListener (Listener* listener)
{
    if (listener != nullptr)
        batchListeners().add (listener);
}

void ChangeBatch::removeListener (Listener* listener)
{
    batchListeners().remove (listener);
}
