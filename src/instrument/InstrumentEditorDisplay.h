#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/AsyncCallback.h"
#include "instrument/EditorOpeningGuard.h"

class PluginEditor;
class PluginHostProcessor;
class RootData;

/**
    Shows the instrument's editor, framed inside the main window above everything else
    (LoadedPluginEditorOverlay, through the main component's showOverlay) or in a window of its
    own (LoadedPluginEditorDetached); the editor is the hosted instance's own, or the built-in
    synthesizer's panel while synthMode is None.

    One display belongs to each main window's plug-in area (PluginHostEditor), which finds the
    window's main component as its nearest PluginEditor ancestor; it owns the detached window and
    the deferred showing, and deletes both when it goes. At most one instrument editor is shown:
    every request first closes the one shown. The first opening of a hosted instrument's editor
    in a run is guarded by the crash record (EditorOpeningGuard). Message thread only.
*/
class InstrumentEditorDisplay
{
public:
    /** How the instrument's editor is shown. */
    enum class ShowLoadedPluginEditorType
    {
        OverlayResizingWindow = 0,  // the window first grows so the framed editor fits
        Overlay = 1,
        Detached = 2
    };

    /** At which scale the instrument's editor is shown. The built-in synthesizer's panel is
        drawn by the program and follows the interface scale. A hosted plug-in's editor is a
        native window, which the window system shows at the pixel size the plug-in asks for and
        which no transform scales: its frame gives it exactly that, in the window's pixels. */
    enum class EditorScale
    {
        interface,
        pluginPixels
    };

    /** The display of the main window that placeInWindow lies in. */
    InstrumentEditorDisplay (juce::Component& placeInWindow, PluginHostProcessor& host);
    ~InstrumentEditorDisplay();

    /** Closes the instrument editor shown now (overlay or window) and shows it again as asked,
        after the current event. Shows nothing when there is no instance or no editor. */
    void showLoadedPluginEditor (ShowLoadedPluginEditorType type);

    /** Closes the overlay shown now (of whatever kind) and the detached window. */
    void close();

    /** The instrument's editor as it would be shown now: the built-in synthesizer's panel while
        synthMode is None, else the hosted instance's own editor; none without an instance or
        when the instance has no editor. */
    std::unique_ptr<juce::Component> createInstrumentEditor();

    /** The instrument's name, its format (for a hosted plug-in) and the scale's title. */
    static juce::String generateWindowTitle (RootData& rootData);

    /** The scale at which the instrument's editor is shown now (see EditorScale). */
    EditorScale getEditorScale() const;

    /** The size an overlay needs so that an editor of the given size shows framed in it
        without moving to its own window (never smaller than current), in the overlay's units. */
    static juce::Rectangle<int> sizeToFitLoadedPluginEditor (juce::Rectangle<int> current, int editorWidth, int editorHeight);

    /** The main component of the window the display belongs to, or null. */
    PluginEditor* findMainComponent() const;

    PluginHostProcessor& host;
    RootData& rootData;

    /** The instrument's editor in a window of its own, while one is shown. */
    juce::WeakReference<juce::Component> loadedPluginEditorWindow;
    AsyncCallback showLoadedPluginEditorCallback;

private:
    void showLoadedPluginEditorNow (ShowLoadedPluginEditorType type);
    static void growWindowToFit (PluginEditor& main, int editorWidth, int editorHeight, EditorScale scale, bool onlyWithinDisplay);
    static juce::Point<int> getWindowSizeForScaledFrame (PluginEditor& main, const juce::Component& topEditor,
                                                         int editorWidth, int editorHeight);

    juce::Component& placeInWindow;

    // The first opening of the hosted instrument's editor, until it has opened.
    std::unique_ptr<EditorOpeningGuard> openingGuard;

    JUCE_DECLARE_WEAK_REFERENCEABLE (InstrumentEditorDisplay)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentEditorDisplay)
};
