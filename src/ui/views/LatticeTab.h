#pragma once

#include <memory>

#include "model/RootData.h"
#include "ui/frame/MinimisedPanel.h"
#include "ui/views/LatticeLegendComponent.h"
#include "ui/views/LatticeView.h"

class KelvaraStudioAudioProcessor;

/**
    The Lattice tab: the lattice view in a scrolling viewport, opened at its middle, and the
    legend in the lower right corner, or the "Legend" strip in its place while the root
    property latticeLegendExpanded is false.
*/
class LatticeTab : public juce::Component,
                   private juce::ValueTree::Listener
{
public:
    explicit LatticeTab (KelvaraStudioAudioProcessor& processor);
    ~LatticeTab() override;

    void resized() override;

    RootData& rootData;
    std::unique_ptr<LatticeView> view;
    std::unique_ptr<LatticeLegendComponent> legend;
    std::unique_ptr<MinimisedPanel> legendMinimised;
    juce::Viewport viewport;

private:
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void showLegendOrStrip();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LatticeTab)
};
