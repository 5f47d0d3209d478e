#include "ui/views/LatticeTab.h"

#include "engine/KelvaraStudioAudioProcessor.h"
#include "ui/frame/UIColours.h"

LatticeTab::LatticeTab (KelvaraStudioAudioProcessor& processor)
    : rootData (processor.rootData)
{
    setName ("Lattice");
    view = std::make_unique<LatticeView> (processor);

    // Another scale may need more or less room: fit the view to the tab again, showing the
    // middle of a new scale but keeping the place the user scrolled to while they edit one.
    view->onLatticeCalculated = [this] (bool newScale) { fitView (newScale); };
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
    resized();   // the lattice takes the room the legend leaves
    repaint();
}

void LatticeTab::resized()
{
    if (legend == nullptr || legendMinimised == nullptr)
        return;

    const int w = getWidth(), h = getHeight();
    const int lw = legend->getWidth(), lh = legend->getHeight();

    legend->setTopLeftPosition (w - lw - 15, h - lh - 10);
    const int stripWidth = juce::jmin (lw, 30);
    legendMinimised->setBounds (legend->getRight() - stripWidth, legend->getY(), stripWidth, lh);

    fitView (true);
}

void LatticeTab::fitView (bool showMiddle)
{
    if (laying || legend == nullptr || legendMinimised == nullptr)
        return;

    const juce::ScopedValueSetter<bool> layingOut (laying, true);

    // The place shown, as an offset from the view's middle: a recomputed lattice is centred on
    // the view again, so this is what stays where the user scrolled it.
    auto middleOf = [this] (int viewSize, int viewportSize) { return (viewSize - viewportSize) * 0.5; };
    const auto keptX = viewport.getViewPositionX() - middleOf (view->getWidth(), viewport.getWidth());
    const auto keptY = viewport.getViewPositionY() - middleOf (view->getHeight(), viewport.getHeight());

    // The lattice ends a few pixels left of the legend or its strip, whichever shows.
    const auto& corner = legend->isVisible() ? static_cast<juce::Component&> (*legend) : *legendMinimised;
    const int w = juce::jlimit (0, getWidth(), corner.getX() - legendGap);
    const int h = getHeight();

    viewport.setBounds (0, 0, w, h);
    view->setSize (w, h);   // grows itself again when its points need more room

    // A view that overflows one way brings a scrollbar that takes room the other way: leave that
    // room, so that a second scrollbar does not appear for nothing.
    const int bar = viewport.getScrollBarThickness();

    if (view->getWidth() > w && view->getHeight() <= h)
        view->setSize (view->getWidth(), juce::jmax (0, h - bar));
    else if (view->getHeight() > h && view->getWidth() <= w)
        view->setSize (juce::jmax (0, w - bar), view->getHeight());

    const auto x = middleOf (view->getWidth(), viewport.getWidth()) + (showMiddle ? 0.0 : keptX);
    const auto y = middleOf (view->getHeight(), viewport.getHeight()) + (showMiddle ? 0.0 : keptY);
    viewport.setViewPosition (juce::jmax (0, juce::roundToInt (x)), juce::jmax (0, juce::roundToInt (y)));
}
