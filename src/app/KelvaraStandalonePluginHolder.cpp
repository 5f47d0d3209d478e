#include "app/KelvaraStandalonePluginHolder.h"

#include "app/ChooserStart.h"
#include "app/SafeFileWriter.h"
#include "app/StandaloneFilterApp.h"
#include "app/StandaloneSettings.h"
#include "engine/KelvaraStudioAudioProcessor.h"

#include <algorithm>

//==============================================================================
/*  The content of the "Audio/MIDI Settings" window: JUCE's device selector and, when the
    processor could feed its output back into its input, the "Mute audio input" toggle. */
class KelvaraStandalonePluginHolder::SettingsComponent : public juce::Component
{
public:
    SettingsComponent (KelvaraStandalonePluginHolder& holder,
                       juce::AudioDeviceManager& deviceManagerToUse,
                       int maxAudioInputChannels,
                       int maxAudioOutputChannels)
        : owner (holder),
          deviceSelector (deviceManagerToUse,
                          0, maxAudioInputChannels,
                          0, maxAudioOutputChannels,
                          true,
                          holder.processor != nullptr && holder.processor->producesMidi(),
                          true,
                          false),
          shouldMuteLabel ("Feedback Loop:", "Feedback Loop:"),
          shouldMuteButton ("Mute audio input")
    {
        setOpaque (true);

        shouldMuteButton.setClickingTogglesState (true);
        shouldMuteButton.getToggleStateValue().referTo (owner.shouldMuteInput);

        addAndMakeVisible (deviceSelector);

        if (owner.getProcessorHasPotentialFeedbackLoop())
        {
            addAndMakeVisible (shouldMuteButton);
            addAndMakeVisible (shouldMuteLabel);
            shouldMuteLabel.attachToComponent (&shouldMuteButton, true);
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }

    void resized() override
    {
        {
            const juce::ScopedValueSetter<bool> scope (isResizing, true);
            auto area = getLocalBounds();

            if (owner.getProcessorHasPotentialFeedbackLoop())
            {
                const auto itemHeight = deviceSelector.getItemHeight();
                const auto toggleRow = area.removeFromTop (itemHeight);
                const auto separatorHeight = itemHeight / 2;

                shouldMuteButton.setBounds (toggleRow.proportionOfWidth (0.35f), separatorHeight,
                                            toggleRow.proportionOfWidth (0.60f), itemHeight);
                area.removeFromTop (separatorHeight);
            }

            deviceSelector.setBounds (area);
        }

        // The selector fits its height to the space it is given and may take less: follow it,
        // so no empty band is left at the bottom (the dialog window gives its content its own
        // size when it switches to the native title bar).
        setToRecommendedSize();
    }

    void childBoundsChanged (juce::Component* child) override
    {
        if (! isResizing && child == &deviceSelector)
            setToRecommendedSize();
    }

    void setToRecommendedSize()
    {
        if (isFitting)
            return;

        const juce::ScopedValueSetter<bool> scope (isFitting, true);
        auto extraHeight = 0;

        if (owner.getProcessorHasPotentialFeedbackLoop())
        {
            const auto itemHeight = deviceSelector.getItemHeight();
            extraHeight = itemHeight + itemHeight / 2;
        }

        // Each new size can make the selector shrink again; it settles within a few rounds.
        for (int round = 0; round < 4 && getHeight() != deviceSelector.getHeight() + extraHeight; ++round)
            setSize (getWidth(), deviceSelector.getHeight() + extraHeight);
    }

private:
    KelvaraStandalonePluginHolder& owner;
    juce::AudioDeviceSelectorComponent deviceSelector;
    juce::Label shouldMuteLabel;
    juce::ToggleButton shouldMuteButton;
    bool isResizing = false;
    bool isFitting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
};

//==============================================================================
/*  The program's processor as the holder plays it: after each block its MIDI goes to the MIDI
    output. juce::AudioProcessorPlayer would send it only to a juce::MidiOutput, which nothing
    but real hardware can be; this way any MidiOutputDevice can take it. */
class KelvaraStandalonePluginHolder::MidiSendingProcessor final : public KelvaraStudioAudioProcessor
{
public:
    explicit MidiSendingProcessor (MidiOutputDevice& outputToUse) : output (outputToUse) {}

    using KelvaraStudioAudioProcessor::processBlock;

    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override
    {
        // audio thread
        KelvaraStudioAudioProcessor::processBlock (audio, midi);
        output.send (midi);
    }

private:
    MidiOutputDevice& output;
};

//==============================================================================
void KelvaraStandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    maximumSize = device->getCurrentBufferSizeSamples();
    storedInputChannels.resize ((size_t) device->getActiveInputChannels().countNumberOfSetBits());
    storedOutputChannels.resize ((size_t) device->getActiveOutputChannels().countNumberOfSetBits());

    inner.audioDeviceAboutToStart (device);
}

void KelvaraStandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceIOCallbackWithContext (
    const float* const* inputChannelData, int numInputChannels,
    float* const* outputChannelData, int numOutputChannels,
    int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    // audio thread
    // Only channels that both the device delivers and the start announced are passed on: the
    // pointer vectors were sized at start and must not be resized here.
    const auto numIns = inputChannelData == nullptr ? size_t {}
                                                    : (size_t) juce::jlimit (0, (int) storedInputChannels.size(), numInputChannels);
    const auto numOuts = outputChannelData == nullptr ? size_t {}
                                                      : (size_t) juce::jlimit (0, (int) storedOutputChannels.size(), numOutputChannels);

    // A device that announced no buffer size at start gave the player nothing to prepare the
    // processor for (and would never get past its first piece here): it plays silence.
    if (maximumSize <= 0)
    {
        for (size_t i = 0; i < numOuts; ++i)
            if (outputChannelData[i] != nullptr)
                juce::FloatVectorOperations::clear (outputChannelData[i], numSamples);

        return;
    }

    for (int position = 0; position < numSamples;)
    {
        const auto pieceLength = juce::jmin (maximumSize, numSamples - position);

        for (size_t i = 0; i < numIns; ++i)
            storedInputChannels[i] = inputChannelData[i] != nullptr ? inputChannelData[i] + position : nullptr;

        for (size_t i = 0; i < numOuts; ++i)
            storedOutputChannels[i] = outputChannelData[i] != nullptr ? outputChannelData[i] + position : nullptr;

        inner.audioDeviceIOCallbackWithContext (storedInputChannels.data(), (int) numIns,
                                                storedOutputChannels.data(), (int) numOuts,
                                                pieceLength, context);
        position += pieceLength;
    }
}

void KelvaraStandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceStopped()
{
    inner.audioDeviceStopped();
}

//==============================================================================
KelvaraStandalonePluginHolder::KelvaraStandalonePluginHolder (juce::PropertySet* settingsToUse, Services servicesToUse)
    : settings (settingsToUse),
      services (std::move (servicesToUse))
{
    midiInputs = services.createMidiInputs ? services.createMidiInputs (deviceManager)
                                           : std::make_unique<SystemMidiInputDevices> (deviceManager);
    midiOutput = services.createMidiOutput ? services.createMidiOutput (deviceManager)
                                           : std::make_unique<SystemMidiOutput> (deviceManager);

    if (! services.createProcessor)
        services.createProcessor = [this] { return std::make_unique<MidiSendingProcessor> (*midiOutput); };

    shouldMuteInput.addListener (this);
    shouldMuteInput = true;

    handleCreatePlugin();
    init (getNumInputChannels() > 0, {});
}

KelvaraStandalonePluginHolder::~KelvaraStandalonePluginHolder()
{
    // The settings window works on this holder's device manager: it must not outlive it.
    delete audioSettingsWindow.getComponent();

    stopTimer();
    deletePlugin();
    shutDownAudioDevices();
}

//==============================================================================
void KelvaraStandalonePluginHolder::init (bool enableAudioInput, const juce::String& preferredDefaultDeviceName)
{
    setupAudioDevices (enableAudioInput, preferredDefaultDeviceName);
    reloadPluginState();
    startPlaying();

    if (autoOpenMidiDevices)
        startTimer (500);
}

void KelvaraStandalonePluginHolder::createPlugin()
{
    handleCreatePlugin();
}

void KelvaraStandalonePluginHolder::deletePlugin()
{
    stopPlaying();
    processor = nullptr;
}

void KelvaraStandalonePluginHolder::handleCreatePlugin()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto created = services.createProcessor();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    jassert (created != nullptr);
    processor = std::move (created);

    if (auto* program = dynamic_cast<KelvaraStudioAudioProcessor*> (processor.get()))
        program->saveEverythingNow = [this]
        {
            // In the program the application saves (its window's place too); a holder on its
            // own saves what it keeps.
            if (dynamic_cast<StandaloneFilterApp*> (juce::JUCEApplicationBase::getInstance()) != nullptr)
                StandaloneFilterApp::saveEverythingNow();
            else
                saveEverythingNow();
        };

    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails (44100, 512);

    // Only an output that can carry the input can feed it back; the program's processor says
    // when its output stays silent whatever comes in (the MIDI-effect edition).
    const auto* program = dynamic_cast<const KelvaraStudioAudioProcessor*> (processor.get());
    processorHasPotentialFeedbackLoop = getNumInputChannels() > 0 && getNumOutputChannels() > 0
                                        && ! (program != nullptr && program->isAudioOutputAlwaysSilent());
}

void KelvaraStandalonePluginHolder::startPlaying()
{
    player.setProcessor (processor.get());
}

void KelvaraStandalonePluginHolder::stopPlaying()
{
    player.setProcessor (nullptr);
}

int KelvaraStandalonePluginHolder::getNumInputChannels() const
{
    if (processor == nullptr)
        return 0;

    return channelConfiguration.isEmpty() ? processor->getMainBusNumInputChannels()
                                          : channelConfiguration.getReference (0).numIns;
}

int KelvaraStandalonePluginHolder::getNumOutputChannels() const
{
    if (processor == nullptr)
        return 0;

    return channelConfiguration.isEmpty() ? processor->getMainBusNumOutputChannels()
                                          : channelConfiguration.getReference (0).numOuts;
}

//==============================================================================
juce::File KelvaraStandalonePluginHolder::getLastFile() const
{
    juce::File file;

    // A stored text that is not an absolute path would make juce::File complain; treat it
    // like no choice at all.
    if (settings != nullptr)
    {
        const auto stored = settings->getValue (StandaloneSettings::lastStateFileKey);

        if (juce::File::isAbsolutePath (stored))
            file = juce::File (stored);
    }

    if (file == juce::File())
        file = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    return file;
}

juce::File KelvaraStandalonePluginHolder::getStateChooserStart() const
{
    const auto last = getLastFile();

    // The last state file itself, so its name is offered again, while its folder still
    // exists. The Documents folder that stands for no choice may not exist, and JUCE's own
    // chooser would then offer "Documents" as the file name.
    if (last.isDirectory())
        return last;

    if (last != juce::File::getSpecialLocation (juce::File::userDocumentsDirectory) && last.getParentDirectory().isDirectory())
        return last;

    return ChooserStart::getDefaultFolder();
}

void KelvaraStandalonePluginHolder::setLastFile (const juce::FileChooser& chooser)
{
    setLastFile (chooser.getResult());
}

void KelvaraStandalonePluginHolder::setLastFile (const juce::File& file)
{
    if (settings != nullptr)
        settings->setValue (StandaloneSettings::lastStateFileKey, file.getFullPathName());
}

static juce::String getFilePatterns (const juce::String& fileSuffix)
{
    if (fileSuffix.isEmpty())
        return {};

    return (fileSuffix.startsWithChar ('.') ? "*" : "*.") + fileSuffix;
}

void KelvaraStandalonePluginHolder::askUserToSaveState (const juce::String& fileSuffix)
{
    stateFileChooser = std::make_unique<juce::FileChooser> (TRANS ("Save current state"),
                                                            getStateChooserStart(),
                                                            getFilePatterns (fileSuffix));
    const auto flags = juce::FileBrowserComponent::saveMode
                     | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::warnAboutOverwriting;

    stateFileChooser->launchAsync (flags, [this] (const juce::FileChooser& chooser)
    {
        if (chooser.getResult() == juce::File())
            return;

        setLastFile (chooser);
        saveStateToFile (chooser.getResult());
    });
}

void KelvaraStandalonePluginHolder::askUserToLoadState (const juce::String& fileSuffix)
{
    stateFileChooser = std::make_unique<juce::FileChooser> (TRANS ("Load a saved state"),
                                                            getStateChooserStart(),
                                                            getFilePatterns (fileSuffix));
    const auto flags = juce::FileBrowserComponent::openMode
                     | juce::FileBrowserComponent::canSelectFiles;

    stateFileChooser->launchAsync (flags, [this] (const juce::FileChooser& chooser)
    {
        if (chooser.getResult() == juce::File())
            return;

        setLastFile (chooser);
        loadStateFromFile (chooser.getResult());
    });
}

bool KelvaraStandalonePluginHolder::saveStateToFile (const juce::File& file)
{
    juce::MemoryBlock data;

    if (processor != nullptr)
        processor->getStateInformation (data);

    // The writer checks a copy beside the target before it replaces it, so a failed save leaves
    // the old file.
    if (processor == nullptr || data.isEmpty() || ! SafeFileWriter::replaceWithData (file, data.getData(), data.getSize()))
    {
        showStateFileError (TRANS ("Error whilst saving"), TRANS ("Couldn't write to the specified file!"));
        return false;
    }

    return true;
}

bool KelvaraStandalonePluginHolder::loadStateFromFile (const juce::File& file)
{
    juce::MemoryBlock data;
    using StateCheck = KelvaraStudioAudioProcessor::StateCheck;

    // A file of another program, or one cut short, would otherwise be ignored silently (or,
    // worse, half applied) while the user believes it was loaded.
    const auto check = processor != nullptr && file.loadFileAsData (data)
                           ? KelvaraStudioAudioProcessor::checkState (data.getData(), data.getSize())
                           : StateCheck::notAState;

    if (check != StateCheck::state)
    {
        // A state of this program all the same: saying the file cannot be read at all would
        // send the user looking for another one.
        showStateFileError (TRANS ("Error whilst loading"), check == StateCheck::unreadableInstrumentState
                                                                ? TRANS (unreadableInstrumentStateMessage)
                                                                : TRANS ("Couldn't read from the specified file!"));
        return false;
    }

    processor->setStateInformation (data.getData(), (int) data.getSize());
    return true;
}

void KelvaraStandalonePluginHolder::showStateFileError (const juce::String& title, const juce::String& message)
{
    // JUCE 7 has no ScopedMessageBox; the box holds no reference to the holder, so it may
    // safely outlive it.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, TRANS ("OK"));
}

//==============================================================================
void KelvaraStandalonePluginHolder::showAudioSettingsDialog()
{
    auto maxNumInputs = 0;
    auto maxNumOutputs = 0;

    if (! channelConfiguration.isEmpty())
    {
        const auto& defaultConfig = channelConfiguration.getReference (0);
        maxNumInputs = juce::jmax (0, (int) defaultConfig.numIns);
        maxNumOutputs = juce::jmax (0, (int) defaultConfig.numOuts);
    }

    if (processor != nullptr)
    {
        if (auto* bus = processor->getBus (true, 0))
            maxNumInputs = juce::jmax (0, bus->getDefaultLayout().size());

        if (auto* bus = processor->getBus (false, 0))
            maxNumOutputs = juce::jmax (0, bus->getDefaultLayout().size());
    }

    auto content = std::make_unique<SettingsComponent> (*this, deviceManager, maxNumInputs, maxNumOutputs);
    content->setSize (500, 550);
    content->setToRecommendedSize();

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (content.release());
    options.dialogTitle = TRANS ("Audio/MIDI Settings");
    options.dialogBackgroundColour = options.content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;

    delete audioSettingsWindow.getComponent();
    audioSettingsWindow = options.launchAsync();
}

//==============================================================================
void KelvaraStandalonePluginHolder::savePluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock data;
    processor->getStateInformation (data);
    settings->setValue (StandaloneSettings::filterStateKey, StandaloneSettings::encodeState (data));
}

void KelvaraStandalonePluginHolder::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    const auto text = settings->getValue (StandaloneSettings::filterStateKey);

    if (text.isEmpty())
        return;

    const auto data = StandaloneSettings::decodeState (text);

    // The text may have been edited or cut short; only a complete state reaches the processor,
    // and the program says it started with its defaults instead. The program's processor checks
    // the state itself as it restores it.
    if (data.getSize() == 0)
        savedStateUnreadable = true;
    else if (auto* program = dynamic_cast<KelvaraStudioAudioProcessor*> (processor.get()))
        savedStateUnreadable = ! program->restoreLastSession (data.getData(), (int) data.getSize());
    else if (! StandaloneSettings::isProcessorState (data.getData(), data.getSize()))
        savedStateUnreadable = true;
    else
        processor->setStateInformation (data.getData(), (int) data.getSize());
}

void KelvaraStandalonePluginHolder::saveEverythingNow()
{
    savePluginState();
    saveAudioDeviceState();

    if (auto* file = dynamic_cast<SettingsFile*> (settings))
        file->saveIfNeeded (SettingsFile::SaveOccasion::beforeRiskyWork);

    juce::SharedResourcePointer<ApplicationSettings> shared;
    shared->userSettings->saveIfNeeded (SettingsFile::SaveOccasion::beforeRiskyWork);
}

void KelvaraStandalonePluginHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;

    const auto xml = deviceManager.createStateXml();
    settings->setValue (StandaloneSettings::audioSetupKey, xml.get());
    settings->setValue (StandaloneSettings::shouldMuteInputKey, (bool) shouldMuteInput.getValue());
}

void KelvaraStandalonePluginHolder::reloadAudioDeviceState (bool enableAudioInput,
                                                            const juce::String& preferredDefaultDeviceName)
{
    std::unique_ptr<juce::XmlElement> savedState;

    if (settings != nullptr)
    {
        savedState = StandaloneSettings::readXml (*settings, StandaloneSettings::audioSetupKey);
        shouldMuteInput.setValue (settings->getBoolValue (StandaloneSettings::shouldMuteInputKey, true));
    }

    const auto inputChannels = getNumInputChannels();
    auto outputChannels = getNumOutputChannels();

    // A MIDI effect without audio still needs the device's callback to run its blocks.
    if (inputChannels == 0 && outputChannels == 0 && processor != nullptr && processor->isMidiEffect())
        outputChannels = 1;

    // Without a sound card this leaves no current device and may still report no error:
    // nothing here relies on the error text.
    deviceManager.initialise (enableAudioInput ? inputChannels : 0,
                              outputChannels,
                              savedState.get(),
                              true,
                              preferredDefaultDeviceName,
                              nullptr);
}

void KelvaraStandalonePluginHolder::setupAudioDevices (bool enableAudioInput, const juce::String& preferredDefaultDeviceName)
{
    if (services.prepareDeviceManager)
        services.prepareDeviceManager (deviceManager);

    deviceManager.addAudioCallback (&maxSizeEnforcer);
    deviceManager.addMidiInputDeviceCallback ({}, &player);

    reloadAudioDeviceState (enableAudioInput, preferredDefaultDeviceName);
}

void KelvaraStandalonePluginHolder::shutDownAudioDevices()
{
    saveAudioDeviceState();

    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    deviceManager.removeAudioCallback (&maxSizeEnforcer);
}

//==============================================================================
void KelvaraStandalonePluginHolder::pollMidiInputs()
{
    const auto newMidiDevices = midiInputs->getAvailableDevices();

    if (newMidiDevices == lastMidiDevices)
        return;

    for (const auto& oldDevice : lastMidiDevices)
        if (! newMidiDevices.contains (oldDevice))
            midiInputs->setDeviceEnabled (oldDevice.identifier, false);

    for (const auto& newDevice : newMidiDevices)
        if (! lastMidiDevices.contains (newDevice))
            midiInputs->setDeviceEnabled (newDevice.identifier, true);

    lastMidiDevices = newMidiDevices;
}

void KelvaraStandalonePluginHolder::timerCallback()
{
    pollMidiInputs();
}

void KelvaraStandalonePluginHolder::valueChanged (juce::Value& value)
{
    muteInput = (bool) value.getValue();
}

//==============================================================================
void KelvaraStandalonePluginHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                                      int numInputChannels,
                                                                      float* const* outputChannelData,
                                                                      int numOutputChannels,
                                                                      int numSamples,
                                                                      const juce::AudioIODeviceCallbackContext& context)
{
    // audio thread
    if (muteInput)
    {
        // The silent buffer was sized at device start; should a block not fit it, handing on
        // no input channels gives the player the same silence without reading past its end.
        const auto fits = numSamples <= emptyBuffer.getNumSamples() && numInputChannels <= emptyBuffer.getNumChannels();

        if (fits && numInputChannels > 0)
        {
            emptyBuffer.clear();
            inputChannelData = emptyBuffer.getArrayOfReadPointers();
        }
        else
        {
            inputChannelData = nullptr;
            numInputChannels = 0;
        }
    }

    player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels,
                                             outputChannelData, numOutputChannels,
                                             numSamples, context);
}

void KelvaraStandalonePluginHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    emptyBuffer.setSize (device->getActiveInputChannels().countNumberOfSetBits(), device->getCurrentBufferSizeSamples());
    emptyBuffer.clear();

    player.audioDeviceAboutToStart (device);

    // In place of the player's own MIDI output (see MidiSendingProcessor).
    midiOutput->deviceAboutToStart();
}

void KelvaraStandalonePluginHolder::audioDeviceStopped()
{
    midiOutput->deviceStopped();
    player.audioDeviceStopped();
    emptyBuffer.setSize (0, 0);
}
