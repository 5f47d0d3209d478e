/*
 * Writes a _NET_FRAME_EXTENTS property onto a component's native X window through a separate Xlib
 * connection, as a window manager would, so code that reads frame sizes can run without one.
 */
#include "support/FakeWindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

bool FakeWindowManager::announceFrame (const juce::Component& desktopComponent, juce::BorderSize<int> frame)
{
    auto* peer = desktopComponent.getPeer();

    if (peer == nullptr)
        return false;

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    const auto window = (::Window) (juce::pointer_sized_int) peer->getNativeHandle();
    // The values go left, right, top, bottom, the order the EWMH property defines.
    const long extents[] = { frame.getLeft(), frame.getRight(), frame.getTop(), frame.getBottom() };
    XChangeProperty (display, window, XInternAtom (display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 32,
                     PropModeReplace, reinterpret_cast<const unsigned char*> (extents), 4);
    // Closing the display flushes the queued request, so the property is set before this returns.
    XCloseDisplay (display);
    return true;
}
