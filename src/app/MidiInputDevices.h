#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

/*  The MIDI inputs the device holder follows: which ones exist now, and switching one on or
    off for the device manager. The holder polls this every 500 ms; keeping it behind an
    interface lets machines without MIDI hardware (and tests) supply their own list.
    Message thread only.
*/
class MidiInputDevices
{
public:
    virtual ~MidiInputDevices() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;
    virtual void setDeviceEnabled (const juce::String& identifier, bool enabled) = 0;
};

/** The system's MIDI inputs, opened and closed through the given device manager. */
class SystemMidiInputDevices : public MidiInputDevices
{
public:
    explicit SystemMidiInputDevices (juce::AudioDeviceManager& manager) : deviceManager (manager) {}

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override;
    void setDeviceEnabled (const juce::String& identifier, bool enabled) override;

private:
    juce::AudioDeviceManager& deviceManager;
};

/*  Where the MIDI that the processor gives out goes while the audio device runs (the retuned
    notes of the MIDI-effect edition). Behind an interface for the same reason as the inputs:
    juce::MidiOutput cannot be stood in for, and machines without MIDI hardware have none.

    deviceAboutToStart and deviceStopped come on the message thread while the audio device is
    stopped (the device manager also restarts the device when another output is chosen);
    send comes on the audio thread and must neither allocate nor block for long.
*/
class MidiOutputDevice
{
public:
    virtual ~MidiOutputDevice() = default;

    virtual void deviceAboutToStart() = 0;
    virtual void deviceStopped() = 0;
    virtual void send (const juce::MidiBuffer& messages) = 0;
};

/** The device manager's default MIDI output, the one chosen in the "Audio/MIDI Settings". */
class SystemMidiOutput : public MidiOutputDevice
{
public:
    explicit SystemMidiOutput (juce::AudioDeviceManager& manager) : deviceManager (manager) {}

    void deviceAboutToStart() override { output = deviceManager.getDefaultMidiOutput(); }
    void deviceStopped() override { output = nullptr; }
    void send (const juce::MidiBuffer& messages) override;

private:
    juce::AudioDeviceManager& deviceManager;
    std::atomic<juce::MidiOutput*> output { nullptr };
};
