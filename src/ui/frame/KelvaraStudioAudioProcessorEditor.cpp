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
    setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);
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

void KelvaraStudioAudioProcessorEditor::setSavedSize()
{
    const auto saved = rootData.windowSize.get();
    int width = saved.x, height = saved.y;

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        width = juce::jmin (width, display->userArea.getWidth());
        height = juce::jmin (height, display->userArea.getHeight());
    }

    // A damaged or foreign state may hold any size; keep it within the editor's limits, as
    // the limits themselves would once applied, so the stored size and the shown one agree.
    width = juce::jlimit (minimumWidth, maximumSize, width);
    height = juce::jlimit (minimumHeight, maximumSize, height);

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
        // With a scale transform s the main component is the editor's size divided by s, so
        // that, drawn scaled, it fills the editor exactly.
        auto size = juce::Point<float> ((float) getWidth(), (float) getHeight())
                        .transformedBy (pluginEditor->getTransform().inverted());
        pluginEditor->setBounds (pluginEditor->getX(), pluginEditor->getY(), (int) size.x, (int) size.y);
    }

    rootData.windowSize = juce::Point<int> (getWidth(), getHeight());
}

void KelvaraStudioAudioProcessorEditor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == rootData.state && property == rootData.windowSize.getPropertyID())
        setSavedSize();
}

void KelvaraStudioAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (pluginEditor == nullptr)
        return;

    const auto* settings = getUserSettings();
    const int percent = settings != nullptr ? getGlobalScalePercent (*settings) : defaultScale;

    pluginEditor->setTransform (juce::AffineTransform::scale ((float) percent / 100.0f));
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
