/*
 * Sets up a seven-step equal division of 2/1 rooted at note 69 = 440 Hz. It holds notes 60 to 71,
 * one per channel, through the full processor for 1.2 s of sample time. It then checks that all
 * twelve voices are active and that each note's spectral peak lies within 0.1 cent of 440 * 2^((n
 * - 69) / 7). For note 60 that is 440 * 2^(-9/7), about 180.5 Hz.
 */
#include "instrument/SynthTestRig.h"

#include "instrument/SynthProcessor.h"
#include "support/StudioEdition.h"

/*  The built-in synthesizer inside a whole main processor: after an edit of the current scale
    the processor rebuilds its Tuner, and the twelve voices sound the new tuning's pitches. */
using namespace synthtest;

TEST (SynthInTheMainProcessor, TwelveVoicesFollowTheCurrentTuningToWithinATenthOfACent)
{
    TemporaryHome home;
    KelvaraStudioAudioProcessor processor;
    processor.rootData.synthMode = SynthMode::None;

    auto& tuning = *processor.rootData.currentTuning;
    // Clears the existing pitches, so the scale holds only the seven steps added below.
    tuning.scale.state.removeAllChildren (nullptr);
    tuning.scale.period = "2/1";
    for (int step = 0; step < 7; ++step)
        tuning.scale.addEmptyPitch()->expression = step == 0 ? juce::String ("0c") : juce::String (step) + "\\7";
    tuning.rootNote = 69;
    tuning.rootFrequency = 440.0;
    // The expected frequencies assume consecutive keys take consecutive scale steps from the root.
    tuning.mapping.modeEnabled = false;

    ASSERT_NE (synthProcessorOf (processor), nullptr);
    auto& synth = *synthProcessorOf (processor)->simpleSynthProcessor;
    // Full sustain keeps every voice at its peak level after the decay, for the whole measured
    // span.
    processor.rootData.simpleSynth.sustain = 1.0f;

    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    Signal left;
    constexpr int length = (int) sampleRate + (int) sampleRate / 5;
    for (int done = 0; done < length; done += blockSize)
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        audio.clear();
        juce::MidiBuffer midi;
        if (done == 0)
            for (int i = 0; i < 12; ++i)
                midi.addEvent (on (1 + i, 60 + i), 0);

        processor.processBlock (audio, midi); // the whole chain, as the audio device drives it
        left.insert (left.end(), audio.getReadPointer (0), audio.getReadPointer (0) + blockSize);
    }

    int sounding = 0;
    for (int i = 0; i < SimpleSynth::numVoices; ++i)
        sounding += synth.getSynth().getSimpleSynthVoice (i).isActive() ? 1 : 0;
    EXPECT_EQ (sounding, 12);

    for (int note = 60; note < 72; ++note)
    {
        const auto expected = 440.0 * std::pow (2.0, (note - 69) / 7.0);
        SCOPED_TRACE ("note " + std::to_string (note));
        // The analysis skips the first fifth of a second, where the attack and decay are still
        // changing the level.
        EXPECT_NEAR (centsBetween (peakFrequencyNear (left, expected, sampleRate, (size_t) sampleRate / 5, (size_t) length), expected), 0.0, 0.1);
    }

    processor.releaseResources();
}
