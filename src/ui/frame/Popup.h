#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

/**
    Base of the small call-out panels of the menu bar (INPUT, RETUNER, GROUP).

    It paints the rounded panel and stacks the components that getComponents()
    names, top to bottom: a Divider takes a 10-pixel band, anything else a
    20-pixel row inset by 10 on both sides. What is left below, inset likewise,
    is settingsArea, where a subclass places its own settings after calling
    Popup::resized(). onClose runs from the destructor, when the call-out box
    that owns the popup closes, so that the opening button can switch off.
*/
class Popup : public juce::Component
{
public:
    /** A thin horizontal line between groups of stacked components. */
    class Divider : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
    };

    Popup() = default;
    ~Popup() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The components to stack, top to bottom. */
    virtual std::vector<juce::Component*> getComponents() = 0;

    std::function<void()> onClose;
    juce::Rectangle<int> settingsArea;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Popup)
};
