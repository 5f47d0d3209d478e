#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

/**
    Moving and removing children of a component that holds thousands of them (rows of a
    scale, dots of a graph).

    Whenever a showing component moves or leaves its parent, JUCE asks whether it is showing,
    and on Linux that asks the X server whether the window is minimised: one round trip per
    child, which for a scale of thousands of pitches costs more than everything else it takes
    to show it. A hidden child is not showing, so these hide it for the move or the removal
    (which repaints the same areas a move would). A child holding the keyboard focus is moved
    as it is, since hiding it would take the focus away. Message thread only.
*/
namespace ManyChildren
{
    /** Gives children of one parent new bounds. It asks once whether the parent is showing:
        children of a parent that is not (a list being built, an editor off screen) are moved
        as they are, which costs less than hiding them. */
    class Placer
    {
    public:
        explicit Placer (const juce::Component& parent);

        /** Gives the child new bounds (nothing when they are the same). */
        void place (juce::Component& child, juce::Rectangle<int> bounds) const;

    private:
        const bool parentShowing;
    };

    /** Removes these children from their parent (and leaves them hidden); the parent's list is
        walked once from its end, where children added last stand. */
    void remove (juce::Component& parent, const std::vector<juce::Component*>& children);
}
