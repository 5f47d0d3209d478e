/*
 * Holds one radial graph that fills the tab, which is named "Graph".
 */
#include "ui/views/RadialTab.h"

RadialTab::RadialTab (KelvaraStudioAudioProcessor& processor)
    : radialGraph (processor, true)
{
    setName ("Graph");
    addAndMakeVisible (radialGraph);
}

void RadialTab::resized()
{
    radialGraph.setBounds (getLocalBounds());
}
