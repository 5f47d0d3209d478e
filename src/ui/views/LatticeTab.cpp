#include "ui/views/LatticeTab.h"

#include "engine/KelvaraStudioAudioProcessor.h"
#include "ui/frame/UIColours.h"

LatticeTab::LatticeTab (KelvaraStudioAudioProcessor& processor)
    : rootData (processor.rootData)
{
    setName ("Lattice");
    view = std::make_unique<LatticeView> (processor);

    // Another scale may need more or less room: fit the view to the tab again, and show its middle.
    view->onLatticeCalculated = [this] { resized(); };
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
    if (laying || legend == nullptr || legendMinimised == nullptr)
        return;

    const juce::ScopedValueSetter<bool> layingOut (laying, true);
    const int w = getWidth(), h = getHeight();
    const int lw = legend->getWidth(), lh = legend->getHeight();

    legend->setTopLeftPosition (w - lw - 15, h - lh - 10);
    const int stripWidth = juce::jmin (lw, 30);
    legendMinimised->setBounds (legend->getRight() - stripWidth, legend->getY(), stripWidth, lh);

    viewport.setBounds (getLocalBounds());
    view->setSize (w, h);   // grows itself again when its points need more room

    // A view that overflows one way brings a scrollbar that takes room the other way: leave that
    // room, so that a second scrollbar does not appear for nothing.
    const int bar = viewport.getScrollBarThickness();

    if (view->getWidth() > w && view->getHeight() <= h)
        view->setSize (view->getWidth(), juce::jmax (0, h - bar));
    else if (view->getHeight() > h && view->getWidth() <= w)
        view->setSize (juce::jmax (0, w - bar), view->getHeight());

    viewport.setViewPosition (juce::jmax (0, juce::roundToInt ((view->getWidth() - viewport.getWidth()) * 0.5)),
                              juce::jmax (0, juce::roundToInt ((view->getHeight() - viewport.getHeight()) * 0.5)));
}
