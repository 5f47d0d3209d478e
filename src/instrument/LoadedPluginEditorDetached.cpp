#include "instrument/LoadedPluginEditorDetached.h"

#include "ui/frame/CustomLookAndFeel.h"
#include "ui/frame/PluginEditor.h"
#include "ui/frame/UIColours.h"

LoadedPluginEditorDetached::LoadedPluginEditorDetached (InstrumentEditorDisplay& displayToUse,
                                                        std::unique_ptr<juce::Component> editor,
                                                        InstrumentEditorDisplay::EditorScale editorScale)
    : juce::DocumentWindow (InstrumentEditorDisplay::generateWindowTitle (displayToUse.rootData), UIColours::pluginBorder,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true),
      display (&displayToUse)
{
    if (auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        scale = (float) primary->scale;

    setUsingNativeTitleBar (false);
    setTitleBarHeight (titleBarHeight);
    setDropShadowEnabled (false);
    setOpaque (false);

    const auto editorSize = editor->getBounds();
    editor->addComponentListener (this);
    setContentOwned (editor.release(), true);
    if (! editorSize.isEmpty())
        lastEditorBounds = getContentComponent()->getBounds();

    // The main component's transform carries the interface scale; it tells its listeners
    // when that changes. A native editor would only be cut off or stretched by it.
    if (editorScale == InstrumentEditorDisplay::EditorScale::interface)
    {
        mainComponent = displayToUse.findMainComponent();
        if (mainComponent != nullptr)
            mainComponent->addComponentListener (this);
        followInterfaceScale();
    }

    fitToEditor();
    setVisible (true);
    toFront (true);
}

LoadedPluginEditorDetached::~LoadedPluginEditorDetached()
{
    if (mainComponent != nullptr)
        mainComponent->removeComponentListener (this);

    if (auto* editor = getContentComponent())
        editor->removeComponentListener (this);

    clearContentComponent();
}

float LoadedPluginEditorDetached::getDesktopScaleFactor() const
{
    // The window system draws a desktop window at this factor: the editor and its frame show
    // at the size they have in the main window.
    return interfaceScale * juce::Desktop::getInstance().getGlobalScaleFactor();
}

void LoadedPluginEditorDetached::followInterfaceScale()
{
    const auto newScale = mainComponent != nullptr ? juce::Component::getApproximateScaleFactorForComponent (mainComponent.getComponent())
                                                   : 1.0f;

    if (newScale <= 0.0f || juce::approximatelyEqual (newScale, interfaceScale))
        return;

    interfaceScale = newScale;

    // The window's bounds, in its own units, stand for another place and size on the screen now.
    if (auto* peer = getPeer())
        peer->updateBounds();

    fitToEditor();
    repaint();
}

void LoadedPluginEditorDetached::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component == mainComponent.getComponent())
        followInterfaceScale();
}

void LoadedPluginEditorDetached::componentBeingDeleted (juce::Component& component)
{
    if (&component == mainComponent.getComponent())
    {
        component.removeComponentListener (this);
        return;
    }

    // Its instance left the slot and deleted it (the window's weak hold on it lets go by itself).
    juce::Component::SafePointer<juce::Component> self (this);
    juce::MessageManager::callAsync ([self] { delete self.getComponent(); });
}

juce::Rectangle<int> LoadedPluginEditorDetached::placeWithin (juce::Rectangle<int> userArea,
                                                                             juce::Rectangle<int> window)
{
    // A window larger than the area would hang off it: it shrinks first, then is centred.
    const int width = window.getWidth() > userArea.getWidth() - 20 ? juce::jmin (userArea.getWidth() - 40, window.getWidth())
                                                                   : window.getWidth();
    const int height = window.getHeight() > userArea.getHeight() - 20 ? juce::jmin (userArea.getHeight() - 40, window.getHeight())
                                                                      : window.getHeight();
    return juce::Rectangle<int> (juce::jmax (1, width), juce::jmax (1, height))
        .withCentre (userArea.getCentre())
        .constrainedWithin (userArea.reduced (10));
}

void LoadedPluginEditorDetached::fitToEditor()
{
    auto* content = getContentComponent();
    if (content == nullptr || content->getWidth() <= 0 || content->getHeight() <= 0)
        return;

    const auto border = getContentComponentBorder();
    const juce::Rectangle<int> wanted (getX(), getY(), content->getWidth() + border.getLeftAndRight(),
                                       content->getHeight() + border.getTopAndBottom());

    // The displays are measured in unscaled units, the window's bounds in its own.
    const auto onScreen = (wanted.toFloat() * interfaceScale).getSmallestIntegerContainer();

    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (onScreen))
        setBounds (placeWithin ((display->userArea.toFloat() / interfaceScale).toNearestIntEdges(), wanted));
    else
        setBounds (wanted.withPosition (60, 60));
}

void LoadedPluginEditorDetached::paint (juce::Graphics& g)
{
    CustomLookAndFeel::EditorWrapperPaintContext context;
    context.titleText = getName();
    context.frameBounds = getLocalBounds();
    context.titleBarBounds = getTitleBarArea();
    for (auto* button : { getMinimiseButton(), getCloseButton() })
        if (button != nullptr && button->isVisible())
            context.titleBarButtons.add (button->getBounds());
    context.editorBounds = getContentComponent() != nullptr ? getContentComponent()->getBounds() : juce::Rectangle<int>();
    context.displayScale = 1.0f;
    context.drawLogo = true;
    context.windowActive = isActiveWindow();
    context.outlineOnly = false;
    context.overlayStyle = false;
    CustomLookAndFeel::paintEditorWrapper (g, context);
}

void LoadedPluginEditorDetached::childBoundsChanged (juce::Component* child)
{
    if (child == nullptr || child != getContentComponent())
        return;

    // The editor chose its size; the window follows it but never leaves the display's usable
    // area (the window, not the editor, is cut back when the editor is larger).
    lastEditorBounds = child->getBounds();
    fitToEditor();
}

void LoadedPluginEditorDetached::closeButtonPressed()
{
    delete this;
}

void LoadedPluginEditorDetached::minimiseButtonPressed()
{
    if (display != nullptr)
        display->showLoadedPluginEditor (InstrumentEditorDisplay::ShowLoadedPluginEditorType::Overlay);  // deletes this window
}
