#include "engine/Muter.h"

void Muter::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer&)
{
    // clear() does nothing for a buffer that is already marked clear.
    audio.clear();
}
