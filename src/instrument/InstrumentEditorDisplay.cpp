#include "instrument/InstrumentEditorDisplay.h"

#include "instrument/LoadedPluginEditorDetached.h"
#include "instrument/LoadedPluginEditorOverlay.h"
#include "instrument/PluginHostProcessor.h"
#include "instrument/SimpleSynthEditor.h"
#include "ui/frame/KelvaraStudioAudioProcessorEditor.h"
#include "ui/frame/PluginEditor.h"

InstrumentEditorDisplay::InstrumentEditorDisplay (juce::Component& placeInWindowToUse, PluginHostProcessor& hostToUse)
    : host (hostToUse),
      rootData (hostToUse.getRootData()),
      placeInWindow (placeInWindowToUse)
{
}

InstrumentEditorDisplay::~InstrumentEditorDisplay()
{
    delete loadedPluginEditorWindow.get();
}

PluginEditor* InstrumentEditorDisplay::findMainComponent() const
{
    return placeInWindow.findParentComponentOfClass<PluginEditor>();
}

void InstrumentEditorDisplay::close()
{
    if (auto* main = findMainComponent())
        main->showOverlay (nullptr);

    delete loadedPluginEditorWindow.get();
}

void InstrumentEditorDisplay::showLoadedPluginEditor (ShowLoadedPluginEditorType type)
{
    close();

    // Several requests before the show runs leave only the last one.
    showLoadedPluginEditorCallback.callback = [this, type] { showLoadedPluginEditorNow (type); };
    showLoadedPluginEditorCallback.triggerAsyncUpdate();
}

InstrumentEditorDisplay::EditorScale InstrumentEditorDisplay::getEditorScale() const
{
    return rootData.synthMode.get() == SynthMode::None ? EditorScale::interface : EditorScale::pluginPixels;
}

std::unique_ptr<juce::Component> InstrumentEditorDisplay::createInstrumentEditor()
{
    if (rootData.synthMode.get() == SynthMode::None)
        return std::make_unique<SimpleSynthEditor> (rootData);

    auto* instance = host.getInstance();

    if (instance == nullptr)
        return nullptr;

    // The instance keeps a pointer to its active editor and clears it when the editor goes.
    return std::unique_ptr<juce::Component> (instance->createEditorIfNeeded());
}

void InstrumentEditorDisplay::showLoadedPluginEditorNow (ShowLoadedPluginEditorType type)
{
    auto* main = findMainComponent();
    if (main == nullptr)
        return;

    // The plug-in's editor code runs from its making until some time after it is on screen.
    auto guard = rootData.synthMode.get() != SynthMode::None ? std::make_unique<EditorOpeningGuard> (host) : nullptr;

    const auto scale = getEditorScale();
    auto editor = createInstrumentEditor();
    if (editor == nullptr)
        return;

    auto& shownEditor = *editor;

    if (type == ShowLoadedPluginEditorType::Detached)
    {
        loadedPluginEditorWindow = new LoadedPluginEditorDetached (*this, std::move (editor), scale);
    }
    else if (type == ShowLoadedPluginEditorType::OverlayResizingWindow || type == ShowLoadedPluginEditorType::Overlay)
    {
        // An editor drawn at the interface scale, or one in its own pixels at a small interface
        // scale, may not fit a window that is large enough for the rest: the window grows for it
        // where the display has room, rather than the editor going to a window of its own.
        growWindowToFit (*main, editor->getWidth(), editor->getHeight(), scale, type == ShowLoadedPluginEditorType::Overlay);

        main->showOverlay (std::make_unique<LoadedPluginEditorOverlay> (*this, std::move (editor)),
                           scale == EditorScale::interface ? PluginEditor::OverlayScale::interface
                                                           : PluginEditor::OverlayScale::windowPixels);
    }
    else
    {
        return;
    }

    if (guard != nullptr && guard->isGuarding())
    {
        guard->watch (shownEditor);
        openingGuard = std::move (guard);
    }
}

juce::Rectangle<int> InstrumentEditorDisplay::sizeToFitLoadedPluginEditor (juce::Rectangle<int> current, int editorWidth, int editorHeight)
{
    // The framed editor (a border and the title bar) plus the space the overlay keeps free,
    // so that the grown window does not at once send the editor to a window of its own.
    const int margin = LoadedPluginEditorOverlay::margin;
    return { juce::jmax (current.getWidth(), editorWidth + 2 + margin),
             juce::jmax (current.getHeight(), editorHeight + 2 + LoadedPluginEditorOverlay::titleBarHeight + margin) };
}

void InstrumentEditorDisplay::growWindowToFit (PluginEditor& main, int editorWidth, int editorHeight,
                                               EditorScale scale, bool onlyWithinDisplay)
{
    auto* topEditor = main.findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (topEditor == nullptr)
        return;

    juce::Point<int> size;

    if (scale == EditorScale::pluginPixels)
    {
        // Framed in the window's own pixels, which are the top editor's units.
        const auto needed = sizeToFitLoadedPluginEditor (topEditor->getLocalBounds(), editorWidth, editorHeight);
        size = { needed.getWidth(), needed.getHeight() };
    }
    else
    {
        size = getWindowSizeForScaledFrame (main, *topEditor, editorWidth, editorHeight);
    }

    if (onlyWithinDisplay)
    {
        const auto userArea = KelvaraStudioAudioProcessorEditor::getUserArea();

        if (! userArea.isEmpty() && (size.x > userArea.getWidth() || size.y > userArea.getHeight()))
            return;
    }

    topEditor->setSize (size.x, size.y);
}

juce::Point<int> InstrumentEditorDisplay::getWindowSizeForScaledFrame (PluginEditor& main, const juce::Component& topEditor,
                                                                       int editorWidth, int editorHeight)
{
    // In the main component's own (logical, unscaled) units, then in the top editor's units,
    // which differ by the interface scale. The top editor gives the main component its own size
    // divided by the scale and cut to whole pixels: it takes the smallest size that gives at
    // least the needed one, and keeps its size where that is enough already.
    const auto needed = sizeToFitLoadedPluginEditor (main.getLocalBounds(), editorWidth, editorHeight);
    const auto estimate = topEditor.getLocalArea (&main, needed);
    juce::Point<int> size { juce::jmax (topEditor.getWidth(), estimate.getWidth() - 1),
                            juce::jmax (topEditor.getHeight(), estimate.getHeight() - 1) };

    const auto mainSize = [&] { return KelvaraStudioAudioProcessorEditor::getMainComponentSize (size, main.getTransform()); };

    // The estimate is the needed size times the scale rounded up; a pixel or two settles it.
    for (int step = 0; step < 4 && mainSize().x < needed.getWidth(); ++step)
        ++size.x;

    for (int step = 0; step < 4 && mainSize().y < needed.getHeight(); ++step)
        ++size.y;

    return size;
}

juce::String InstrumentEditorDisplay::generateWindowTitle (RootData& rootData)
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
