/*
 * Draws the two-option switch and picks a side from each press by which half of the width it lands
 * in.
 */
#include "ui/frame/RoundedToggle.h"

#include "ui/frame/UIColours.h"

RoundedToggle::RoundedToggle (const juce::String& left, const juce::String& right)
    : leftText (left), rightText (right)
{
}

void RoundedToggle::mouseDown (const juce::MouseEvent& e)
{
    // Integer half: on a 101-wide toggle, x 0 to 49 selects the left option.
    leftSelected = e.getPosition().x < getWidth() / 2;

    // Called on every press, also when the side did not change.
    if (onChange != nullptr)
        onChange (leftSelected);

    repaint();
}

void RoundedToggle::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (UIColours::buttonBackgroundLightGrey);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    const auto innerWidth = juce::jmax (w - 4.0f, 0.0f);
    const auto innerHeight = juce::jmax (h - 4.0f, 0.0f);
    // For a 100 x 24 toggle, the inner area is 96 x 20. The right option takes 50 pixels from x 48
    // and the left option the remaining 46 from x 2, so the two halves touch.
    const auto rightWidth = juce::jmin (w * 0.5f, innerWidth);
    const juce::Rectangle<float> rightOption (2.0f + innerWidth - rightWidth, 2.0f, rightWidth, innerHeight);
    const juce::Rectangle<float> leftOption (2.0f, 2.0f, innerWidth - rightWidth, innerHeight);

    g.setColour (UIColours::blue);
    g.fillRoundedRectangle (leftSelected ? leftOption : rightOption, 3.5f);

    g.setColour (UIColours::textWhite);
    g.drawText (leftText, leftOption, juce::Justification::centred, true);
    g.drawText (rightText, rightOption, juce::Justification::centred, true);
}
