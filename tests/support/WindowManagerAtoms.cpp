/*
 * Creates the atoms that a window manager would make, through one connection that stays open for
 * the rest of the process.
 */
#include "support/WindowManagerAtoms.h"

#include <initializer_list>

#include <X11/Xlib.h>

void windowmanageratoms::keep()
{
    // Opened on the first call only; every later call reuses it.
    static Display* const display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    // The atoms JUCE 7.0.5 looks up without creating them.
    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                              "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS" })
        XInternAtom (display, name, False);

    // Waits until the server has created the atoms before returning.
    XSync (display, False);
}
