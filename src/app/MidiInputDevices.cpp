/*
 * Backs the MIDI interfaces with the system: JUCE lists the inputs, the device manager switches
 * them, and processor MIDI goes to the chosen output port.
 */
#include "app/MidiInputDevices.h"

juce::Array<juce::MidiDeviceInfo> SystemMidiInputDevices::getAvailableDevices()
{
    return juce::MidiInput::getAvailableDevices();
}

void SystemMidiInputDevices::setDeviceEnabled (const juce::String& identifier, bool enabled)
{
    deviceManager.setMidiInputDeviceEnabled (identifier, enabled);
}

// Sends nothing for an empty block, or while no port is set, which is before the device starts or
// after it stops.
void SystemMidiOutput::send (const juce::MidiBuffer& messages)
{
    // audio thread
    if (auto* port = output.load(); port != nullptr && ! messages.isEmpty())
        port->sendBlockOfMessagesNow (messages);
}
