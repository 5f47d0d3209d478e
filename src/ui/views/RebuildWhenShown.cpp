#include "ui/views/RebuildWhenShown.h"

RebuildWhenShown::RebuildWhenShown (juce::Component& viewToRebuild, std::function<void()> rebuildFunction)
    : view (viewToRebuild), rebuild (std::move (rebuildFunction))
{
}

RebuildWhenShown::~RebuildWhenShown()
{
    watch (nullptr);
}

void RebuildWhenShown::request()
{
    if (auto* hidden = findHiddenComponent())
    {
        watch (hidden);
        return;
    }

    watch (nullptr);
    rebuild();
}

void RebuildWhenShown::cancel()
{
    watch (nullptr);
}

juce::Component* RebuildWhenShown::findHiddenComponent() const
{
    // The top component's own flag is left out: an editor or a view under test need not be on
    // the desktop to be looked at.
    for (auto* component = &view; component->getParentComponent() != nullptr; component = component->getParentComponent())
        if (! component->isVisible())
            return component;

    return nullptr;
}

void RebuildWhenShown::watch (juce::Component* component)
{
    if (watched == component)
        return;

    if (watched != nullptr)
        watched->removeComponentListener (this);

    watched = component;

    if (watched != nullptr)
        watched->addComponentListener (this);
}

void RebuildWhenShown::componentVisibilityChanged (juce::Component& component)
{
    if (component.isVisible())
        request();   // another parent may still hide the view
}

void RebuildWhenShown::componentBeingDeleted (juce::Component&)
{
    watch (nullptr);
}
