#pragma once

#include "ui/frame/CustomLookAndFeel.h"

/**
    A number field: a text box with increment and decrement buttons at its right.

    It is an ordinary juce::Slider in the IncDecButtons style with a look of its
    own: the buttons take at most 55 pixels at the right, the text box the rest
    less a 3-pixel gap, and the box's editor is centred and without outline. An
    owner may give an instance another look or text-box style after building it.
*/
class IncDecSlider : public juce::Slider
{
public:
    class LookAndFeel : public CustomLookAndFeel
    {
    public:
        LookAndFeel();

        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        juce::Label* createSliderTextBox (juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
    };

    IncDecSlider();
    ~IncDecSlider() override;

    LookAndFeel lookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IncDecSlider)
};
