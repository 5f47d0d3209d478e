#pragma once

#include "instrument/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>

/**
    The soft clipper of the built-in synthesizer's sine shape.

    y = ((x + 16)^16 - (x - 16)^16) / ((x + 16)^16 + (x - 16)^16) follows tanh(x) closely,
    because (1 + x/16)^16 is close to e^x, and costs only multiplications and one division.
    Driving a sine into it adds harmonics far above the fundamental, so below 96 kHz the
    shaping runs oversampled (4 times up to 48 kHz, twice up to 96 kHz) to keep their
    aliases out of the audible band. The oversampler's latency is not compensated. Its
    half-band FIR stages are those of juce::dsp::Oversampling, run by our own leaner loop
    (HalfBandOversampler): with twelve voices the filters were most of the synthesizer's cost.

    prepare() allocates (message thread); process() does not (audio thread). Blocks given to
    process() hold one channel of at most maximumBlockSize samples.
*/
template <typename SampleType>
class Waveshaper
{
public:
    static constexpr size_t maximumBlockSize = 128;

    /** Builds the oversampler that fits the sample rate, or none above 96 kHz. */
    void prepare (double sampleRate)
    {
        if (sampleRate > 96000.0)
        {
            oversampler.reset();
            return;
        }

        const size_t stages = sampleRate <= 48000.0 ? 2 : 1;
        auto fresh = std::make_unique<HalfBandOversampler<SampleType>>();
        fresh->prepare (stages, maximumBlockSize);
        oversampler = std::move (fresh);
    }

    /** Clears the oversampler's filter history. */
    void reset() noexcept
    {
        if (oversampler != nullptr)
            oversampler->reset();
    }

    bool isOversampling() const noexcept { return oversampler != nullptr; }

    static SampleType shape (SampleType x) noexcept
    {
        // Far beyond anything the synthesizer drives it with, but keeps the 16th powers finite.
        x = juce::jlimit (SampleType (-200), SampleType (200), x);
        const auto above = power16 (x + 16);
        const auto below = power16 (x - 16);
        return (above - below) / (above + below);
    }

    /** Shapes the context's one-channel block in place. */
    template <typename ProcessContext>
    void process (const ProcessContext& context) noexcept
    {
        auto& block = context.getOutputBlock();

        if (oversampler == nullptr)
        {
            shapeInPlace (block);
            return;
        }

        // One channel only (see above).
        const auto numSamples = block.getNumSamples();
        jassert (numSamples <= maximumBlockSize);
        auto* upsampled = oversampler->processUp (context.getInputBlock().getChannelPointer (0), numSamples);
        shapeInPlace (upsampled, numSamples * oversampler->getFactor());
        oversampler->processDown (block.getChannelPointer (0), numSamples);
    }

private:
    std::unique_ptr<HalfBandOversampler<SampleType>> oversampler;

    static SampleType power16 (SampleType x) noexcept
    {
        const auto x2 = x * x;
        const auto x4 = x2 * x2;
        const auto x8 = x4 * x4;
        return x8 * x8;
    }

    static void shapeInPlace (SampleType* samples, size_t numSamples) noexcept
    {
        for (size_t i = 0; i < numSamples; ++i)
            samples[i] = shape (samples[i]);
    }

    static void shapeInPlace (juce::dsp::AudioBlock<SampleType>& block) noexcept
    {
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        {
            auto* samples = block.getChannelPointer (channel);

            for (size_t i = 0; i < block.getNumSamples(); ++i)
                samples[i] = shape (samples[i]);
        }
    }
};
