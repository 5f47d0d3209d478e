#include "ui/views/LatticeTab.h"

#include "engine/KelvaraStudioAudioProcessor.h"
#include "ui/frame/UIColours.h"

LatticeTab::LatticeTab (KelvaraStudioAudioProcessor& processor)
    : rootData (processor.rootData)
{
    setName ("Lattice");
    view = std::make_unique<LatticeView> (processor);
    legend = std::make_unique<LatticeLegendComponent> (view->lattice.primeDirections, *view, rootData);
    legendMinimised = std::make_unique<MinimisedPanel> ("Legend", true, rootData.latticeLegendExpanded,
                                                        UIColours::toolPanelBackground);

    addAndMakeVisible (viewport);
    viewport.setViewedComponent (view.get(), false);
    addChildComponent (*legend);
    addChildComponent (*legendMinimised);
    showLegendOrStrip();

    rootData.state.addListener (this);
}

LatticeTab::~LatticeTab()
{
    rootData.state.removeListener (this);
    viewport.setViewedComponent (nullptr, false);
}

void LatticeTab::showLegendOrStrip()
{
    const auto expanded = rootData.latticeLegendExpanded.get();
    legend->setVisible (expanded);
    legendMinimised->setVisible (! expanded);
}

void LatticeTab::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (node != rootData.state || property != rootData.latticeLegendExpanded.getPropertyID())
        return;

    showLegendOrStrip();
    repaint();
}

void LatticeTab::resized()
{
    const int w = getWidth(), h = getHeight();
    const int lw = legend->getWidth(), lh = legend->getHeight();

    legend->setTopLeftPosition (w - lw - 15, h - lh - 10);
    const int stripWidth = juce::jmin (lw, 30);
    legendMinimised->setBounds (legend->getRight() - stripWidth, legend->getY(), stripWidth, lh);

    viewport.setBounds (getLocalBounds());
    view->setSize (w, h);   // grows itself again when its points need more room

    viewport.setViewPosition (juce::jmax (0, juce::roundToInt ((view->getWidth() - viewport.getWidth()) * 0.5)),
                              juce::jmax (0, juce::roundToInt ((view->getHeight() - viewport.getHeight()) * 0.5)));
}
