#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "instrument/InstrumentEditorDisplay.h"
#include "ui/frame/CustomLookAndFeel.h"
#include "ui/frame/PopupButton.h"

class PluginHostProcessor;
class RootData;
class PluginEditor;

/**
    The instrument control in the menu bar: the eye button that shows the instrument's editor
    and the button with the instrument's name that opens the plug-in menu (no instrument, the
    Plugin Manager, the built-in synthesizer and every known plug-in by category).

    Every choice is written to the root tree through the undo manager; the host loads from
    there, so undo brings the previous instrument back and the button follows the tree. After
    every successful load the host calls back here and the instrument's editor is shown.
    It is the instrument stage's part of its main window: its display shows the instrument's
    editor there. Message thread only.
*/
class PluginHostEditor : public juce::Component,
                         private juce::ValueTree::Listener,
                         private juce::ChangeListener
{
public:
    explicit PluginHostEditor (PluginHostProcessor& host);
    ~PluginHostEditor() override;

    void resized() override;

    /** Refreshes the button text and the eye (off while the loaded instrument has no editor of
        its own), and closes the instrument editor and whatever else the main window overlays. */
    void pluginChanged();

    /** The plug-in menu as it would open now; the known plug-ins are listed from types. */
    juce::PopupMenu createPluginMenu (const juce::Array<juce::PluginDescription>& types);

    /** Acts on a result of the plug-in menu built over types (ids below 1 do nothing more). */
    void handleMenuResult (int result, const juce::Array<juce::PluginDescription>& types);

    /** Opens the plug-in menu at the name button. */
    void showPluginMenu();

    // The menu's fixed items, in this order; the known plug-ins follow.
    static constexpr const char* clearItemText = "Clear";
    static constexpr const char* manageItemText = "Manage Plugins...";
    static constexpr const char* simpleSynthItemText = "Simple Synth";
    static constexpr const char* noPluginText = "Select Plug-in";
    static constexpr const char* noEditorText = "This plug-in has no editor";

    PluginHostProcessor& host;
    RootData& rootData;
    juce::KnownPluginList& knownPlugins;
    PopupButton pluginButton { {} };
    bool pluginJustChosen = false;
    juce::DrawableButton showEditorButton { "Show editor", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };
    CustomLookAndFeel lookAndFeel;
    InstrumentEditorDisplay display { *this, host };

private:
    PluginEditor* findPluginEditor() const;
    void refreshButtons();
    void showEditor (bool resizingWindow);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginHostEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHostEditor)
};
