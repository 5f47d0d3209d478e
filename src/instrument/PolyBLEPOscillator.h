#pragma once

#include <juce_core/juce_core.h>

/**
    A band-limited oscillator for the built-in synthesizer's voices.

    Steps of the naive waveforms are smoothed with polynomial band-limited steps
    (polyBLEPs) one sample wide on each side of the discontinuity, which keeps
    aliasing low at a few operations per sample. The triangle is a leaky
    integral of the band-limited square, so it needs no correction of its own.

    The phase runs in radians in [0, 2pi); the increment may be anything up to pi
    (half the sample rate). The integrator's coefficient follows the increment,
    which keeps the triangle's amplitude roughly independent of the frequency, but
    never exceeds 1: above 1 the leaky integrator (state <- c x in + (1 - c) x state)
    would feed back its own state with a negative weight, ringing at half the sample
    rate, and beyond 2 it would grow without bound. At 1 it passes the band-limited
    square through, which above sr / 2pi holds little more than the fundamental
    anyway.

    Audio thread only, allocation-free.
*/
template <typename SampleType>
class PolyBLEPOscillator
{
public:
    static constexpr SampleType twoPi = juce::MathConstants<SampleType>::twoPi;
    static constexpr SampleType pi = juce::MathConstants<SampleType>::pi;

    /** Sets the phase increment (radians per sample, 0..pi) and the integrator's coefficient
        with it. */
    void setPhaseIncrement (SampleType newIncrement) noexcept
    {
        phaseIncrement = newIncrement;
        integratorCoefficient = juce::jmin (newIncrement, maximumIntegratorCoefficient);
    }

    static constexpr SampleType maximumIntegratorCoefficient = 1;

    /** Restarts the waveform at phase 0 with an empty integrator. */
    void reset() noexcept
    {
        integratorState = 0;
        phase = 0;
    }

    SampleType getPhase() const noexcept { return phase; }
    SampleType getPhaseIncrement() const noexcept { return phaseIncrement; }
    SampleType getIntegratorCoefficient() const noexcept { return integratorCoefficient; }

    /** The band-limited step correction at normalised phase x (0..1) for a normalised increment dt. */
    static SampleType blep (SampleType x, SampleType dt) noexcept
    {
        if (dt <= 0)
            return 0;

        if (x < dt)
        {
            const auto u = x / dt;
            return u + u - u * u - 1;
        }

        if (x > 1 - dt)
        {
            const auto u = (x - 1) / dt;
            return u * u + u + u + 1;
        }

        return 0;
    }

    /** A band-limited falling saw at phase x (radians): +1 just after 0 down to -1 at 2pi. */
    static SampleType saw (SampleType x, SampleType dt) noexcept
    {
        return x / pi - 1 - blep (x / twoPi, dt);
    }

    /** One sample of the crossfade from triangle (mix 0) to saw (mix 1); advances the phase. */
    SampleType processSampleTriangleSawCrossfade (SampleType mix) noexcept
    {
        const auto t = phase / twoPi;
        const auto dt = phaseIncrement / twoPi;

        auto t2 = t + SampleType (0.5);
        while (t2 >= 1)
            t2 -= 1;

        const auto square = (phase < pi ? SampleType (1) : SampleType (-1)) + blep (t, dt) - blep (t2, dt);
        integratorState = integratorCoefficient * square + (1 - integratorCoefficient) * integratorState;
        const auto triangle = integratorState;
        const auto sawSample = saw (phase, dt);

        advance();
        return triangle + mix * (sawSample - triangle);
    }

    /** One sample of a band-limited pulse that is high for `width` (0..1) of the period, made
        as the difference of two saws; advances the phase. */
    SampleType processSamplePulse (SampleType width) noexcept
    {
        const auto dt = phaseIncrement / twoPi;

        auto shifted = phase + twoPi - twoPi * width;
        while (shifted >= twoPi)
            shifted -= twoPi;

        const auto sample = saw (shifted, dt) - saw (phase, dt);
        advance();
        return sample;
    }

    /** sin(phase) in single precision; advances the phase. */
    SampleType processSampleSine() noexcept
    {
        const auto sample = std::sin (phase);
        advance();
        return sample;
    }

    void advance() noexcept
    {
        phase += phaseIncrement;
        while (phase >= twoPi)
            phase -= twoPi;
    }

private:
    SampleType integratorCoefficient = SampleType (0.999);
    SampleType integratorState = 0;
    SampleType phase = 0;
    SampleType phaseIncrement = 0;
};
