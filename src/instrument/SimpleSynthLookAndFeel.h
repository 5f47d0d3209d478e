#pragma once

#include "ui/frame/CustomLookAndFeel.h"

/**
    The synth panel's look: its combo box and popup, and the linear sliders drawn over a
    pre-rendered track image with a blue-to-cream fill and a rounded thumb.
*/
class SimpleSynthLookAndFeel : public CustomLookAndFeel
{
public:
    SimpleSynthLookAndFeel();

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    /** Renders the linear sliders' track at the given size; the image is drawn T = width - 25 wide. */
    void renderTrackImage (int width, int height);

    juce::Image trackImage;
    int trackImageWidth = 0;
};
