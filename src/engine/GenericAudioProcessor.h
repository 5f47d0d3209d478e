#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Base of the small MIDI processors of the chains: no name, no tail, no
    editor, no programs, no state; accepts and produces MIDI and leaves every
    block as it is. Subclasses override processBlock and isMidiEffect.
*/
class GenericAudioProcessor : public juce::AudioProcessor
{
public:
    GenericAudioProcessor();
    ~GenericAudioProcessor() override = default;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    using juce::AudioProcessor::processBlock;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAudioProcessor)
};
