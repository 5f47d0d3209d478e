// Cost of one block of the built-in synthesizer with all 12 voices sounding, per shape.

#include "engine/LockedTuner.h"
#include "instrument/SimpleSynthProcessor.h"
#include "model/IDs.h"
#include "model/RootData.h"
#include "model/Tuner.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    void SimpleSynthBlockOf12Voices (benchmark::State& state)
    {
        RootData::resetSharedTuningGroupsForTesting();
        {
            RootData rootData (juce::ValueTree (IDs::Data), nullptr, nullptr);
            auto& tuning = *rootData.currentTuning;
            tuning.scale.state.removeAllChildren (nullptr);
            for (int i = 0; i < 12; ++i)
                tuning.scale.addEmptyPitch()->expression = juce::String (i * 100) + "c";

            rootData.simpleSynth.shape = (SynthShape) state.range (0);
            rootData.simpleSynth.tone = 0.5f;
            rootData.simpleSynth.sustain = 1.0f;
            rootData.simpleSynth.delaySend = 0.3f;
            rootData.simpleSynth.delayTime = 0.25f;
            rootData.simpleSynth.feedback = 0.4f;

            LockedTuner lockedTuner;
            lockedTuner.replaceTuner (std::make_unique<Tuner> (rootData));

            SimpleSynthProcessor synth (rootData.simpleSynth, lockedTuner);
            synth.setPlayConfigDetails (2, 2, sampleRate, blockSize);
            synth.prepareToPlay (sampleRate, blockSize);

            juce::AudioBuffer<float> audio (2, blockSize);
            juce::MidiBuffer midi;
            for (int i = 0; i < 12; ++i)
                midi.addEvent (juce::MidiMessage::noteOn (1 + i, 48 + 3 * i, (juce::uint8) 100), 0);

            audio.clear();
            synth.processBlock (audio, midi);
            juce::MidiBuffer none;

            for (auto _ : state)
            {
                audio.clear();
                synth.processBlock (audio, none);
                benchmark::DoNotOptimize (audio.getReadPointer (0));
            }

            state.SetItemsProcessed (state.iterations() * blockSize);
        }
        RootData::resetSharedTuningGroupsForTesting();
    }
}

BENCHMARK (SimpleSynthBlockOf12Voices)->Arg (0)->Arg (1)->Arg (2)->ArgName ("shape");
