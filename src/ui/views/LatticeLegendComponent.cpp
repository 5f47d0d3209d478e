/*
 * Paints the legend panel and places its collapse button. The button only flips the shared
 * latticeLegendExpanded property; whatever listens to it decides what is shown. The directions map
 * and the view are held by reference, so both must outlive the legend.
 */
#include "ui/views/LatticeLegendComponent.h"

#include "ui/frame/FontHelper.h"
#include "ui/frame/UIColours.h"
#include "ui/views/LatticeView.h"

LatticeLegendComponent::LatticeLegendComponent (const std::unordered_map<unsigned, juce::Point<int>>& directions,
                                                LatticeView& viewToFollow, RootData& rootDataToUse)
    : rootData (rootDataToUse),
      primeDirections (directions),
      view (viewToFollow)
{
    addAndMakeVisible (collapseButton);
    collapseButton.onClick = [this] { rootData.latticeLegendExpanded = ! rootData.latticeLegendExpanded.get(); };
    setSize (legendWidth, legendHeight);
}

void LatticeLegendComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The origin sits 25 pixels left of the middle; at the default width of 250 it is at x 100,
    // and the panel runs from x 22 to the right edge.
    const int cx = w / 2 - 25;

    g.setFont (FontHelper::makeFont (14.0f));
    g.setColour (UIColours::toolPanelBackground);
    g.fillRoundedRectangle (juce::Rectangle<int> (cx - 78, 1, w - 22, h - 5).toFloat(), 7.0f);

    const juce::Point<int> origin (cx, 139);
    // latticeScale is read on every paint and truncated to whole pixels, so the arrows follow the
    // view's zoom once the legend repaints.
    const auto scale = (int) view.latticeScale;

    for (const auto& [prime, direction] : primeDirections)
    {
        // A zero direction would put its dot and number on the origin, so it is skipped.
        if (direction.isOrigin())
            continue;

        const auto end = origin + direction * scale;

        g.setColour (UIColours::latticeGrey);
        g.drawLine (juce::Line<int> (origin, end).toFloat(), 1.0f);
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (end.toFloat()));

        g.setColour (UIColours::textGrey);
        // Numbers go 7 pixels to the right of dots that point right, and 21 pixels to the left of
        // dots that point left.
        const auto textX = direction.x >= 0 ? end.x + 7 : end.x - 21;
        g.drawText (juce::String (prime), textX, end.y - 10, 50, 15, juce::Justification::centredLeft, true);
    }
}

void LatticeLegendComponent::resized()
{
    const int w = juce::jmax (getWidth(), 20), h = getHeight();
    // The width counts as at least 20, so the button is at most 20 pixels wide, 0 when the legend
    // is 20 wide or narrower, and stands 6 pixels from the right edge.
    const int c = juce::jmin (w, 40) - 20;
    const int top = juce::jmin (h, 5);
    collapseButton.setBounds (w - c - 6, top, c, juce::jmin (h - top, 25));
}
