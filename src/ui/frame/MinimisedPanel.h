#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "model/TypedValue.h"

/**
    The narrow strip that stands in for a collapsed side panel: the panel's name
    turned on its side and an expand button.

    A click anywhere on the strip (or on its button) writes true to the bound
    property, through the undo manager the property was made with; the owner
    listens to that property and shows the panel again. The strip reads the
    property when it is built and whenever it is shown, and only ever writes true.
*/
class MinimisedPanel : public juce::Component
{
public:
    /** The expand / collapse button of a side panel; panel headers use it on its
        own as their collapse button. Its images say which side the panel is on. */
    class Button : public juce::DrawableButton
    {
    public:
        explicit Button (bool isRightSide);
    };

    MinimisedPanel (const juce::String& name, bool isRightSide, TypedValue<bool>& expanded, juce::Colour colour);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void visibilityChanged() override;

    juce::Colour colour;
    TypedValue<bool>& expanded;
    Button button;
    juce::Label label;
    float rotation;

private:
    void expand();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MinimisedPanel)
};
