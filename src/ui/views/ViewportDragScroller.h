#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Drag-to-scroll with momentum for a viewport, for pointers (touch, pen) that have no wheel.

    While active for one mouse source, a drag of that source that has moved more than 8 pixels
    from where it started scrolls the viewed component by the drag distance; on release the
    movement runs on and slows down (damping 0.92, stopping below 60 pixels a second).

    The browser builds one over its list but leaves it inactive: its rows scroll with the
    scroll bar and the wheel, and a press on a row loads it. activate() attaches it to a source.
    Message thread only.
*/
class ViewportDragScroller : public juce::MouseListener,
                             private juce::AnimatedPosition<juce::AnimatedPositionBehaviours::ContinuousWithMomentum>::Listener
{
public:
    explicit ViewportDragScroller (juce::Viewport& viewport);
    ~ViewportDragScroller() override;

    /** Follows drags of the given mouse source from now on, as a global mouse listener. */
    void activate (int mouseSourceIndex);

    bool isActive() const noexcept { return active; }
    bool isDragging() const noexcept { return dragging; }

    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    static constexpr float dragThreshold = 8.0f;

private:
    using Offset = juce::AnimatedPosition<juce::AnimatedPositionBehaviours::ContinuousWithMomentum>;

    void positionChanged (Offset&, double) override;
    void stopFollowing();

    juce::Viewport& viewport;
    Offset offsetX, offsetY;
    juce::Point<int> viewPositionAtStart;
    bool dragging = false;
    bool active = false;
    int sourceIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewportDragScroller)
};
