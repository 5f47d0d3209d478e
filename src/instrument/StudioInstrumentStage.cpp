/*
 * Fills the chain's instrument slot with a SynthProcessor and then reaches the built-in
 * synthesizer and the hosted plug-in through a non-owning pointer to it. Branch selection, keeping
 * the plug-in's instance state and building the plug-in area all go through that pointer, and each
 * does nothing or returns null until createProcessor has run.
 */
#include "instrument/StudioInstrumentStage.h"

#include "engine/KelvaraStudioAudioProcessor.h"
#include "instrument/MidiEffectPluginHost.h"
#include "instrument/PluginHostEditor.h"
#include "instrument/PluginHostProcessor.h"
#include "instrument/SynthProcessor.h"

StudioInstrumentStage::StudioInstrumentStage (KelvaraStudioAudioProcessor& processorToUse)
    : processor (processorToUse)
{
}

StudioInstrumentStage::~StudioInstrumentStage() = default;

std::unique_ptr<InstrumentStage> StudioInstrumentStage::create (KelvaraStudioAudioProcessor& processor)
{
    return std::make_unique<StudioInstrumentStage> (processor);
}

std::unique_ptr<juce::AudioProcessor> StudioInstrumentStage::createProcessor()
{
    // Expected once per stage: ownership passes to the caller, and the stage keeps only this
    // observing pointer.
    jassert (synthProcessor == nullptr);
    auto synth = std::make_unique<SynthProcessor> (processor.rootData, processor.lockedTuner, processor);
    synthProcessor = synth.get();
    return synth;
}

PluginHostProcessor* StudioInstrumentStage::getPluginHost() const
{
    // A null at either step (no processor yet, or no hosted plug-in) yields null.
    auto* branch = synthProcessor != nullptr ? synthProcessor->midiEffectPluginHost : nullptr;
    return branch != nullptr ? branch->pluginHostProcessor : nullptr;
}

void StudioInstrumentStage::selectBranch (SynthMode mode)
{
    if (synthProcessor != nullptr)
        synthProcessor->selectBranch (mode);
}

void StudioInstrumentStage::keepInstanceState()
{
    if (auto* host = getPluginHost())
        host->keepInstanceState();
}

std::unique_ptr<juce::Component> StudioInstrumentStage::createPluginArea()
{
    if (auto* host = getPluginHost())
        return std::make_unique<PluginHostEditor> (*host);

    return nullptr;
}
