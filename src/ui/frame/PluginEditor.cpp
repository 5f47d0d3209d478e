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

int PluginEditor::getFooterHeight (int keyboardSize) noexcept
{
    return (keyboardSize >= 0 && keyboardSize <= 3) ? 80 * keyboardSize : 80;
}

int PluginEditor::getMinimumHeight (int keyboardSize) noexcept
{
    return 2 * margin + menuBarHeight + getFooterHeight (keyboardSize) + margin + minimumCentreHeight;
}

void PluginEditor::resized()
{
    const int w = getWidth(), h = getHeight();
    const int innerWidth = juce::jmax (w - 2 * margin, 0);
    const int innerHeight = juce::jmax (h - 2 * margin, 0);

    const int menuHeight = juce::jmin (innerHeight, menuBarHeight);
    menuBar.setBounds (margin, margin, innerWidth, menuHeight);

    // The window grows with a larger keyboard where the display has room (the top-level
    // editor's limits follow getMinimumHeight); where it has none, the keyboard gives way
    // rather than squeeze the tuning views below a usable size.
    const int roomForFooter = juce::jmax (0, innerHeight - menuHeight - margin - minimumCentreHeight);
    const int footerHeight = juce::jmin (getFooterHeight (rootData.midiKeyboardSize.get()), roomForFooter);
    const int rest = innerHeight - menuHeight - footerHeight;
    footer.setBounds (margin, margin + menuHeight + rest, innerWidth, footerHeight);

    const int gap = juce::jmin (rest, margin);
    centre.setBounds (margin, menuHeight + gap, innerWidth - juce::jmin (innerWidth, margin), rest - gap);

    placeOverlay();
}

void PluginEditor::placeOverlay()
{
    auto* shown = overlay.get();
    if (shown == nullptr)
        return;

    auto* parent = shown->getParentComponent();

    if (parent == nullptr || parent == this)
    {
        shown->setTransform ({});
        shown->setBounds (getLocalBounds());
    }
    else if (overlayScale == OverlayScale::windowPixels)
    {
        // Unscaled above the unscaled top-level editor: its units are the window's pixels.
        shown->setTransform ({});
        shown->setBounds (parent->getLocalBounds());
    }
    else
    {
        shown->setTransform (getTransform());
        shown->setBounds (getLocalBounds());
    }
}

void PluginEditor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == rootData.state && property == rootData.midiKeyboardSize.getPropertyID())
        resized();
}

void PluginEditor::showOverlay (std::unique_ptr<juce::Component> newOverlay, OverlayScale scale)
{
    delete overlay.get();

    if (newOverlay == nullptr)
        return;

    auto* shown = newOverlay.release();
    overlay = shown;
    overlayScale = scale;

    // The top-level editor is never scaled, so the overlay lies above the main component and
    // outside its clip; it takes the main component's scale itself (placeOverlay), so that at
    // any interface scale it covers exactly the window and draws its dialog at that scale.
    if (auto* parent = getParentComponent())
        parent->addAndMakeVisible (shown);
    else
        addAndMakeVisible (shown);

    placeOverlay();
}
