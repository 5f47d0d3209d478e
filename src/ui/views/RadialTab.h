#pragma once

#include "ui/views/RadialGraph.h"

/**
    The Graph tab: the radial graph with its tools panel, filling the tab.
*/
class RadialTab : public juce::Component,
                  private juce::ValueTree::Listener
{
public:
    explicit RadialTab (KelvaraStudioAudioProcessor& processor);

    void resized() override;

    RadialGraph radialGraph;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadialTab)
};
