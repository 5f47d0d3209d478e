#include "ui/frame/PluginEditor.h"

#include "engine/KelvaraStudioAudioProcessor.h"
#include "ui/frame/KelvaraStudioAudioProcessorEditor.h"
#include "ui/frame/LoadedPluginEditorDetached.h"
#include "ui/frame/LoadedPluginEditorOverlay.h"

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
    delete loadedPluginEditorWindow.get();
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

//==============================================================================
void PluginEditor::showLoadedPluginEditor (ShowLoadedPluginEditorType type)
{
    showOverlay (nullptr);
    delete loadedPluginEditorWindow.get();

    // Several requests before the show runs leave only the last one.
    showLoadedPluginEditorCallback.callback = [this, type] { showLoadedPluginEditorNow (type); };
    showLoadedPluginEditorCallback.triggerAsyncUpdate();
}

void PluginEditor::showLoadedPluginEditorNow (ShowLoadedPluginEditorType type)
{
    // Only Kelvara Studio has an instrument whose editor could be shown.
    auto editor = processor.instrumentStage != nullptr ? processor.instrumentStage->createInstrumentEditor() : nullptr;
    if (editor == nullptr)
        return;

    if (type == ShowLoadedPluginEditorType::Detached)
    {
        loadedPluginEditorWindow = new LoadedPluginEditorDetached (*this, std::move (editor));
        return;
    }

    if (type == ShowLoadedPluginEditorType::OverlayResizingWindow)
        growWindowToFit (editor->getWidth(), editor->getHeight());

    if (type == ShowLoadedPluginEditorType::OverlayResizingWindow || type == ShowLoadedPluginEditorType::Overlay)
        showOverlay (std::make_unique<LoadedPluginEditorOverlay> (*this, std::move (editor)));
}

juce::Rectangle<int> PluginEditor::sizeToFitLoadedPluginEditor (juce::Rectangle<int> current, int editorWidth, int editorHeight)
{
    // The framed editor (a border and the title bar) plus the space the overlay keeps free,
    // so that the grown window does not at once send the editor to a window of its own.
    const int margin = LoadedPluginEditorOverlay::margin;
    return { juce::jmax (current.getWidth(), editorWidth + 2 + margin),
             juce::jmax (current.getHeight(), editorHeight + 2 + LoadedPluginEditorOverlay::titleBarHeight + margin) };
}

void PluginEditor::growWindowToFit (int editorWidth, int editorHeight)
{
    auto* topEditor = findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (topEditor == nullptr)
        return;

    // In this component's own (logical, unscaled) units, then in the top editor's units,
    // which differ by the interface scale. The top editor gives this component its own size
    // divided by the scale and cut to whole pixels: it takes the smallest size that gives at
    // least the needed one, and keeps its size where that is enough already.
    const auto needed = sizeToFitLoadedPluginEditor (getLocalBounds(), editorWidth, editorHeight);
    const auto estimate = topEditor->getLocalArea (this, needed);
    juce::Point<int> size { juce::jmax (topEditor->getWidth(), estimate.getWidth() - 1),
                            juce::jmax (topEditor->getHeight(), estimate.getHeight() - 1) };

    const auto mainSize = [&] { return KelvaraStudioAudioProcessorEditor::getMainComponentSize (size, getTransform()); };

    // The estimate is the needed size times the scale rounded up; a pixel or two settles it.
    for (int step = 0; step < 4 && mainSize().x < needed.getWidth(); ++step)
        ++size.x;

    for (int step = 0; step < 4 && mainSize().y < needed.getHeight(); ++step)
        ++size.y;

    topEditor->setSize (size.x, size.y);
}

juce::String PluginEditor::generateWindowTitle (RootData& rootData)
{
    juce::StringArray parts;
    parts.add (rootData.loadedPluginName.get());

    if (rootData.synthMode.get() == SynthMode::RetunedMidi)
    {
        const auto format = rootData.loadedPluginFormat.get();
        parts.add (format == "AudioUnit" ? juce::String ("AU") : format);
    }

    const auto scaleTitle = rootData.currentTuning != nullptr ? rootData.currentTuning->scale.title.get() : juce::String();
    parts.add (scaleTitle.isEmpty() ? juce::String ("Untitled") : scaleTitle);
    return parts.joinIntoString (" | ");
}
