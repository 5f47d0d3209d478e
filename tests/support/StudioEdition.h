#pragma once

#include "editions/Edition.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "instrument/MidiEffectPluginHost.h"
#include "instrument/PluginHostProcessor.h"
#include "instrument/StudioInstrumentStage.h"
#include "instrument/SynthProcessor.h"

/** Kelvara Studio's edition as its entry point selects it: with the instrument stage. The test
    runner selects it before any test runs. */
inline Edition studioEdition()
{
    return Edition::studio (&StudioInstrumentStage::create);
}

/** The SynthProcessor in a processor's instrument slot; null in the MIDI-effect edition. */
inline SynthProcessor* synthProcessorOf (KelvaraStudioAudioProcessor& processor)
{
    auto* stage = dynamic_cast<StudioInstrumentStage*> (processor.instrumentStage.get());
    return stage != nullptr ? stage->synthProcessor : nullptr;
}

/** The plug-in host of a Kelvara Studio processor (which always has one). */
inline PluginHostProcessor& pluginHostOf (KelvaraStudioAudioProcessor& processor)
{
    return *synthProcessorOf (processor)->midiEffectPluginHost->pluginHostProcessor;
}
