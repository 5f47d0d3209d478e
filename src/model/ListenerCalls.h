#pragma once

#include <juce_core/juce_core.h>

/**
    Calls every listener of a juce::ListenerList in the order they were added.

    JUCE 7's ListenerList::call walks the list backwards; the model promises its
    listeners registration order (the processor registers first and so rebuilds
    the frequency table before the views redraw from it). A listener removed
    during the walk, by itself or by another, is not called afterwards; one added
    during the walk is called from the next notification on.
*/
template <typename ListenerClass, typename Callback>
void callInRegistrationOrder (juce::ListenerList<ListenerClass>& listeners, Callback&& callback)
{
    if (listeners.isEmpty())
        return;

    const auto snapshot = listeners.getListeners();

    for (auto* listener : snapshot)
        if (listeners.contains (listener))
            callback (*listener);
}
