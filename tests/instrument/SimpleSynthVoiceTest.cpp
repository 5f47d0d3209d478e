#include "instrument/SimpleSynth.h"
#include "instrument/SynthTestRig.h"

#include <gtest/gtest.h>

#include <map>

using namespace synthtest;

namespace
{
    /** A synthesiser whose notes have the frequencies a test gives them (0 when not given). */
    struct FixedFrequencySynth : SimpleSynth
    {
        double getFrequencyForMidiNote (int, int midiNote, int) override
        {
            const auto found = frequencies.find (midiNote);
            return found != frequencies.end() ? found->second : 0.0;
        }

        std::map<int, double> frequencies;
    };

    class SimpleSynthVoiceTest : public ::testing::Test
    {
    protected:
        void prepare (double rate)
        {
            synth.setCurrentPlaybackSampleRate (rate);
            for (int i = 0; i < SimpleSynth::numVoices; ++i)
                synth.getSimpleSynthVoice (i).setEnvelope (0.004f, 0.03f, 1.0f, 0.03f);
        }

        Signal render (int numSamples, const std::vector<juce::MidiMessage>& messages = {})
        {
            juce::AudioBuffer<float> audio (1, numSamples);
            audio.clear();
            juce::MidiBuffer midi;
            for (const auto& m : messages)
                midi.addEvent (m, 0);

            synth.renderNextBlock (audio, midi, 0, numSamples);
            return Signal (audio.getReadPointer (0), audio.getReadPointer (0) + numSamples);
        }

        SimpleSynthVoice* voiceOf (int note)
        {
            for (int i = 0; i < SimpleSynth::numVoices; ++i)
                if (auto& voice = synth.getSimpleSynthVoice (i); voice.isActive() && voice.getCurrentlyPlayingNote().initialNote == note)
                    return &voice;
            return nullptr;
        }

        FixedFrequencySynth synth;
    };
}

TEST_F (SimpleSynthVoiceTest, APlainSynthPlaysTwelveToneEqualTemperament)
{
    SimpleSynth plain;
    EXPECT_DOUBLE_EQ (plain.getFrequencyForMidiNote (1, 69, 8192), 440.0);
    EXPECT_DOUBLE_EQ (plain.getFrequencyForMidiNote (5, 81, 0), 880.0);
    EXPECT_NEAR (plain.getFrequencyForMidiNote (1, 60, 16383), 261.6256, 1.0e-4);
}

TEST_F (SimpleSynthVoiceTest, PitchIsCappedAtOneRadianPerSample)
{
    // At 44.1 kHz a 10 kHz note sounds at sr / 2pi, about 7018 Hz.
    prepare (44100.0);
    synth.frequencies[100] = 10000.0;

    const auto left = render (44100, { on (1, 100) });
    ASSERT_NE (voiceOf (100), nullptr);
    EXPECT_FLOAT_EQ (voiceOf (100)->getPhaseIncrement(), 1.0f);
    EXPECT_NEAR (frequencyOf (left, 44100.0, 441), 44100.0 / juce::MathConstants<double>::twoPi, 2.0);
}

TEST_F (SimpleSynthVoiceTest, ANoteAboveHalfTheSampleRateOrWithoutFrequencyDoesNotStart)
{
    prepare (48000.0);
    synth.frequencies[100] = 24001.0;
    synth.frequencies[101] = 24000.0;

    const auto left = render (4800, { on (1, 100), on (1, 102) });
    EXPECT_EQ (peakOf (left), 0.0f);
    EXPECT_EQ (voiceOf (100), nullptr);
    EXPECT_EQ (voiceOf (102), nullptr);

    render (480, { on (1, 101) });
    EXPECT_NE (voiceOf (101), nullptr);
}

TEST_F (SimpleSynthVoiceTest, TheAttackReachesFullLevelInTheAttackTime)
{
    prepare (48000.0);
    synth.frequencies[60] = 200.0;
    for (int i = 0; i < SimpleSynth::numVoices; ++i)
        synth.getSimpleSynthVoice (i).setEnvelope (0.01f, 0.5f, 0.5f, 0.2f);

    render (478, { on (1, 60) });
    auto* voice = voiceOf (60);
    ASSERT_NE (voice, nullptr);
    EXPECT_EQ (voice->getEnvelopeState(), SimpleSynthVoice::EnvelopeState::Attack);
    EXPECT_GT (voice->getEnvelopeLevel(), 0.99f);

    render (4);
    EXPECT_EQ (voice->getEnvelopeState(), SimpleSynthVoice::EnvelopeState::Decay);

    // Decay falls towards sustain 0.5 and ends there within the decay time.
    render (24000);
    EXPECT_EQ (voice->getEnvelopeState(), SimpleSynthVoice::EnvelopeState::Sustain);
    EXPECT_FLOAT_EQ (voice->getEnvelopeLevel(), 0.5f);
}

TEST_F (SimpleSynthVoiceTest, ReleasingDuringTheAttackReleasesFromTheLevelReached)
{
    prepare (48000.0);
    synth.frequencies[60] = 200.0;
    for (int i = 0; i < SimpleSynth::numVoices; ++i)
        synth.getSimpleSynthVoice (i).setEnvelope (0.1f, 0.5f, 0.5f, 0.1f);

    render (480, { on (1, 60) });
    auto* voice = voiceOf (60);
    ASSERT_NE (voice, nullptr);
    const auto reached = voice->getEnvelopeLevel();
    ASSERT_LT (reached, 0.5f);

    render (1, { off (1, 60) });
    EXPECT_EQ (voice->getEnvelopeState(), SimpleSynthVoice::EnvelopeState::Release);
    EXPECT_LT (voice->getEnvelopeLevel(), reached);
    EXPECT_GT (voice->getEnvelopeLevel(), reached * 0.99f);
}

TEST_F (SimpleSynthVoiceTest, AHardStopFreesTheVoiceAtOnce)
{
    prepare (48000.0);
    synth.frequencies[60] = 200.0;
    render (480, { on (1, 60) });
    ASSERT_NE (voiceOf (60), nullptr);

    synth.turnOffAllVoices (false);
    EXPECT_EQ (voiceOf (60), nullptr);
    EXPECT_EQ (synth.getNumHeldNotes(), 0);
    EXPECT_EQ (peakOf (render (480)), 0.0f);
}

TEST_F (SimpleSynthVoiceTest, TheShaperOversamplesBelow96kHzOnly)
{
    struct Case { double rate; bool oversampling; };
    for (const auto& c : { Case { 44100.0, true }, Case { 48000.0, true }, Case { 96000.0, true }, Case { 192000.0, false } })
    {
        SCOPED_TRACE (c.rate);
        prepare (c.rate);
        EXPECT_EQ (synth.getSimpleSynthVoice (0).isShaperOversampling(), c.oversampling);
    }
}

TEST_F (SimpleSynthVoiceTest, AToneChangeGlidesWhileANewNoteStartsAtTheCurrentTone)
{
    prepare (48000.0);
    synth.frequencies[60] = 100.0;
    for (int i = 0; i < SimpleSynth::numVoices; ++i)
        synth.getSimpleSynthVoice (i).setShape (2); // square: tone sets the pulse width

    render (4800, { on (1, 60) });

    // Tone 1 makes a pulse that sits at +0.04 for 98 % of its period: after the 0.1 s glide
    // nearly every sample is small and positive; halfway through it is still wider.
    for (int i = 0; i < SimpleSynth::numVoices; ++i)
        synth.getSimpleSynthVoice (i).setToneTarget (1.0f);

    const auto glide = render (9600);
    const auto countAbove = [] (const Signal& s, size_t from, size_t to)
    {
        return std::count_if (s.begin() + (long) from, s.begin() + (long) to, [] (float x) { return x > 0.5f; });
    };

    EXPECT_GT (countAbove (glide, 0, 960), 300);     // still nearly square at the start
    EXPECT_EQ (countAbove (glide, 4800, 9600), 0);   // glide done after 4800 samples
}
