#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "model/RootData.h"

class KelvaraStudioAudioProcessor;

/**
    The five views of the current tuning (Info, Graph, Lattice, Table, Mapping),
    each behind a tab button with an icon and a name above it.

    The selected view is the root property currentTab (0 to 4): a click on a tab
    writes it, and every change of it, from a click or a restored state, selects
    the tab; any other value selects none. Only the selected view is visible; the
    others keep following the tuning while hidden, since views are never rebuilt.
*/
class TabbedView : public juce::Component,
                   private juce::ValueTree::Listener
{
public:
    /** One tab: its button, its view (owned) and its name label. */
    class Tab
    {
    public:
        Tab (const juce::String& name, const juce::String& svgText, float iconScale,
             std::unique_ptr<juce::Component> content);

        /** The tab button: a drawable button whose icon can be drawn larger than the
            button's own image area and turns black on the blue of the selected tab. */
        class Button : public juce::DrawableButton
        {
        public:
            Button();

            void buttonStateChanged() override;
            juce::Rectangle<float> getImageBounds() const override;

            float iconScale = 1.0f;
        };

        Button button;
        std::unique_ptr<juce::Component> content;
        juce::Label label;
    };

    explicit TabbedView (KelvaraStudioAudioProcessor& processor);
    ~TabbedView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    KelvaraStudioAudioProcessor& processor;
    RootData& rootData;
    std::unique_ptr<Tab> infoTab, graphTab, latticeTab, tableTab, mappingTab;
    std::vector<Tab*> tabs;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedView)
};
