#include "instrument/SimpleSynth.h"
#include "instrument/SynthTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace synthtest;

namespace
{
    /** A synthesiser whose notes have the frequencies a test gives them (0 when not given).
        A note listed in answersLeft has its frequency only for that many more lookups, as a
        key that the tuning unmaps between two of them. */
    struct FixedFrequencySynth : SimpleSynth
    {
        double getFrequencyForMidiNote (int, int midiNote, int) override
        {
            if (auto left = answersLeft.find (midiNote); left != answersLeft.end())
            {
                if (left->second <= 0)
                    return 0.0;

                --left->second;
            }

            const auto found = frequencies.find (midiNote);
            return found != frequencies.end() ? found->second : 0.0;
        }

        std::map<int, double> frequencies;
        std::map<int, int> answersLeft;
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

TEST_F (SimpleSynthVoiceTest, EveryPitchBelowHalfTheSampleRateSoundsAtItsOwnFrequency)
{
    // Well above sr / 2pi (7018.6 Hz at 44.1 kHz), where a phase increment of one radian per
    // sample would hold every note, up to just below half the sample rate.
    constexpr double rate = 44100.0;
    prepare (rate);

    for (const auto frequency : { 440.0, 7000.0, 10000.0, 15000.0, 21000.0, 22000.0 })
    {
        SCOPED_TRACE (frequency);
        synth.frequencies[100] = frequency;

        const auto left = render ((int) rate, { on (1, 100) });
        ASSERT_NE (voiceOf (100), nullptr);
        EXPECT_NEAR (voiceOf (100)->getPhaseIncrement(), frequency * juce::MathConstants<double>::twoPi / rate, 1.0e-5);
        EXPECT_NEAR (centsBetween (peakFrequencyNear (left, frequency, rate, 4410), frequency), 0.0, 0.1);

        synth.turnOffAllVoices (false);
    }
}

TEST_F (SimpleSynthVoiceTest, EveryShapeStaysBoundedUpToHalfTheSampleRate)
{
    // The triangle's leaky integrator follows the phase increment; past one radian per sample
    // an unbounded coefficient would make it ring and grow.
    prepare (44100.0);
    synth.frequencies[100] = 21500.0;
    synth.frequencies[101] = 9000.0;

    for (const int shape : { 0, 1, 2 })
    {
        for (const float tone : { 0.0f, 0.5f, 1.0f })
        {
            SCOPED_TRACE ("shape " + std::to_string (shape) + ", tone " + std::to_string (tone));
            for (int i = 0; i < SimpleSynth::numVoices; ++i)
            {
                synth.getSimpleSynthVoice (i).setShape (shape);
                synth.getSimpleSynthVoice (i).setToneTarget (tone);
            }

            const auto left = render (44100, { on (1, 100), on (1, 101) });
            EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float x) { return std::isfinite (x); }));
            EXPECT_LT (peakOf (left), 8.0f); // two voices, each within +-4 by construction
            EXPECT_GT (peakOf (left, 22050), 0.1f);

            synth.turnOffAllVoices (false);
        }
    }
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

TEST_F (SimpleSynthVoiceTest, AStolenVoiceWhoseNewNoteHasNoFrequencyFallsSilent)
{
    prepare (48000.0);
    for (int note = 60; note < 72; ++note)
        synth.frequencies[note] = 200.0 + 10.0 * (note - 60);

    std::vector<juce::MidiMessage> twelve;
    for (int note = 60; note < 72; ++note)
        twelve.push_back (on (1, note));
    render (4800, twelve);
    ASSERT_EQ (synth.getNumHeldNotes(), 12);

    // Note 80 passes the synthesiser's check, then loses its frequency before the stolen voice
    // starts it: the voice must not go on sounding its old note under the new note's name,
    // where no key would ever stop it.
    synth.frequencies[80] = 300.0;
    synth.answersLeft[80] = 1;
    render (1, { on (1, 80) });

    auto* stolen = voiceOf (80);
    ASSERT_NE (stolen, nullptr);
    EXPECT_EQ (stolen->getEnvelopeState(), SimpleSynthVoice::EnvelopeState::Release);

    // Fades within its release time (0.03 s), then gives up the note: eleven voices remain.
    render (4800);
    EXPECT_EQ (stolen->getEnvelopeState(), SimpleSynthVoice::EnvelopeState::Idle);
    render (1);
    EXPECT_EQ (voiceOf (80), nullptr);
    int active = 0;
    for (int i = 0; i < SimpleSynth::numVoices; ++i)
        active += synth.getSimpleSynthVoice (i).isActive() ? 1 : 0;
    EXPECT_EQ (active, 11);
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
