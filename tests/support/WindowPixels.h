#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/*  Reads what the X server holds as the contents of a component's desktop window, the way a
    screenshot of that window would: through a connection of its own, so that reading never
    touches (or drains) the events of JUCE's connection.

    The window is redirected off screen (the Composite extension), so what is read is the
    window's own, even where other test programs on the same display put their windows above
    it. The server still shows it on screen as before. */
class WindowPixels
{
public:
    /** Reads the window the component has now; a new window (a recreated peer) needs a new reader. */
    explicit WindowPixels (const juce::Component& desktopComponent);
    ~WindowPixels();

    bool isOpen() const noexcept { return connection != nullptr; }

    /** The colour at a point of the window (physical pixels from its top left). */
    juce::Colour getPixel (juce::Point<int> windowPoint) const;

    /** Whether every point reads as the colour, within a step or two per channel. */
    bool showColour (const juce::Array<juce::Point<int>>& windowPoints, juce::Colour colour) const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE (WindowPixels)
};
