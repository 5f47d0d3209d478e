/*
 * Moves and removes children so that a showing child is hidden for the change, then shown again
 * after a move. Placer decides once per parent whether hiding is worth it; remove takes a whole
 * batch in one pass over the parent's children.
 */
#include "ui/frame/ManyChildren.h"

#include <unordered_set>

namespace ManyChildren
{
    Placer::Placer (const juce::Component& parent) : parentShowing (parent.isShowing()) {}

    void Placer::place (juce::Component& child, juce::Rectangle<int> bounds) const
    {
        if (child.getBounds() == bounds)
            return;

        // A hidden child, one under a parent not showing, or one holding focus is moved directly.
        if (! parentShowing || ! child.isVisible() || child.hasKeyboardFocus (true))
        {
            child.setBounds (bounds);
            return;
        }

        child.setVisible (false);
        child.setBounds (bounds);
        child.setVisible (true);
    }

    void remove (juce::Component& parent, const std::vector<juce::Component*>& children)
    {
        // The set drops duplicates and ignores null pointers and children of other parents.
        std::unordered_set<juce::Component*> leaving;

        for (auto* child : children)
        {
            if (child != nullptr && child->getParentComponent() == &parent)
            {
                child->setVisible (false);
                leaving.insert (child);
            }
        }

        // Removing by index avoids a search per child, and the walk stops once every listed child
        // is gone.
        for (int i = parent.getNumChildComponents(); --i >= 0 && ! leaving.empty();)
            if (leaving.erase (parent.getChildComponent (i)) > 0)
                parent.removeChildComponent (i);
    }
}
