#pragma once

#include "ui/frame/CustomLookAndFeel.h"

/**
    A text button with a chevron at its right end, for buttons that open a
    call-out popup. The chevron points up while the button is toggled on, and the
    outline turns blue. The owner sets its text, whether a click toggles it and
    its onClick.
*/
class PopupButton : public juce::TextButton
{
public:
    /** The look shared by every popup button: the program's button background
        plus the chevron, and the text kept clear of the chevron. */
    class LookAndFeel : public CustomLookAndFeel
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    explicit PopupButton (const juce::String& name);
    ~PopupButton() override;

    using juce::TextButton::clicked;
    void clicked() override;

    juce::SharedResourcePointer<LookAndFeel> lookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupButton)
};
