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
