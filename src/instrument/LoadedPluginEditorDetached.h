#pragma once

#include "instrument/InstrumentEditorDisplay.h"

/**
    The instrument's editor in a desktop window of its own, with a title bar drawn by the
    program: minimise puts the editor back into the main window, close closes it. The window
    stays inside the usable area of its display and follows its editor's size. The built-in
    synthesizer's panel is drawn at the main window's interface scale and follows its changes;
    a hosted plug-in's native editor, which no scale reaches, has the window at 100 %. A hosted
    instance deletes its editor itself when it leaves its slot: the window then closes.
    Message thread only.
*/
class LoadedPluginEditorDetached : public juce::DocumentWindow,
                                   private juce::ComponentListener
{
public:
    LoadedPluginEditorDetached (InstrumentEditorDisplay& display, std::unique_ptr<juce::Component> editor,
                                InstrumentEditorDisplay::EditorScale scale);
    ~LoadedPluginEditorDetached() override;

    // A change of parent must not refresh the look as a document window otherwise does.
    void parentHierarchyChanged() override {}
    float getDesktopScaleFactor() const override;
    void paint (juce::Graphics&) override;
    void childBoundsChanged (juce::Component* child) override;
    void closeButtonPressed() override;
    void minimiseButtonPressed() override;

    /** Window bounds of the given size placed on (and kept within) a display's usable area:
        centred, at least 10 pixels from its edges, shrunk to the area less 40 when larger. */
    static juce::Rectangle<int> placeWithin (juce::Rectangle<int> userArea, juce::Rectangle<int> window);

    static constexpr int titleBarHeight = 22;

    float scale = 1.0f;
    juce::Rectangle<int> lastEditorBounds;

    /** The scale at which the whole window is drawn: the main window's interface scale for
        an editor that follows it, else 1. */
    float interfaceScale = 1.0f;

private:
    /** Sizes the window to its editor and keeps it inside the display's usable area. */
    void fitToEditor();

    /** Takes the main window's interface scale and fits the window to the display again. */
    void followInterfaceScale();

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;

    juce::Component::SafePointer<juce::Component> mainComponent;

    juce::WeakReference<InstrumentEditorDisplay> display;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadedPluginEditorDetached)
};
