#pragma once

#include "engine/ProcessorChainGraph.h"
#include "model/ModelEnums.h"

class RootData;
struct LockedTuner;
class KelvaraStudioAudioProcessor;
class SimpleSynthProcessor;
class MidiEffectPluginHost;

/**
    The sounding end of Kelvara Studio's chain: two branches fed in parallel from the same
    audio and MIDI, their audio summed.

      slot 0: the built-in synthesizer (SimpleSynthProcessor), tuned by the current Tuner;
      slot 1: the plug-in branch (MidiEffectPluginHost): the pitch-bend retuner in front of
              the hosted instrument.

    synthMode chooses the branch that sounds. The main processor switches them through the
    bypass flags of the two slot nodes (neither branch has a bypass parameter): synthMode 0
    bypasses slot 1, any other value bypasses slot 0. A bypassed node passes its (silent,
    the chain's muter cleared it) input on, so it adds nothing to the sum. Both nodes start
    unbypassed.

    Keeps no state of its own; the pointers below stay valid for its life.
*/
class SynthProcessor : public ProcessorChainGraph<2, true>
{
public:
    /** Message thread. rootData and lockedTuner are the main processor's; processor is the
        main processor itself. */
    SynthProcessor (RootData& rootData, LockedTuner& lockedTuner, KelvaraStudioAudioProcessor& processor);
    ~SynthProcessor() override;

    /** Message thread: lets the branch of a synthMode sound and bypasses the other one.
        The plug-in branch's bypass is set first, then the built-in synthesizer's; any value
        but SynthMode::None (also one outside the enumeration) selects the plug-in branch.
        The flags are atomic: the audio thread follows from its next block. */
    void selectBranch (SynthMode mode);

    /** Prepares the graph (and with it both branches) and reserves the plug-in branch's
        working copy of a block. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    /** Audio thread: runs both branches on the block and sums them, as the graph's parallel
        wiring describes. Done here rather than by JUCE's render sequence because JUCE 7 hands
        a MIDI buffer that feeds two nodes on by copy-assignment, which allocates every block.
        Blocks longer than the prepared size go through the graph's own rendering. */
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using ProcessorChainGraph<2, true>::processBlock;

    SimpleSynthProcessor* simpleSynthProcessor = nullptr;
    MidiEffectPluginHost* midiEffectPluginHost = nullptr;

    static constexpr size_t simpleSynthSlot = 0;
    static constexpr size_t pluginHostSlot = 1;

private:
    juce::AudioBuffer<float> branchAudio;
    juce::MidiBuffer branchMidi;
    bool branchesPrepared = false;
    static constexpr int reservedMidiBytes = 32 * 1024;

    void runBranch (size_t slot, juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthProcessor)
};
