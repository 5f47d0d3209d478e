/*
 * Frames an editor over the main window with a darkened backdrop and a title bar that holds detach
 * and close buttons, and owns that editor. The constructor sets rootData.pluginShown and listens
 * to the editor. Each resize recomputes the frame in paintContext through refreshPaintContext; if
 * the frame still fits, placeChildren lays out the buttons and editor from it, and otherwise a
 * click on detach is queued. The overlay ends in one of three ways: close deletes it, detach asks
 * the display to replace it, or the editor is deleted from outside and the overlay deletes itself
 * later.
 */
#include "instrument/LoadedPluginEditorOverlay.h"

#include "BinaryData.h"
#include "ui/frame/Icons.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
    // JUCE embeds a VST3 editor's native window through an XEmbedComponent inside the editor,
    // which moves that window only when it moves within the editor: when the editor itself
    // moves within the overlay (re-centred after a change of size or scale), the native window
    // would stay behind at its old place over a black area. It is told to follow.
    void moveEmbeddedWindowsWith (juce::Component& editor)
    {
       #if JUCE_LINUX || JUCE_BSD
        // The walk is recursive because an XEmbedComponent can sit at any depth below the editor.
        for (auto* child : editor.getChildren())
        {
            if (auto* embedded = dynamic_cast<juce::XEmbedComponent*> (child))
                embedded->updateEmbeddedBounds();

            moveEmbeddedWindowsWith (*child);
        }
       #else
        juce::ignoreUnused (editor);
       #endif
    }
}

LoadedPluginEditorOverlay::Button::Button (PluginWindowButton kind)
    : juce::DrawableButton ({}, juce::DrawableButton::ImageStretched)
{
    // Clearing these colours leaves only the icon visible, with no outline or background.
    for (auto id : { (int) juce::ComboBox::outlineColourId, (int) juce::TextButton::buttonColourId,
                     (int) juce::TextButton::buttonOnColourId })
        setColour (id, juce::Colours::transparentBlack);

    auto icon = kind == PluginWindowButton::Close ? Icons::fromSVG (BinaryData::x_close2_svg, BinaryData::x_close2_svgSize)
                                                  : Icons::fromSVG (BinaryData::detach_svg, BinaryData::detach_svgSize);
    setImages (icon.get());
}

LoadedPluginEditorOverlay::LoadedPluginEditorOverlay (InstrumentEditorDisplay& displayToUse,
                                                      std::unique_ptr<juce::Component> editorToShow)
    : rootData (displayToUse.rootData),
      editor (std::move (editorToShow)),
      display (&displayToUse)
{
    rootData.pluginShown = true;

    addAndMakeVisible (*editor);
    // Listening delivers the editor's resizes to componentMovedOrResized and its deletion to
    // componentBeingDeleted.
    editor->addComponentListener (this);

    addAndMakeVisible (detachButton);
    detachButton.onClick = [this]
    {
        rootData.pluginShown = false;

        // display is a weak reference, so if the display is gone this click only clears the flag.
        if (display != nullptr)
            display->showLoadedPluginEditor (InstrumentEditorDisplay::ShowLoadedPluginEditorType::Detached);  // deletes this overlay
    };

    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { close(); };

    // placeChildren reads the bounds in paintContext, so those bounds must be computed first.
    refreshPaintContext();
    placeChildren();
}

LoadedPluginEditorOverlay::~LoadedPluginEditorOverlay()
{
    // The editor goes with the overlay (a hosted instance's editor closes; the instance stays).
    if (editor != nullptr)
    {
        // The listener is removed before the editor is destroyed, so no callback reaches an
        // overlay that is halfway through destruction.
        editor->removeComponentListener (this);
        editor = nullptr;
    }
}

void LoadedPluginEditorOverlay::componentBeingDeleted (juce::Component& component)
{
    if (&component != editor.get())
        return;

    // Its instance left the slot and deleted it: nothing is left to show, and nothing to delete.
    juce::ignoreUnused (editor.release());
    juce::Component::SafePointer<juce::Component> self (this);
    // Deletion is deferred because this call runs inside the editor's own deletion. The
    // SafePointer turns it into a no-op if the overlay is gone first.
    juce::MessageManager::callAsync ([self] { delete self.getComponent(); });
}

void LoadedPluginEditorOverlay::close()
{
    rootData.pluginShown = false;
    // No member may be touched after this line.
    delete this;
}

void LoadedPluginEditorOverlay::mouseUp (const juce::MouseEvent&)
{
    // A click on the backdrop closes the overlay; the buttons handle their own clicks.
    close();
}

void LoadedPluginEditorOverlay::paint (juce::Graphics& g)
{
    // An alpha of 128 out of 255 darkens whatever lies below to about half.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 128));
    paintContext.titleText = InstrumentEditorDisplay::generateWindowTitle (rootData);
    paintContext.drawLogo = false;
    paintContext.overlayStyle = true;
    CustomLookAndFeel::paintEditorWrapper (g, paintContext);
}

void LoadedPluginEditorOverlay::refreshPaintContext()
{
    if (editor == nullptr)
        return;

    float scale = 1.0f;
    // The scale comes from the nearest ancestor that has a peer, and stays 1.0 while nothing is on
    // screen.
    for (auto* ancestor = editor.get(); ancestor != nullptr; ancestor = ancestor->getParentComponent())
        if (auto* peer = ancestor->getPeer())
        {
            scale = (float) peer->getPlatformScaleFactor();
            break;
        }
    paintContext.displayScale = scale;

    const int w = editor->getWidth(), h = editor->getHeight();
    paintContext.editorBounds = editor->getBounds();
    // For example, with an overlay of 800x600 and an editor of 400x300, the frame is 402x324 at
    // (199,138). The title bar is then at (200,139) and 400 wide.
    paintContext.frameBounds = { (getWidth() - w - 2) / 2, (getHeight() - h - 2 - titleBarHeight) / 2,
                                 w + 2, h + 2 + titleBarHeight };
    paintContext.titleBarBounds = { paintContext.frameBounds.getX() + 1, paintContext.frameBounds.getY() + 1,
                                    juce::jmax (w, 0), titleBarHeight };
}

// For example, a frame 760 wide in an overlay 800 wide fails, since 800 - 50 = 750.
bool LoadedPluginEditorOverlay::frameFits (juce::Rectangle<int> overlayBounds, juce::Rectangle<int> frame)
{
    // Both sizes are the overlay's own coordinates: a display's scale factor applies to both
    // alike, so it takes no part in the comparison.
    return overlayBounds.getWidth() - margin >= frame.getWidth()
        && overlayBounds.getHeight() - margin >= frame.getHeight();
}

void LoadedPluginEditorOverlay::resized()
{
    // Zero sizes occur before the first layout; if the frame were centred on them, it would land
    // at meaningless positions.
    if (editor == nullptr || getWidth() <= 0 || getHeight() <= 0 || editor->getWidth() <= 0 || editor->getHeight() <= 0)
        return;

    refreshPaintContext();

    if (! frameFits (getLocalBounds(), paintContext.frameBounds))
    {
        // The click runs later because detaching deletes this overlay, which must not happen
        // inside its own resized().
        juce::Component::SafePointer<juce::Button> button (&detachButton);
        juce::MessageManager::callAsync ([button]
        {
            if (button != nullptr)
                button->triggerClick();
        });
        return;
    }

    placeChildren();
}

void LoadedPluginEditorOverlay::placeChildren()
{
    const auto titleBar = paintContext.titleBarBounds;
    // The close button is 18x18 with its right edge 4 pixels inside the title bar, and detach sits
    // 22 pixels to its left. With a title bar right edge of 600, close is at x 578 and detach at x
    // 556.
    closeButton.setBounds (titleBar.getRight() - 22, titleBar.getY() + 2, 18, 18);
    detachButton.setBounds (closeButton.getX() - 22, closeButton.getY(), 18, 18);
    // paint uses these bounds to draw the title bar around the buttons.
    paintContext.titleBarButtons = { closeButton.getBounds(), detachButton.getBounds() };
    editor->setTopLeftPosition (paintContext.frameBounds.getX() + 1, paintContext.frameBounds.getY() + 1 + titleBarHeight);
    // Native windows do not follow on their own once the editor has moved.
    moveEmbeddedWindowsWith (*editor);
}

void LoadedPluginEditorOverlay::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Only size changes are handled; the editor's moves come from placeChildren.
    if (! wasResized || editor == nullptr)
        return;

    if (auto* screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
    {
        const auto user = screen->userArea;
        // The editor keeps 100 pixels clear of the display's usable area. For example, a 2000x900
        // editor on a 1920x1040 area becomes 1820x900.
        if (editor->getWidth() > user.getWidth() - 100 || editor->getHeight() > user.getHeight() - 100)
            editor->setSize (juce::jmin (user.getWidth() - 100, editor->getWidth()),
                             juce::jmin (user.getHeight() - 100, editor->getHeight()));
    }

    // resized() refits the frame, and may detach the editor if it still does not fit.
    resized();
    repaint();
}
