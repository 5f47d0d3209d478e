#include "instrument/MidiEffectPluginHost.h"

#include "engine/PitchBendRetuner.h"
#include "instrument/PluginHostProcessor.h"

MidiEffectPluginHost::MidiEffectPluginHost (RootData& rootData, LockedTuner& lockedTuner, KelvaraStudioAudioProcessor& processor)
{
    auto retuner = std::make_unique<PitchBendRetuner> (rootData, lockedTuner);
    pitchBendRetuner = retuner.get();
    setProcessor (0, std::move (retuner));

    auto host = std::make_unique<PluginHostProcessor> (rootData, processor);
    pluginHostProcessor = host.get();
    setProcessor (1, std::move (host));
}

MidiEffectPluginHost::~MidiEffectPluginHost() = default;

void MidiEffectPluginHost::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    ProcessorChainGraph<2, false>::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    const auto numChannels = juce::jmax (1, getTotalNumInputChannels(), getTotalNumOutputChannels());
    releaseAudio.setSize (numChannels, juce::jmax (1, maximumExpectedSamplesPerBlock));
    releaseMidi.ensureSize (256); // a note-off per output channel
}

void MidiEffectPluginHost::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    notesReleasedWhileBypassed = false;
    ProcessorChainGraph<2, false>::processBlock (audio, midi);
}

void MidiEffectPluginHost::processBlockBypassed (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    if (! notesReleasedWhileBypassed)
    {
        notesReleasedWhileBypassed = true;
        releaseSentNotes (audio);
    }

    ProcessorChainGraph<2, false>::processBlockBypassed (audio, midi);
}

void MidiEffectPluginHost::releaseSentNotes (const juce::AudioBuffer<float>& blockShape) noexcept
{
    releaseMidi.clear();

    {
        const juce::ScopedLock retunerLock (pitchBendRetuner->getCallbackLock());
        pitchBendRetuner->releaseAllNotes (releaseMidi);
    }

    if (releaseMidi.isEmpty())
        return;

    // The instrument plays the note-offs in a block of its own, whose sound is dropped: the
    // branch is silent from now on. The block has the shape of the graph's own blocks, so
    // that the instrument's graph finds its buffers the size they are.
    const auto numChannels = blockShape.getNumChannels();
    const auto numSamples = blockShape.getNumSamples();

    if (numChannels > releaseAudio.getNumChannels() || numSamples > releaseAudio.getNumSamples())
        return;

    juce::AudioBuffer<float> audio (releaseAudio.getArrayOfWritePointers(), numChannels, numSamples);
    audio.clear();

    auto& host = *pluginHostProcessor;
    host.setPlayHead (getPlayHead());
    const juce::ScopedLock hostLock (host.getCallbackLock());

    if (! host.isSuspended())
        host.processBlock (audio, releaseMidi);
}
