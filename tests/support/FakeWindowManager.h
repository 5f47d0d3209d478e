#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  What a window manager tells a program about the frame it draws around a window (the title bar
    above the content), for tests on a display that has no window manager. */
namespace FakeWindowManager
{
    /** Announces the frame around the component's window (as _NET_FRAME_EXTENTS); false when
        there is no window or no display. The window itself is not moved. */
    bool announceFrame (const juce::Component& desktopComponent, juce::BorderSize<int> frame);
}
