#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "ui/frame/CustomLookAndFeel.h"
#include "ui/frame/PluginEditor.h"
#include "ui/frame/TooltipWindowHolder.h"

class KelvaraStudioAudioProcessor;

/**
    The top-level editor that the processor creates: it installs the program's look and feel
    for the whole process, holds the shared tooltip window while the mouse is in use over it,
    keeps the window size in the root property windowSize and draws the main component
    (PluginEditor) at the interface scale of the "globalScale" setting.

    The editor itself is never scaled: overlays are added to it, above the main
    component. Message thread only.
*/
class KelvaraStudioAudioProcessorEditor : public juce::AudioProcessorEditor,
                                          private juce::ValueTree::Listener,
                                          private juce::ChangeListener
{
public:
    /** Makes the program's look the process default while any editor exists. */
    struct DefaultLookAndFeelSetter
    {
        DefaultLookAndFeelSetter();
        ~DefaultLookAndFeelSetter();

        CustomLookAndFeel lookAndFeel;
    };

    explicit KelvaraStudioAudioProcessorEditor (KelvaraStudioAudioProcessor& processor);
    ~KelvaraStudioAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    /** Sizes the editor from windowSize, clamped to the primary display's user area. */
    void setSavedSize();

    /** Builds a new main component in place of the present one. */
    void createComponent();

    /** The interface scale in percent that the setting asks for: the "globalScale" value when it
        lies within the settings menu's range of 50 to 150, else 100. */
    static int getGlobalScalePercent (const juce::PropertiesFile& settings);

    /** The scale actually drawn: the setting's, except that above 100 % it is lowered, never
        below 100 %, to what lets the main component keep its minimum size on a display of the
        given user area (an empty area: no limit). */
    static float getEffectiveScale (int percent, juce::Rectangle<int> userArea);

    /** The smallest editor that holds the main component at its minimum size (at least the
        given height) when drawn at the scale, within the user area (an empty area: no limit)
        and never below the minimum. */
    static juce::Point<int> getMinimumSizeForScale (float scale, juce::Rectangle<int> userArea,
                                                    int mainHeight = minimumHeight);

    /** The main component's size in an editor of the given size: the editor's size divided by
        the main component's (scale) transform and cut to whole pixels, so that, drawn scaled,
        it fills the editor. */
    static juce::Point<int> getMainComponentSize (juce::Point<int> editorSize, const juce::AffineTransform& mainTransform);

    /** The primary display's user area, which the editor's size is kept within; empty when
        no display is known. */
    static juce::Rectangle<int> getUserArea();

    /** The scale the main component is drawn at now. */
    float getScale() const noexcept { return scale; }

    static constexpr int minimumWidth = 1100, minimumHeight = 530, maximumSize = 4000;
    static constexpr int smallestScale = 50, largestScale = 150, defaultScale = 100;

    juce::SharedResourcePointer<DefaultLookAndFeelSetter> defaultLookAndFeel;
    TooltipWindowHolder tooltipWindow { *this };
    KelvaraStudioAudioProcessor& audioProcessor;
    RootData& rootData;
    std::unique_ptr<PluginEditor> pluginEditor;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::PropertiesFile* getUserSettings() const;
    void applyMinimumSize();
    juce::Point<int> getMinimumSize() const;

    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvaraStudioAudioProcessorEditor)
};
