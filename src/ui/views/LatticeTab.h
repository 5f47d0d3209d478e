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
    property latticeLegendExpanded is false. After every computation of the lattice the view
    takes the tab's size again (growing as its points need) and the viewport shows its middle.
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

    bool laying = false;   // while resized() runs: the view's new size may compute the lattice again

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LatticeTab)
};
