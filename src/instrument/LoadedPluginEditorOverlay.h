#pragma once

#include "instrument/InstrumentEditorDisplay.h"
#include "model/RootData.h"
#include "ui/frame/CustomLookAndFeel.h"

/**
    The instrument's editor framed inside the main window, above everything else: a darkened
    backdrop, a title bar with the detach and close buttons, and the editor, which it owns.

    An editor that no longer fits with 50 pixels to spare moves to a window of its own; one that
    grows past the display's usable area is cut back. Shown through PluginEditor::showOverlay,
    which owns it. A hosted instance deletes its editor itself when it leaves its slot: the
    overlay then lets go of it and closes. Message thread only.
*/
class LoadedPluginEditorOverlay : public juce::Component,
                                  private juce::ComponentListener
{
public:
    enum class PluginWindowButton
    {
        Close = 0,
        Detach = 1
    };

    /** An icon-only button of the title bar. */
    class Button : public juce::DrawableButton
    {
    public:
        explicit Button (PluginWindowButton kind);
    };

    LoadedPluginEditorOverlay (InstrumentEditorDisplay& display, std::unique_ptr<juce::Component> editor);
    ~LoadedPluginEditorOverlay() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Recomputes the frame around the editor, centred in the overlay. */
    void refreshPaintContext();

    /** Whether a frame of this size leaves the 50 pixels that the overlay keeps free around it,
        in the overlay's own units: the window's pixels around a hosted plug-in's editor, the
        interface's units around the built-in synthesizer's panel. */
    static bool frameFits (juce::Rectangle<int> overlayBounds, juce::Rectangle<int> frame);

    /** The space kept free around the frame before the editor moves to its own window. */
    static constexpr int margin = 50;
    static constexpr int titleBarHeight = 22;

    RootData& rootData;
    std::unique_ptr<juce::Component> editor;
    CustomLookAndFeel::EditorWrapperPaintContext paintContext;
    Button closeButton { PluginWindowButton::Close };
    Button detachButton { PluginWindowButton::Detach };

private:
    void placeChildren();
    void close();

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;

    juce::WeakReference<InstrumentEditorDisplay> display;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadedPluginEditorOverlay)
};
