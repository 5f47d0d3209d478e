/*
 * Draws a knob as an outline disc with a value arc and the value, to two decimals, in the centre.
 * The layout keeps the knob square and centred, and the text box ignores clicks so that drags
 * reach the slider. The arc is stroked in two pieces: up to angle 2pi, the top, with one gradient,
 * and past it with another.
 */
#include "instrument/RotarySlider.h"

#include "ui/frame/UIColours.h"
#include "ui/frame/UIFonts.h"

RotarySlider::RotarySlider()
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox)
{
    setLookAndFeel (&lookAndFeel);
    setColour (juce::Slider::rotarySliderOutlineColourId, SimpleSynthUIColours::rotarySliderOutlineColourId);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    // A 324-degree sweep with its gap at the bottom.
    setRotaryParameters (juce::MathConstants<float>::pi * 1.1f, juce::MathConstants<float>::pi * 2.9f, true);
}

RotarySlider::~RotarySlider()
{
    // Detaches the member look and feel, because members are destroyed before the Slider base is
    // torn down.
    setLookAndFeel (nullptr);
}

juce::Slider::SliderLayout RotarySlider::LookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const int size = juce::jmin (slider.getWidth(), slider.getHeight());
    juce::Slider::SliderLayout layout;
    // The knob is the largest centred square; for example, a 60 by 80 slider gets a 60-pixel
    // square at (0, 10) and a text strip at (5, 30), 50 by 20.
    layout.sliderBounds = { (slider.getWidth() - size) / 2, (slider.getHeight() - size) / 2, size, size };
    layout.textBoxBounds = { layout.sliderBounds.getX() + 5, layout.sliderBounds.getY() + (size - 20) / 2, size - 10, 20 };
    return layout;
}

juce::Label* RotarySlider::LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = CustomLookAndFeel::createSliderTextBox (slider);
    // Clicks pass through the text to the slider, so dragging on the value still turns the knob.
    label->setInterceptsMouseClicks (false, false);
    return label;
}

void RotarySlider::LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                  float startAngle, float endAngle, juce::Slider& slider)
{
    using namespace SimpleSynthUIColours;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.fillEllipse ((float) x, (float) y, (float) width, (float) height);

    const juce::Rectangle<float> bounds ((float) x + 2.0f, (float) y + 2.0f, (float) juce::jmax (0, width - 4),
                                         (float) juce::jmax (0, height - 4));
    const float radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    float lineWidth = radius * 0.2f;
    // Smaller knobs get a thinner ring; for example, radius 28 gives 5.6 / 1.5, about 3.7 pixels,
    // and the arc runs that far inside the edge.
    if (radius < 50.0f)
        lineWidth /= 1.5f;
    const float arcRadius = radius - lineWidth;

    // A disabled knob shows only its outline disc, with no arc and no value.
    if (! slider.isEnabled())
        return;

    const float angle = startAngle + sliderPos * (endAngle - startAngle);
    const juce::PathStrokeType stroke (lineWidth * 1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path lowArc;
    // The end is clamped to at least 3.46 radians, just past the start angle of 1.1pi (about
    // 3.456), so a short stub shows even at the minimum.
    lowArc.addCentredArc (bounds.getCentreX(), bounds.getCentreY(), arcRadius, arcRadius, 0.0f, startAngle,
                          juce::jmax (juce::jmin (angle, twoPi), 3.46f), true);
    g.setGradientFill (juce::ColourGradient::vertical (gradientStartColour, bounds.getBottom(), gradientCentreColour, bounds.getY()));
    g.strokePath (lowArc, stroke);

    // Values past the top continue in a second arc from 2pi to the value, shaded with the end
    // colour.
    if (angle >= twoPi)
    {
        juce::Path highArc;
        highArc.addCentredArc (bounds.getCentreX(), bounds.getCentreY(), arcRadius, arcRadius, 0.0f, twoPi, angle, true);
        g.setGradientFill (juce::ColourGradient::vertical (gradientEndColour, bounds.getBottom(), gradientCentreColour, bounds.getY()));
        g.strokePath (highArc, stroke);
    }

    juce::SharedResourcePointer<UIFonts> fonts;
    // Knobs under 51 pixels wide cover their centre with a background disc and use a 14-point
    // font; wider ones draw a dot at 80% of the radius on the value's angle and use 18 points.
    if (slider.getWidth() < 51)
    {
        g.setColour (backgroundColor);
        g.fillEllipse (slider.getLocalBounds().toFloat().reduced (radius * 0.4f));
        g.setFont (juce::Font (fonts->lightTypeface).withHeight (14.0f));
    }
    else
    {
        const auto centre = bounds.getCentre();
        const auto dot = centre.getPointOnCircumference (radius * 0.8f, angle);
        const float dotRadius = radius * 0.11f;
        g.setGradientFill (juce::ColourGradient (thumbUpperColor, dot, thumbLowerColor, dot.translated (dotRadius, dotRadius), false));
        g.fillEllipse (juce::Rectangle<float> (dotRadius * 2.0f, dotRadius * 2.0f).withCentre (dot));
        g.setFont (fonts->light13.withHeight (18.0f));
    }

    g.setColour (UIColours::textLightGrey);
    g.drawFittedText (juce::String (slider.getValue(), 2), slider.getLocalBounds(), juce::Justification::centred, 1);
}
