/*
 * Tests drag-to-scroll on a 200 by 300 viewport over 400 by 2000 content that starts scrolled to y
 * 500. Each test builds a fresh rig, activates the scroller or leaves it inactive, and feeds it
 * made-up drags on the content.
 */
#include "ui/views/ViewportDragScroller.h"
#include "ui/frame/FrameTestHelpers.h"

#include <gtest/gtest.h>

/*  Drag-to-scroll of a viewport: only while active for its mouse source, only past 8 pixels,
    by the drag distance, and not after the release. */
namespace
{
    struct Rig
    {
        Rig()
        {
            content.setSize (400, 2000);
            viewport.setViewedComponent (&content, false);
            viewport.setSize (200, 300);
            viewport.setViewPosition (0, 500);
        }

        juce::MouseEvent drag (juce::Point<int> from, juce::Point<int> to)
        {
            return frametest::mouseEvent (content, to, from, true);
        }

        juce::Component content;
        juce::Viewport viewport;
        ViewportDragScroller scroller { viewport };
    };
}

TEST (ViewportDragScroller, AnInactiveScrollerLeavesTheViewAlone)
{
    Rig rig;
    rig.scroller.mouseDrag (rig.drag ({ 50, 100 }, { 50, 40 }));
    EXPECT_EQ (rig.viewport.getViewPosition(), juce::Point<int> (0, 500));
    EXPECT_FALSE (rig.scroller.isDragging());
}

TEST (ViewportDragScroller, ScrollsByTheDragDistanceOncePastTheThreshold)
{
    Rig rig;
    // Scrolling follows only the mouse source it was activated for, here the main one.
    rig.scroller.activate (juce::Desktop::getInstance().getMainMouseSource().getIndex());

    rig.scroller.mouseDrag (rig.drag ({ 50, 100 }, { 50, 95 }));
    EXPECT_FALSE (rig.scroller.isDragging()) << "5 pixels are no drag yet";
    EXPECT_EQ (rig.viewport.getViewPosition(), juce::Point<int> (0, 500));

    rig.scroller.mouseDrag (rig.drag ({ 50, 100 }, { 50, 40 }));
    EXPECT_TRUE (rig.scroller.isDragging());
    // A drag of 60 pixels up, from 100 to 40, moves the view from 500 to 560.
    EXPECT_EQ (rig.viewport.getViewPosition(), juce::Point<int> (0, 560)) << "dragging up shows what lies below";

    rig.scroller.mouseUp (rig.drag ({ 50, 100 }, { 50, 40 }));
    // The release deactivates the scroller, so it must be activated again before it scrolls.
    EXPECT_FALSE (rig.scroller.isActive());

    const auto afterRelease = rig.viewport.getViewPosition();
    rig.scroller.mouseDrag (rig.drag ({ 50, 100 }, { 50, 0 }));
    EXPECT_EQ (rig.viewport.getViewPosition(), afterRelease) << "a released scroller follows no further drag";
}
