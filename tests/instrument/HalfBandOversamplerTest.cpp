/*
 * Checks that HalfBandOversampler<float> matches juce::dsp::Oversampling with equiripple half-band
 * FIR filters, sample for sample, for one and two stages. Each case runs a 2000-sample signal
 * through both in blocks of cycling sizes. Each block is upsampled, passed through tanh at the
 * high rate and downsampled in place, so both filter directions and their histories across blocks
 * are compared. A second pass after reset() must match again.
 */
#include "instrument/HalfBandOversampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    /** A driven sine with a step in it: exercises every tap, and the histories across blocks. */
    std::vector<float> makeSignal (size_t length)
    {
        std::vector<float> signal (length);
        for (size_t i = 0; i < length; ++i)
            signal[i] = 3.0f * std::sin (0.07f * (float) i) + (i > length / 2 ? 0.5f : 0.0f);
        return signal;
    }

    /** Runs the signal through up, a nonlinearity at the high rate, and down, in blocks of
        varying size; the same for JUCE's oversampler and ours. */
    struct Case
    {
        // Each stage doubles the rate, so 1 stage gives a factor of 2 and 2 stages give 4.
        size_t stages;
        std::vector<size_t> blockSizes;
    };
}

TEST (HalfBandOversamplerTest, MatchesJuceHalfBandFIROversamplingSampleForSample)
{
    using JuceOversampling = juce::dsp::Oversampling<float>;
    constexpr size_t maximumBlock = 128;

    const Case cases[] = {
        { 1, { 64 } },
        { 2, { 64 } },
        { 2, { 128, 1, 37, 128, 5 } },
        { 1, { 3, 128, 100 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("stages " + std::to_string (c.stages) + ", first block " + std::to_string (c.blockSizes[0]));

        // JUCE's factor argument is the number of 2x stages; the two false flags turn off maximum
        // quality and integer latency, and ours must give the same output as this setup.
        JuceOversampling reference (1, c.stages, JuceOversampling::filterHalfBandFIREquiripple, false, false);
        reference.initProcessing (maximumBlock);
        HalfBandOversampler<float> ours;
        ours.prepare (c.stages, maximumBlock);
        // If the factors differ, the per-block loops below would walk a different number of
        // high-rate samples, so this is checked first.
        ASSERT_EQ (ours.getFactor(), reference.getOversamplingFactor());

        for (int pass = 0; pass < 2; ++pass) // the second pass checks reset()
        {
            const auto signal = makeSignal (2000);
            std::vector<float> expected (signal), actual (signal);

            size_t done = 0;
            // Block sizes cycle, and the last block is clipped to what remains: with { 3, 128, 100
            // }, eight cycles cover 1848 samples, then 3 and 128 follow and the 100 shrinks to 21.
            for (size_t b = 0; done < signal.size(); ++b)
            {
                const auto size = std::min (c.blockSizes[b % c.blockSizes.size()], signal.size() - done);

                float* expectedChannel[] = { expected.data() + done };
                juce::dsp::AudioBlock<float> expectedBlock (expectedChannel, 1, size);
                auto up = reference.processSamplesUp (expectedBlock);
                for (size_t i = 0; i < up.getNumSamples(); ++i)
                    up.setSample (0, (int) i, std::tanh (up.getSample (0, (int) i)));
                reference.processSamplesDown (expectedBlock);

                // processUp returns size * factor high-rate samples that are changed in place
                // before processDown writes the block back.
                auto* ourUp = ours.processUp (actual.data() + done, size);
                for (size_t i = 0; i < size * ours.getFactor(); ++i)
                    ourUp[i] = std::tanh (ourUp[i]);
                ours.processDown (actual.data() + done, size);

                done += size;
            }

            for (size_t i = 0; i < signal.size(); ++i)
                ASSERT_FLOAT_EQ (actual[i], expected[i]) << "at sample " << i << ", pass " << pass;

            // Both are reset before the second pass, so any history reset() fails to clear would
            // show up as a mismatch on the repeated signal.
            reference.reset();
            ours.reset();
        }
    }
}
