#include "instrument/PluginHostProcessor.h"

#include "app/ApplicationSettings.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "instrument/AttachableParameter.h"
#include "model/RootData.h"

#include <iostream>

namespace
{
    // The program's own plug-in builds must never host themselves: their bundle names carry
    // the product name, and VST identifiers carry the decimal form of the plug-in code "KeSt".
    bool isOwnProduct (const juce::PluginDescription& type)
    {
        return type.fileOrIdentifier.contains ("Kelvara Studio")
            || type.fileOrIdentifier.contains ("1264931700");
    }

    void showMessageBox (const juce::String& title, const juce::String& message)
    {
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message,
                                                     nullptr, nullptr);
    }
}

PluginHostProcessor::PluginHostProcessor (RootData& rootDataToUse, KelvaraStudioAudioProcessor& processorToUse)
    : showLoadError (showMessageBox),
      processor (processorToUse),
      rootData (rootDataToUse)
{
    knownPlugins.addChangeListener (this);

    // The proxies become the main processor's parameters 0 to 499, in index order; it owns them.
    attachableParameters.reserve ((size_t) numAttachableParameters);
    for (int index = 0; index < numAttachableParameters; ++index)
    {
        auto* parameter = new AttachableParameter (index);
        attachableParameters.push_back (parameter);
        processor.addParameter (parameter);
    }

    addPluginFormats (formatManager);

    juce::SharedResourcePointer<ApplicationSettings> settings;
    if (auto xml = settings->userSettings->getXmlValue (ApplicationSettings::knownPluginListKey))
        if (xml->hasTagName ("KNOWNPLUGINS"))
            knownPlugins.recreateFromXml (*xml);

    loadPluginCallback.callback = [this] { loadPlugin(); };
    reattachParametersCallback.callback = [this] { reattachParameters(); };

    // The saved instrument comes back once the message loop runs, after the standalone shell
    // has restored the saved state.
    loadPluginCallback.triggerAsyncUpdate();

    rootData.state.addListener (this);
}

PluginHostProcessor::~PluginHostProcessor()
{
    rootData.state.removeListener (this);
    knownPlugins.removeChangeListener (this);

    // The instance goes with the graph slot after this body; the proxies (the main
    // processor's) must let go of its parameters first.
    detachParameters();
    if (auto* instance = getInstance())
        instance->removeListener (this);
}

void PluginHostProcessor::addPluginFormats (juce::AudioPluginFormatManager& formats)
{
   #if JUCE_PLUGINHOST_AU && (JUCE_MAC || JUCE_IOS)
    formats.addFormat (new juce::AudioUnitPluginFormat());
   #endif
   #if JUCE_PLUGINHOST_VST
    formats.addFormat (new juce::VSTPluginFormat());
   #endif
   #if JUCE_PLUGINHOST_VST3
    formats.addFormat (new juce::VST3PluginFormat());
   #endif
    juce::ignoreUnused (formats);
}

juce::File PluginHostProcessor::getCrashRecordFile()
{
    juce::SharedResourcePointer<ApplicationSettings> settings;
    return settings->userSettings->getFile().getSiblingFile (crashRecordFileName);
}

bool PluginHostProcessor::scanAndAddFile (const juce::String& fileOrIdentifier)
{
    // The crash record uses the scanner's own form (one file a line), so the Plugin Manager's
    // scanner reads it back and blacklists whatever was being scanned when the program died.
    const auto record = getCrashRecordFile();
    auto writeRecord = [&record] (const juce::StringArray& lines)
    {
        if (lines.isEmpty())
            record.deleteFile();
        else if (record.getParentDirectory().createDirectory())
            record.replaceWithText (lines.joinIntoString ("\n"), false, false, "\n");
    };

    auto crashed = juce::StringArray::fromLines (record.loadFileAsString());
    crashed.removeEmptyStrings();
    crashed.addIfNotAlreadyThere (fileOrIdentifier);
    writeRecord (crashed);

    bool found = false;
    juce::OwnedArray<juce::PluginDescription> types;

    for (auto* format : formatManager.getFormats())
        if (format->fileMightContainThisPluginType (fileOrIdentifier))
            found = knownPlugins.scanAndAddFile (fileOrIdentifier, true, types, *format) || found;

    crashed.removeString (fileOrIdentifier);
    writeRecord (crashed);

    // Kept at once, not only when the list's change message arrives: a scan is worth keeping
    // even if the program ends right after it.
    removeOwnProducts();
    saveKnownPlugins();
    return found && ! types.isEmpty();
}

void PluginHostProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    ProcessorChainGraph<1, false>::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
    prepared = true;
    warmUpInstance();
}

void PluginHostProcessor::releaseResources()
{
    prepared = false;
    ProcessorChainGraph<1, false>::releaseResources();
}

void PluginHostProcessor::warmUpInstance()
{
    auto* instance = getInstance();

    if (instance == nullptr || ! prepared || getBlockSize() <= 0
        || ! juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;

    juce::AudioBuffer<float> audio (juce::jmax (1, instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()),
                                    getBlockSize());
    audio.clear();

    // Note-offs of notes nobody holds: they change nothing in an instrument, and they make the
    // VST3 host's event list grow to a busy block's size now rather than on the audio thread.
    juce::MidiBuffer midi;
    midi.ensureSize (warmUpEvents * 4);
    for (int i = 0; i < warmUpEvents; ++i)
        midi.addEvent (juce::MidiMessage::noteOff (1 + i % 16, i / 16 % 128, (juce::uint8) 0), 0);

    const juce::ScopedLock audioThreadKeptOut (getCallbackLock());
    const juce::ScopedLock instanceLock (instance->getCallbackLock());
    instance->processBlock (audio, midi);
}

juce::AudioPluginInstance* PluginHostProcessor::getInstance() const
{
    return dynamic_cast<juce::AudioPluginInstance*> (getProcessor (0));
}

//==============================================================================
void PluginHostProcessor::loadPlugin()
{
    const auto generation = ++loadGeneration;
    loadPending = false;

    // The host hears of the proxies going only when they were bound to an instrument: the
    // first load at start, with nothing loaded yet, changes nothing it shows.
    if (getProcessor (0) != nullptr)
    {
        detachParameters();
        processor.updateHostDisplay();
    }

    double sampleRate = getSampleRate();
    int blockSize = getBlockSize();
    if (blockSize < 1 || ! (sampleRate > 0.0))
    {
        sampleRate = 44100.0;
        blockSize = 512;
    }

    const auto type = knownPlugins.getTypeForIdentifierString (rootData.loadedPlugin.get());

    if (type == nullptr || rootData.synthMode.get() != SynthMode::RetunedMidi)
    {
        replaceInstance (nullptr);
        return;
    }

    rootData.loadedPluginFormat = type->pluginFormatName;
    rootData.loadedPluginName = type->descriptiveName;

    // The state belongs to this request: a later edit of the property does not change it.
    const auto savedState = rootData.loadedPluginState.get();
    loadPending = true;

    juce::WeakReference<PluginHostProcessor> weakThis (this);
    formatManager.createPluginInstanceAsync (*type, sampleRate, blockSize,
        [weakThis, generation, savedState] (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error)
        {
            // Gone, or superseded by a later load or a Clear: the instance is dropped here.
            if (weakThis == nullptr || weakThis->loadGeneration != generation)
                return;

            weakThis->loadPending = false;
            weakThis->completeLoad (std::move (instance), error, savedState);
        });
}

void PluginHostProcessor::completeLoad (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error,
                                        const juce::String& savedState)
{
    if (error.isNotEmpty())
    {
        std::cerr << error << std::endl;

        if (showLoadError != nullptr)
            showLoadError ("Error loading " + rootData.loadedPluginFormat.get() + " plugin",
                           "We were unable to load " + rootData.loadedPlugin.get() + ":\n\n" + error);
    }

    if (instance == nullptr)
    {
        replaceInstance (nullptr);
        return;
    }

    if (savedState.isNotEmpty())
    {
        juce::MemoryBlock state;
        if (state.fromBase64Encoding (savedState) && state.getSize() > 0)
            instance->setStateInformation (state.getData(), (int) state.getSize());
    }

    instance->addListener (this);
    replaceInstance (std::move (instance));
    processor.updateHostDisplay();

    if (getProcessor (0) != nullptr)
    {
        attachParameters();
        processor.updateHostDisplay();
    }

    if (onPluginLoaded != nullptr)
        onPluginLoaded();
}

void PluginHostProcessor::replaceInstance (std::unique_ptr<juce::AudioPluginInstance> instance)
{
    if (instance == nullptr && getProcessor (0) == nullptr)
        return;

    detachParameters();

    if (auto* old = getInstance())
        old->removeListener (this);

    // The graph closes the old instance's editor before it deletes the instance.
    setProcessor (0, std::move (instance));
    warmUpInstance();
}

void PluginHostProcessor::reattachParameters()
{
    // A load on its way rebinds the proxies itself when it completes.
    if (loadPending)
        return;

    detachParameters();
    processor.updateHostDisplay();

    if (getProcessor (0) != nullptr)
    {
        attachParameters();
        processor.updateHostDisplay();
    }
}

void PluginHostProcessor::detachParameters()
{
    for (auto* parameter : attachableParameters)
        parameter->attachProcessor (nullptr);
}

void PluginHostProcessor::attachParameters()
{
    auto* instance = getProcessor (0);
    for (auto* parameter : attachableParameters)
        parameter->attachProcessor (instance);
}

//==============================================================================
void PluginHostProcessor::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&)
{
    reattachParametersCallback.triggerAsyncUpdate();
}

void PluginHostProcessor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    removeOwnProducts();
    saveKnownPlugins();
}

void PluginHostProcessor::removeOwnProducts()
{
    for (const auto& type : knownPlugins.getTypes())
        if (isOwnProduct (type))
            knownPlugins.removeType (type);
}

void PluginHostProcessor::saveKnownPlugins()
{
    juce::SharedResourcePointer<ApplicationSettings> settings;
    if (auto xml = knownPlugins.createXml())
        settings->userSettings->setValue (ApplicationSettings::knownPluginListKey, xml.get());
}

void PluginHostProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != rootData.state)
        return;

    if (property == rootData.loadedPlugin.getPropertyID() || property == rootData.synthMode.getPropertyID())
        loadPluginCallback.triggerAsyncUpdate();
}
