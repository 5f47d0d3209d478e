/*
 * Lays out the centre as three columns: the browser on the left, the tabbed view between, the
 * scale editor on the right. Each side column shows either its full panel or its minimised strip,
 * following a saved expanded flag in the root state. The component listens to that state and lays
 * itself out again whenever either flag changes.
 */
#include "ui/views/Centre.h"

#include "engine/KelvaraStudioAudioProcessor.h"
#include "ui/frame/UIColours.h"

Centre::Centre (KelvaraStudioAudioProcessor& processor)
    : rootData (processor.rootData),
      browserMinimised ("Browser", false, rootData.browserExpanded, UIColours::sectionHeaderBackground),
      browser (processor),
      tabbedView (processor),
      scaleMinimised ("Scale Editor", true, rootData.scaleExpanded, UIColours::sectionHeaderBackground),
      scale (processor)
{
    addChildComponent (browserMinimised);
    addAndMakeVisible (browser);
    addAndMakeVisible (tabbedView);
    addChildComponent (scaleMinimised);
    addAndMakeVisible (scale);

    // Apply the saved choice before listening, so the first layout is already right.
    valueTreePropertyChanged (rootData.state, rootData.browserExpanded.getPropertyID());
    valueTreePropertyChanged (rootData.state, rootData.scaleExpanded.getPropertyID());

    rootData.state.addListener (this);
}

Centre::~Centre()
{
    rootData.state.removeListener (this);
}

void Centre::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // ValueTree listeners also hear property changes from child trees, so only the root state
    // itself is handled here.
    if (tree != rootData.state)
        return;

    if (property == rootData.browserExpanded.getPropertyID())
    {
        const bool expanded = rootData.browserExpanded.get();
        browserMinimised.setVisible (! expanded);
        browser.setVisible (expanded);
    }
    else if (property == rootData.scaleExpanded.getPropertyID())
    {
        const bool expanded = rootData.scaleExpanded.get();
        scaleMinimised.setVisible (! expanded);
        scale.setVisible (expanded);
    }
    else
    {
        // Other properties do not touch the layout, so no relayout is done for them.
        return;
    }

    resized();
}

void Centre::resized()
{
    const int w = getWidth(), h = getHeight();

    // The left column is sized first and capped at the full width; the right column gets at most
    // what is left, so a narrow window squeezes the right column down to zero first.
    const int left = juce::jmin (browser.isVisible() ? expandedPanelWidth : minimisedPanelWidth, w);
    (browser.isVisible() ? static_cast<juce::Component&> (browser) : browserMinimised).setBounds (0, 0, left, h);

    const int right = juce::jmin (scale.isVisible() ? expandedPanelWidth : minimisedPanelWidth, w - left);
    (scale.isVisible() ? static_cast<juce::Component&> (scale) : scaleMinimised).setBounds (w - right, 0, right, h);

    // The tabbed view takes the gap with 5 pixels of margin on each side; jmax keeps its width at
    // zero, not negative, once the side columns fill the window.
    tabbedView.setBounds (left + 5, 0, juce::jmax (0, w - left - right - 10), juce::jmax (0, h));
}
