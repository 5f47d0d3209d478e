/*
 * Scrolls a viewport by dragging with one mouse source. activate adds a global mouse listener.
 * Once a drag passes dragThreshold, two offsets track the drag distance, and positionChanged moves
 * the view away from its starting position by them. mouseUp ends the drag and stops listening.
 */
#include "ui/views/ViewportDragScroller.h"

ViewportDragScroller::ViewportDragScroller (juce::Viewport& viewportToScroll)
    : viewport (viewportToScroll)
{
    for (auto* offset : { &offsetX, &offsetY })
    {
        // These behaviour settings shape how the offsets move on after endDrag.
        offset->behaviour.setFriction (1.0 - 0.92);
        offset->behaviour.setMinimumVelocity (60.0);
        offset->addListener (this);
    }
}

ViewportDragScroller::~ViewportDragScroller()
{
    // Removes the global listener in case the scroller is destroyed mid-gesture.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void ViewportDragScroller::activate (int mouseSourceIndex)
{
    sourceIndex = mouseSourceIndex;
    active = true;
    dragging = false;
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

void ViewportDragScroller::mouseDrag (const juce::MouseEvent& event)
{
    if (! active || event.source.getIndex() != sourceIndex)
        return;

    const auto distance = event.getOffsetFromDragStart().toFloat();

    if (! dragging)
    {
        // Small movements stay clicks until they pass dragThreshold.
        if (distance.getDistanceFromOrigin() <= dragThreshold)
            return;

        dragging = true;
        viewPositionAtStart = viewport.getViewPosition();
        offsetX.setPosition (0.0);
        offsetY.setPosition (0.0);
        offsetX.beginDrag();
        offsetY.beginDrag();
    }

    offsetX.drag (distance.x);
    offsetY.drag (distance.y);
}

void ViewportDragScroller::mouseUp (const juce::MouseEvent& event)
{
    if (! active || event.source.getIndex() != sourceIndex)
        return;

    if (dragging)
    {
        offsetX.endDrag();
        offsetY.endDrag();
    }

    stopFollowing();
}

void ViewportDragScroller::stopFollowing()
{
    dragging = false;
    active = false;
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void ViewportDragScroller::positionChanged (Offset&, double)
{
    // Subtracted, so a 30-pixel drag downwards lowers the view position by 30 and the content
    // follows the pointer.
    viewport.setViewPosition (viewPositionAtStart - juce::Point<int> (juce::roundToInt (offsetX.getPosition()),
                                                                      juce::roundToInt (offsetY.getPosition())));
}
