#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The X windows inside a component's desktop window, as the server has them: what a hosted
    plug-in's native editor really got on screen, whatever its JUCE component claims. Read
    through a connection of its own, so that reading never touches (or drains) the events of
    JUCE's connection. */
namespace nativewindows
{
    /** The shown (viewable) windows nested at any depth inside the component's desktop window,
        not that window itself, with their bounds in physical pixels from its top left. Empty
        when the component has no window or the display cannot be opened. */
    juce::Array<juce::Rectangle<int>> shownInside (const juce::Component& desktopComponent);

    /** Whether one of those windows has exactly these bounds. */
    bool isShownInside (const juce::Component& desktopComponent, juce::Rectangle<int> bounds);
}
