/*
 * Runs the built-in synthesizer and the plug-in branch side by side on each block and sums their
 * audio. The constructor builds both branches, keeps plain pointers to them and gives ownership to
 * the graph's slots. prepareToPlay reserves a copy buffer and MIDI space. processBlock uses them
 * to run the plug-in branch on a copy and the synthesizer on the block itself, then adds the copy
 * back and forwards only the plug-in branch's MIDI. Without that reserve, the graph renders the
 * block itself.
 */
#include "instrument/SynthProcessor.h"

#include "instrument/MidiEffectPluginHost.h"
#include "instrument/SimpleSynthProcessor.h"
#include "model/RootData.h"

SynthProcessor::SynthProcessor (RootData& rootData, LockedTuner& lockedTuner, KelvaraStudioAudioProcessor& processor)
{
    auto synth = std::make_unique<SimpleSynthProcessor> (rootData.simpleSynth, lockedTuner);
    simpleSynthProcessor = synth.get();
    setProcessor (simpleSynthSlot, std::move (synth));

    auto pluginHost = std::make_unique<MidiEffectPluginHost> (rootData, lockedTuner, processor);
    midiEffectPluginHost = pluginHost.get();
    setProcessor (pluginHostSlot, std::move (pluginHost));
}

SynthProcessor::~SynthProcessor() = default;

void SynthProcessor::selectBranch (SynthMode mode)
{
    const auto builtInSounds = mode == SynthMode::None;

    // Neither branch has a bypass parameter: the node flags are all there is to set.
    if (auto node = getNode (pluginHostSlot))
        node->setBypassed (builtInSounds);

    if (auto node = getNode (simpleSynthSlot))
        node->setBypassed (! builtInSounds);
}

void SynthProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    ProcessorChainGraph<2, true>::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    // At least one channel and one sample, so the reserve is never empty even without buses or
    // with a zero block size.
    const auto numChannels = juce::jmax (1, getTotalNumInputChannels(), getTotalNumOutputChannels());
    branchAudio.setSize (numChannels, juce::jmax (1, maximumExpectedSamplesPerBlock));
    // Reserved here so that copying a block's events on the audio thread normally needs no
    // allocation.
    branchMidi.ensureSize (reservedMidiBytes);
    branchesPrepared = true;
}

void SynthProcessor::releaseResources()
{
    // Cleared before the graph releases, so any later block takes the graph's own rendering path.
    branchesPrepared = false;
    ProcessorChainGraph<2, true>::releaseResources();
}

void SynthProcessor::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    const auto numSamples = audio.getNumSamples();
    const auto numChannels = audio.getNumChannels();

    // A block larger than the reserve, for example 1024 samples against a 512-sample buffer, would
    // need a reallocation on the audio thread, so it goes to the graph instead.
    if (! branchesPrepared || numSamples > branchAudio.getNumSamples() || numChannels > branchAudio.getNumChannels()
        || getNode (simpleSynthSlot) == nullptr || getNode (pluginHostSlot) == nullptr)
    {
        ProcessorChainGraph<2, true>::processBlock (audio, midi);
        return;
    }

    // The plug-in branch works on a copy of the block's input; the built-in synthesizer on the
    // block itself. It produces no MIDI, so what leaves is the plug-in branch's MIDI.
    branchAudio.setSize (numChannels, numSamples, false, false, true);
    for (int channel = 0; channel < numChannels; ++channel)
        branchAudio.copyFrom (channel, 0, audio, channel, 0, numSamples);

    // The copy starts from the block's own events, so both branches see the same MIDI.
    branchMidi.clear();
    branchMidi.addEvents (midi, 0, numSamples, 0);

    // The plug-in branch runs first, while audio and midi still hold the untouched input; the
    // synthesizer then overwrites them in place.
    runBranch (pluginHostSlot, branchAudio, branchMidi);
    runBranch (simpleSynthSlot, audio, midi);

    for (int channel = 0; channel < numChannels; ++channel)
        audio.addFrom (channel, 0, branchAudio, channel, 0, numSamples);

    // Whatever the synthesizer branch left in midi is dropped here.
    midi.clear();
    midi.addEvents (branchMidi, 0, numSamples, 0);
}

void SynthProcessor::runBranch (size_t slot, juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    // processBlock has already checked that both nodes exist before calling this.
    auto node = getNode (slot);
    auto& processor = *node->getProcessor();
    processor.setPlayHead (getPlayHead());

    const juce::ScopedLock processorCallbackLock (processor.getCallbackLock());

    // Suspended processors give silence, bypassed nodes take the processor's bypass path, and the
    // rest process normally.
    if (processor.isSuspended())
        audio.clear();
    else if (node->isBypassed())
        processor.processBlockBypassed (audio, midi);
    else
        processor.processBlock (audio, midi);
}
