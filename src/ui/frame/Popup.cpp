/*
 * Paints the rounded popup panel and the line above its settings, and stacks the components of
 * getComponents() so that the rest of the height becomes settingsArea for the subclass.
 */
#include "ui/frame/Popup.h"

#include "ui/frame/UIColours.h"

void Popup::Divider::paint (juce::Graphics& g)
{
    g.setColour (UIColours::popupBorder);

    // The line sits at the vertical middle, so in a 10-pixel divider band it is drawn at y 5.
    if (getWidth() > 0)
        g.fillRect (0, getHeight() / 2, getWidth(), 1);
}

Popup::~Popup()
{
    if (onClose != nullptr)
        onClose();
}

void Popup::paint (juce::Graphics& g)
{
    auto panel = getLocalBounds().toFloat();
    // Inset by 1 pixel on each side, clamped so that a popup under 2 pixels gets an empty panel
    // rather than a negative size.
    panel = { panel.getX() + 1.0f, panel.getY() + 1.0f,
              juce::jmax (0.0f, panel.getWidth() - 2.0f), juce::jmax (0.0f, panel.getHeight() - 2.0f) };

    g.setColour (UIColours::popupBackground);
    g.fillRoundedRectangle (panel, 5.0f);

    // A line across the panel separates the stacked choices from the settings below.
    g.setColour (UIColours::popupBorder);

    // Drawn 5 pixels above settingsArea, in the middle of the 10-pixel gap that resized leaves;
    // with no settings height there is no line.
    if (settingsArea.getHeight() > 0 && getWidth() > 0)
        g.fillRect (0, settingsArea.getY() - 5, getWidth(), 1);
}

void Popup::resized()
{
    auto area = juce::Rectangle<int> (0, 10, getWidth(), juce::jmax (getHeight() - 20, 0));

    for (auto* component : getComponents())
    {
        if (dynamic_cast<Divider*> (component) != nullptr)
        {
            component->setBounds (area.removeFromTop (10));
        }
        else
        {
            auto row = area.removeFromTop (20);
            // The right trim is capped so that the width never goes negative: a 15-pixel row loses
            // 10 on the left and 5 on the right.
            component->setBounds (row.withTrimmedLeft (juce::jmin (10, row.getWidth()))
                                     .withTrimmedRight (juce::jmin (10, juce::jmax (row.getWidth() - 10, 0))));
        }
    }

    area.removeFromTop (10);
    settingsArea = area.withTrimmedLeft (juce::jmin (10, area.getWidth()))
                       .withTrimmedRight (juce::jmin (10, juce::jmax (area.getWidth() - 10, 0)));
}
