#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "ui/frame/CustomLookAndFeel.h"

class PluginHostProcessor;
class PluginListTableModel;
class PluginSearchPathOverlay;

/**
    The Plugin Manager: every plug-in on the formats' search paths in a table, each with an
    "Enabled" toggle that makes it known (scans it) or forgets it, a search box, and an
    "Options..." menu to disable all plug-ins or edit each format's search path.
    Shown with PluginEditor::showOverlay; deletes itself when closed. Message thread only.
*/
class PluginManagerOverlay : public juce::Component
{
public:
    class Button : public juce::DrawableButton
    {
    public:
        Button();
    };

    explicit PluginManagerOverlay (PluginHostProcessor& host);
    ~PluginManagerOverlay() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Places the children in the frame computed by resized. */
    void updateBounds();

    /** Opens the search path editor of one format over the list. */
    void showPluginSearchPathOverlay (juce::AudioPluginFormat& format);

    /** The "Options..." menu: "Disable all" and the search path editors. */
    juce::PopupMenu createOptionsMenu();

    /** Rebuilds the rows for the search text and shows them sorted. */
    void refilter();

    PluginListTableModel& getTableModel() const { return *tableModel; }

    PluginHostProcessor& host;
    std::unique_ptr<juce::PluginListComponent> pluginList;
    juce::Component::SafePointer<PluginSearchPathOverlay> searchPathOverlay;
    juce::TextEditor searchBox;
    Button closeButton;
    CustomLookAndFeel::EditorWrapperPaintContext paintContext;

private:
    PluginListTableModel* tableModel = nullptr;   // owned by pluginList

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginManagerOverlay)
};
