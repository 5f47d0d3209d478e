#include "support/NativeChildWindows.h"

#include <X11/Xlib.h>

namespace
{
    // Another program's window (a plug-in's) may go while the tree is read; its errors are
    // expected, and Xlib's default handler would end the test run.
    int ignoreError (Display*, XErrorEvent*) { return 0; }

    void collect (Display* display, ::Window window, ::Window outermost, juce::Array<juce::Rectangle<int>>& found)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return;

        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};

            if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;

            int x = 0, y = 0;
            ::Window unused = 0;

            if (XTranslateCoordinates (display, children[i], outermost, 0, 0, &x, &y, &unused) == 0)
                continue;

            found.add ({ x, y, attributes.width, attributes.height });
            collect (display, children[i], outermost, found);
        }

        if (children != nullptr)
            XFree (children);
    }
}

namespace nativewindows
{
    juce::Array<juce::Rectangle<int>> shownInside (const juce::Component& desktopComponent)
    {
        juce::Array<juce::Rectangle<int>> found;
        auto* peer = desktopComponent.getPeer();

        if (peer == nullptr)
            return found;

        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return found;

        // The handler is the process's: it is put back before JUCE's connection is used again.
        const auto previousHandler = XSetErrorHandler (ignoreError);
        const auto window = (::Window) (juce::pointer_sized_int) peer->getNativeHandle();
        collect (display, window, window, found);
        XSync (display, False);
        XSetErrorHandler (previousHandler);
        XCloseDisplay (display);
        return found;
    }

    bool isShownInside (const juce::Component& desktopComponent, juce::Rectangle<int> bounds)
    {
        return shownInside (desktopComponent).contains (bounds);
    }
}
