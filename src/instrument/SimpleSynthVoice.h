#pragma once

#include "instrument/PolyBLEPOscillator.h"
#include "instrument/Waveshaper.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

class SimpleSynth;

/**
    One voice of the built-in synthesizer: one MPE note, one oscillator, one envelope.

    The note's frequency comes from the owning synthesiser (and so from the current tuning);
    every pitch-bend report re-tunes it. Three shapes, each shaped by `tone` (0..1):
      - Sine: a pure sine, crossfaded with a driven, soft-clipped copy as tone rises;
      - Tri/Saw: a band-limited crossfade from triangle (tone 0) to saw (tone 1);
      - Square: a band-limited pulse whose width grows from 50 % (tone 0) to 98 % (tone 1).
    The envelope is exponential ADSR: attack towards 1.3 (reaching 1 after the attack time),
    decay and release towards a hair below their targets, so each segment ends in finite time.

    The processor sets shape, tone and the envelope times before every block. A voice that is
    taken over for a new note while it still sounds (voice stealing) keeps its level, phase and
    shaper history and only changes pitch and restarts its attack: the waveform stays
    continuous, so the takeover makes no click.

    Audio thread only, except setCurrentSampleRate (allocates the oversampler; called while
    the synthesiser is being prepared, never during a block). Rendering allocates nothing.
*/
class SimpleSynthVoice : public juce::MPESynthesiserVoice
{
public:
    enum class EnvelopeState
    {
        Idle = 0,
        Attack = 1,
        Decay = 2,
        Sustain = 3,
        Release = 4
    };

    explicit SimpleSynthVoice (SimpleSynth& owner);
    ~SimpleSynthVoice() override;

    void noteStarted() override;
    void noteStopped (bool allowTailOff) override;
    void notePressureChanged() override {}
    void notePitchbendChanged() override;
    void noteTimbreChanged() override {}
    void noteKeyStateChanged() override {}
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::MPESynthesiserVoice::renderNextBlock;
    void setCurrentSampleRate (double newRate) override;

    //==============================================================================
    /** Per block, from the processor. */
    void setShape (int newShape) noexcept { shape = newShape; }
    void setToneTarget (float newTone) noexcept { toneTarget = newTone; }

    /** Per block, from the processor: stores the times (seconds) and sustain level and
        recomputes the envelope's coefficients. */
    void setEnvelope (float attackSeconds, float decaySeconds, float sustainLevel, float releaseSeconds) noexcept;

    //==============================================================================
    EnvelopeState getEnvelopeState() const noexcept { return envelope.state; }
    float getEnvelopeLevel() const noexcept { return envelope.level; }
    float getNoteFrequency() const noexcept { return noteFrequency; }
    float getPhaseIncrement() const noexcept { return oscillator.getPhaseIncrement(); }
    bool isShaperOversampling() const noexcept { return waveshaper.isOversampling(); }

private:
    struct Envelope
    {
        float level = 0.0f;
        float attackCoefficient = 0.0f, attackAddend = 0.0f;
        float decayCoefficient = 0.0f, releaseCoefficient = 0.0f;
        float decayAddend = 0.0f, releaseAddend = 0.0f;
        float sampleRate = 0.0f;
        float attackTime = 0.1f, decayTime = 0.1f, sustainLevel = 1.0f, releaseTime = 0.1f;
        EnvelopeState state = EnvelopeState::Idle;

        void computeCoefficients() noexcept;

        /** Advances one sample and returns the new level. */
        float step() noexcept;
    };

    PolyBLEPOscillator<float> oscillator;
    float oscillatorSampleRate = 10000.0f;
    Waveshaper<float> waveshaper;
    juce::HeapBlock<char> scratchMemory;
    juce::dsp::AudioBlock<float> scratch;
    std::array<float, Waveshaper<float>::maximumBlockSize> dry {};
    std::array<float, Waveshaper<float>::maximumBlockSize> toneValues {};
    Envelope envelope;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> toneSmoother;
    float noteFrequency = 0.0f;
    float toneTarget = 0.0f;
    int shape = 0;
    bool shaperHistoryStale = false; // the shaper skipped chunks at tone 0
    SimpleSynth& synth;

    /** The owning synthesiser's frequency for this voice's note under its current bend (0: none). */
    double lookUpFrequency() const;

    /** Phase increment (radians per sample) at which a frequency sounds at its true pitch. */
    float phaseIncrementFor (float frequency) const noexcept;

    float nextTone() noexcept;

    void renderTriangleSaw (float* out, int numSamples) noexcept;
    void renderSquare (float* out, int numSamples) noexcept;
    void renderSine (float* out, int numSamples) noexcept;
    void renderSineChunk (float* out, int numSamples) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleSynthVoice)
};
