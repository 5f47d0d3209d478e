#include "engine/MidiClearer.h"

void MidiClearer::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
{
    // MidiBuffer::clear keeps the storage, so the next block does not allocate it again.
    midi.clear();
}
