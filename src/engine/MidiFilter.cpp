#include "engine/MidiFilter.h"

bool MidiFilterRules::isMalformed (const juce::uint8* data, int numBytes) noexcept
{
    if (numBytes >= 2 && data[1] >= 0x80)
        return true;

    // Inside a system-exclusive message only its closing 0xF7 may have the top bit: a receiving
    // device reads any other such byte as a new message (a note-on that nothing ever ends).
    if (numBytes >= 2 && data[0] == 0xf0)
        for (int i = 1; i < numBytes; ++i)
            if (data[i] >= 0x80 && ! (data[i] == 0xf7 && i == numBytes - 1))
                return true;

    return false;
}

bool MidiFilterRules::isControlMessage (const juce::uint8* data, int numBytes) noexcept
{
    if (numBytes < 1)
        return false;

    const auto status = data[0];
    const auto kind = status & 0xf0;

    return status == 0xf0                                       // system exclusive
        || (kind == 0xb0 && numBytes >= 2 && data[1] == 120)    // All Sound Off
        || kind == 0xc0                                         // program change
        || status == 0xfa || status == 0xfb || status == 0xfc;  // Start, Continue, Stop
}

void MidiFilterRules::apply (juce::MidiBuffer& midi, juce::MidiBuffer& scratch, bool dropControlMessages) noexcept
{
    scratch.clear();

    // Only the broken events themselves go. A valid event beside one (at the same sample
    // position) stays: dropping it could swallow a note-off and leave its note sounding forever.
    for (const auto event : midi)
    {
        if (isMalformed (event.data, event.numBytes))
            continue;

        if (dropControlMessages && isControlMessage (event.data, event.numBytes))
            continue;

        scratch.addEvent (event.data, event.numBytes, event.samplePosition);
    }

    // Copy the raw bytes back rather than swapping buffers: the block's own storage is at least
    // as large as what is kept, so it never has to grow, and our scratch keeps its reserve.
    midi.data.clearQuick();
    midi.data.addArray (scratch.data);
}
