#include "app/KelvaraStandaloneFilterWindow.h"

#include "app/StandaloneSettings.h"
#include "app/WindowPlacement.h"

//==============================================================================
/*  The window's content: the processor's editor, and above it, while the audio input is muted
    for a processor that could feed back, a bar that says so and leads to the settings. */
class KelvaraStandaloneFilterWindow::MainContentComponent : public juce::Component,
                                                            private juce::Value::Listener,
                                                            private juce::Button::Listener,
                                                            private juce::ComponentListener
{
public:
    explicit MainContentComponent (KelvaraStandaloneFilterWindow& filterWindow)
        : owner (filterWindow),
          notification (this),
          editor (createEditorFor (*owner.getAudioProcessor()))
    {
        inputMutedValue.referTo (owner.pluginHolder->getMuteInputValue());

        editor->addComponentListener (this);
        componentMovedOrResized (*editor, false, true);
        addAndMakeVisible (editor.get());

        addChildComponent (notification);

        if (owner.pluginHolder->getProcessorHasPotentialFeedbackLoop())
        {
            inputMutedValue.addListener (this);
            shouldShowNotification = inputMutedValue.getValue();
        }

        inputMutedChanged (shouldShowNotification);
    }

    ~MainContentComponent() override
    {
        editor->removeComponentListener (this);

        if (auto* processor = owner.getAudioProcessor())
            processor->editorBeingDeleted (editor.get());

        editor = nullptr;
    }

    void resized() override
    {
        auto area = getLocalBounds();

        if (shouldShowNotification)
            notification.setBounds (area.removeFromTop (NotificationArea::height));

        // The editor may be scaled by a transform: its bounds are set in its own coordinates.
        const auto newPosition = area.getTopLeft().toFloat().transformedBy (editor->getTransform().inverted());

        if (preventResizingEditor)
            editor->setTopLeftPosition (newPosition.roundToInt());
        else
            editor->setBoundsConstrained (editor->getLocalArea (this, area.toFloat()).withPosition (newPosition).toNearestInt());
    }

    /** Takes the editor's size (and the bar's, while shown), leaving the editor as it is. */
    void fitToEditor()
    {
        const juce::ScopedValueSetter<bool> scope (preventResizingEditor, true);

        const auto editorArea = getSizeToContainEditor();
        setSize (editorArea.getWidth(),
                 editorArea.getHeight() + (shouldShowNotification ? (int) NotificationArea::height : 0));
    }

    juce::ComponentBoundsConstrainer* getEditorConstrainer() const { return editor->getConstrainer(); }

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    bool isNotificationShown() const noexcept { return shouldShowNotification; }

    /** Everything the window puts around the editor: the native frame, the window's own border
        (title bar or Options strip) and the notification bar while shown. */
    juce::BorderSize<int> computeBorder() const
    {
        juce::BorderSize<int> nativeFrame;

        if (auto* peer = owner.getPeer())
            if (const auto frameSize = peer->getFrameSizeIfPresent())
                nativeFrame = *frameSize;

        return nativeFrame.addedTo (owner.getContentComponentBorder())
                          .addedTo (juce::BorderSize<int> { shouldShowNotification ? NotificationArea::height : 0, 0, 0, 0 });
    }

private:
    class NotificationArea : public juce::Component
    {
    public:
        enum { height = 30 };

        explicit NotificationArea (juce::Button::Listener* settingsButtonListener)
            : notification ("notification", "Audio input is muted to avoid feedback loop"),
              settingsButton ("Settings...")
        {
            setOpaque (true);
            notification.setColour (juce::Label::textColourId, juce::Colours::black);
            settingsButton.addListener (settingsButtonListener);

            addAndMakeVisible (notification);
            addAndMakeVisible (settingsButton);
        }

        void paint (juce::Graphics& g) override
        {
            auto area = getLocalBounds();

            g.setColour (juce::Colours::darkgoldenrod);
            g.fillRect (area.removeFromBottom (1));

            g.setColour (juce::Colours::lightgoldenrodyellow);
            g.fillRect (area);
        }

        void resized() override
        {
            auto area = getLocalBounds().reduced (5);
            settingsButton.setBounds (area.removeFromRight (70));
            notification.setBounds (area);
        }

    private:
        juce::Label notification;
        juce::TextButton settingsButton;
    };

    static std::unique_ptr<juce::AudioProcessorEditor> createEditorFor (juce::AudioProcessor& processor)
    {
        // A processor that claims an editor yet makes none still gets a window content.
        if (processor.hasEditor())
            if (auto* created = processor.createEditorIfNeeded())
                return std::unique_ptr<juce::AudioProcessorEditor> (created);

        return std::make_unique<juce::GenericAudioProcessorEditor> (processor);
    }

    void inputMutedChanged (bool newInputMutedValue)
    {
        shouldShowNotification = newInputMutedValue;
        notification.setVisible (shouldShowNotification);

        const auto extraHeight = shouldShowNotification ? (int) NotificationArea::height : 0;
        const auto editorArea = getSizeToContainEditor();
        setSize (editorArea.getWidth(), editorArea.getHeight() + extraHeight);
    }

    void valueChanged (juce::Value& value) override { inputMutedChanged (value.getValue()); }

    void buttonClicked (juce::Button*) override { owner.pluginHolder->showAudioSettingsDialog(); }

    void componentMovedOrResized (juce::Component&, bool, bool) override { fitToEditor(); }

    juce::Rectangle<int> getSizeToContainEditor() const
    {
        return getLocalArea (editor.get(), editor->getLocalBounds());
    }

    KelvaraStandaloneFilterWindow& owner;
    NotificationArea notification;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Value inputMutedValue;
    bool shouldShowNotification = false;
    bool preventResizingEditor = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};

//==============================================================================
void KelvaraStandaloneFilterWindow::DecoratorConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                                                       const juce::Rectangle<int>& previousBounds,
                                                                       const juce::Rectangle<int>& limits,
                                                                       bool isStretchingTop,
                                                                       bool isStretchingLeft,
                                                                       bool isStretchingBottom,
                                                                       bool isStretchingRight)
{
    auto* decorated = contentComponent != nullptr ? contentComponent->getEditorConstrainer() : nullptr;

    if (decorated == nullptr)
    {
        ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits,
                                                isStretchingTop, isStretchingLeft,
                                                isStretchingBottom, isStretchingRight);
        return;
    }

    const auto border = contentComponent->computeBorder();
    const auto requestedBounds = bounds;

    border.subtractFrom (bounds);
    decorated->checkBounds (bounds, border.subtractedFrom (previousBounds), limits,
                            isStretchingTop, isStretchingLeft, isStretchingBottom, isStretchingRight);
    border.addTo (bounds);
    bounds = bounds.withPosition (requestedBounds.getPosition());

    // Keep the edge that is not being dragged where it was.
    if (isStretchingTop && ! isStretchingBottom)
        bounds = bounds.withBottomY (previousBounds.getBottom());

    if (! isStretchingTop && isStretchingBottom)
        bounds = bounds.withY (previousBounds.getY());

    if (isStretchingLeft && ! isStretchingRight)
        bounds = bounds.withRightX (previousBounds.getRight());

    if (! isStretchingLeft && isStretchingRight)
        bounds = bounds.withX (previousBounds.getX());
}

//==============================================================================
KelvaraStandaloneFilterWindow::KelvaraStandaloneFilterWindow (const juce::String& title,
                                                              juce::Colour backgroundColour,
                                                              juce::PropertySet* settingsToUse,
                                                              KelvaraStandalonePluginHolder::Services holderServices)
    : juce::DocumentWindow (title, backgroundColour,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                            false),
      optionsButton ("Options")
{
    // The window goes on the desktop only once it is complete (below): every change of its
    // kind on the way (title bar buttons, the native title bar the editor asks for, resizing)
    // would otherwise make the system window anew, each shown for a moment at its first size.
    setConstrainer (&decoratorConstrainer);
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);

    Component::addAndMakeVisible (optionsButton);
    optionsButton.addListener (this);
    optionsButton.setTriggeredOnMouseDown (true);

    pluginHolder = std::make_unique<KelvaraStandalonePluginHolder> (settingsToUse, std::move (holderServices));

    updateContent();
    placeWindow();

    if (auto* processor = getAudioProcessor())
        if (auto* editor = processor->getActiveEditor())
            setResizable (editor->isResizable(), false);

    addToDesktop();
}

KelvaraStandaloneFilterWindow::~KelvaraStandaloneFilterWindow()
{
    savePosition();

    pluginHolder->stopPlaying();
    deleteContent();
    pluginHolder = nullptr;
}

void KelvaraStandaloneFilterWindow::savePosition()
{
    if (auto* props = pluginHolder->settings)
    {
        // A window manager puts a new window's frame (its title bar above the content) where
        // the window asks to be: the frame's corner is kept, or every start would move the
        // window down by the height of its title bar.
        auto position = getPosition();

        if (auto* peer = getPeer())
            if (const auto frame = peer->getFrameSizeIfPresent())
                position -= juce::Point<int> (frame->getLeft(), frame->getTop());

        props->setValue (StandaloneSettings::windowXKey, position.x);
        props->setValue (StandaloneSettings::windowYKey, position.y);
    }
}

void KelvaraStandaloneFilterWindow::placeWindow()
{
    std::optional<juce::Point<int>> savedPosition;

    if (auto* props = pluginHolder->settings)
        savedPosition = WindowPlacement::readSavedPosition (*props);

    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    setBoundsConstrained (WindowPlacement::getInitialBounds (savedPosition, { getWidth(), getHeight() }, displays));
}

//==============================================================================
void KelvaraStandaloneFilterWindow::resetToDefaultState()
{
    pluginHolder->stopPlaying();
    deleteContent();
    pluginHolder->deletePlugin();

    if (auto* props = pluginHolder->settings)
        props->removeValue (StandaloneSettings::filterStateKey);

    pluginHolder->createPlugin();
    updateContent();
    pluginHolder->startPlaying();
}

void KelvaraStandaloneFilterWindow::closeButtonPressed()
{
    pluginHolder->savePluginState();
    juce::JUCEApplicationBase::quit();
}

void KelvaraStandaloneFilterWindow::handleMenuResult (int result)
{
    switch (result)
    {
        case 1:  pluginHolder->showAudioSettingsDialog(); break;
        case 2:  pluginHolder->askUserToSaveState(); break;
        case 3:  pluginHolder->askUserToLoadState(); break;
        case 4:  resetToDefaultState(); break;
        default: break;
    }
}

void KelvaraStandaloneFilterWindow::menuCallback (int result, KelvaraStandaloneFilterWindow* window)
{
    if (window != nullptr && result != 0)
        window->handleMenuResult (result);
}

void KelvaraStandaloneFilterWindow::buttonClicked (juce::Button*)
{
    juce::PopupMenu menu;
    menu.addItem (1, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (2, TRANS ("Save current state..."));
    menu.addItem (3, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (4, TRANS ("Reset to default state"));

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton),
                        juce::ModalCallbackFunction::forComponent (menuCallback, this));
}

//==============================================================================
juce::BorderSize<int> KelvaraStandaloneFilterWindow::getContentComponentBorder()
{
    auto border = juce::DocumentWindow::getContentComponentBorder();

    // A native title bar cannot carry the Options button; without a strip of our own the
    // button would get no height at all and the menu would be out of reach.
    if (isUsingNativeTitleBar() && ! isKioskMode())
        border.setTop (border.getTop() + optionsStripHeight);

    return border;
}

void KelvaraStandaloneFilterWindow::resized()
{
    juce::DocumentWindow::resized();

    if (isUsingNativeTitleBar())
    {
        const auto stripTop = getContentComponentBorder().getTop() - optionsStripHeight;
        optionsButton.setBounds (8, stripTop + 4, 60, optionsStripHeight - 8);
    }
    else
    {
        optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);
    }

    // The content may have grown (a larger interface scale needs a larger editor): a window
    // that now reaches past its display is moved back onto it.
    if (isOnDesktop())
    {
        const auto pulled = WindowPlacement::getInitialBounds (getPosition(), { getWidth(), getHeight() },
                                                               juce::Desktop::getInstance().getDisplays().displays);

        if (pulled.getPosition() != getPosition())
            setTopLeftPosition (pulled.getPosition());
    }
}

//==============================================================================
void KelvaraStandaloneFilterWindow::updateContent()
{
    auto* content = new MainContentComponent (*this);
    mainContent = content;
    decoratorConstrainer.setMainContentComponent (content);
    setContentOwned (content, true);

    // Added, the editor switches the window to the native title bar, and the window then lays the
    // content out in the size it has at that moment (its first, 128 x 128): the content and with it
    // the window take the editor's size again, so the window is placed at its real size.
    content->fitToEditor();
}

void KelvaraStandaloneFilterWindow::deleteContent()
{
    // The constrainer must not reach a content that is being deleted.
    decoratorConstrainer.setMainContentComponent (nullptr);
    mainContent = nullptr;
    clearContentComponent();
}
