#include "ui/frame/MinimisedPanel.h"

#include "BinaryData.h"
#include "ui/frame/Icons.h"

MinimisedPanel::Button::Button (bool isRightSide)
    : juce::DrawableButton ({}, juce::DrawableButton::ImageOnButtonBackgroundOriginalSize)
{
    const auto transparent = juce::Colour (0x00000000);
    setColour (juce::TextButton::buttonColourId, transparent);
    setColour (juce::TextButton::buttonOnColourId, transparent);
    setColour (juce::ComboBox::outlineColourId, transparent);

    auto normal = isRightSide ? Icons::fromSVG (BinaryData::minimizeleft_svg, BinaryData::minimizeleft_svgSize)
                              : Icons::fromSVG (BinaryData::minimizeright_svg, BinaryData::minimizeright_svgSize);
    auto on = isRightSide ? Icons::fromSVG (BinaryData::unminimizeleft_svg, BinaryData::unminimizeleft_svgSize)
                          : Icons::fromSVG (BinaryData::unminimizeright_svg, BinaryData::unminimizeright_svgSize);

    setImages (normal.get(), nullptr, nullptr, nullptr, on.get());
}

MinimisedPanel::MinimisedPanel (const juce::String& name, bool isRightSide, TypedValue<bool>& expandedValue,
                                juce::Colour colourToUse)
    : colour (colourToUse),
      expanded (expandedValue),
      button (isRightSide),
      label ({}, name),
      rotation (isRightSide ? juce::MathConstants<float>::halfPi : -juce::MathConstants<float>::halfPi)
{
    addAndMakeVisible (button);
    button.onClick = [this] { expand(); };

    // The label ignores the mouse, so a click on the name expands the panel too.
    // Both justifications anchor the text at the top end of the turned strip.
    addAndMakeVisible (label);
    label.setInterceptsMouseClicks (false, false);
    label.setJustificationType (isRightSide ? juce::Justification::centredLeft : juce::Justification::centredRight);

    button.setToggleState (expanded.get(), juce::dontSendNotification);
}

void MinimisedPanel::expand()
{
    expanded = true;
    button.setToggleState (true, juce::dontSendNotification);
}

void MinimisedPanel::visibilityChanged()
{
    // The owner shows the strip again whenever the panel collapses: the button is set back to
    // the property then, or after one expand it would keep the collapse arrow it took on.
    if (isVisible())
        button.setToggleState (expanded.get(), juce::dontSendNotification);
}

void MinimisedPanel::mouseDown (const juce::MouseEvent&)
{
    expand();
}

void MinimisedPanel::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
}

void MinimisedPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const int top = juce::jmin (h, 5);
    const int buttonRow = juce::jmin (h - top, 25);
    button.setBounds ((w - 20) / 2, top - (25 - buttonRow) / 2, 20, 25);

    // The label is laid out across the strip and then turned about its centre,
    // so that after turning it fills the strip below the button.
    const int rest = h - top - buttonRow;
    label.setTransform ({});
    label.setBounds ((w - rest) / 2, top + buttonRow + (rest - w) / 2, rest, w);

    const auto centreX = (float) (w / 2);
    const auto centreY = (float) (top + buttonRow + rest / 2);
    label.setTransform (juce::AffineTransform::rotation (rotation, centreX, centreY));
}
