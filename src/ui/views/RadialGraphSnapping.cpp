/*
 * Turns a dragged angle or a typed expression into the pitch text written into a dot, under a snap
 * mode. buildSnapRatios collects the allowed ratios up to the prime limit, sorted by value.
 * dragText and forceSnapText then choose an equal-division step or an allowed ratio, or, when
 * dragging without snapping, a free ratio or cents value. The limit helpers clamp stored settings
 * into the ranges used here.
 */
#include "ui/views/RadialGraphSnapping.h"

#include <algorithm>
#include <cmath>

#include "model/StringParser.h"
#include "ui/views/RadialGraphMaths.h"

namespace RadialGraphSnapping
{
    int limitPrimeLimit (int stored) noexcept          { return juce::jlimit (0, 7, stored); }
    int limitEdoCount (int stored) noexcept            { return std::max (3, stored); }
    int limitNumberOfHarmonics (int stored) noexcept   { return juce::jlimit (5, 64, stored); }

    juce::String ratioText (SnapRatio ratio)
    {
        return juce::String (ratio.numerator) + "/" + juce::String (ratio.denominator);
    }

    std::vector<SnapRatio> buildSnapRatios (const Tables& tables, double period, int primeLimit)
    {
        std::vector<SnapRatio> ratios;
        const auto top = (float) period;

        // The negated comparison also rejects NaN.
        if (! (top >= 1.0f))
            return ratios;

        const int last = limitPrimeLimit (primeLimit);

        for (int e = 0; e <= last; ++e)
        {
            for (const auto& entry : tables[(size_t) e])
            {
                const float v = valueOf (entry);

                if (v >= 1.0f && v <= top && entry.numerator < maxRatioTerm && entry.denominator < maxRatioTerm)
                    ratios.push_back (entry);
            }
        }

        // The sort is stable, so among equal values the one from the earlier table stays first.
        // lower_bound in the functions below needs this ascending order.
        std::stable_sort (ratios.begin(), ratios.end(), [] (SnapRatio a, SnapRatio b) { return valueOf (a) < valueOf (b); });
        return ratios;
    }

    juce::String edoText (double clockwiseAngle, int edoCount)
    {
        const int n = limitEdoCount (edoCount);
        // Adding pi before dividing by 2 pi rounds to the nearest step, with halves going up.
        // Example: pi/2 with 12 steps gives floor(3.5) = 3, that is "3\12", and an angle just
        // short of 2 pi gives "12\12".
        const auto step = (juce::int64) std::floor ((clockwiseAngle * n + juce::MathConstants<double>::pi)
                                                    / RadialGraphMaths::twoPi);
        return juce::String (step) + "\\" + juce::String (n);
    }

    std::optional<SnapRatio> nearestRatio (double z, double period, const std::vector<SnapRatio>& snapRatios)
    {
        if (snapRatios.empty())
            return std::nullopt;

        const auto above = std::lower_bound (snapRatios.begin(), snapRatios.end(), z,
                                             [] (SnapRatio r, double value) { return (double) valueOf (r) < value; });

        if (above == snapRatios.begin())
            return snapRatios.front();

        // Past the last ratio, the rival is the period, which is 1/1 one period up. Example: with
        // 15/8 last and period 2, z = 1.95 is past the midpoint 1.9375 and takes the first ratio.
        if (above == snapRatios.end())
        {
            const double last = valueOf (snapRatios.back());
            return z >= (period + last) / 2.0 ? snapRatios.front() : snapRatios.back();
        }

        const auto below = std::prev (above);
        // An exact midpoint goes to the upper ratio.
        return z < ((double) valueOf (*above) + (double) valueOf (*below)) / 2.0 ? *below : *above;
    }

    juce::String freeText (double z, bool asCents)
    {
        if (asCents)
            return juce::String (1200.0 * std::log2 (z), 0) + "c";

        return juce::String (z, 0);
    }

    juce::String dragText (double clockwiseAngle, double period, SnapMode mode, bool asCents, int edoCount,
                           const std::vector<SnapRatio>& snapRatios)
    {
        const double z = std::pow (period, clockwiseAngle / RadialGraphMaths::twoPi);

        if (mode == SnapMode::EDO)
            return edoText (clockwiseAngle, edoCount);

        // With no allowed ratios, prime-limit dragging falls back to free text.
        if (mode == SnapMode::PrimeLimit)
            if (const auto ratio = nearestRatio (z, period, snapRatios))
                return ratioText (*ratio);

        return freeText (z, asCents);
    }

    std::optional<juce::String> forceSnapText (const juce::String& expression, double period, SnapMode mode,
                                               int edoCount, const std::vector<SnapRatio>& snapRatios)
    {
        if (mode != SnapMode::EDO && mode != SnapMode::PrimeLimit)
            return std::nullopt;

        if (! RadialGraphMaths::isUsablePeriod (period))
            return std::nullopt;

        const Parser<::Ratio, Cents, EDO, Expression> parser;
        double value = parser.parse (expression);

        // For text containing a backslash, the parsed value is used as an exponent of the period.
        if (expression.containsChar ('\\'))
            value = std::pow (period, value);

        if (! std::isfinite (value) || value <= 0.0)
            return std::nullopt;

        // Folds the value into one period: with period 2, a value of 3 gives 3 / 2 = 1.5, and 0.75
        // gives 0.75 * 2 = 1.5.
        const double folded = value / std::pow (period, std::floor (std::log (value) / std::log (period)));

        if (mode == SnapMode::EDO)
        {
            const int n = limitEdoCount (edoCount);
            const auto step = (juce::int64) std::floor (std::log (folded) * n / std::log (period) + 0.5);
            return juce::String (step) + "\\" + juce::String (n);
        }

        if (snapRatios.empty())
            return std::nullopt;

        // Unlike nearestRatio, this takes the first ratio at or above the value: 1.3 among 1/1,
        // 5/4, 4/3 and 3/2 gives 4/3.
        const auto above = std::lower_bound (snapRatios.begin(), snapRatios.end(), folded,
                                             [] (SnapRatio r, double v) { return (double) valueOf (r) < v; });

        // Rounding upwards past the last allowed ratio reaches the period: the next 1/1.
        return ratioText (above != snapRatios.end() ? *above : snapRatios.front());
    }
}
