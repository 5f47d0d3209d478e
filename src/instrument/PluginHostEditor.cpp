#include "instrument/PluginHostEditor.h"

#include "BinaryData.h"
#include "instrument/PluginHostProcessor.h"
#include "instrument/PluginManagerOverlay.h"
#include "model/RootData.h"
#include "ui/frame/Icons.h"
#include "ui/frame/PluginEditor.h"
#include "ui/frame/UIColours.h"

PluginHostEditor::PluginHostEditor (PluginHostProcessor& hostToUse)
    : host (hostToUse),
      rootData (hostToUse.getRootData()),
      knownPlugins (hostToUse.knownPlugins)
{
    addAndMakeVisible (pluginButton);
    pluginButton.onClick = [this] { showPluginMenu(); };

    auto eye = Icons::fromSVG (BinaryData::eye_svg, BinaryData::eye_svgSize);
    showEditorButton.setImages (eye.get());
    addAndMakeVisible (showEditorButton);
    showEditorButton.onClick = [this] { showEditor (false); };

    host.onPluginLoaded = [this]
    {
        refreshButtons();
        showEditor (pluginJustChosen);
    };

    for (juce::Button* button : { static_cast<juce::Button*> (&pluginButton), static_cast<juce::Button*> (&showEditorButton) })
    {
        button->setColour (juce::TextButton::buttonColourId, UIColours::greyButtonBackground);
        button->setColour (juce::TextButton::buttonOnColourId, UIColours::greyButtonBackground);
        button->setColour (juce::TextButton::textColourOffId, UIColours::textBlue);
        button->setColour (juce::TextButton::textColourOnId, UIColours::textBlue);
        button->setColour (juce::ComboBox::outlineColourId, UIColours::popupBorder);
    }
    showEditorButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    pluginButton.setConnectedEdges (juce::Button::ConnectedOnLeft);

    pluginChanged();

    // An editor that was open when the state was saved comes back with the state.
    if (rootData.pluginShown.get())
    {
        juce::Component::SafePointer<juce::Button> eyeButton (&showEditorButton);
        juce::MessageManager::callAsync ([eyeButton]
        {
            if (eyeButton != nullptr && eyeButton->isEnabled())
                eyeButton->triggerClick();
        });
    }

    knownPlugins.addChangeListener (this);
    rootData.state.addListener (this);
}

PluginHostEditor::~PluginHostEditor()
{
    rootData.state.removeListener (this);
    knownPlugins.removeChangeListener (this);
    host.onPluginLoaded = nullptr;
}

void PluginHostEditor::resized()
{
    const int eyeWidth = juce::jmin (getWidth(), 30);
    showEditorButton.setBounds (0, 0, eyeWidth, getHeight());
    pluginButton.setBounds (eyeWidth, 0, getWidth() - eyeWidth, getHeight());
}

PluginEditor* PluginHostEditor::findPluginEditor() const
{
    return findParentComponentOfClass<PluginEditor>();
}

void PluginHostEditor::showEditor (bool resizingWindow)
{
    using Type = InstrumentEditorDisplay::ShowLoadedPluginEditorType;
    display.showLoadedPluginEditor (resizingWindow ? Type::OverlayResizingWindow : Type::Overlay);
}

void PluginHostEditor::pluginChanged()
{
    display.close();

    refreshButtons();
    pluginJustChosen = false;
}

void PluginHostEditor::refreshButtons()
{
    juce::String text { simpleSynthItemText };
    bool eyeEnabled = true;

    juce::String eyeTooltip;

    if (rootData.synthMode.get() != SynthMode::None)
    {
        const auto type = knownPlugins.getTypeForIdentifierString (rootData.loadedPlugin.get());
        text = type != nullptr ? type->name : juce::String (noPluginText);
        eyeEnabled = type != nullptr;

        // An instrument without an editor of its own has nothing to show.
        if (auto* instance = host.getInstance(); type != nullptr && instance != nullptr && ! instance->hasEditor()
                                                  && type->isDuplicateOf (instance->getPluginDescription()))
        {
            eyeEnabled = false;
            eyeTooltip = noEditorText;
        }
    }

    if (pluginButton.getButtonText() != text)
        pluginButton.setButtonText (text);
    showEditorButton.setEnabled (eyeEnabled);
    showEditorButton.setTooltip (eyeTooltip);
}

juce::PopupMenu PluginHostEditor::createPluginMenu (const juce::Array<juce::PluginDescription>& types)
{
    const bool builtIn = rootData.synthMode.get() == SynthMode::None;
    juce::Component::SafePointer<PluginHostEditor> safeThis (this);

    juce::PopupMenu menu;
    menu.addItem (clearItemText, builtIn || rootData.loadedPlugin.get().isNotEmpty(), false, [safeThis]
    {
        if (safeThis == nullptr)
            return;
        auto& root = safeThis->rootData;
        root.synthMode = SynthMode::RetunedMidi;
        root.loadedPlugin.remove();
        root.loadedPluginState.remove();
    });
    menu.addItem (manageItemText, true, false, [safeThis]
    {
        if (safeThis != nullptr)
            if (auto* editor = safeThis->findPluginEditor())
                editor->showOverlay (std::make_unique<PluginManagerOverlay> (safeThis->host));
    });
    menu.addSeparator();
    menu.addItem (simpleSynthItemText, true, builtIn, [safeThis]
    {
        if (safeThis == nullptr)
            return;
        auto& root = safeThis->rootData;
        root.synthMode = SynthMode::None;
        root.loadedPlugin.remove();
        root.loadedPluginState.remove();
        root.loadedPluginFormat = "internal";
        root.loadedPluginName = simpleSynthItemText;
    });

    juce::KnownPluginList::addToMenu (menu, types, juce::KnownPluginList::sortByCategory,
                                      rootData.synthMode.get() == SynthMode::RetunedMidi ? rootData.loadedPlugin.get()
                                                                                         : juce::String());
    return menu;
}

void PluginHostEditor::handleMenuResult (int result, const juce::Array<juce::PluginDescription>& types)
{
    if (result < 1)
        return;

    const int index = juce::KnownPluginList::getIndexChosenByMenu (types, result);
    const auto type = juce::isPositiveAndBelow (index, types.size()) ? types.getReference (index)
                                                                      : juce::PluginDescription();
    rootData.synthMode = SynthMode::RetunedMidi;
    rootData.loadedPlugin = type.createIdentifierString();
    rootData.loadedPluginState.remove();
    // Named with the choice, in its undo step: the load that follows finds them set. Written
    // there, on a busy machine they became an undo step of their own, which undo took back
    // instead of the choice.
    rootData.loadedPluginFormat = type.pluginFormatName;
    rootData.loadedPluginName = type.descriptiveName;
    // Set after the writes, whose refresh clears it: the load that follows grows the window.
    pluginJustChosen = true;
}

void PluginHostEditor::showPluginMenu()
{
    const auto types = knownPlugins.getTypes();
    auto menu = createPluginMenu (types);
    menu.setLookAndFeel (&lookAndFeel);

    auto options = juce::PopupMenu::Options().withTargetComponent (&pluginButton).withStandardItemHeight (25);
    if (auto* editor = findPluginEditor())
        options = options.withParentComponent (editor);

    juce::Component::SafePointer<PluginHostEditor> safeThis (this);
    menu.showMenuAsync (options, [safeThis, types] (int result)
    {
        if (safeThis != nullptr)
            safeThis->handleMenuResult (result, types);
    });
}

void PluginHostEditor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == rootData.state
        && (property == rootData.loadedPlugin.getPropertyID() || property == rootData.synthMode.getPropertyID()))
        pluginChanged();
}

void PluginHostEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The host already writes the known list to the settings on every change (also while
    // no menu bar exists), so there is nothing left to do here but keep the button's name
    // in step: a plug-in that was only now found may be the one the state names. The
    // editor display stays: the Plugin Manager that made the change is shown there.
    refreshButtons();
}
