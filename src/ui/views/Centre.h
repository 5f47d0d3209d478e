#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "model/RootData.h"
#include "ui/frame/MinimisedPanel.h"
#include "ui/views/Browser.h"
#include "ui/views/Scale.h"
#include "ui/views/TabbedView.h"

class KelvaraStudioAudioProcessor;

/**
    The middle band of the main window: the tuning browser on the left, the
    tabbed views of the current tuning in the middle and the scale editor on the
    right.

    Each side column shows its panel (190 pixels wide) or, while the panel is
    collapsed, a 30-pixel strip that brings it back when clicked. Which one shows
    follows the root properties browserExpanded and scaleExpanded, so the choice
    is saved and restored with the state. Views show their dialogs through the
    main component's showOverlay. Message thread only.
*/
class Centre : public juce::Component,
               private juce::ValueTree::Listener
{
public:
    explicit Centre (KelvaraStudioAudioProcessor& processor);
    ~Centre() override;

    void resized() override;

    static constexpr int expandedPanelWidth = 190;
    static constexpr int minimisedPanelWidth = 30;

    RootData& rootData;
    MinimisedPanel browserMinimised;
    Browser browser;
    TabbedView tabbedView;
    MinimisedPanel scaleMinimised;
    Scale scale;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Centre)
};
