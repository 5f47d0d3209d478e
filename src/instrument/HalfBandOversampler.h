#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/**
    Mono 2x / 4x oversampling with linear-phase half-band FIR stages, for the synthesizer's
    waveshaper (one of these per voice, so it has to be cheap).

    It uses the very filters juce::dsp::Oversampling builds for filterHalfBandFIREquiripple
    (same design calls, same transition widths and stop-band levels, same tap arithmetic in the
    same order), so its output matches that class sample for sample. What differs is the
    bookkeeping: JUCE shifts each filter's whole history by two places for every sample and
    sums each output's taps one after another; here a block is filtered tap by tap across all
    its samples (which vectorises) and the history moves once per block. The filters are
    symmetric and every other tap is zero, so each output takes (taps + 1) / 4 multiplications.

    prepare() allocates (message thread); reset(), processUp() and processDown() do not.
*/
template <typename SampleType>
class HalfBandOversampler
{
public:
    static constexpr size_t maximumStages = 2;

    /** Builds `numStages` (1: 2x, 2: 4x) stages for blocks of up to maximumInputSamples. */
    void prepare (size_t numStages, size_t maximumInputSamples)
    {
        jassert (numStages >= 1 && numStages <= maximumStages);
        stageCount = juce::jlimit ((size_t) 1, maximumStages, numStages);

        auto samples = maximumInputSamples;

        for (size_t n = 0; n < stageCount; ++n)
        {
            // The settings juce::dsp::Oversampling uses for its standard (not maximum) quality.
            const auto scale = n == 0 ? 0.5f : 1.0f;
            stages[n].prepare (0.12f * scale, -70.0f + 8.0f * (float) n,
                               0.15f * scale, -60.0f + 8.0f * (float) n, samples);
            samples *= 2;
            buffers[n].assign (samples, SampleType (0));
        }

        reset();
    }

    void reset() noexcept
    {
        for (size_t n = 0; n < stageCount; ++n)
            stages[n].reset();
    }

    size_t getFactor() const noexcept { return (size_t) 1 << stageCount; }

    /** Upsamples numSamples samples; returns the oversampled block (numSamples * factor long),
        which the caller may change in place before processDown(). */
    SampleType* processUp (const SampleType* input, size_t numSamples) noexcept
    {
        auto* source = input;

        for (size_t n = 0; n < stageCount; ++n)
        {
            jassert (numSamples * 2 <= buffers[n].size());
            stages[n].processUp (source, buffers[n].data(), numSamples);
            source = buffers[n].data();
            numSamples *= 2;
        }

        return buffers[stageCount - 1].data();
    }

    /** Downsamples the oversampled block back into numSamples output samples. */
    void processDown (SampleType* output, size_t numSamples) noexcept
    {
        for (size_t n = stageCount - 1; n > 0; --n)
            stages[n].processDown (buffers[n].data(), buffers[n - 1].data(), numSamples << n);

        stages[0].processDown (buffers[0].data(), output, numSamples);
    }

private:
    /** One half-band lowpass, used for 2x up and for 2x down. */
    class Stage
    {
    public:
        void prepare (float transitionUp, float stopbandUp, float transitionDown, float stopbandDown,
                      size_t maximumInputSamples)
        {
            up.design (transitionUp, stopbandUp, maximumInputSamples);
            down.design (transitionDown, stopbandDown, maximumInputSamples);
            oddDelay = down.length / 4 + 1;
            oddLine.assign (oddDelay + maximumInputSamples, SampleType (0));
            sums.assign (maximumInputSamples, SampleType (0));
        }

        void reset() noexcept
        {
            up.reset();
            down.reset();
            std::fill (oddLine.begin(), oddLine.end(), SampleType (0));
        }

        void processUp (const SampleType* input, SampleType* output, size_t numSamples) noexcept
        {
            // Twice the input: every other output is a zero that the filter fills in.
            auto* fresh = up.freshSamples();
            for (size_t i = 0; i < numSamples; ++i)
                fresh[i] = 2 * input[i];

            up.pairedSums (sums.data(), numSamples);

            const auto* centre = fresh - up.centreDelay;
            for (size_t i = 0; i < numSamples; ++i)
            {
                output[2 * i] = sums[i];
                output[2 * i + 1] = centre[i] * up.centreTap;
            }

            up.keepHistory (numSamples);
        }

        void processDown (const SampleType* input, SampleType* output, size_t numSamples) noexcept
        {
            auto* fresh = down.freshSamples();
            auto* freshOdd = oddLine.data() + oddDelay;
            for (size_t i = 0; i < numSamples; ++i)
            {
                fresh[i] = input[2 * i];
                freshOdd[i] = input[2 * i + 1];
            }

            down.pairedSums (sums.data(), numSamples);

            // The odd input samples meet only the centre tap, after a fixed delay.
            for (size_t i = 0; i < numSamples; ++i)
                output[i] = sums[i] + oddLine[i] * down.centreTap;

            down.keepHistory (numSamples);
            std::copy (oddLine.begin() + (std::ptrdiff_t) numSamples,
                       oddLine.begin() + (std::ptrdiff_t) (numSamples + oddDelay), oddLine.begin());
        }

    private:
        /** The even (non-zero, non-centre) taps of a symmetric half-band filter, and a line of
            the samples they apply to, oldest first: the history the taps still reach, followed
            by the block being filtered. */
        struct Filter
        {
            std::vector<SampleType> pairTaps; // taps 0, 2, 4, ... below the centre
            std::vector<SampleType> line;
            SampleType centreTap = 0;
            size_t length = 0, span = 0, centreDelay = 0;

            void design (float transitionWidth, float stopbandDecibels, size_t maximumInputSamples)
            {
                auto coefficients = juce::dsp::FilterDesign<SampleType>::designFIRLowpassHalfBandEquirippleMethod (
                    (SampleType) transitionWidth, (SampleType) stopbandDecibels);
                const auto* taps = coefficients->getRawCoefficients();
                length = coefficients->getFilterOrder() + 1;
                const auto half = length / 2;

                // Half-band designs have 4m + 3 taps: odd length, the centre at an odd index.
                jassert (length % 4 == 3);

                pairTaps.clear();
                for (size_t k = 0; k < half; k += 2)
                    pairTaps.push_back (taps[k]);

                centreTap = taps[half];
                span = half; // an output reaches back this many samples
                centreDelay = (half - 1) / 2;
                line.assign (span + maximumInputSamples, SampleType (0));
            }

            void reset() noexcept { std::fill (line.begin(), line.end(), SampleType (0)); }

            SampleType* freshSamples() noexcept { return line.data() + span; }

            /** sums[i] = the symmetric taps over the block's sample i and its past. Taps run
                in the outer loop, so the block is the inner (vectorisable) loop, while each
                output still adds its terms in the same order as a one-sample-at-a-time loop. */
            void pairedSums (SampleType* sums, size_t numSamples) const noexcept
            {
                std::fill (sums, sums + numSamples, SampleType (0));

                for (size_t j = 0; j < pairTaps.size(); ++j)
                {
                    const auto tap = pairTaps[j];
                    const auto* older = line.data() + j;
                    const auto* newer = line.data() + span - j;

                    for (size_t i = 0; i < numSamples; ++i)
                        sums[i] += (older[i] + newer[i]) * tap;
                }
            }

            void keepHistory (size_t numSamples) noexcept
            {
                std::copy (line.begin() + (std::ptrdiff_t) numSamples,
                           line.begin() + (std::ptrdiff_t) (numSamples + span), line.begin());
            }
        };

        Filter up, down;
        std::vector<SampleType> oddLine; // the odd samples' delay, then the block's odd samples
        std::vector<SampleType> sums;
        size_t oddDelay = 0;
    };

    std::array<Stage, maximumStages> stages;
    std::array<std::vector<SampleType>, maximumStages> buffers;
    size_t stageCount = 1;
};
