/*
 * Reads single pixels of a component's desktop window through a second connection to the server.
 * The constructor opens that connection only if the Composite extension is present, then redirects
 * the window so its contents stay readable. getPixel and showColour return nothing useful while
 * isOpen() is false.
 */
#include "support/WindowPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

struct WindowPixels::Connection
{
    Connection (Display* openedDisplay, ::Window windowToRead) : display (openedDisplay), window (windowToRead)
    {
        // With automatic redirection, the server keeps the window's contents off screen and still
        // paints them on screen.
        XCompositeRedirectWindow (display, window, CompositeRedirectAutomatic);
        XSync (display, False);
    }

    // Closing the connection ends the redirection too.
    ~Connection() { XCloseDisplay (display); }

    Display* const display;
    const ::Window window;
};

WindowPixels::WindowPixels (const juce::Component& desktopComponent)
{
    auto* peer = desktopComponent.getPeer();

    if (peer == nullptr)
        return;

    int eventBase = 0, errorBase = 0;
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    // Without Composite, the reader stays unopened.
    if (! XCompositeQueryExtension (display, &eventBase, &errorBase))
    {
        XCloseDisplay (display);
        return;
    }

    connection = std::make_unique<Connection> (display, (::Window) (juce::pointer_sized_int) peer->getNativeHandle());
}

WindowPixels::~WindowPixels() = default;

juce::Colour WindowPixels::getPixel (juce::Point<int> windowPoint) const
{
    if (connection == nullptr)
        return {};

    auto* image = XGetImage (connection->display, connection->window, windowPoint.x, windowPoint.y, 1, 1, AllPlanes, ZPixmap);

    // A failed read gives the default colour, which is transparent black.
    if (image == nullptr)
        return {};

    const auto pixel = XGetPixel (image, 0, 0);
    XDestroyImage (image);

    // Red is taken from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, as in a 24-bit
    // TrueColor visual. The result is opaque.
    return juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff),
                         (juce::uint8) ((pixel >> 8) & 0xff),
                         (juce::uint8) (pixel & 0xff));
}

bool WindowPixels::showColour (const juce::Array<juce::Point<int>>& windowPoints, juce::Colour colour) const
{
    // For example, 0x7e matches an expected 0x80, but 0x7d does not.
    const auto near = [] (int a, int b) { return std::abs (a - b) <= 2; };

    for (const auto point : windowPoints)
    {
        const auto shown = getPixel (point);

        if (! (near (shown.getRed(), colour.getRed()) && near (shown.getGreen(), colour.getGreen())
               && near (shown.getBlue(), colour.getBlue())))
            return false;
    }

    // An empty list of points counts as a match.
    return true;
}
