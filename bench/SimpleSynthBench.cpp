// Cost of the built-in synthesizer with all 12 voices sounding: one second of audio at 48 kHz,
// rendered in blocks of the device's size, per shape and tone (in percent; the default is 0).
// The time of one iteration is the CPU time per second of audio: 10 ms is 1 % of one core.

#include "engine/LockedTuner.h"
#include "instrument/SimpleSynthProcessor.h"
#include "model/IDs.h"
#include "model/RootData.h"
#include "model/Tuner.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int oneSecond = (int) sampleRate;

    /** A 7-tone equal tuning, so the voices play pitches that no 12-tone table holds. */
    void setSevenEqualSteps (TuningData& tuning)
    {
        tuning.scale.state.removeAllChildren (nullptr);
        tuning.scale.period = "2/1";
        for (int i = 0; i < 7; ++i)
            tuning.scale.addEmptyPitch()->expression = i == 0 ? juce::String ("0c") : juce::String (i) + "\\7";
    }

    void SimpleSynthOneSecondOf12Voices (benchmark::State& state)
    {
        const auto blockSize = (int) state.range (0);
        RootData::resetSharedTuningGroupsForTesting();
        {
            RootData rootData (juce::ValueTree (IDs::Data), nullptr, nullptr);
            setSevenEqualSteps (*rootData.currentTuning);

            rootData.simpleSynth.shape = (SynthShape) state.range (1);
            rootData.simpleSynth.tone = (float) state.range (2) / 100.0f;
            rootData.simpleSynth.sustain = 1.0f; // every voice keeps sounding at full level
            rootData.simpleSynth.delaySend = 0.3f;
            rootData.simpleSynth.delayTime = 0.25f;
            rootData.simpleSynth.feedback = 0.4f;

            LockedTuner lockedTuner;
            lockedTuner.replaceTuner (std::make_unique<Tuner> (rootData));

            SimpleSynthProcessor synth (rootData.simpleSynth, lockedTuner);
            synth.setPlayConfigDetails (2, 2, sampleRate, blockSize);
            synth.prepareToPlay (sampleRate, blockSize);

            juce::AudioBuffer<float> audio (2, blockSize);
            juce::MidiBuffer notes;
            for (int i = 0; i < 12; ++i)
                notes.addEvent (juce::MidiMessage::noteOn (1 + i, 48 + 3 * i, (juce::uint8) 100), 0);

            audio.clear();
            synth.processBlock (audio, notes);
            juce::MidiBuffer none;

            for (auto _ : state)
            {
                for (int done = 0; done < oneSecond; done += blockSize)
                {
                    const auto length = juce::jmin (blockSize, oneSecond - done);
                    juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, length);
                    block.clear();
                    synth.processBlock (block, none);
                    benchmark::DoNotOptimize (block.getReadPointer (0));
                }
            }

            int sounding = 0;
            for (int i = 0; i < SimpleSynth::numVoices; ++i)
                sounding += synth.getSynth().getSimpleSynthVoice (i).isActive() ? 1 : 0;

            if (sounding != 12)
                state.SkipWithError ("not all twelve voices were sounding");

            state.SetItemsProcessed (state.iterations() * oneSecond);
        }
        RootData::resetSharedTuningGroupsForTesting();
    }
}

BENCHMARK (SimpleSynthOneSecondOf12Voices)
    ->ArgsProduct ({ { 64, 512 }, { 0, 1, 2 }, { 0, 50 } })
    ->ArgNames ({ "block", "shape", "tone" })
    ->Unit (benchmark::kMillisecond);
