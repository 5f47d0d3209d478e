#pragma once

#include "ui/frame/CustomLookAndFeel.h"

/**
    A knob of the synth panel: a ring that fills from the lower left as the value rises, the
    value with two decimals inside it. Drags vertically; shows no text box of its own.
*/
class RotarySlider : public juce::Slider
{
public:
    class LookAndFeel : public CustomLookAndFeel
    {
    public:
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float startAngle, float endAngle, juce::Slider&) override;
        juce::Label* createSliderTextBox (juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    };

    RotarySlider();
    ~RotarySlider() override;

    LookAndFeel lookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotarySlider)
};
