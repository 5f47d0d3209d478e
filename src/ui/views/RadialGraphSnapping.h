#pragma once

#include <array>
#include <optional>
#include <vector>

#include <juce_core/juce_core.h>

#include "model/ModelEnums.h"
#include "ui/views/PrimeLimitRatioTable.h"

/**
    The rules by which a dragged pitch, or every pitch at once (Force Snap), snaps
    in the radial graph: to an equal division of the period, or to the nearest
    ratio allowed under a prime limit. Free of components and of the state tree.

    Stored settings reach these rules from saved states and files, so each is
    limited where it is used: the prime limit to the tables there are, the
    division count to at least 3, the number of harmonic rings to what the
    control offers.
*/
namespace RadialGraphSnapping
{
    using SnapRatio = PrimeLimitRatioTable::PrimeLimitRatio;
    using Tables = std::array<PrimeLimitRatioTable::Table, 8>;

    /** Numerator and denominator of an allowed ratio stay below this. */
    constexpr int maxRatioTerm = 1000;

    int limitPrimeLimit (int stored) noexcept;
    int limitEdoCount (int stored) noexcept;
    int limitNumberOfHarmonics (int stored) noexcept;

    /** A ratio's value as snapping compares it: numerator / denominator in single precision. */
    inline float valueOf (SnapRatio ratio) noexcept { return (float) ratio.numerator / (float) ratio.denominator; }

    /** "5/4". */
    juce::String ratioText (SnapRatio ratio);

    /** The ratios of tables 0 to primeLimit (limited to the tables there are) that lie
        from 1 to the period, both terms below maxRatioTerm, ascending by value. Equal
        values keep their table order; repeated entries stay. Empty for a period below
        1 or not finite. */
    std::vector<SnapRatio> buildSnapRatios (const Tables& tables, double period, int primeLimit);

    /** The text of an EDO drag: the step nearest to the clockwise angle (halves up),
        a backslash and the division count ("7\12"). */
    juce::String edoText (double clockwiseAngle, int edoCount);

    /** The allowed ratio nearest to z (a tie goes to the higher one); beyond the
        midpoint between the last ratio and the period it is the first ratio, the
        next period's 1/1. None only when there are no ratios. */
    std::optional<SnapRatio> nearestRatio (double z, double period, const std::vector<SnapRatio>& snapRatios);

    /** An unsnapped drag's text: cents ("701.955c") or the ratio itself ("1.5"), both
        written with zero requested decimals (at most six significant digits). */
    juce::String freeText (double z, bool asCents);

    /** The text a drag to this clockwise angle writes. Prime-limit snapping without any
        allowed ratio does not snap. */
    juce::String dragText (double clockwiseAngle, double period, SnapMode mode, bool asCents, int edoCount,
                           const std::vector<SnapRatio>& snapRatios);

    /** The text Force Snap writes for a pitch, or none when it leaves the pitch alone:
        snapping off, a period that is not finite and above 1, a pitch whose value is
        not finite and above 0, or no allowed ratios. A pitch folded above every allowed
        ratio snaps upwards to the next period's 1/1, the first ratio. */
    std::optional<juce::String> forceSnapText (const juce::String& expression, double period, SnapMode mode,
                                               int edoCount, const std::vector<SnapRatio>& snapRatios);
}
