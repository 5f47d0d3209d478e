#include "ui/frame/PluginEditor.h"

#include "engine/KelvaraStudioAudioProcessor.h"

PluginEditor::PluginEditor (KelvaraStudioAudioProcessor& processorToUse)
    : processor (processorToUse),
      menuBar (processorToUse),
      centre (processorToUse),
      footer (processorToUse),
      rootData (processorToUse.rootData)
{
    addAndMakeVisible (menuBar);
    addAndMakeVisible (centre);
    addAndMakeVisible (footer);

    rootData.state.addListener (this);
}

PluginEditor::~PluginEditor()
{
    delete overlay.get();
    rootData.state.removeListener (this);
}

void PluginEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    const int innerWidth = juce::jmax (w - 10, 0);
    const int innerHeight = juce::jmax (h - 10, 0);

    const int menuHeight = juce::jmin (innerHeight, 75);
    menuBar.setBounds (5, 5, innerWidth, menuHeight);

    const int keyboardSize = rootData.midiKeyboardSize.get();
    int footerHeight = (keyboardSize >= 0 && keyboardSize <= 3) ? 80 * keyboardSize : 80;
    footerHeight = juce::jmin (footerHeight, innerHeight - menuHeight);
    const int rest = innerHeight - menuHeight - footerHeight;
    footer.setBounds (5, 5 + menuHeight + rest, innerWidth, footerHeight);

    const int gap = juce::jmin (rest, 5);
    centre.setBounds (5, menuHeight + gap, innerWidth - juce::jmin (innerWidth, 5), rest - gap);

    if (auto* shown = overlay.get())
    {
        shown->setTransform (shown->getParentComponent() == this ? juce::AffineTransform() : getTransform());
        shown->setBounds (0, 0, w, h);
    }
}

void PluginEditor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == rootData.state && property == rootData.midiKeyboardSize.getPropertyID())
        resized();
}

void PluginEditor::showOverlay (std::unique_ptr<juce::Component> newOverlay)
{
    delete overlay.get();

    if (newOverlay == nullptr)
        return;

    auto* shown = newOverlay.release();
    overlay = shown;

    // The top-level editor is never scaled, so the overlay lies above the main component and
    // outside its clip; it takes the main component's scale itself (in resized), so that at
    // any interface scale it covers exactly the window and draws its dialog at that scale.
    if (auto* parent = getParentComponent())
        parent->addAndMakeVisible (shown);
    else
        addAndMakeVisible (shown);

    resized();
}
