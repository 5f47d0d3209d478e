#pragma once

#include <juce_core/juce_core.h>

struct _XDisplay;

/*  Makes an X server without a window manager (a session started before it, a kiosk, a test
    machine) look, to JUCE and to plug-in editors, like one with a window manager.

    A window manager creates atoms such as "WM_STATE" and "WM_PROTOCOLS". JUCE 7.0.5 looks them
    up without creating them, when it opens its display and on later calls, and then sends
    requests that name the missing atom; the server answers with errors. JUCE's own handler
    ignores them, but a plug-in editor built on GTK (amsynth) replaces the process's X error
    handler with GTK's, which ends the program on the first such error after the editor opened.
    With the atoms in place the requests are valid.

    Both programs make one at start, before JUCE opens its display (JUCE keeps what it looked up
    then). The connection that made the atoms stays open while the object lives, so that a server
    which resets when its last client leaves (Xvfb) keeps them until JUCE's own connection is
    open. Without a display (no DISPLAY, no X server) it does nothing. Elsewhere than on X11 it
    does nothing either.
*/
class WindowManagerAtoms
{
public:
    WindowManagerAtoms();
    ~WindowManagerAtoms();

    /** Whether the atoms were made (there was a display to make them on). */
    bool isKeepingAtoms() const noexcept { return display != nullptr; }

    /** The atoms made: those JUCE 7.0.5 looks up without creating them. */
    static const juce::StringArray& getNames();

private:
    _XDisplay* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (WindowManagerAtoms)
};
