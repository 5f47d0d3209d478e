/*
 * Watches top-level windows through a connection of its own, which asks the server to report the
 * creation and mapping of the root's children. Each update() drains what has been reported so far:
 * a created window joins the list in creation order, and its first map records its size. Queries
 * read only that list, so update() must run before them to see recent windows. Windows are told
 * apart by the program that made them, using the bits of their ids outside the connection's
 * resource mask.
 */
#include "support/TopLevelWindowWatcher.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>   // the connection's resource id mask

#include <algorithm>

struct TopLevelWindowWatcher::Connection
{
    explicit Connection (Display* openedDisplay) : display (openedDisplay)
    {
        // The root's substructure events are the creation and mapping of its children, which are
        // the top-level windows.
        XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
        // The selection takes effect on the server before the constructor returns, so any window
        // made afterwards is reported.
        XSync (display, False);
    }

    ~Connection() { XCloseDisplay (display); }

    // The server gives each program's resources ids from a range of its own; the mask is the
    // same for every program on the server.
    unsigned long programOf (unsigned long id) const { return id & ~display->resource_mask; }

    Display* const display;
};

static unsigned long windowIdOf (const juce::Component& desktopComponent)
{
    auto* peer = desktopComponent.getPeer();
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_int) peer->getNativeHandle() : 0;
}

TopLevelWindowWatcher::TopLevelWindowWatcher()
{
    if (auto* display = XOpenDisplay (nullptr))
        connection = std::make_unique<Connection> (display);
}

TopLevelWindowWatcher::~TopLevelWindowWatcher() = default;

void TopLevelWindowWatcher::update()
{
    if (connection == nullptr)
        return;

    // Makes the server handle every earlier request and send its events, so XPending counts
    // everything reported up to now.
    XSync (connection->display, False);

    while (XPending (connection->display) > 0)
    {
        XEvent event;
        XNextEvent (connection->display, &event);

        if (event.type == CreateNotify)
        {
            windows.push_back ({ event.xcreatewindow.window, {}, 0 });
        }
        else if (event.type == MapNotify)
        {
            const auto found = std::find_if (windows.begin(), windows.end(),
                                             [&] (const Window& w) { return w.id == event.xmap.window; });

            // A map of a window created before the watcher opened has no entry, so it is skipped.
            if (found == windows.end())
                continue;

            XWindowAttributes attributes;

            // Only the first map records a size; later maps only add to the count. If the window
            // has already gone, its size stays empty.
            if (found->timesShown++ == 0 && XGetWindowAttributes (connection->display, found->id, &attributes) != 0)
                found->sizeWhenShown = { attributes.width, attributes.height };
        }
    }
}

std::vector<TopLevelWindowWatcher::Window> TopLevelWindowWatcher::getWindowsOfTheProgramOf (const juce::Component& desktopComponent) const
{
    std::vector<Window> result;
    const auto id = windowIdOf (desktopComponent);

    // With no connection, or a component that has no window (id 0), the result is empty.
    if (connection != nullptr && id != 0)
        std::copy_if (windows.begin(), windows.end(), std::back_inserter (result),
                      [&] (const Window& w) { return connection->programOf (w.id) == connection->programOf (id); });

    return result;
}

bool TopLevelWindowWatcher::hasBeenShown (const juce::Component& desktopComponent) const
{
    const auto id = windowIdOf (desktopComponent);
    return std::any_of (windows.begin(), windows.end(), [&] (const Window& w) { return w.id == id && w.timesShown > 0; });
}
