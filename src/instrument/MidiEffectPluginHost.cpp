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
