#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "app/MidiInputDevices.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/*  Connects the program's one processor to the computer's audio and MIDI devices when it runs
    as a desktop application.

    It creates the processor, opens the audio device from the saved set-up (else the default
    one), plays the processor through a juce::AudioProcessorPlayer, opens every MIDI input and
    keeps following the ones that come and go (a 500 ms poll), silences the audio input while
    input muting is on, and keeps the processor state, the device set-up and the mute choice in
    the standalone settings file (see StandaloneSettings). It also runs the state-file dialogs
    of the window's Options menu and the "Audio/MIDI Settings" dialog.

    A machine without a sound card is normal here: the device manager then has no current
    device, nothing is played, and everything else (state, dialogs, quitting) still works.

    Owned by the main window; the settings are the application's and are not owned.
    Everything but the device callbacks runs on the message thread.
*/
class KelvaraStandalonePluginHolder : private juce::AudioIODeviceCallback,
                                      private juce::Timer,
                                      private juce::Value::Listener
{
public:
    /** What the holder builds on; every empty entry means the program's own. */
    struct Services
    {
        /** Makes the processor; by default the program's KelvaraStudioAudioProcessor, which
            then also hands the MIDI it gives out to the MIDI output. */
        std::function<std::unique_ptr<juce::AudioProcessor>()> createProcessor;

        /** The MIDI inputs to follow; by default the system's, through the device manager. */
        std::function<std::unique_ptr<MidiInputDevices> (juce::AudioDeviceManager&)> createMidiInputs;

        /** Where the processor's MIDI goes; by default the device manager's default MIDI output. */
        std::function<std::unique_ptr<MidiOutputDevice> (juce::AudioDeviceManager&)> createMidiOutput;

        /** Called with the device manager before it is first initialised (for instance to
            offer it a device type of one's own). */
        std::function<void (juce::AudioDeviceManager&)> prepareDeviceManager;
    };

    explicit KelvaraStandalonePluginHolder (juce::PropertySet* settingsToUse, Services services = {});
    ~KelvaraStandalonePluginHolder() override;

    /** Opens the devices, restores "filterState", starts playing and starts the MIDI poll. */
    void init (bool enableAudioInput, const juce::String& preferredDefaultDeviceName);

    virtual void createPlugin();
    virtual void deletePlugin();

    void startPlaying();
    void stopPlaying();

    int getNumInputChannels() const;
    int getNumOutputChannels() const;

    juce::Value& getMuteInputValue() { return shouldMuteInput; }
    bool getProcessorHasPotentialFeedbackLoop() const { return processorHasPotentialFeedbackLoop; }

    /** The file of "lastStateFile", or the user's Documents folder when none was chosen yet. */
    juce::File getLastFile() const;

    /** Where the state-file choosers open: the last state file while its folder exists,
        otherwise an existing default folder (never a file name made of a missing folder). */
    juce::File getStateChooserStart() const;

    void setLastFile (const juce::FileChooser& chooser);
    void setLastFile (const juce::File& file);

    /** The state-file dialogs of the Options menu; asynchronous. */
    void askUserToSaveState (const juce::String& fileSuffix = {});
    void askUserToLoadState (const juce::String& fileSuffix = {});

    /** What the dialogs do with the chosen file. A failure shows the matching warning box
        and returns false; a file that is not a complete saved state is refused and leaves the
        processor as it was. */
    bool saveStateToFile (const juce::File& file);
    bool loadStateFromFile (const juce::File& file);

    /** Why a load refuses a state file of this program whose hosted instrument's state does
        not decode; any other file that is no complete state gets JUCE's own "Couldn't read
        from the specified file!". */
    static constexpr const char* unreadableInstrumentStateMessage = "Couldn't read the instrument's state in the specified file!";

    /** Opens the "Audio/MIDI Settings" window without blocking (closing one already open). */
    void showAudioSettingsDialog();

    void savePluginState();
    void reloadPluginState();

    /** Writes what a quit writes of this holder's (the state, the device set-up) and both
        settings files to disk now. The processor runs it, through the application when there
        is one, before it runs code that may kill the program. A settings file whose folder
        another program keeps locked is not waited for long: its changes are written once the
        lock is free (SettingsFile::SaveOccasion::beforeRiskyWork). */
    void saveEverythingNow();

    /** True when a saved "filterState" was there but could not be restored (it does not decode
        or is no complete state), so the processor kept its initial state. */
    bool wasSavedStateUnreadable() const noexcept { return savedStateUnreadable; }

    void saveAudioDeviceState();
    void reloadAudioDeviceState (bool enableAudioInput, const juce::String& preferredDefaultDeviceName);

    /** Compares the MIDI inputs with the last poll: opens the new ones, closes the vanished
        ones. The 500 ms timer calls it. */
    void pollMidiInputs();

    /** The callback that the device manager plays (it splits oversized device blocks before
        they reach the holder). */
    juce::AudioIODeviceCallback& getDeviceCallback() noexcept { return maxSizeEnforcer; }

    juce::PropertySet* settings = nullptr;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;

    /** Preferred channel configurations (inputs, outputs); none, so the processor's main buses
        decide. */
    struct PluginInOuts { short numIns, numOuts; };
    juce::Array<PluginInOuts> channelConfiguration;

    bool processorHasPotentialFeedbackLoop = true;
    std::atomic<bool> muteInput { true };
    juce::Value shouldMuteInput;
    juce::AudioBuffer<float> emptyBuffer;
    bool autoOpenMidiDevices = true;

    juce::Array<juce::MidiDeviceInfo> lastMidiDevices;
    std::unique_ptr<juce::FileChooser> stateFileChooser;

private:
    /*  Hands the device's blocks on in pieces no longer than the buffer size the device
        announced at start, because the processor was prepared for that size and some devices
        deliver more. Audio thread, except start and stop. */
    class CallbackMaxSizeEnforcer : public juce::AudioIODeviceCallback
    {
    public:
        explicit CallbackMaxSizeEnforcer (juce::AudioIODeviceCallback& innerCallback) : inner (innerCallback) {}

        void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
        void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                               float* const* outputChannelData, int numOutputChannels,
                                               int numSamples,
                                               const juce::AudioIODeviceCallbackContext& context) override;
        void audioDeviceStopped() override;

    private:
        juce::AudioIODeviceCallback& inner;
        int maximumSize = 0;
        std::vector<const float*> storedInputChannels;
        std::vector<float*> storedOutputChannels;
    };

    class SettingsComponent;
    class MidiSendingProcessor;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void valueChanged (juce::Value& value) override;
    void timerCallback() override;

    void handleCreatePlugin();
    void setupAudioDevices (bool enableAudioInput, const juce::String& preferredDefaultDeviceName);
    void shutDownAudioDevices();
    void showStateFileError (const juce::String& title, const juce::String& message);

    Services services;
    bool savedStateUnreadable = false;
    std::unique_ptr<MidiInputDevices> midiInputs;
    std::unique_ptr<MidiOutputDevice> midiOutput;
    juce::Component::SafePointer<juce::DialogWindow> audioSettingsWindow;
    CallbackMaxSizeEnforcer maxSizeEnforcer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvaraStandalonePluginHolder)
};
