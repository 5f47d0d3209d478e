/*
 * Listens to JUCE's global focus changes. When the focus goes to no component while X reports the
 * input focus on none of this program's windows, it gives the last focused component's peer a
 * focus gain. Connection owns an Xlib connection of its own, opened in the constructor and used
 * only to ask where the X focus is. Without a display, no listener is registered, so the callbacks
 * below never run.
 */
#include "support/ForeignFocusKeeper.h"

#include <X11/Xlib.h>

struct ForeignFocusKeeper::Connection
{
    explicit Connection (Display* openedDisplay) : display (openedDisplay) {}
    ~Connection() { XCloseDisplay (display); }

    Display* const display;
};

ForeignFocusKeeper::ForeignFocusKeeper()
{
    if (auto* display = XOpenDisplay (nullptr))
    {
        connection = std::make_unique<Connection> (display);
        juce::Desktop::getInstance().addFocusChangeListener (this);
    }
}

ForeignFocusKeeper::~ForeignFocusKeeper()
{
    if (connection != nullptr)
        juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void ForeignFocusKeeper::globalFocusChanged (juce::Component* focusedComponent)
{
    if (focusedComponent != nullptr)
    {
        // Only a non-null focus is remembered, so a later loss still knows which component to hand
        // the focus back to.
        lastFocused = focusedComponent;
        return;
    }

    auto* last = lastFocused.get();

    if (last == nullptr || ! last->isShowing() || ! isFocusWithAnotherProgram())
        return;

    // As the window system does when it hands a window the focus back.
    if (auto* peer = last->getPeer())
        peer->handleFocusGain();
}

bool ForeignFocusKeeper::isFocusWithAnotherProgram() const
{
    ::Window focusWindow = 0;
    int revertTo = 0;
    // connection is non-null here, because only a constructor that opened it registers the
    // listener that leads to this call.
    XGetInputFocus (connection->display, &focusWindow, &revertTo);

    // The focus may rest on a window inside one of ours: take the focus window and its parents.
    juce::Array<::Window> focusChain;

    // The walk stops at 0 or PointerRoot, which are not real windows, and at eight windows so that
    // it stays bounded.
    for (auto window = focusWindow; window != 0 && window != PointerRoot && focusChain.size() < 8;)
    {
        focusChain.add (window);

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int numChildren = 0;

        if (XQueryTree (connection->display, window, &root, &parent, &children, &numChildren) == 0)
            break;

        if (children != nullptr)
            XFree (children);

        // A parent that is the root means the top-level window has been reached.
        if (parent == 0 || parent == root)
            break;

        window = parent;
    }

    // The focus is inside this program if any JUCE peer's native window appears in the chain.
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (focusChain.contains ((::Window) (juce::pointer_sized_int) juce::ComponentPeer::getPeer (i)->getNativeHandle()))
            return false;

    return true;
}
