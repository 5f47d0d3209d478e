#include "instrument/SimpleSynthVoice.h"

#include "instrument/SimpleSynth.h"

#include <cmath>

namespace
{
    // ln (13/3): an attack aiming at 1.3 passes 1 after exactly the attack time.
    constexpr double attackTimeConstant = 1.466337;
    // ln (10001): decay and release aim 0.0001 past their target and reach it in their time.
    constexpr double decayTimeConstant = 9.210441;
    constexpr float attackOvershoot = 1.3f;
    constexpr float segmentOvershoot = 0.0001f;
    constexpr double toneGlideSeconds = 0.1;

    float coefficientFor (double timeConstant, float seconds, float sampleRate)
    {
        const auto samples = (double) seconds * (double) sampleRate;
        return samples > 0.0 ? (float) std::exp (-timeConstant / samples) : 0.0f;
    }
}

//==============================================================================
void SimpleSynthVoice::Envelope::computeCoefficients() noexcept
{
    attackCoefficient = coefficientFor (attackTimeConstant, attackTime, sampleRate);
    attackAddend = (1.0f - attackCoefficient) * attackOvershoot;
    decayCoefficient = coefficientFor (decayTimeConstant, decayTime, sampleRate);
    decayAddend = (1.0f - decayCoefficient) * (sustainLevel - segmentOvershoot);
    releaseCoefficient = coefficientFor (decayTimeConstant, releaseTime, sampleRate);
    releaseAddend = (1.0f - releaseCoefficient) * -segmentOvershoot;
}

float SimpleSynthVoice::Envelope::step() noexcept
{
    switch (state)
    {
        case EnvelopeState::Attack:
            level = level * attackCoefficient + attackAddend;
            if (level >= 1.0f)
            {
                level = 1.0f;
                state = EnvelopeState::Decay;
            }
            break;

        case EnvelopeState::Decay:
            level = level * decayCoefficient + decayAddend;
            if (level <= sustainLevel)
            {
                level = sustainLevel;
                state = EnvelopeState::Sustain;
            }
            break;

        case EnvelopeState::Release:
            level = level * releaseCoefficient + releaseAddend;
            if (level <= 0.0f)
            {
                level = 0.0f;
                state = EnvelopeState::Idle;
            }
            break;

        case EnvelopeState::Sustain:
        case EnvelopeState::Idle:
            break;
    }

    return level;
}

//==============================================================================
SimpleSynthVoice::SimpleSynthVoice (SimpleSynth& owner)
    : scratch (scratchMemory, 1, Waveshaper<float>::maximumBlockSize, 16),
      synth (owner)
{
    scratch.clear();
}

SimpleSynthVoice::~SimpleSynthVoice() = default;

void SimpleSynthVoice::setEnvelope (float attackSeconds, float decaySeconds, float sustainLevel, float releaseSeconds) noexcept
{
    envelope.attackTime = attackSeconds;
    envelope.decayTime = decaySeconds;
    envelope.sustainLevel = sustainLevel;
    envelope.releaseTime = releaseSeconds;
    envelope.computeCoefficients();
}

double SimpleSynthVoice::lookUpFrequency() const
{
    const auto note = getCurrentlyPlayingNote();
    return synth.getFrequencyForMidiNote (note.midiChannel, note.initialNote, note.pitchbend.as14BitInt());
}

float SimpleSynthVoice::phaseIncrementFor (float frequency) const noexcept
{
    // Not capped: every note below half the sample rate sounds at its own frequency, so a
    // tuning's highest notes keep their intervals. (Notes at or above half the rate never
    // start, and a re-tuned one is held at half the rate, so the increment stays within pi.)
    return frequency * juce::MathConstants<float>::twoPi / oscillatorSampleRate;
}

//==============================================================================
void SimpleSynthVoice::noteStarted()
{
    const auto frequency = lookUpFrequency();

    if (frequency <= 0.0 || frequency > getSampleRate() / 2.0)
    {
        // A voice taken over for a note it cannot play must not keep sounding the old note
        // under the new note's name: nothing would ever stop it. It fades out instead.
        if (envelope.state != EnvelopeState::Idle)
            envelope.state = EnvelopeState::Release;

        return;
    }

    // A voice that still sounds (taken over from another note) continues its waveform from
    // where it is, at its present level; restarting the phase or the shaper history would
    // put a step into the output.
    const auto takenOver = envelope.state != EnvelopeState::Idle;

    toneSmoother.setCurrentAndTargetValue (toneTarget);
    noteFrequency = (float) frequency;
    oscillator.setPhaseIncrement (phaseIncrementFor (noteFrequency));

    if (! takenOver)
    {
        oscillator.reset();
        waveshaper.reset();
    }

    envelope.state = EnvelopeState::Attack;
}

void SimpleSynthVoice::noteStopped (bool allowTailOff)
{
    if (allowTailOff)
    {
        if (envelope.state != EnvelopeState::Idle)
            envelope.state = EnvelopeState::Release;

        return;
    }

    envelope.state = EnvelopeState::Idle;
    envelope.level = 0.0f;
    clearCurrentNote();
}

void SimpleSynthVoice::notePitchbendChanged()
{
    auto frequency = lookUpFrequency();

    // A key that lost its mapping (or a table that is gone) gives no frequency: the note keeps
    // the pitch it has until its key is released, rather than fall to an inaudible thump.
    if (frequency <= 0.0)
        return;

    frequency = frequency < 1.0 ? 1.0 : juce::jmin (frequency, getSampleRate() / 2.0);

    noteFrequency = (float) frequency;
    oscillator.setPhaseIncrement (phaseIncrementFor (noteFrequency));
}

void SimpleSynthVoice::setCurrentSampleRate (double newRate)
{
    if (newRate <= 0.0)
        return;

    oscillatorSampleRate = (float) newRate;
    oscillator.reset();
    waveshaper.prepare (newRate);

    envelope.sampleRate = (float) newRate;
    envelope.computeCoefficients();

    toneSmoother.reset (newRate, toneGlideSeconds);
    toneSmoother.setCurrentAndTargetValue (toneSmoother.getTargetValue());

    juce::MPESynthesiserVoice::setCurrentSampleRate (newRate);
}

//==============================================================================
float SimpleSynthVoice::nextTone() noexcept
{
    const auto tone = toneSmoother.isSmoothing() ? toneSmoother.getNextValue() : toneTarget;
    return juce::jlimit (0.0f, 1.0f, tone);
}

void SimpleSynthVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (envelope.state == EnvelopeState::Idle)
    {
        clearCurrentNote();
        envelope.level = 0.0f;
    }

    if (! juce::approximatelyEqual (toneTarget, toneSmoother.getTargetValue()))
        toneSmoother.setTargetValue (toneTarget);

    if (buffer.getNumChannels() < 1 || numSamples <= 0)
        return;

    auto* out = buffer.getWritePointer (0, startSample); // also marks the buffer as not clear

    switch (shape)
    {
        case 1:  renderTriangleSaw (out, numSamples); break;
        case 2:  renderSquare (out, numSamples); break;
        default: renderSine (out, numSamples); break;
    }

    // Every voice adds into channel 0 and then copies it over the others, so after the last
    // voice all channels hold the same sum.
    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom (channel, startSample, buffer, 0, startSample, numSamples);
}

void SimpleSynthVoice::renderTriangleSaw (float* out, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto sample = oscillator.processSampleTriangleSawCrossfade (nextTone());
        out[i] += envelope.step() * sample;
    }
}

void SimpleSynthVoice::renderSquare (float* out, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto width = 0.5f + 0.48f * nextTone();
        const auto sample = oscillator.processSamplePulse (width);
        out[i] += envelope.step() * sample;
    }
}

void SimpleSynthVoice::renderSine (float* out, int numSamples) noexcept
{
    constexpr int chunkSize = (int) Waveshaper<float>::maximumBlockSize;

    for (int done = 0; done < numSamples; done += chunkSize)
        renderSineChunk (out + done, juce::jmin (chunkSize, numSamples - done));
}

void SimpleSynthVoice::renderSineChunk (float* out, int numSamples) noexcept
{
    auto* wet = scratch.getChannelPointer (0);
    auto anyTone = false;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto tone = nextTone();
        toneValues[(size_t) i] = tone;
        dry[(size_t) i] = oscillator.processSampleSine();
        wet[i] = dry[(size_t) i] * (1.0f + 29.0f * tone);
        anyTone = anyTone || tone > 0.0f;
    }

    // At tone 0 the shaped path is mixed in with a weight of exactly 0: the chunk is the pure
    // sine whatever the shaper makes, so the oversampled shaper (by far the largest cost of a
    // voice) is skipped. Its filters then miss these samples; they restart from silence when
    // the tone rises again, while the shaped path's weight is still close to 0.
    if (anyTone)
    {
        if (shaperHistoryStale)
            waveshaper.reset();

        shaperHistoryStale = false;
        auto wetBlock = scratch.getSubBlock (0, (size_t) numSamples);
        juce::dsp::ProcessContextReplacing<float> context (wetBlock);
        waveshaper.process (context);
    }
    else
    {
        shaperHistoryStale = true;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto untouched = 1.0f - toneValues[(size_t) i];
        const auto wetShare = 1.0f - untouched * untouched * untouched;
        const auto sample = dry[(size_t) i] + (wet[i] - dry[(size_t) i]) * wetShare;
        out[i] += envelope.step() * sample;
    }
}
