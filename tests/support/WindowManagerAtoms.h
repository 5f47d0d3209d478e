#pragma once

/*  Makes the X server look, to JUCE, like one with a window manager.

    On a bare X server JUCE sends requests that name atoms only a window manager creates
    ("WM_STATE" and the like); the server answers with errors that JUCE's own handler ignores.
    A plug-in whose editor is built on GTK (amsynth) replaces the process's X error handler with
    one that ends the process on any error, so the first of those requests after its editor
    opened would end the test. With the atoms in place the requests are valid.

    Called by the test runner in child processes (see ChildTest.h), which run the plug-ins'
    editors, before JUCE opens its display. The connection that made the atoms stays open for the
    life of the process, so a server that resets when its last client leaves keeps them. */
namespace windowmanageratoms
{
    void keep();
}
