#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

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
