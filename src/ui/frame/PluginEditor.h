#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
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

    /** How an overlay is drawn: at the interface scale, like everything else in the window, or
        in the window's own pixels, which a hosted plug-in's native editor needs (the window
        system shows a native window at its own pixel size, whatever the scale around it). */
    enum class OverlayScale
    {
        interface,
        windowPixels
    };

    /** Shows the overlay above the whole window, deleting the one shown before. The overlay
        is added to the top-level editor and covers the window at any interface scale. */
    void showOverlay (std::unique_ptr<juce::Component> overlay, OverlayScale scale = OverlayScale::interface);

    /** Lays the overlay shown now over the whole window again, at its scale; the top-level
        editor calls it whenever its size or the interface scale changes. */
    void placeOverlay();

    /** The overlay shown now, or null. */
    juce::Component* getOverlay() const noexcept { return overlay.get(); }

    /** The footer's height for the root property midiKeyboardSize (Hidden, Small, Medium,
        Large), before it gives way to the centre. */
    static int getFooterHeight (int keyboardSize) noexcept;

    /** The height that gives the centre its minimum with the footer at its full height for
        the keyboard size; a main component lower than that shrinks the footer instead. */
    static int getMinimumHeight (int keyboardSize) noexcept;

    static constexpr int margin = 5, menuBarHeight = 75;

    /** The least height at which every tuning view stays usable: the Info tab's title above
        its description, the graph's circle clear of its labels. */
    static constexpr int minimumCentreHeight = 360;

    KelvaraStudioAudioProcessor& processor;
    MenuBar menuBar;
    Centre centre;
    Footer footer;
    RootData& rootData;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::WeakReference<juce::Component> overlay;
    OverlayScale overlayScale = OverlayScale::interface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
