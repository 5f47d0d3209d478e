#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A two-option segmented switch. A press selects the half under the mouse,
    sets leftSelected and calls onChange with it (also when nothing changed).
    The owner may set leftSelected itself and repaint to show a state.
*/
class RoundedToggle : public juce::Component
{
public:
    RoundedToggle (const juce::String& leftText, const juce::String& rightText);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    std::function<void (bool)> onChange;
    juce::String leftText;
    juce::String rightText;
    bool leftSelected = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoundedToggle)
};
