#include "app/WindowManagerAtoms.h"

// JUCE's own binding of Xlib (loaded at run time), so the programs need no link to it.
#if JUCE_LINUX || JUCE_BSD
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include <juce_gui_basics/juce_gui_basics.h>

const juce::StringArray& WindowManagerAtoms::getNames()
{
    static const juce::StringArray names { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE",
                                           "WM_STATE", "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                           "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS",
                                           "_NET_WORKAREA", "_MOTIF_WM_HINTS" };
    return names;
}

#if JUCE_LINUX || JUCE_BSD

WindowManagerAtoms::WindowManagerAtoms()
{
    // JUCE binds Xlib's functions when it opens its display; here that has not happened yet.
    auto* x11 = juce::X11Symbols::getInstance();
    if (! x11->loadAllSymbols())
        return;

    // JUCE and GTK use Xlib from several threads; this has to come before the first connection.
    x11->xInitThreads();
    display = x11->xOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    for (const auto& name : getNames())
        x11->xInternAtom (display, name.toRawUTF8(), False);

    // Made on the server before anyone else asks for them.
    x11->xSync (display, False);
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    if (display != nullptr)
        juce::X11Symbols::getInstance()->xCloseDisplay (display);
}

#else

WindowManagerAtoms::WindowManagerAtoms() = default;
WindowManagerAtoms::~WindowManagerAtoms() = default;

#endif
