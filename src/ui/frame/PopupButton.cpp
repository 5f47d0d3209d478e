/*
 * Styles a popup button and draws its chevron and text through one look that all popup buttons
 * share. The outline colour follows the toggle state: it is set in clicked() after each click and
 * once in the constructor. Both drawing methods read the toggle state at every paint, so the
 * chevron's direction and the text colour need no extra bookkeeping.
 */
#include "ui/frame/PopupButton.h"

#include "ui/frame/UIColours.h"

PopupButton::PopupButton (const juce::String& name)
    : juce::TextButton (name)
{
    setColour (juce::TextButton::buttonColourId, UIColours::greyButtonBackground);
    setColour (juce::TextButton::buttonOnColourId, UIColours::greyButtonBackground);
    setColour (juce::TextButton::textColourOffId, UIColours::textBlue);
    setColour (juce::TextButton::textColourOnId, UIColours::textBlue);
    setColour (juce::ComboBox::outlineColourId, UIColours::popupBorder);
    // The look is a SharedResourcePointer member, so every button uses one instance, which lives
    // while any button holds it.
    setLookAndFeel (&lookAndFeel.getObject());
    // Sets the outline for the starting toggle state.
    clicked();
}

PopupButton::~PopupButton()
{
    // Let go of the shared look before the pointer to it is released, so the
    // last button never leaves a component pointing at a deleted look.
    setLookAndFeel (nullptr);
}

void PopupButton::clicked()
{
    // Runs after a click has applied any toggle, so the outline matches the new state.
    setColour (juce::ComboBox::outlineColourId, getToggleState() ? UIColours::blue : UIColours::popupBorder);
}

void PopupButton::LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                     const juce::Colour& backgroundColour,
                                                     bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    CustomLookAndFeel::drawButtonBackground (g, button, backgroundColour,
                                             shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    // The chevron is 10 wide, at the left of the last 18 pixels. A 100 x 24 button gets x0 82 and
    // middle 10, so the chevron spans x 82 to 92 and y 10 to 14.
    const auto x0 = (float) (button.getWidth() - juce::jmin (button.getWidth(), 18));
    const auto middle = (float) (button.getHeight() - 4) * 0.5f;

    juce::Path chevron;

    // Toggled on, it points up with its apex at the top; otherwise it points down.
    if (button.getToggleState())
    {
        chevron.startNewSubPath (x0, middle + 4.0f);
        chevron.lineTo (x0 + 5.0f, middle);
        chevron.lineTo (x0 + 10.0f, middle + 4.0f);
    }
    else
    {
        chevron.startNewSubPath (x0, middle);
        chevron.lineTo (x0 + 5.0f, middle + 4.0f);
        chevron.lineTo (x0 + 10.0f, middle);
    }

    g.setColour (UIColours::blue);
    g.strokePath (chevron, juce::PathStrokeType (1.0f));
}

void PopupButton::LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    // A disabled button draws its text at half alpha.
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const int width = button.getWidth(), height = button.getHeight();
    // For a 24-high button, yIndent is min(4, 7) = 4 and cornerSize is 12. leftIndent is the
    // smaller of 0.6 of the font height and 2 + 12 / 2 = 8, or 2 + 12 / 4 = 5 when connected on
    // the left.
    const int yIndent = juce::jmin (4, juce::roundToInt ((float) height * 0.3f));
    const int cornerSize = juce::jmin (width, height) / 2;
    const int leftIndent = juce::jmin (juce::roundToInt (font.getHeight() * 0.6f),
                                       2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));

    // The right 18 pixels belong to the chevron.
    const int textWidth = width - leftIndent - 18;

    // No text is drawn when too little width is left beside the chevron; otherwise up to two lines
    // are fitted.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, height - 2 * yIndent,
                          juce::Justification::centred, 2);
}
