#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A view's rebuild that waits while the view cannot be seen, as in a tab that is not the
    current one: asked for then, it runs once, as soon as the hidden component (the view or one
    of its parents) is shown again. A big scale loaded with four tabs hidden would otherwise
    rebuild four views nobody looks at. A view without a parent counts as seen, so a view on its
    own rebuilds at once. Message thread only.
*/
class RebuildWhenShown : private juce::ComponentListener
{
public:
    RebuildWhenShown (juce::Component& viewToRebuild, std::function<void()> rebuildFunction);
    ~RebuildWhenShown() override;

    /** Rebuilds now when the view can be seen, else when it is next shown. */
    void request();

    /** Forgets a rebuild that waits for the view to be shown. */
    void cancel();

    /** True while a rebuild waits for the view to be shown. */
    bool isPending() const noexcept { return watched != nullptr; }

private:
    juce::Component* findHiddenComponent() const;
    void watch (juce::Component* component);
    void componentVisibilityChanged (juce::Component& component) override;
    void componentBeingDeleted (juce::Component& component) override;

    juce::Component& view;
    std::function<void()> rebuild;
    juce::Component* watched = nullptr;

    JUCE_DECLARE_NON_COPYABLE (RebuildWhenShown)
};
