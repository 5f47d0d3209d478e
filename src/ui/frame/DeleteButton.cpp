/*
 * Gives the delete button its look: an X drawn at its own size on a half-transparent dark
 * background.
 */
#include "ui/frame/DeleteButton.h"

#include "ui/frame/UIColours.h"

DeleteButton::DeleteButton()
    : juce::DrawableButton ("Delete", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize)
{
    setWantsKeyboardFocus (false);

    const auto transparent = juce::Colour (0x00000000);
    setColour (juce::TextButton::buttonColourId, UIColours::buttonBackgroundBlack.withAlpha ((juce::uint8) 0x80));
    setColour (juce::TextButton::buttonOnColourId, transparent);
    setColour (juce::ComboBox::outlineColourId, transparent);

    juce::Path cross;
    // The two strokes join opposite corners of a square about 9 units wide, and the button draws
    // this image at that size whatever its bounds.
    cross.addLineSegment ({ 0.5f, 0.5f, 9.0f, 9.0f }, 1.0f);
    cross.addLineSegment ({ 0.5f, 9.0f, 9.0f, 0.5f }, 1.0f);

    juce::DrawablePath image;
    image.setPath (cross.createPathWithRoundedCorners (1.0f));
    image.setFill (UIColours::textLightGrey);
    setImages (&image);
}
