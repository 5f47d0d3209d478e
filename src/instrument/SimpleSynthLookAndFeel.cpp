/*
 * Draws the synth panel's combo box, popup items and linear sliders. The editor calls
 * renderTrackImage from resized to pre-render the slider track, and then paints that track beneath
 * the sliders itself. drawLinearSlider adds only the coloured fill and the thumb, in the
 * coordinates that getSliderLayout fixes: a 200-pixel slider area from x 9 and a text-box area at
 * x 230.
 */
#include "instrument/SimpleSynthLookAndFeel.h"

#include "ui/frame/UIColours.h"
#include "ui/frame/UIFonts.h"

using namespace SimpleSynthUIColours;

SimpleSynthLookAndFeel::SimpleSynthLookAndFeel()
{
    setColour (juce::ComboBox::arrowColourId, comboBoxArrow);
    setColour (juce::ComboBox::backgroundColourId, comboBoxBackGround);
}

void SimpleSynthLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                bool isActive, bool isHighlighted, bool, bool, const juce::String& text,
                                                const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                                const juce::Colour* textColour)
{
    // The shape menu marks no item and opens no sub-menu. The program's menus keep no column
    // for ticks at the left (they tick at the right end), so the text starts where theirs does:
    // moved further left, it would be cut off at the menu's edge.
    CustomLookAndFeel::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, false, false, text,
                                          shortcutKeyText, icon, textColour);
}

juce::Font SimpleSynthLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return juce::SharedResourcePointer<UIFonts>()->light13.withHeight (17.0f);
}

juce::Slider::SliderLayout SimpleSynthLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    // drawLinearSlider and the thumb ignore the x and y they are passed and place everything from
    // sliderPos in the slider's own coordinates.
    layout.sliderBounds = { 9, 0, 200, slider.getHeight() };
    layout.textBoxBounds = { 230, 0, 25, 22 };
    return layout;
}

void SimpleSynthLookAndFeel::drawLinearSlider (juce::Graphics& g, int, int, int width, int height, float sliderPos,
                                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                               juce::Slider& slider)
{
    const float w = (float) width, h = (float) height;
    g.setColour (gradientStartColour);
    g.fillEllipse (juce::Rectangle<float> (10.0f, h - 6.0f).withCentre ({ 8.0f, 3.0f + (h - 6.0f) / 2.0f }));

    g.setGradientFill (juce::ColourGradient (gradientStartColour, 0.0f, h / 2.0f, gradientCentreColour, w / 2.0f, h / 2.0f, false));
    // The fill starts at x 6 and stops 8 pixels before sliderPos, where the thumb's outer edge
    // begins; jmax keeps the width at 0 near the minimum.
    g.fillRect (6.0f, 3.0f, juce::jmax (0.0f, sliderPos - 8.0f), h - 6.0f);

    // Past the middle, a second rectangle repaints the fill from w/2 with the centre-to-end
    // gradient; e.g. with w 200 and sliderPos 150, the first spans 6 to 142 and the second
    // repaints 100 to 142.
    if (sliderPos > w / 2.0f)
    {
        g.setGradientFill (juce::ColourGradient (gradientCentreColour, w / 2.0f, h / 2.0f, gradientEndColour, w, h / 2.0f, false));
        g.fillRect (w / 2.0f, 3.0f, juce::jmax (0.0f, sliderPos - 8.0f - w / 2.0f), h - 6.0f);
    }

    drawLinearSliderThumb (g, 0, 0, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void SimpleSynthLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int, int, int, int, float sliderPos, float, float,
                                                    juce::Slider::SliderStyle, juce::Slider&)
{
    g.setColour (sliderThumbForegroundColor);
    // The outer body spans sliderPos - 8 to sliderPos + 13; the gradient face is inset by 3
    // pixels, and the outline is drawn 17 high.
    g.fillRoundedRectangle (sliderPos - 8.0f, 0.0f, 21.0f, 18.0f, 5.0f);
    g.setGradientFill (juce::ColourGradient::vertical (sliderThumbTopGradient, 3.0f, sliderThumbBottomGradient, 15.0f));
    g.fillRoundedRectangle (sliderPos - 5.0f, 3.0f, 15.0f, 11.0f, 2.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (sliderPos - 8.0f, 0.0f, 21.0f, 17.0f, 5.0f, 2.0f);
}

void SimpleSynthLookAndFeel::renderTrackImage (int width, int height)
{
    // A zero size leaves the previous image in place; the editor draws nothing until an image is
    // valid.
    if (width <= 0 || height <= 0)
        return;

    trackImage = juce::Image (juce::Image::ARGB, width, height, true);
    // e.g. a 257 x 18 slider gives T = 232 and half = 9.
    trackImageWidth = width - 25;
    juce::Graphics g (trackImage);

    const float W = (float) width, H = (float) height, T = (float) trackImageWidth;
    const float half = (float) (height / 2);
    const auto outline = juce::ColourGradient::vertical (juce::Colours::black, 0.0f, sliderBackgroundGradientTarget, H / 2.0f);

    // Two end caps, H wide and H - 3 high from y 2: for 257 x 18 they are centred at x 232 and x
    // 9, each filled and then outlined with a 2-pixel gradient.
    for (float centreX : { T - half + H / 2.0f, H / 2.0f })
    {
        const auto cap = juce::Rectangle<float> (H, H - 3.0f).withCentre ({ centreX, 2.0f + (H - 3.0f) / 2.0f });
        g.setColour (sliderBackgroundColor);
        g.fillEllipse (cap);
        g.setGradientFill (outline);
        g.drawEllipse (cap, 2.0f);
    }

    g.setColour (sliderBackgroundColor);
    // The body joins the caps' centres, covering their inner halves and the outline between them;
    // the two 2-pixel lines then draw a black top edge and a lighter bottom edge from x 5.
    g.fillRect (half, 2.0f, T - half, H - 4.0f);
    g.setColour (juce::Colours::black);
    g.fillRect (5.0f, 1.0f, T - half + 4.0f, 2.0f);
    g.setColour (sliderBackgroundGradientTarget);
    g.fillRect (5.0f, H - 2.0f, T - half + 5.0f, 2.0f);
    juce::ignoreUnused (W);
}
