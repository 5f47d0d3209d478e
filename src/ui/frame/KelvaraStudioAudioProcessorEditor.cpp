#include "ui/frame/KelvaraStudioAudioProcessorEditor.h"

#include "engine/KelvaraStudioAudioProcessor.h"
#include "ui/frame/UIColours.h"

KelvaraStudioAudioProcessorEditor::DefaultLookAndFeelSetter::DefaultLookAndFeelSetter()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

KelvaraStudioAudioProcessorEditor::DefaultLookAndFeelSetter::~DefaultLookAndFeelSetter()
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
KelvaraStudioAudioProcessorEditor::KelvaraStudioAudioProcessorEditor (KelvaraStudioAudioProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      audioProcessor (processorToUse),
      rootData (processorToUse.rootData)
{
    setResizable (true, true);
    setSavedSize();
    applyMinimumSize();
    createComponent();

    rootData.state.addListener (this);

    if (auto* settings = getUserSettings())
        settings->addChangeListener (this);

    changeListenerCallback (nullptr);
}

KelvaraStudioAudioProcessorEditor::~KelvaraStudioAudioProcessorEditor()
{
    rootData.state.removeListener (this);

    if (auto* settings = getUserSettings())
        settings->removeChangeListener (this);

    pluginEditor = nullptr;
}

juce::PropertiesFile* KelvaraStudioAudioProcessorEditor::getUserSettings() const
{
    return audioProcessor.applicationSettings->userSettings;
}

int KelvaraStudioAudioProcessorEditor::getGlobalScalePercent (const juce::PropertiesFile& settings)
{
    // A hand-edited or damaged settings file may hold anything here; a scale outside what the
    // menu offers could shrink the interface to nothing or blow it up past the screen.
    const int percent = settings.getIntValue (ApplicationSettings::globalScaleKey, defaultScale);
    return (percent < smallestScale || percent > largestScale) ? defaultScale : percent;
}

juce::Rectangle<int> KelvaraStudioAudioProcessorEditor::getUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return {};
}

float KelvaraStudioAudioProcessorEditor::getEffectiveScale (int percent, juce::Rectangle<int> userArea)
{
    const auto wanted = (float) percent / 100.0f;

    if (wanted <= 1.0f || userArea.isEmpty())
        return wanted;

    // Drawn larger than the display can hold at the minimum size, the layout would overlap
    // itself (the tuning's name over the RETUNER button): the scale gives way instead.
    const auto fitting = juce::jmin ((float) userArea.getWidth() / (float) minimumWidth,
                                     (float) userArea.getHeight() / (float) minimumHeight);
    return juce::jlimit (1.0f, wanted, fitting);
}

juce::Point<int> KelvaraStudioAudioProcessorEditor::getMinimumSizeForScale (float scaleToUse, juce::Rectangle<int> userArea,
                                                                             int mainHeight)
{
    mainHeight = juce::jmax (minimumHeight, mainHeight);
    auto width = juce::jmax (minimumWidth, (int) std::ceil ((float) minimumWidth * scaleToUse));
    auto height = juce::jmax (minimumHeight, (int) std::ceil ((float) mainHeight * scaleToUse));

    if (! userArea.isEmpty())
    {
        width = juce::jmax (minimumWidth, juce::jmin (width, userArea.getWidth()));
        height = juce::jmax (minimumHeight, juce::jmin (height, userArea.getHeight()));
    }

    return { width, height };
}

juce::Point<int> KelvaraStudioAudioProcessorEditor::getMinimumSize() const
{
    return getMinimumSizeForScale (scale, getUserArea(), PluginEditor::getMinimumHeight (rootData.midiKeyboardSize.get()));
}

void KelvaraStudioAudioProcessorEditor::applyMinimumSize()
{
    // Setting the limits applies them at once: a larger scale or a larger keyboard grows the
    // editor, and the window with it, so the main component keeps at least its minimum size.
    const auto minimum = getMinimumSize();
    setResizeLimits (minimum.x, minimum.y, maximumSize, maximumSize);
}

void KelvaraStudioAudioProcessorEditor::setSavedSize()
{
    const auto saved = rootData.windowSize.get();
    int width = saved.x, height = saved.y;
    const auto userArea = getUserArea();

    if (! userArea.isEmpty())
    {
        width = juce::jmin (width, userArea.getWidth());
        height = juce::jmin (height, userArea.getHeight());
    }

    // A damaged or foreign state may hold any size; keep it within the editor's limits, as
    // the limits themselves would once applied, so the stored size and the shown one agree.
    const auto minimum = getMinimumSize();
    width = juce::jlimit (minimum.x, maximumSize, width);
    height = juce::jlimit (minimum.y, maximumSize, height);

    rootData.windowSize = juce::Point<int> (width, height);
    setBounds (getX(), getY(), width, height);
}

void KelvaraStudioAudioProcessorEditor::createComponent()
{
    pluginEditor = nullptr;
    pluginEditor = std::make_unique<PluginEditor> (audioProcessor);
    pluginEditor->setBounds (0, 0, getWidth(), getHeight());
    addAndMakeVisible (*pluginEditor);
    changeListenerCallback (nullptr);
}

void KelvaraStudioAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (UIColours::mainBackground);
}

void KelvaraStudioAudioProcessorEditor::resized()
{
    if (pluginEditor != nullptr)
    {
        const auto size = getMainComponentSize ({ getWidth(), getHeight() }, pluginEditor->getTransform());
        pluginEditor->setBounds (pluginEditor->getX(), pluginEditor->getY(), size.x, size.y);

        // The main component's size may stay the same when the scale or the window's size
        // changes (whole pixels), and an overlay in window pixels follows the window itself.
        pluginEditor->placeOverlay();
    }

    rootData.windowSize = juce::Point<int> (getWidth(), getHeight());
}

juce::Point<int> KelvaraStudioAudioProcessorEditor::getMainComponentSize (juce::Point<int> editorSize,
                                                                          const juce::AffineTransform& mainTransform)
{
    // With a scale transform s the main component is the editor's size divided by s.
    const auto size = editorSize.toFloat().transformedBy (mainTransform.inverted());
    return { (int) size.x, (int) size.y };
}

void KelvaraStudioAudioProcessorEditor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != rootData.state)
        return;

    if (property == rootData.windowSize.getPropertyID())
        setSavedSize();
    else if (property == rootData.midiKeyboardSize.getPropertyID())
        applyMinimumSize();
}

void KelvaraStudioAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (pluginEditor == nullptr)
        return;

    const auto* settings = getUserSettings();
    const int percent = settings != nullptr ? getGlobalScalePercent (*settings) : defaultScale;
    scale = getEffectiveScale (percent, getUserArea());

    pluginEditor->setTransform (juce::AffineTransform::scale (scale));
    applyMinimumSize();
    resized();
}

void KelvaraStudioAudioProcessorEditor::parentHierarchyChanged()
{
    if (juce::JUCEApplicationBase::createInstance == nullptr)
        return;

    auto* window = dynamic_cast<juce::TopLevelWindow*> (getTopLevelComponent());

    if (window == nullptr || window == static_cast<juce::Component*> (this))
        return;

    const int width = getWidth(), height = getHeight();

    if (! window->isUsingNativeTitleBar())
        window->setUsingNativeTitleBar (true);

    // Switching the title bar may have resized the content.
    setBounds (getX(), getY(), width, height);
}
