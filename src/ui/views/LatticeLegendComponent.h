#pragma once

#include <unordered_map>

#include "model/RootData.h"
#include "ui/frame/MinimisedPanel.h"

class LatticeView;

/**
    The key to the lattice: the eight prime directions drawn from one origin at the view's scale,
    each with its prime's number, on a rounded panel with a collapse button. The button writes
    latticeLegendExpanded; the tab shows the "Legend" strip instead while it is false.
*/
class LatticeLegendComponent : public juce::Component
{
public:
    LatticeLegendComponent (const std::unordered_map<unsigned, juce::Point<int>>& primeDirections,
                            LatticeView& view, RootData& rootData);

    void paint (juce::Graphics&) override;
    void resized() override;

    RootData& rootData;
    const std::unordered_map<unsigned, juce::Point<int>>& primeDirections;
    LatticeView& view;
    MinimisedPanel::Button collapseButton { true };

    static constexpr int legendWidth = 250;
    static constexpr int legendHeight = 154;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LatticeLegendComponent)
};
