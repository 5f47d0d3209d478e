/*
 * Checks RadialGraphMaths, the geometry of a circular pitch graph: where a pitch's dot sits as an
 * angle, how a point maps back to a clockwise angle, the circle's bounds and radii, fraction and
 * interval labels, and where a bent note's marker lands. Angles are in radians, with 12 o'clock at
 * -pi/2, the screen's upward direction. turnOf turns an angle into a fraction of a clockwise turn,
 * so cases can be written as 7/12 or 23/24. everyKeyMapped and equalDotAngles build the equal
 * layout that the marker tests share.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ui/views/RadialGraphMaths.h"

using namespace RadialGraphMaths;

namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;

    // Key k gets pitch index k % numPitches; with 12 pitches, keys 60 and 72 both get index 0.
    ScaleIndexPerNote everyKeyMapped (int numPitches)
    {
        ScaleIndexPerNote indexes;

        for (int key = 0; key < 128; ++key)
            indexes[(size_t) key] = key % numPitches;

        return indexes;
    }

    // dotAngle receives i/n, so dot i sits i/n of the way round; 12 dots are a twelfth of a turn
    // apart.
    std::vector<float> equalDotAngles (int numPitches)
    {
        std::vector<float> angles;

        for (int i = 0; i < numPitches; ++i)
            angles.push_back (dotAngle ((float) i / (float) numPitches));

        return angles;
    }

    /** A dot angle as a fraction of a clockwise turn from 12 o'clock. */
    double turnOf (float angle)
    {
        // Adding pi/2 moves 12 o'clock to zero: dotAngle(0) = -pi/2 gives 0, and pi (pointing
        // left) gives 1.5pi / 2pi = 0.75.
        double turn = std::fmod (((double) angle + pi / 2.0) / (2.0 * pi), 1.0);
        // fmod keeps the sign of its input, so angles below -pi/2 come out negative and are lifted
        // by one turn.
        turn = turn < 0.0 ? turn + 1.0 : turn;
        return turn > 0.99999 ? turn - 1.0 : turn;   // single-precision angles land a hair below a full turn
    }
}

//==============================================================================
TEST (RadialGraphMaths, DotsOfAJustTriad)
{
    // Period 2/1 with 1/1, 5/4 and 3/2: 12 o'clock, 0.3219 and 0.5850 of a turn.
    EXPECT_FLOAT_EQ (dotAngle (0.0f), -1.5707964f);
    // log2 of a ratio is its fraction of a 2/1 period: log2(1.25) = 0.3219.
    EXPECT_NEAR (turnOf (dotAngle ((float) std::log2 (1.25))), 0.3219, 1.0e-4);
    EXPECT_NEAR (turnOf (dotAngle ((float) std::log2 (1.5))), 0.5850, 1.0e-4);

    const juce::Point<float> centre (300.0f, 200.0f);
    // Screen y grows downward, so the top of a 100-pixel radius around y = 200 is at y = 100.
    const auto top = pointAt (centre, 100.0f, dotAngle (0.0f));
    EXPECT_NEAR (top.x, 300.0f, 1.0e-3f);
    EXPECT_NEAR (top.y, 100.0f, 1.0e-3f);
}

TEST (RadialGraphMaths, ClockwiseAngles)
{
    const juce::Point<float> centre (100.0f, 100.0f);
    struct Case { juce::Point<float> point; double expected; };
    // Seen from the centre, straight up is 0, right is pi/2, down is pi and left is 1.5 pi. A
    // point a hair left of straight up comes close to 2 pi but must stay below it.
    const Case cases[] = {
        { { 100.0f, 0.0f }, 0.0 }, { { 200.0f, 100.0f }, pi / 2.0 },
        { { 100.0f, 200.0f }, pi }, { { 0.0f, 100.0f }, 1.5 * pi },
        { { 99.999f, 0.0f }, 2.0 * pi },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (clockwiseAngle (c.point, centre), c.expected, 1.0e-4) << c.point.toString();
        EXPECT_NEAR (clockwiseAngleF (c.point, centre), c.expected, 1.0e-4) << c.point.toString();
        EXPECT_LT (clockwiseAngle (c.point, centre), 2.0 * pi);
    }
}

TEST (RadialGraphMaths, CircleAndRadii)
{
    // The square takes the smaller side, 700 of 1000 x 700, and here sits at x = (1000 - 700) / 2
    // = 150.
    EXPECT_EQ (circleBoundsFor (1000, 700), juce::Rectangle<float> (150.0f, 5.0f, 700.0f, 700.0f));
    EXPECT_EQ (circleBoundsFor (501, 800), juce::Rectangle<float> (0.0f, 154.0f, 501.0f, 501.0f));

    const juce::Rectangle<float> circle (0.0f, 5.0f, 600.0f, 600.0f);
    EXPECT_FLOAT_EQ (dotRadius (circle), 210.0f);
    EXPECT_FLOAT_EQ (innerRadius (circle), 210.0f);
    // A 100-pixel circle gives an inner radius of zero.
    EXPECT_FLOAT_EQ (innerRadius ({ 0.0f, 0.0f, 100.0f, 100.0f }), 0.0f);

    // A label 40 pixels wide straight right of the centre at reference radius 250.
    EXPECT_EQ (labelOrigin ({ 300.0f, 300.0f }, 250.0f, 40.0f, 0.0f), juce::Point<int> (528, 304));
    // Straight above: centred on the vertical.
    EXPECT_EQ (labelOrigin ({ 300.0f, 300.0f }, 250.0f, 40.0f, -1.5707964f), juce::Point<int> (280, 74));
}

TEST (RadialGraphMaths, SimplestFractions)
{
    struct Case { double x; juce::int64 n, d; };
    // The fraction need only come close: 2^(7/12) ≈ 1.4983 reads as 3/2 and 1.0009 as 1/1, while
    // 1.414 needs 41/29 ≈ 1.41379. Zero gives 0/1.
    const Case cases[] = {
        { 1.5, 3, 2 }, { 1.25, 5, 4 }, { std::pow (2.0, 7.0 / 12.0), 3, 2 }, { 1.0009, 1, 1 },
        { 1.999, 2, 1 }, { 0.0, 0, 1 }, { 1.414, 41, 29 }, { 2.6666, 8, 3 },
    };

    for (const auto& c : cases)
    {
        const auto f = simplestFraction (c.x);
        ASSERT_TRUE (f.has_value()) << c.x;
        EXPECT_EQ (f->numerator, c.n) << c.x;
        EXPECT_EQ (f->denominator, c.d) << c.x;
    }

    // NaN, infinity and negative values give no fraction.
    EXPECT_FALSE (simplestFraction (std::nan ("")).has_value());
    EXPECT_FALSE (simplestFraction (HUGE_VAL).has_value());
    EXPECT_FALSE (simplestFraction (-1.0).has_value());
}

TEST (RadialGraphMaths, IntervalLabelsOfRatioTexts)
{
    struct Case { const char* low; const char* high; const char* expected; };
    // Ratio texts give high over low, reduced: (3/2)/(5/4) = 12/10 = 6/5, written larger term
    // first. The angles passed do not decide here: 1 radian is nowhere near a fifth, yet 1/1 and
    // 3/2 give 3/2.
    const Case cases[] = {
        { "5/4", "3/2", "6/5" },
        { "1/1", "3/2", "3/2" },
        { "3/2", "5/4", "6/5" },                          // larger term first
        { " 10/8", "3/2 ", "6/5" },                       // leading blanks, trailing text
        { "99999/1", "1/99999", "9999800001/1" },         // products beyond 32 bits
    };

    for (const auto& c : cases)
        EXPECT_EQ (intervalLabel (c.low, c.high, 0.0, 1.0, 2.0).value_or ("none"), c.expected) << c.low << " " << c.high;

    // Terms that reduce to nothing, or to a zero, name no interval.
    for (const auto& pair : { std::pair ("0/1", "0/1"), std::pair ("1/0", "1/0"), std::pair ("0/1", "3/2"),
                              std::pair ("/", "/"), std::pair ("a/b", "3/2") })
        EXPECT_FALSE (intervalLabel (pair.first, pair.second, 0.0, 1.0, 2.0).has_value()) << pair.first << " " << pair.second;

    // leadingInteger skips leading blanks, reads an optional sign and digits, and stops at the
    // first other character. It clamps to the int range and gives 0 when no digit leads.
    EXPECT_EQ (leadingInteger ("99999999999"), 2147483647);
    EXPECT_EQ (leadingInteger ("  -12abc"), -12);
    EXPECT_EQ (leadingInteger ("x1"), 0);
}

TEST (RadialGraphMaths, IntervalLabelsFromAngles)
{
    const double fifth = 2.0 * pi * std::log2 (1.5);
    // When a text is not a plain ratio, the angle difference is named by its simplest fraction,
    // then two spaces, then its distance in cents from that fraction. 7\12 is 700 cents against
    // 3/2's 701.955, hence "2.0c".
    EXPECT_EQ (intervalLabel ("0c", "701.955c", 0.0, fifth, 2.0).value_or ("none"), "3/2  0.0c");

    // The equal-tempered fifth reads as 3/2 less its error.
    EXPECT_EQ (intervalLabel ("0\\12", "7\\12", 0.0, 2.0 * pi * 7.0 / 12.0, 2.0).value_or ("none"), "3/2  2.0c");

    // A ratio text beside another form: angles decide.
    EXPECT_EQ (intervalLabel ("1/1", "=3/2", 0.0, fifth, 2.0).value_or ("none"), "3/2  0.0c");

    // A period that is zero, negative, NaN or infinite gives no label.
    for (double period : { 0.0, -2.0, std::nan (""), HUGE_VAL })
        EXPECT_FALSE (intervalLabel ("0c", "700c", 0.0, 2.0, period).has_value()) << period;
}

TEST (RadialGraphMaths, MarkersFollowBendsOneMappedKeyPerSemitone)
{
    const auto indexes = everyKeyMapped (12);
    const auto angles = equalDotAngles (12);

    struct Case { int note; double bend; double expectedTurn; };
    // A bend moves the marker between the dots of neighbouring mapped keys: key 64 (4/12) bent by
    // -1.5 lands at 2.5/12. When the next key's index wraps to 0, its dot counts one turn further
    // on, so 71 bent by +0.5 lands halfway from 11/12 to 12/12.
    const Case cases[] = {
        { 60, 0.0, 0.0 },
        { 67, 0.0, 7.0 / 12.0 },
        { 61, 0.5, 1.5 / 12.0 },
        { 60, 2.25, 2.25 / 12.0 },
        { 64, -1.5, 2.5 / 12.0 },
        { 71, 0.5, 23.0 / 24.0 },    // up from the highest pitch: clockwise across 12 o'clock
        { 60, -0.5, 23.0 / 24.0 },   // down from 1/1: the short way back
    };

    for (const auto& c : cases)
    {
        const auto angle = markerAngle (indexes, angles, c.note, c.bend);
        ASSERT_TRUE (angle.has_value()) << c.note << " " << c.bend;
        EXPECT_NEAR (turnOf (*angle), c.expectedTurn, 1.0e-5) << c.note << " " << c.bend;
    }
}

TEST (RadialGraphMaths, MarkersOutsideTheMappedKeysHaveNoPlace)
{
    auto indexes = everyKeyMapped (12);
    const auto angles = equalDotAngles (12);

    // A bend past key 127 or below key 0, a NaN bend, an empty dot list and a note outside 0 to
    // 127 each give no angle.
    EXPECT_FALSE (markerAngle (indexes, angles, 127, 1.0).has_value());
    EXPECT_FALSE (markerAngle (indexes, angles, 0, -0.5).has_value());
    EXPECT_FALSE (markerAngle (indexes, angles, 60, std::nan ("")).has_value());
    EXPECT_FALSE (markerAngle (indexes, {}, 60, 0.0).has_value());
    EXPECT_FALSE (markerAngle (indexes, angles, 200, 0.0).has_value());

    // Key 61 becomes unmapped; alone it has no place, and bends from key 60 step over it.
    indexes[61].reset();
    EXPECT_FALSE (markerAngle (indexes, angles, 61, 0.0).has_value());

    // Bends skip the unmapped key: one semitone up from 60 reaches the pitch of key 62.
    EXPECT_NEAR (turnOf (*markerAngle (indexes, angles, 60, 1.0)), 2.0 / 12.0, 1.0e-5);

    // An index beyond the dots is no place either.
    indexes[70] = 40;
    EXPECT_FALSE (markerAngle (indexes, angles, 70, 0.0).has_value());
}

TEST (RadialGraphMaths, ASinglePitchBendsAllTheWayRound)
{
    const auto indexes = everyKeyMapped (1);
    const std::vector<float> angles { dotAngle (0.0f) };
    // With one dot every key shares it, and the wrap rule puts the next key a full turn on, so
    // half a semitone gives half a turn.
    EXPECT_NEAR (turnOf (*markerAngle (indexes, angles, 60, 0.5)), 0.5, 1.0e-5);
}
