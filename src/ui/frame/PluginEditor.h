#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "engine/AsyncCallback.h"
#include "model/RootData.h"
#include "ui/frame/Footer.h"
#include "ui/frame/MenuBar.h"
#include "ui/views/Centre.h"

class KelvaraStudioAudioProcessor;

/**
    The main component of the window: the menu bar at the top, the centre with
    the browser, the tuning views and the scale editor, and the footer keyboard
    at the bottom. It is the drag-and-drop container of everything inside it.

    It also hosts modal overlays (dialogs and the like): showOverlay() puts one
    above the whole window. At most one overlay is shown; a new one replaces the
    old. Nobody owns a shown overlay: it deletes itself when it closes, and the
    main component deletes it when another is shown or when it goes itself.
    Callers find the main component as their nearest PluginEditor ancestor.
    Message thread only.
*/
class PluginEditor : public juce::Component,
                     public juce::DragAndDropContainer,
                     private juce::ValueTree::Listener
{
public:
    explicit PluginEditor (KelvaraStudioAudioProcessor& processor);
    ~PluginEditor() override;

    void resized() override;

    /** Shows the overlay above the whole window, deleting the one shown before. The overlay
        is added to the top-level editor, drawn at the main component's scale and covers the
        window at any interface scale. */
    void showOverlay (std::unique_ptr<juce::Component> overlay);

    /** The overlay shown now, or null. */
    juce::Component* getOverlay() const noexcept { return overlay.get(); }

    /** How the instrument's editor is shown. */
    enum class ShowLoadedPluginEditorType
    {
        OverlayResizingWindow = 0,  // the window first grows so the framed editor fits
        Overlay = 1,
        Detached = 2
    };

    /** Closes the instrument editor shown now (overlay or window) and shows it again as asked,
        after the current event: the hosted instance's editor, or the built-in synthesizer's
        panel while synthMode is None. Shows nothing when there is no instance or no editor. */
    void showLoadedPluginEditor (ShowLoadedPluginEditorType type);

    /** The instrument's name, its format (for a hosted plug-in) and the scale's title. */
    static juce::String generateWindowTitle (RootData& rootData);

    /** The size the window's main component needs so that an editor of the given size shows
        framed in the overlay without moving to its own window (never smaller than current). */
    static juce::Rectangle<int> sizeToFitLoadedPluginEditor (juce::Rectangle<int> current, int editorWidth, int editorHeight);

    class LoadedPluginEditorOverlay;
    class LoadedPluginEditorDetached;

    KelvaraStudioAudioProcessor& processor;
    MenuBar menuBar;
    Centre centre;
    Footer footer;
    RootData& rootData;

    /** The instrument stage's editor window and its deferred showing; both are used by the
        instrument stage, this component only builds and destroys them. */
    juce::WeakReference<juce::Component> loadedPluginEditorWindow;
    AsyncCallback showLoadedPluginEditorCallback;

private:
    void showLoadedPluginEditorNow (ShowLoadedPluginEditorType type);
    void growWindowToFit (int editorWidth, int editorHeight);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::WeakReference<juce::Component> overlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
