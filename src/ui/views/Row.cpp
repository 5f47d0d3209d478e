/*
 * Draws and styles the scale editor's rows. paint and labelBounds share the geometry: a 1-pixel
 * inset box, a 24-pixel tab at the left, and the label starting at x 30. A single helper gives a
 * Label or a whole LookAndFeel the same transparent label colours.
 */
#include "ui/views/Row.h"

#include "ui/frame/UIColours.h"

void RowLook::paint (juce::Graphics& g, int width, int height, std::optional<juce::Colour> tabColour)
{
    // jmax keeps the box from getting a negative size when width or height is below 2.
    const juce::Rectangle<float> box (1.0f, 1.0f, (float) juce::jmax (width - 2, 0), (float) juce::jmax (height - 2, 0));
    g.setColour (UIColours::rowBackground);
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (UIColours::rowBorder);
    g.drawRoundedRectangle (box, 5.0f, 1.0f);

    juce::Path tab;
    // Only the top-left and bottom-left corners are rounded, so the tab's right edge runs straight
    // into the row.
    tab.addRoundedRectangle (1.0f, 2.0f, 24.0f, (float) (height - 4), 5.0f, 5.0f, true, false, true, false);
    g.setColour (tabColour.value_or (UIColours::rowTabGrey).darker (0.3f));
    g.fillPath (tab);
}

juce::Rectangle<int> RowLook::labelBounds (int width, int height)
{
    // For example, a row 200 wide gets a label 140 wide starting at x 30.
    return { 30, 0, juce::jmax (width - 60, 0), juce::jmax (height, 0) };
}

namespace
{
    template <typename Styled>
    void setRowLabelColours (Styled& styled)
    {
        for (auto id : { juce::Label::backgroundColourId, juce::Label::outlineColourId,
                         juce::Label::backgroundWhenEditingColourId, juce::Label::outlineWhenEditingColourId })
            styled.setColour (id, juce::Colours::transparentBlack);

        // The application look's label colour, stated here so the row reads the same under any look.
        styled.setColour (juce::Label::textColourId, UIColours::textLightGrey);
    }
}

void RowLook::styleLabel (juce::Label& label)
{
    setRowLabelColours (label);
}

void RowLook::styleLook (juce::LookAndFeel& look)
{
    setRowLabelColours (look);
}
