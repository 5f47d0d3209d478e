/*
 * Pure geometry and arithmetic for the radial graph: it converts between normalised pitches,
 * screen (dot) angles and clockwise angles, sizes the circle and its radii, places labels, names
 * intervals and locates sounding notes. intervalLabel reads ratio texts with leadingInteger and
 * reduces their quotient. Failing that, it turns angles into period ratios, approximates them with
 * simplestFraction and reports the error in cents. markerAngle turns a key and its pitch bend into
 * a dot angle by interpolating between the dots of mapped keys. No function keeps state, so calls
 * may come in any order.
 */
#include "ui/views/RadialGraphMaths.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace RadialGraphMaths
{
// NaN fails isfinite. A period of exactly 1 is rejected too, since every power of it is 1.
bool isUsablePeriod (double periodRatio) noexcept
{
    return std::isfinite (periodRatio) && periodRatio > 1.0;
}

    float dotAngle (float normalisedValue) noexcept
    {
        // Example: v = 0 gives -pi/2, which is 12 o'clock because y grows downwards, and v = 0.25
        // gives 0, which is 3 o'clock.
        return normalisedValue * twoPiF - halfPiF;
    }

    double clockwiseAngle (juce::Point<float> point, juce::Point<float> centre) noexcept
    {
        // The arguments are swapped and y is negated relative to atan2 (y, x). A point straight
        // above the centre gives 0, one to its right pi/2 and one to its left -pi/2, which the
        // fold turns into 3 pi/2. The differences are floats, so atan2 runs in single precision.
        const double raw = (double) std::atan2 (point.x - centre.x, centre.y - point.y);
        return std::fmod (raw + twoPi, twoPi);
    }

    float clockwiseAngleF (juce::Point<float> point, juce::Point<float> centre) noexcept
    {
        // The addition and remainder also stay in float, so the result can differ from
        // clockwiseAngle in the last bits.
        return std::fmod (std::atan2 (point.x - centre.x, centre.y - point.y) + twoPiF, twoPiF);
    }

    juce::Point<float> pointAt (juce::Point<float> centre, float radius, float angle) noexcept
    {
        return { centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle) };
    }

    //==============================================================================
    juce::Rectangle<float> circleBoundsFor (int width, int height) noexcept
    {
        const int size = std::min (width, height);
        // Example: 800 x 600 gives a 600-pixel square at (100, 5). Odd leftovers are halved by
        // integer division before the cast, so the square starts on a whole pixel.
        return { (float) ((width - size) / 2), (float) ((height - size) / 2) + 5.0f, (float) size, (float) size };
    }

    float dotRadius (juce::Rectangle<float> circle) noexcept
    {
        // Equals innerRadius whenever the width is at least 180 (width 600 gives 210 for both).
        // Below that width this goes negative, while innerRadius stops at 0.
        return circle.getWidth() / 2.0f - 90.0f;
    }

    float innerRadius (juce::Rectangle<float> circle) noexcept
    {
        return std::max (circle.getWidth() - 180.0f, 0.0f) / 2.0f;
    }

    juce::Point<int> labelOrigin (juce::Point<float> centre, float referenceRadius, float textWidth, float angle) noexcept
    {
        // The text's centre moves out by half its width horizontally. At 3 o'clock the label
        // starts r - 22 right of the centre, at 9 o'clock it ends r - 22 left of it, and at 12 or
        // 6 o'clock it is centred. The casts truncate towards zero.
        const float x = (centre.x - textWidth / 2.0f) + (textWidth / 2.0f + referenceRadius - 22.0f) * std::cos (angle);
        const float baseline = (referenceRadius - 20.0f) * std::sin (angle) + centre.y;
        return { (int) x, (int) baseline + 4 };
    }

    //==============================================================================
    std::optional<Fraction> simplestFraction (double x, double tolerance)
    {
        // Rejects NaN, infinities, negatives and values of 1e9 or more before the floor is cast to
        // 64 bits.
        if (! std::isfinite (x) || x < 0.0 || x >= 1.0e9)
            return std::nullopt;

        const auto whole = (juce::int64) std::floor (x);
        const double f = x - (double) whole;

        if (f < tolerance)
            return Fraction { whole, 1 };

        if (f > 1.0 - tolerance)
            return Fraction { whole + 1, 1 };

        // The walk starts from the bounds 0/1 and 1/1, and each mediant replaces the bound on its
        // side until one lands within the tolerance of f. Example: f = 0.25 finds 1/2 and 1/3 too
        // high and 1/4 fitting, so x = 1.25 gives 5/4.
        juce::int64 lowerP = 0, lowerQ = 1, upperP = 1, upperQ = 1;

        // The mediants reach every fraction of the interval, so the walk ends once the
        // denominator is about 1 / tolerance; the bound only guards a broken tolerance.
        for (int step = 0; step < 1000000; ++step)
        {
            const auto p = lowerP + upperP;
            const auto q = lowerQ + upperQ;

            if ((double) p > (f + tolerance) * (double) q)
            {
                upperP = p;
                upperQ = q;
            }
            else if ((double) p < (f - tolerance) * (double) q)
            {
                lowerP = p;
                lowerQ = q;
            }
            else
            {
                // Adds the whole part back: whole + p/q is (whole q + p)/q.
                return Fraction { whole * q + p, q };
            }
        }

        return std::nullopt;
    }

    bool isRatioText (const juce::String& text)
    {
        return text.containsChar ('/') && ! text.containsChar ('=');
    }

    juce::int64 leadingInteger (const juce::String& text)
    {
        auto p = text.getCharPointer();

        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
            ++p;

        bool negative = false;

        if (*p == '-' || *p == '+')
        {
            negative = (*p == '-');
            ++p;
        }

        // Saturating keeps each product of two terms, as ratioTextsLabel forms them, inside 64
        // bits. Example: "  -12/5" reads -12 and "x" reads 0.
        constexpr juce::int64 limit = std::numeric_limits<juce::int32>::max();
        juce::int64 value = 0;

        for (; *p >= '0' && *p <= '9'; ++p)
            value = std::min (limit, value * 10 + (juce::int64) (*p - '0'));

        return negative ? -value : value;
    }

    namespace
    {
        std::optional<juce::String> reducedQuotient (juce::int64 a, juce::int64 b, bool largerFirst)
        {
            const auto divisor = std::gcd (a < 0 ? -a : a, b < 0 ? -b : b);

            // The gcd is 0 only when both terms are 0.
            if (divisor == 0)
                return std::nullopt;

            a /= divisor;
            b /= divisor;

            // A zero term ("0/1", "1/0") names no interval.
            if (a == 0 || b == 0)
                return std::nullopt;

            // Example: 10 and 12 reduce to 5/6, and largerFirst turns that into 6/5.
            if (largerFirst && b > a)
                std::swap (a, b);

            return juce::String (a) + "/" + juce::String (b);
        }

        std::optional<juce::String> ratioTextsLabel (const juce::String& lowText, const juce::String& highText)
        {
            const auto n1 = leadingInteger (lowText.upToFirstOccurrenceOf ("/", false, false));
            const auto d1 = leadingInteger (lowText.fromFirstOccurrenceOf ("/", false, false));
            const auto n2 = leadingInteger (highText.upToFirstOccurrenceOf ("/", false, false));
            const auto d2 = leadingInteger (highText.fromFirstOccurrenceOf ("/", false, false));

            // Cross-multiplying gives low / high: "5/4" and "3/2" give 5*2 / (4*3) = 10/12, shown
            // as 6/5. A text with no denominator reads 0 for it and gets no label.
            return reducedQuotient (d2 * n1, n2 * d1, true);
        }

        std::optional<juce::String> anglesLabel (double theta1, double theta2, double period)
        {
            if (! std::isfinite (period) || period <= 0.0)
                return std::nullopt;

            const double hi = std::pow (period, theta2 / twoPi);
            const double lo = std::pow (period, theta1 / twoPi);
            const auto approxHi = simplestFraction (hi);
            const auto approxLo = simplestFraction (lo);

            // A ratio that rounds to 0 has no error in cents and no quotient worth showing.
            if (! approxHi || ! approxLo || approxHi->numerator <= 0 || approxLo->numerator <= 0 || hi <= 0.0 || lo <= 0.0)
                return std::nullopt;

            // The quotient is hi over lo, kept in that order.
            const auto quotient = reducedQuotient (approxHi->numerator * approxLo->denominator,
                                                   approxHi->denominator * approxLo->numerator, false);

            if (! quotient)
                return std::nullopt;

            // Each term is the cents by which a fraction misses its ratio, and the two are added.
            // Example: period 2, theta1 = 0 and theta2 at the angle of 1.5 give 3/2 and 1/1, so
            // the label is "3/2  0.0c".
            const double error = 1200.0 * std::log2 (((double) approxHi->numerator / (double) approxHi->denominator) / hi)
                               + 1200.0 * std::log2 (((double) approxLo->numerator / (double) approxLo->denominator) / lo);

            // Rounded to one decimal, an error that vanishes reads "0.0", never "-0.0".
            const double shown = std::round (error * 10.0) / 10.0;
            return *quotient + "  " + juce::String (shown == 0.0 ? 0.0 : shown, 1) + "c";
        }
    }

    std::optional<juce::String> intervalLabel (const juce::String& lowText, const juce::String& highText,
                                               double theta1, double theta2, double period)
    {
        // Only when both texts are ratios is the exact route taken; a single ratio text still goes
        // by angles.
        if (isRatioText (lowText) && isRatioText (highText))
            return ratioTextsLabel (lowText, highText);

        return anglesLabel (theta1, theta2, period);
    }

    //==============================================================================
    std::optional<float> markerAngle (const ScaleIndexPerNote& scaleIndexPerNote, const std::vector<float>& dotAngles,
                                      int initialNote, double pitchbendInSemitones)
    {
        // These checks also keep the indexing below in range: the key is valid and mapped, some
        // dots exist and the bend is finite.
        if (initialNote < 0 || initialNote >= (int) scaleIndexPerNote.size()
            || ! scaleIndexPerNote[(size_t) initialNote].has_value() || dotAngles.empty()
            || ! std::isfinite (pitchbendInSemitones))
            return std::nullopt;

        // The clamp keeps whole within int range. Example: +1.25 gives whole 1, fraction 0.25 and
        // direction +1, while -0.5 gives 0, -0.5 and -1.
        const double bend = juce::jlimit (-1000.0, 1000.0, pitchbendInSemitones);
        const int whole = (int) bend;   // towards zero
        const double fraction = bend - whole;
        const int direction = bend > 0.0 ? 1 : (bend < 0.0 ? -1 : 0);

        // mapped lists the scale indices of mapped keys in key order and has room for all 128
        // keys. Subtracting unmappedBelow turns initialNote into its own place in that list.
        int unmappedBelow = 0;
        std::array<int, 128> mapped {};
        int numMapped = 0;

        for (int key = 0; key < (int) scaleIndexPerNote.size(); ++key)
        {
            if (scaleIndexPerNote[(size_t) key].has_value())
                mapped[(size_t) numMapped++] = *scaleIndexPerNote[(size_t) key];
            else if (key < initialNote)
                ++unmappedBelow;
        }

        // Example with every key mapped: note 60 bent by +1.25 gets k0 = 61 and k1 = 62, and ends
        // a quarter of the way from key 61's dot to key 62's. With no bend, direction is 0 and k1
        // equals k0.
        const int k0 = initialNote - unmappedBelow + whole;
        const int k1 = k0 + direction;

        if (k0 < 0 || k0 >= numMapped || k1 < 0 || k1 >= numMapped)
            return std::nullopt;

        const int from = mapped[(size_t) k0], to = mapped[(size_t) k1];

        if (from < 0 || from >= (int) dotAngles.size() || to < 0 || to >= (int) dotAngles.size())
            return std::nullopt;

        float t = dotAngles[(size_t) from];
        const float u = dotAngles[(size_t) to];
        const auto [lowest, highest] = std::minmax_element (dotAngles.begin(), dotAngles.end());

        // The lowest dot is 1/1 at -pi/2, and the highest is the last pitch before the period.
        // Shifting t by a full turn interpolates across 12 o'clock instead of going the long way
        // round.
        if (t == *lowest && u == *highest)
            t += twoPiF;
        else if (t == *highest && u == *lowest)
            t -= twoPiF;

        // The sign of the fraction has already chosen k1, so only its size is used here.
        return t + (u - t) * (float) std::abs (fraction);
    }
}
