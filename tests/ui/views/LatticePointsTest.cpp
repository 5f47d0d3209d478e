/*
 * Checks the lattice model through its public calls: the odd-prime factorisation it rests on, the
 * reading of pitch texts into ratios, the placing of points around a centre, and the edges,
 * groups, centroids and connecting paths built from those points. Expected coordinates are in
 * lattice units, and a point's pixel position is expected at centre + coordinates × latticeScale,
 * so (40, 0) lands on (520, 300). Paths are compared as lists of whole-pixel points through
 * latticetest::polylinesOf, which makes the expected lines readable as plain numbers.
 */
#include <gtest/gtest.h>

#include "ui/views/Factorisation.h"
#include "ui/views/LatticePoints.h"
#include "LatticeTestTools.h"

using latticetest::Polyline;
using latticetest::polylinesOf;
using P = juce::Point<int>;

namespace
{
    // Each lattice unit is three pixels; every expected pixel position below is computed with it.
    constexpr int latticeScale = 3;
    const P centre { 400, 300 };

    // Builds a lattice from texts with no colours, so every placement under test uses the same
    // centre and scale.
    LatticePoints placed (const juce::StringArray& texts)
    {
        LatticePoints lattice;
        lattice.placePoints (texts, {}, centre, latticeScale);
        return lattice;
    }

    // Labels in the order of the given points, so a point list or a group can be checked against a
    // StringArray in one comparison.
    juce::StringArray labelsOf (const std::vector<LatticePoint>& points)
    {
        juce::StringArray labels;
        for (const auto& point : points)
            labels.add (point.label);
        return labels;
    }

    /** Trial division as first described for the lattice, dividing every odd number up to the
        remaining value: slow, but the reference the quick version must agree with. */
    std::vector<int> referenceFactors (int n)
    {
        // Below 4 the only odd prime possible is 3 itself; 0, 1, 2 and every negative number give
        // an empty list.
        if (n < 4)
            return n == 3 ? std::vector<int> { 3 } : std::vector<int> {};

        std::vector<int> factors;
        // The guard divisor < n keeps the last factor from being divided away: for 9, 3 is taken
        // once leaving 3, then 3 < 3 fails and that 3 is pushed after the loop. For 60 the loop
        // takes 3 (leaving 20) and 5 (leaving 4), then 7 < 4 ends it.
        for (int divisor = 3; divisor < n; divisor += 2)
            while (divisor < n && n % divisor == 0)
            {
                factors.push_back (divisor);
                n /= divisor;
            }

        // What remains is one odd prime never divided (29 stays 29) or a power of two; a power of
        // 4 or more is kept as one factor, so 60 ends as {3, 5, 4}, while a leftover 2, as from 6
        // or 10, is dropped.
        if (n >= 3)
            factors.push_back (n);

        return factors;
    }
}

//==============================================================================
TEST (Factorisation, OddPrimeFactorsInOrderWithPowersOfTwoLeftOver)
{
    // The cases expect odd primes in ascending order, then any power of two of 4 or more as one
    // trailing factor; a lone 2 is left out, so 6 gives {3} and 2 gives nothing. 999999 = 3 × 3 ×
    // 3 × 7 × 11 × 13 × 37 and the largest int, a prime, test the top of the range.
    struct Case { int n; std::vector<int> factors; };
    const Case cases[] = {
        { -9, {} }, { 0, {} }, { 1, {} }, { 2, {} }, { 3, { 3 } }, { 4, { 4 } }, { 6, { 3 } },
        { 9, { 3, 3 } }, { 12, { 3, 4 } }, { 15, { 3, 5 } }, { 28, { 7, 4 } }, { 29, { 29 } },
        { 45, { 3, 3, 5 } }, { 49, { 7, 7 } }, { 60, { 3, 5, 4 } }, { 64, { 64 } },
        { 999999, { 3, 3, 3, 7, 11, 13, 37 } }, { 2147483647, { 2147483647 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Factorisation::primeFactors (c.n, true), c.factors) << c.n;
}

TEST (Factorisation, AgreesWithPlainTrialDivision)
{
    // Every n from -2 to 20000 must match the slow reference exactly; ASSERT_EQ ends the test at
    // the first mismatch so one fault does not flood the log.
    for (int n = -2; n <= 20000; ++n)
        ASSERT_EQ (Factorisation::primeFactors (n, true), referenceFactors (n)) << n;
}

//==============================================================================
TEST (LatticePoint, ReadsWholeNumbersAndSmallRatiosOnly)
{
    // The table fixes what readRatio accepts: whole numbers and a/b ratios, spaces before either
    // number, text after the ratio ignored ("9/8 ", "7/12)", "3/2/5"), the fraction of a decimal
    // numerator dropped ("5.5/4" reads 5/4) and a minus sign kept. It refuses a leading "=",
    // decimals and cents without a slash, a part of 1000000, 2147483648 past the int range, and an
    // empty text. For refused texts the numerator and denominator columns are unused.
    struct Case { const char* text; bool isPoint; int numerator; int denominator; };
    const Case cases[] = {
        { "3/2", true, 3, 2 },
        { "1/1", true, 1, 1 },
        { "7", true, 7, 1 },
        { "999999/1", true, 999999, 1 },
        { "1000000/1", false, 0, 0 },
        { "1/1000000", false, 0, 0 },
        { "=3/2", false, 0, 0 },
        { "3/2=", false, 0, 0 },
        { "701.955", false, 0, 0 },
        { "700c", false, 0, 0 },
        { "7\\12", false, 0, 0 },
        { "1.5", false, 0, 0 },
        { "", false, 0, 0 },
        { "9/8 ", true, 9, 8 },
        { "7/12)", true, 7, 12 },
        { " 5/ 4", true, 5, 4 },
        { "5.5/4", true, 5, 4 },
        { "3/2/5", true, 3, 2 },
        { "(3)/2", false, 0, 0 },
        { "3/", false, 0, 0 },
        { "5e6/1", false, 0, 0 },
        { "1e4294967296/1", false, 0, 0 },
        { "1e-4294967296/1", true, 1, 1 },
        { "2147483647", true, 2147483647, 1 },
        { "2147483648", false, 0, 0 },
        { "-3/2", true, -3, 2 },
    };

    for (const auto& c : cases)
    {
        // Every failure inside this iteration is labelled with the text being read.
        SCOPED_TRACE (c.text);
        const auto ratio = LatticePoint::readRatio (c.text);
        // ASSERT_EQ ends the test at the first text accepted or refused the wrong way, before its
        // fields are read.
        ASSERT_EQ (ratio.has_value(), c.isPoint);

        if (ratio)
        {
            EXPECT_EQ (ratio->numerator, c.numerator);
            EXPECT_EQ (ratio->denominator, c.denominator);
        }
    }
}

TEST (LatticePoint, PrimeFactorsOfNumeratorAndDenominator)
{
    // A default point with only its label set is enough: the label's numerator and denominator are
    // factored by the same rules as Factorisation::primeFactors, 45 giving 3, 3, 5 and 28 giving
    // 7, 4.
    LatticePoint point;
    point.label = "45/28";
    EXPECT_EQ (point.getPrimeFactors (true), std::make_pair (std::vector<int> { 3, 3, 5 }, std::vector<int> { 7, 4 }));

    // An unreadable label gives two empty lists rather than a failure.
    point.label = "=3/2";
    EXPECT_EQ (point.getPrimeFactors (true), std::make_pair (std::vector<int> {}, std::vector<int> {}));
}

//==============================================================================
TEST (LatticePoints, CoordinatesAndPositionsFollowThePrimeDirections)
{
    // Expected coordinates add up per prime: 3/2, 3/1, 6/1 and 3/4 all sit at (40, 0), so factors
    // of two move nothing; 4/3 is the mirror (-40, 0); 6/5 is the 3 step minus the 5 step, (40, 0)
    // − (0, −40) = (40, 40); 9/7 is two 3 steps minus the 7 step, (80, 0) − (13, −11) = (67, 11).
    // 29/16 and 2 are expected on the origin with 1/1.
    struct Case { const char* text; P coordinates; };
    const Case cases[] = {
        { "1/1", { 0, 0 } }, { "3/2", { 40, 0 } }, { "3/1", { 40, 0 } }, { "6/1", { 40, 0 } }, { "3/4", { 40, 0 } },
        { "5/4", { 0, -40 } }, { "7/4", { 13, -11 } }, { "11/8", { -14, -18 } }, { "13/8", { -8, -4 } },
        { "17/16", { -5, -32 } }, { "19/16", { 7, -25 } }, { "23/16", { 20, -6 } }, { "29/16", { 0, 0 } },
        { "4/3", { -40, 0 } }, { "6/5", { 40, 40 } }, { "15/8", { 40, -40 } }, { "9/7", { 67, 11 } }, { "2", { 0, 0 } },
    };

    // Texts keep the table's order so the i-th point can be matched to the i-th case.
    juce::StringArray texts;
    for (const auto& c : cases)
        texts.add (c.text);

    const auto lattice = placed (texts);
    // Every text here is readable, so one point per text is expected, its pitchIndex being the
    // text's index.
    ASSERT_EQ (lattice.points.size(), std::size (cases));

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].text);
        EXPECT_EQ (lattice.points[i].coordinates, cases[i].coordinates);
        EXPECT_EQ (lattice.points[i].position, centre + cases[i].coordinates * latticeScale);
        EXPECT_EQ (lattice.points[i].pitchIndex, (int) i);
    }
}

TEST (LatticePoints, PointsRememberTheirPitchAndColour)
{
    // Three colours for four texts; refused texts still count toward the pitch indices.
    LatticePoints lattice;
    const std::vector<juce::Colour> colours { juce::Colours::red, juce::Colours::green, juce::Colours::blue };
    lattice.placePoints ({ "=3/2", "5/4", "700c", "3/2" }, colours, centre, latticeScale);

    // "=3/2" and "700c" get no point, yet 5/4 keeps pitch index 1 and so colours[1], green, and
    // 3/2 keeps index 3.
    ASSERT_EQ (labelsOf (lattice.points), juce::StringArray ({ "5/4", "3/2" }));
    EXPECT_EQ (lattice.points[0].pitchIndex, 1);
    EXPECT_EQ (lattice.points[0].colour, juce::Colours::green);
    EXPECT_EQ (lattice.points[1].pitchIndex, 3);
    EXPECT_EQ (lattice.points[1].colour, juce::Colours::white);   // past the end of the colours
}

TEST (LatticePoints, EdgesJoinPointsOnePrimeStepApart)
{
    // On screen 1/1 is at (400, 300), 5/4 at (400, 300 − 40 × 3) = (400, 180), 3/2 at (520, 300)
    // and 7/4 at (400 + 13 × 3, 300 − 11 × 3) = (439, 267). The expected edges are listed in order
    // of the pair's point indices.
    const auto lattice = placed ({ "1/1", "5/4", "3/2", "7/4", "15/8" });

    // 5/4 and 3/2 are no single step apart; 15/8 is one step from both of them.
    const std::vector<Polyline> expected {
        { { 400, 300 }, { 400, 180 } },   // 1/1 - 5/4
        { { 400, 300 }, { 520, 300 } },   // 1/1 - 3/2
        { { 400, 300 }, { 439, 267 } },   // 1/1 - 7/4
        { { 400, 180 }, { 520, 180 } },   // 5/4 - 15/8
        { { 520, 300 }, { 520, 180 } },   // 3/2 - 15/8
    };
    EXPECT_EQ (polylinesOf (lattice.getEdges()), expected);
}

TEST (LatticePoints, GroupsTakeOnlyTheFirstPointOfAPlace)
{
    // 3/2, 3/1, 6/1 and 3/4 share the place (40, 0), so only 3/2 enters a group. 1/1, 5/4 and
    // 25/16 are linked by single 5 steps and 3/2 is one 3 step from 1/1, while 9/7 at (67, 11) is
    // one step from none of them and stands alone.
    const auto lattice = placed ({ "3/2", "3/1", "6/1", "3/4", "1/1", "5/4", "25/16", "9/7" });
    const auto groups = lattice.findGroups();

    // Groups, and the points within each, are expected in the order of the texts.
    ASSERT_EQ (groups.size(), 2u);
    EXPECT_EQ (labelsOf (groups[0]), juce::StringArray ({ "3/2", "1/1", "5/4", "25/16" }));
    EXPECT_EQ (labelsOf (groups[1]), juce::StringArray ({ "9/7" }));
}

TEST (LatticePoints, OneGroupIsItsOwnNeighbourWithAnEmptyPath)
{
    // 1/1, 3/2 and 9/8 lie on one row at x 400, 520 and 640, each one 3 step from the next, so
    // they form one group whose centroid is their mean, (520, 300).
    const auto lattice = placed ({ "1/1", "3/2", "9/8" });
    const auto groups = lattice.findGroups();
    ASSERT_EQ (groups.size(), 1u);

    const auto centroids = LatticePoints::getCentroids (groups);
    EXPECT_EQ (centroids, std::vector<P> ({ { 520, 300 } }));
    // With a single centroid the only pair left is the group with itself, (0, 0).
    EXPECT_EQ (LatticePoints::findNearestGroupPairs (centroids), (std::vector<std::pair<size_t, size_t>> { { 0, 0 } }));

    // Joined to itself, the path is one zero-length line on 1/1.
    const auto path = lattice.getConnectingPath (groups[0], groups[0], latticeScale);
    EXPECT_EQ (polylinesOf (path), std::vector<Polyline> ({ { { 400, 300 }, { 400, 300 } } }));
}

TEST (LatticePoints, ASecondGroupIsJoinedFromItsClosestPoint)
{
    // 25/16 is two 5 steps from 1/1, at (0, −80) or (400, 60) on screen, and no point of the first
    // group is one step from it.
    auto lattice = placed ({ "1/1", "3/2", "9/8", "25/16" });
    const auto groups = lattice.findGroups();
    ASSERT_EQ (groups.size(), 2u);

    const auto centroids = LatticePoints::getCentroids (groups);
    EXPECT_EQ (centroids, std::vector<P> ({ { 520, 300 }, { 400, 60 } }));
    EXPECT_EQ (LatticePoints::findNearestGroupPairs (centroids), (std::vector<std::pair<size_t, size_t>> { { 0, 1 } }));

    // 1/1 at (400, 300) is 240 px from 25/16 at (400, 60); 3/2 and 9/8 are further, as they also
    // differ in x.
    const auto [p, q] = LatticePoints::findClosestPoints (groups[0], groups[1]);
    EXPECT_EQ (p.label, "1/1");
    EXPECT_EQ (q.label, "25/16");

    // 1/1 has no odd factor: one straight line.
    EXPECT_EQ (polylinesOf (lattice.getConnectingPath (groups[0], groups[1], latticeScale)),
               std::vector<Polyline> ({ { { 400, 300 }, { 400, 60 } } }));

    // The whole picture: the two edges of the first group, then the connecting path.
    const auto path = lattice.calculate ({ "1/1", "3/2", "9/8", "25/16" }, {}, centre, latticeScale);
    EXPECT_EQ (polylinesOf (path), std::vector<Polyline> ({ { { 400, 300 }, { 520, 300 } },
                                                            { { 520, 300 }, { 640, 300 } },
                                                            { { 400, 300 }, { 400, 60 } } }));
}

TEST (LatticePoints, ConnectingPathsWalkThePrimesOfTheStartingPoint)
{
    // 15/8 lies at (40, −40), on screen (520, 180); it is one step from neither 1/1's place nor
    // any other point here, so each forms its own group.
    const auto lattice = placed ({ "15/8", "1/1" });
    const auto groups = lattice.findGroups();
    ASSERT_EQ (groups.size(), 2u);

    // 15/8 = 3 x 5 / 8: back along 3, back along 5, then the 8 (no direction), then the last line.
    const auto moves = lattice.getMoves (groups[0][0], groups[1][0]);
    ASSERT_EQ (moves.size(), 3u);
    EXPECT_EQ (moves[0].prime, 3u);  EXPECT_EQ (moves[0].direction, -1);
    EXPECT_EQ (moves[1].prime, 5u);  EXPECT_EQ (moves[1].direction, -1);
    EXPECT_EQ (moves[2].prime, 8u);  EXPECT_EQ (moves[2].direction, 1);

    // Tracing the moves: from (520, 180) the step back along 3 takes 40 × 3 off x to (400, 180),
    // the step back along 5 adds 40 × 3 to y, reaching (400, 300), the 8 adds a point without
    // moving, and the last line to 1/1 ends on (400, 300) again.
    EXPECT_EQ (polylinesOf (lattice.getConnectingPath (groups[0], groups[1], latticeScale)),
               std::vector<Polyline> ({ { { 520, 180 }, { 400, 180 }, { 400, 300 }, { 400, 300 }, { 400, 300 } } }));

    // Primes found only at the far end get no moves.
    EXPECT_TRUE (lattice.getMoves (groups[1][0], groups[0][0]).empty());
}

TEST (LatticePoints, GroupsSharingACentroidArePairedWithEachOtherNotThemselves)
{
    // 1/1 alone, and a ring of sixteen points two steps around it, none a step from 1/1:
    // both groups have their centroid on 1/1.
    const auto lattice = placed ({ "1/1", "9/8", "45/32", "225/128", "75/64", "25/16", "25/24", "25/18", "10/9",
                                   "16/9", "64/45", "256/225", "128/75", "32/25", "48/25", "36/25", "9/5" });
    const auto groups = lattice.findGroups();
    ASSERT_EQ (groups.size(), 2u);
    // The second group holds all sixteen ring points, none a neighbour of another across to 1/1.
    ASSERT_EQ (groups[1].size(), 16u);

    const auto centroids = LatticePoints::getCentroids (groups);
    // Both centroids fall on 1/1, a distance of zero apart.
    EXPECT_EQ (centroids[0], centroids[1]);
    // Even at zero distance the expected pair is the two groups, (0, 1), and not a group with
    // itself.
    EXPECT_EQ (LatticePoints::findNearestGroupPairs (centroids), (std::vector<std::pair<size_t, size_t>> { { 0, 1 } }));
}

TEST (LatticePoints, NothingToPlaceGivesNothing)
{
    LatticePoints lattice;
    // Empty input, and input with no readable text, both give an empty path and no points; no
    // centroids give no pairs.
    EXPECT_TRUE (lattice.calculate ({}, {}, centre, latticeScale).isEmpty());
    EXPECT_TRUE (lattice.points.empty());

    EXPECT_TRUE (lattice.calculate ({ "700c", "=3/2", "1.5" }, {}, centre, latticeScale).isEmpty());
    EXPECT_TRUE (lattice.points.empty());
    EXPECT_TRUE (LatticePoints::findNearestGroupPairs ({}).empty());
}

TEST (LatticePoints, AnyTextIsReadOrRefusedWithoutTrouble)
{
    // Pitch texts come from files and databases: whatever they hold, the lattice places what it
    // can and refuses the rest.
    juce::Random random (20261216);
    // The characters readRatio looks at, plus backslash, tab, letters and brackets found in other
    // pitch forms.
    const juce::String alphabet ("0123456789/=.-+ eE()c\\x\t");
    juce::StringArray texts;

    // Each text has 0 to 15 characters; about one in eight is a code point from 1 to 0x2fff, the
    // rest come from the alphabet. The fixed seed makes a failing text come back on every run.
    for (int i = 0; i < 3000; ++i)
    {
        juce::String text;
        const auto length = random.nextInt (16);

        for (int k = 0; k < length; ++k)
            text += random.nextInt (8) == 0 ? juce::String::charToString ((juce::juce_wchar) (1 + random.nextInt (0x2fff)))
                                            : juce::String::charToString (alphabet[random.nextInt (alphabet.length())]);

        // Anything accepted must hold a slash or be digits alone, so no decimal, exponent or cents
        // text passes as a whole number.
        if (const auto ratio = LatticePoint::readRatio (text))
            EXPECT_TRUE (text.containsChar ('/') || text.containsOnly ("0123456789")) << text;

        texts.add (text);
    }

    LatticePoints lattice;
    // calculate must return on all 3000 texts and place at most one point for each.
    lattice.calculate (texts, {}, centre, latticeScale);
    EXPECT_LE (lattice.points.size(), (size_t) texts.size());
}

TEST (LatticePoints, PointsSharingAPlaceDrawEachEdgeOnce)
{
    // 3/2, 3/1 and 3/4 share a place one step from 1/1 and 2/1: one line joins the two places,
    // drawn when its first pair of points is met.
    const auto lattice = placed ({ "3/2", "1/1", "3/1", "2/1", "3/4", "5/4" });

    // The pairs 3/1–2/1 and 3/4–1/1 would repeat the line from (520, 300) to (400, 300) and add
    // nothing; 5/4 at (400, 180) is one 5 step above 1/1.
    const std::vector<Polyline> expected {
        { { 520, 300 }, { 400, 300 } },   // 3/2 - 1/1
        { { 400, 300 }, { 400, 180 } },   // 1/1 - 5/4
    };
    EXPECT_EQ (polylinesOf (lattice.getEdges()), expected);
}
