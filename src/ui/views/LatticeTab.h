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
    property latticeLegendExpanded is false. The viewport stops left of the legend (or of the
    strip), so that neither ever hides a point. After every computation of the lattice the
    view takes the viewport's size again (growing as its points need); the viewport shows its
    middle after a resize and for a new scale, and keeps the user's scroll position after an
    edit of the scale shown.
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

    /** Sizes the viewport and the view; showMiddle scrolls to the view's middle, otherwise the
        scroll position stays (as far as the new size allows). */
    void fitView (bool showMiddle);

    static constexpr int legendGap = 5;

    bool laying = false;   // while resized() runs: the view's new size may compute the lattice again

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LatticeTab)
};
