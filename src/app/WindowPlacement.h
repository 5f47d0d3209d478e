#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/*  Where the main window opens: at its saved position pulled onto a display, or centred.

    Kept apart from the window so the rule can be checked against any set of displays,
    including none (a headless session) and ones without a primary display.
*/
struct WindowPlacement
{
    /** The saved position from "windowX"/"windowY", or none while either is unset (-100).
        Stored numbers far outside any desktop are pulled in to keep the arithmetic sound. */
    static std::optional<juce::Point<int>> readSavedPosition (const juce::PropertySet& settings);

    /** The window's bounds for the given size.
        With a saved position: the display whose total area overlaps the window most (the later
        one on a tie, so the last one when none overlaps) is taken, and the position is limited
        to that display's user area, keeping the window's top-left corner on it even when the
        window is larger. Without one: centred on the primary display's user area (the first
        display when none is marked primary). Without any display the saved position, or the
        origin, is used unchanged. */
    static juce::Rectangle<int> getInitialBounds (std::optional<juce::Point<int>> savedPosition,
                                                  juce::Point<int> windowSize,
                                                  const juce::Array<juce::Displays::Display>& displays);
};
