#pragma once

#include <atomic>

#include "engine/GenericAudioProcessor.h"
#include "model/RootData.h"

/**
    In multichannel output mode, copies every control change received on channel 1 to each channel
    of the multichannel output range (each copy right behind its original), so that a controller moved on a plain keyboard (sustain,
    modulation) reaches every channel over which the retuner spreads the notes. The received
    control change stays, so channel 1 gets no copy: each channel carries the controller once. In
    MIDI and MPE output mode the copier adds nothing.

    The retuner behind it fans channel messages out over the same channels by itself; it knows a
    copy made here (the same controller and value, right behind the original) from the controller
    it has just sent, so the two together still deliver each controller once per channel.

    The output mode and the channel range are read on the audio thread from atomic copies that a
    listener of the root tree refreshes on the message thread.
*/
class MidiControlCopier : public GenericAudioProcessor,
                          private juce::ValueTree::Listener
{
public:
    /** Message thread. */
    explicit MidiControlCopier (RootData& rootDataToUse);
    ~MidiControlCopier() override;

    bool isMidiEffect() const override { return true; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

    /** Audio thread. */
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using GenericAudioProcessor::processBlock;

private:
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void refreshFromTree();

    RootData& rootData;
    juce::ValueTree rootTree;

    std::atomic<bool> multiChannelOutput { false };
    std::atomic<int> firstChannel { 1 };
    std::atomic<int> lastChannel { 16 };

    juce::MidiBuffer copies;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiControlCopier)
};
