#include "instrument/PluginHostProcessor.h"

#include "app/ApplicationSettings.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "instrument/AttachableParameter.h"
#include "instrument/PluginLibraries.h"
#include "model/FileText.h"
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

    knownPlugins.setCustomScanner (std::make_unique<PluginLibraries::KeepingScanner>());
    blacklistPluginsThatCrashed();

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

    // A load still on its way never runs now: its plug-in did not crash the program.
    crashRecord.leaveAll();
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

void PluginHostProcessor::blacklistPluginsThatCrashed()
{
    // The record outlives the program only when the program died inside a plug-in: that one
    // stays off (and shows red in the Plugin Manager) until the user turns it on again.
    for (const auto& file : PluginCrashRecord::read())
        knownPlugins.addToBlacklist (file);
}

void PluginHostProcessor::saveBeforeRunningPluginCode()
{
    if (processor.saveEverythingNow != nullptr)
        processor.saveEverythingNow();
}

juce::String PluginHostProcessor::enterFirstEditorOpening()
{
    auto* instance = getInstance();
    if (instance == nullptr)
        return {};

    const auto file = instance->getPluginDescription().fileOrIdentifier;
    if (file.isEmpty() || editorsOpened.contains (file))
        return {};

    saveBeforeRunningPluginCode();
    crashRecord.enter (file);
    return file;
}

void PluginHostProcessor::leaveEditorOpening (const juce::String& file, bool opened)
{
    if (file.isEmpty())
        return;

    if (opened)
        editorsOpened.addIfNotAlreadyThere (file);

    crashRecord.leave (file);
}

bool PluginHostProcessor::scanAndAddFile (const juce::String& fileOrIdentifier)
{
    saveBeforeRunningPluginCode();
    crashRecord.enter (fileOrIdentifier);

    bool found = false;
    juce::OwnedArray<juce::PluginDescription> types;

    for (auto* format : formatManager.getFormats())
        if (format->fileMightContainThisPluginType (fileOrIdentifier))
            found = knownPlugins.scanAndAddFile (fileOrIdentifier, true, types, *format) || found;

    crashRecord.leave (fileOrIdentifier);

    // Kept at once, not only when the list's change message arrives: a scan is worth keeping
    // even if the program ends right after it.
    removeOwnProducts();
    saveKnownPlugins();
    return found && ! types.isEmpty();
}

void PluginHostProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The graph releases every node before it prepares them with new settings, also an instance
    // that was never prepared (set while this host was not) or was released since; some
    // plug-ins take a release while inactive badly. Prepared first, the instance sees a
    // release only after a preparation.
    if (! prepared)
        if (auto* instance = getInstance())
        {
            instance->setProcessingPrecision (instance->supportsDoublePrecisionProcessing() ? getProcessingPrecision()
                                                                                             : juce::AudioProcessor::singlePrecision);
            instance->setRateAndBufferSizeDetails (sampleRate, maximumExpectedSamplesPerBlock);
            instance->prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
        }

    ProcessorChainGraph<1, false>::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
    prepared = true;
    warmUpInstance();
}

void PluginHostProcessor::releaseResources()
{
    prepared = false;
    ProcessorChainGraph<1, false>::releaseResources();
}

void PluginHostProcessor::connect (Node::Ptr sourceMidi, Node::Ptr sourceAudio, Node::Ptr destinationMidi,
                                   Node::Ptr destinationAudio)
{
    ProcessorChainGraph<1, false>::connect (sourceMidi, sourceAudio, destinationMidi, destinationAudio);

    if (sourceAudio == nullptr || sourceAudio != getNode (0))
        return;

    auto& instrument = *sourceAudio->getProcessor();
    auto& destination = *destinationAudio->getProcessor();

    if (instrument.getBusCount (false) == 0 || destination.getBusCount (true) == 0)
        return;

    const auto instrumentSet = instrument.getChannelLayoutOfBus (false, 0);
    const auto destinationSet = destination.getChannelLayoutOfBus (true, 0);

    if (instrumentSet != juce::AudioChannelSet::mono()
        || destinationSet.getChannelIndexForType (juce::AudioChannelSet::centre) >= 0)
        return;

    const auto instrumentChannel = instrument.getChannelIndexInProcessBlockBuffer (false, 0, 0);

    for (int channel = 0; channel < destinationSet.size(); ++channel)
    {
        const Connection spread { { sourceAudio->nodeID, instrumentChannel },
                                  { destinationAudio->nodeID, destination.getChannelIndexInProcessBlockBuffer (true, 0, channel) } };
        if (isConnectionLegal (spread))
            addConnection (spread);
    }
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

    settleStateOfNamedPlugin();

    // The host hears of the proxies going only when they were bound to an instrument: the
    // first load at start, with nothing loaded yet, changes nothing it shows.
    if (getProcessor (0) != nullptr)
    {
        detachParameters();
        processor.updateHostDisplay();
    }

    double instanceRate = getSampleRate();
    int instanceBlockSize = getBlockSize();
    if (instanceBlockSize < 1 || ! (instanceRate > 0.0))
    {
        instanceRate = 44100.0;
        instanceBlockSize = 512;
    }

    const auto identifier = rootData.loadedPlugin.get();
    const auto type = knownPlugins.getTypeForIdentifierString (identifier);
    const bool wanted = rootData.synthMode.get() == SynthMode::RetunedMidi;
    const bool crashedBefore = type != nullptr && knownPlugins.getBlacklistedFiles().contains (type->fileOrIdentifier);

    namedPluginUnavailable = wanted && identifier.isNotEmpty() && (type == nullptr || crashedBefore);

    if (type == nullptr || ! wanted || crashedBefore)
    {
        replaceInstance (nullptr);

        if (wanted && crashedBefore)
            reportLoadError (crashedBeforeMessage);

        return;
    }

    rootData.loadedPluginFormat = type->pluginFormatName;
    rootData.loadedPluginName = type->descriptiveName;

    // The state belongs to this request: a later edit of the property does not change it. JUCE's
    // own reader would take any size the text names (and abort on "-1.AAAA").
    const auto stateText = rootData.loadedPluginState.get();
    const auto savedState = stateText.isEmpty() ? std::optional<juce::MemoryBlock> (juce::MemoryBlock())
                                                : FileText::decodeBase64 (stateText);
    if (! savedState.has_value())
    {
        replaceInstance (nullptr);
        reportLoadError (damagedStateMessage);
        return;
    }

    loadPending = true;

    // A plug-in that kills the program while it is made or given its state costs no work, and
    // is named in the crash record until it is in place.
    saveBeforeRunningPluginCode();
    const auto file = type->fileOrIdentifier;
    crashRecord.enter (file);
    PluginLibraries::keepLoaded (file);

    juce::WeakReference<PluginHostProcessor> weakThis (this);
    formatManager.createPluginInstanceAsync (*type, instanceRate, instanceBlockSize,
        [weakThis, generation, state = *savedState, identifier, file] (std::unique_ptr<juce::AudioPluginInstance> instance,
                                                                       const juce::String& error)
        {
            if (weakThis == nullptr)
                return;

            // Superseded by a later load or a Clear: the instance is dropped here.
            if (weakThis->loadGeneration == generation)
            {
                weakThis->loadPending = false;
                weakThis->completeLoad (std::move (instance), error, state, identifier);
            }

            weakThis->crashRecord.leave (file);
        });
}

void PluginHostProcessor::completeLoad (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error,
                                        const juce::MemoryBlock& savedState, const juce::String& identifier)
{
    if (error.isNotEmpty())
        reportLoadError (error);

    if (instance == nullptr)
    {
        replaceInstance (nullptr);
        return;
    }

    if (savedState.getSize() > 0)
    {
        // Some plug-ins (amsynth) read the state they saved as a C string, up to a zero byte
        // that their saved data does not include: a zero after its end keeps them inside it.
        juce::MemoryBlock terminated (savedState);
        terminated.append ("", 1);
        instance->setStateInformation (terminated.getData(), (int) savedState.getSize());
    }

    instance->addListener (this);
    replaceInstance (std::move (instance), identifier);
    processor.updateHostDisplay();

    if (getProcessor (0) != nullptr)
    {
        attachParameters();
        processor.updateHostDisplay();
    }

    if (onPluginLoaded != nullptr)
        onPluginLoaded();
}

void PluginHostProcessor::reportLoadError (const juce::String& error)
{
    std::cerr << error << std::endl;

    if (showLoadError != nullptr)
        showLoadError ("Error loading " + rootData.loadedPluginFormat.get() + " plugin",
                       "We were unable to load " + rootData.loadedPlugin.get() + ":\n\n" + error);
}

void PluginHostProcessor::replaceInstance (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& identifier)
{
    if (instance == nullptr && getProcessor (0) == nullptr)
        return;

    detachParameters();

    if (auto* old = getInstance())
        old->removeListener (this);

    // The graph closes the old instance's editor before it deletes the instance, and prepares
    // the new one (when this host is prepared) before anything renders it.
    setProcessor (0, std::move (instance));
    loadedIdentifier = getProcessor (0) != nullptr ? identifier : juce::String();
    warmUpInstance();
}

//==============================================================================
void PluginHostProcessor::settleStateOfNamedPlugin()
{
    if (stateSettled)
        return;

    stateSettled = true;
    keepStateOfInstance();

    const auto named = rootData.loadedPlugin.get();
    const bool takeTreeState = stateSetFromOutside && rootData.loadedPluginState.get().isNotEmpty();
    stateSetFromOutside = false;

    if (takeTreeState)
    {
        lastStates.erase (named);
        return;
    }

    if (const auto last = lastStates.find (named); last != lastStates.end())
        writeStateWithoutUndo (last->second);
}

juce::String PluginHostProcessor::keepStateOfInstance()
{
    auto* instance = getInstance();
    if (instance == nullptr || loadedIdentifier.isEmpty())
        return {};

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    auto text = state.toBase64Encoding();
    lastStates[loadedIdentifier] = text;
    return text;
}

void PluginHostProcessor::keepInstanceState()
{
    // The tree was settled for a load on its way when it was asked for.
    if (loadPending)
        return;

    if (loadPluginCallback.isUpdatePending())
    {
        settleStateOfNamedPlugin();
        return;
    }

    if (loadedIdentifier.isNotEmpty() && loadedIdentifier == rootData.loadedPlugin.get())
        writeStateWithoutUndo (keepStateOfInstance());
}

void PluginHostProcessor::writeStateWithoutUndo (const juce::String& stateText)
{
    // Written here, the state is this host's again: nothing from outside is left to take.
    stateSetFromOutside = false;
    const juce::ScopedValueSetter<bool> writing (writingState, true);
    rootData.loadedPluginState.setValue (stateText, nullptr);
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

    // The plug-in the state names was missing (not yet scanned, turned off, or off after a
    // crash) and has come back: it loads now, with the state kept for it.
    if (namedPluginUnavailable && ! loadPending && ! loadPluginCallback.isUpdatePending())
        if (const auto type = knownPlugins.getTypeForIdentifierString (rootData.loadedPlugin.get()))
            if (! knownPlugins.getBlacklistedFiles().contains (type->fileOrIdentifier))
                loadPluginCallback.triggerAsyncUpdate();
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
    if (tree != rootData.state || writingState)
        return;

    const bool choice = property == rootData.loadedPlugin.getPropertyID() || property == rootData.synthMode.getPropertyID();
    const bool state = property == rootData.loadedPluginState.getPropertyID();

    if (! choice && ! state)
        return;

    stateSettled = false;

    // Undo and redo bring back states that were current once; a state written from outside
    // (a restore, a preset) is the one to use.
    if (state && ! (rootData.undoManager != nullptr && rootData.undoManager->isPerformingUndoRedo()))
        stateSetFromOutside = true;

    if (choice)
        loadPluginCallback.triggerAsyncUpdate();
}
