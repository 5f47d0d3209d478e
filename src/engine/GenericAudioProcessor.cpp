/*
 * Gives juce::AudioProcessor's overridable methods bodies that do or report nothing, so a subclass
 * overrides only what it changes.
 */
#include "engine/GenericAudioProcessor.h"

GenericAudioProcessor::GenericAudioProcessor()
{
    enableAllBuses();
}

const juce::String GenericAudioProcessor::getName() const { return {}; }
void GenericAudioProcessor::prepareToPlay (double, int) {}
void GenericAudioProcessor::releaseResources() {}
// Leaves the audio and the MIDI untouched, so a processor that does not override this passes its
// block through.
void GenericAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
double GenericAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool GenericAudioProcessor::acceptsMidi() const { return true; }
bool GenericAudioProcessor::producesMidi() const { return true; }
// nullptr matches hasEditor() returning false.
juce::AudioProcessorEditor* GenericAudioProcessor::createEditor() { return nullptr; }
bool GenericAudioProcessor::hasEditor() const { return false; }

// No programs at all (JUCE's convention is 1): nothing in these chains has any.
int GenericAudioProcessor::getNumPrograms() { return 0; }
// Reports program 0 even though getNumPrograms() gives none.
int GenericAudioProcessor::getCurrentProgram() { return 0; }
void GenericAudioProcessor::setCurrentProgram (int) {}
const juce::String GenericAudioProcessor::getProgramName (int) { return {}; }
void GenericAudioProcessor::changeProgramName (int, const juce::String&) {}
// Nothing is saved, and setStateInformation restores nothing.
void GenericAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void GenericAudioProcessor::setStateInformation (const void*, int) {}
