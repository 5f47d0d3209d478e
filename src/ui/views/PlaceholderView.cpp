/*
 * Paints a panel that shows only its name, centred in up to two lines. The second constructor adds
 * a collapse button that writes false to the bound property. Only a panel with that button gets a
 * rounded background, a 30-pixel header and the button in its top right corner.
 */
#include "ui/views/PlaceholderView.h"

#include "ui/frame/UIColours.h"

PlaceholderView::PlaceholderView (const juce::String& viewName)
{
    setName (viewName);
}

PlaceholderView::PlaceholderView (const juce::String& viewName, bool isRightSide, TypedValue<bool>& expanded)
    : PlaceholderView (viewName)
{
    collapseButton = std::make_unique<MinimisedPanel::Button> (isRightSide);
    // The lambda keeps a reference to expanded, so the bound property must outlive this component.
    collapseButton->onClick = [&expanded] { expanded = false; };
    addAndMakeVisible (*collapseButton);
}

void PlaceholderView::paint (juce::Graphics& g)
{
    if (collapseButton != nullptr)
    {
        g.setColour (UIColours::scaleBackground);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 7.0f);

        g.setColour (UIColours::sectionHeaderBackground);
        g.fillRoundedRectangle (getLocalBounds().removeFromTop (30).toFloat(), 7.0f);
    }

    g.setColour (UIColours::textDarkGrey);
    g.setFont (15.0f);
    g.drawFittedText (getName(), getLocalBounds().reduced (10), juce::Justification::centred, 2);
}

void PlaceholderView::resized()
{
    if (collapseButton != nullptr)
    {
        // The button is at most 20 pixels square, shrinks with a smaller panel, and keeps 5 pixels
        // from the top and right edges.
        const int size = juce::jmin (20, getWidth(), getHeight());
        collapseButton->setBounds (getWidth() - size - 5, 5, size, size);
    }
}
