#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

struct _XDisplay;

/*  An X server of a test's own (Xvfb) for its lifetime: no window manager, and none of the atoms
    a window manager or another program would have made on a shared display, as on a machine
    whose programs start before a window manager does. Hand its name to
    childtest::runOnBareDisplay.

    The server resets (and forgets every atom) whenever its last client leaves, and a reset
    closes connections that arrive meanwhile. So the object keeps a connection of its own open,
    as the other programs of a desktop session would; it makes no atoms. */
class BareXServer
{
public:
    /** Starts the server and waits, at most a minute, until it takes clients. */
    BareXServer();
    ~BareXServer();

    bool isRunning() const noexcept { return displayName.isNotEmpty(); }

    /** The display's name (":12"), or "" when the server did not start. */
    const juce::String& getDisplayName() const noexcept { return displayName; }

    /** Whether the server knows an atom of this name (asked without making it). */
    bool hasAtom (const juce::String& name) const { return hasAtom (displayName, name); }

    /** Whether the server of the display ("" for the one DISPLAY names) knows an atom of this
        name (asked without making it). */
    static bool hasAtom (const juce::String& display, const juce::String& name);

private:
    pid_t pid = 0;
    juce::String displayName;
    _XDisplay* keeper = nullptr;

    JUCE_DECLARE_NON_COPYABLE (BareXServer)
};
