/*
 * Checks RadialGraphSnapping, which turns a drag angle on the radial graph, or a typed pitch, into
 * text. The text is snapped to the nearest allowed ratio, snapped to an equal division of the
 * period, or left free in cents or as a plain number. buildSnapRatios turns the shared prime-limit
 * tables into a list of ratios ascending up to the period. dragText and nearestRatio pick from
 * that list, and forceSnapText moves a typed pitch onto it or onto the division grid. Stored
 * settings that lie outside their ranges are clamped where they are used.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ui/views/RadialGraphMaths.h"
#include "ui/views/RadialGraphSnapping.h"
#include "ui/views/RadialGraphTools.h"

using namespace RadialGraphSnapping;

namespace
{
    constexpr double twoPi = RadialGraphMaths::twoPi;

    std::vector<SnapRatio> ratiosFor (double period, int primeLimit)
    {
        return buildSnapRatios (RadialGraphTools::primeLimitTables, period, primeLimit);
    }

    juce::String text (SnapRatio r) { return ratioText (r); }

    /** The clockwise angle at which a drag reads the ratio z under this period. */
    double angleOf (double z, double period) { return twoPi * std::log (z) / std::log (period); }
}

//==============================================================================
TEST (RadialGraphSnapping, AllowedRatiosForTheOctave)
{
    // Limit index 0 picks the first tool table; with a 2/1 period it leaves 12 ratios, from 1/1 up
    // to 243/128.
    const auto threes = ratiosFor (2.0, 0);
    ASSERT_EQ (threes.size(), 12u);
    EXPECT_EQ (text (threes.front()), "1/1");
    EXPECT_EQ (text (threes.back()), "243/128");

    const auto seventeens = ratiosFor (2.0, 5);
    ASSERT_EQ (seventeens.size(), 3325u);
    EXPECT_EQ (text (seventeens.back()), "935/468");

    // Entries ascend by value; equal neighbours are allowed.
    for (size_t i = 1; i < seventeens.size(); ++i)
        ASSERT_LE (valueOf (seventeens[i - 1]), valueOf (seventeens[i]));
}

TEST (RadialGraphSnapping, PeriodsDecideTheTopOfTheList)
{
    // A period of 3 lets 3/1 itself in; a period below 1, or NaN, leaves nothing.
    EXPECT_EQ (text (ratiosFor (3.0, 0).back()), "3/1");
    EXPECT_TRUE (ratiosFor (0.5, 5).empty());
    EXPECT_TRUE (ratiosFor (std::nan (""), 5).empty());

    const auto unison = ratiosFor (1.0, 7);
    ASSERT_FALSE (unison.empty());

    // With period 1 only the unison fits, possibly several times, so each entry is checked.
    for (const auto& r : unison)
        EXPECT_EQ (text (r), "1/1");
}

TEST (RadialGraphSnapping, StoredSettingsAreLimitedWhereUsed)
{
    // A prime limit from a file that lies outside the tables uses the nearest table.
    EXPECT_EQ (ratiosFor (2.0, -4).size(), ratiosFor (2.0, 0).size());
    // Limits below 0 act as 0, and limits above 7 act as 7, the last of the eight tables.
    EXPECT_EQ (ratiosFor (2.0, 99).size(), ratiosFor (2.0, 7).size());

    // limitEdoCount raises counts below 3 to 3. limitNumberOfHarmonics caps at 64 and turns -1
    // into 5. edoText uses the raised count too, so a count of 0 is written as 3.
    EXPECT_EQ (limitEdoCount (2), 3);
    EXPECT_EQ (limitEdoCount (-7), 3);
    EXPECT_EQ (limitEdoCount (19), 19);
    EXPECT_EQ (limitNumberOfHarmonics (2000000000), 64);
    EXPECT_EQ (limitNumberOfHarmonics (-1), 5);
    EXPECT_EQ (limitNumberOfHarmonics (12), 12);

    EXPECT_EQ (edoText (0.0, 0), "0\\3");
}

TEST (RadialGraphSnapping, EdoTexts)
{
    struct Case { double fractionOfTurn; int count; const char* expected; };
    // The step is the turn fraction times the count, rounded to nearest. 7/12 + 0.04 gives 7.48
    // steps, so 7; 7.5001 gives 8. A turn fraction of 0.999 gives 11.988 steps, written as 12\12
    // rather than wrapped to 0\12.
    const Case cases[] = {
        { 7.0 / 12.0, 12, "7\\12" },
        { 7.0 / 12.0 + 0.04, 12, "7\\12" },
        { 7.5001 / 12.0, 12, "8\\12" },          // past the half: up
        { 0.0, 12, "0\\12" },
        { 0.999, 12, "12\\12" },                 // close to the end of the turn
        { 0.25, 19, "5\\19" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (edoText (c.fractionOfTurn * twoPi, c.count), c.expected) << c.fractionOfTurn;
}

TEST (RadialGraphSnapping, PrimeLimitDragsSnapToTheNearestRatio)
{
    const auto ratios = ratiosFor (2.0, 5);

    // dragged turns a ratio into its angle so the cases read as ratios. true asks for cents when
    // nothing snaps, and 12 is the division count.
    auto dragged = [&] (double z) { return dragText (angleOf (z, 2.0), 2.0, SnapMode::PrimeLimit, true, 12, ratios); };

    EXPECT_EQ (dragText (0.0, 2.0, SnapMode::PrimeLimit, true, 12, ratios), "1/1");   // exactly 12 o'clock
    EXPECT_EQ (dragged (1.5), "3/2");
    EXPECT_EQ (dragged (1.25), "5/4");

    // Just below 12 o'clock: the last entry until the midpoint between it and 2, then 1/1.
    const double last = valueOf (ratios.back());
    // The switch happens at the midpoint in value: halfway between the last entry and 2, the drag
    // turns from that entry to the next period's 1/1.
    EXPECT_EQ (dragged ((last + 2.0) / 2.0 - 1.0e-4), "935/468");
    EXPECT_EQ (dragged ((last + 2.0) / 2.0 + 1.0e-4), "1/1");

    const auto threes = ratiosFor (2.0, 0);
    EXPECT_EQ (nearestRatio (1.99, 2.0, threes).has_value(), true);
    // 1.99 is nearer 2 than 243/128 ≈ 1.898 and so reads 1/1; 1.9 is nearer 243/128.
    EXPECT_EQ (text (*nearestRatio (1.99, 2.0, threes)), "1/1");
    EXPECT_EQ (text (*nearestRatio (1.9, 2.0, threes)), "243/128");
}

TEST (RadialGraphSnapping, TiesGoToTheHigherRatio)
{
    const std::vector<SnapRatio> ratios { { 1, 1 }, { 5, 4 }, { 3, 2 } };
    // 1.375 is exactly midway between 1.25 and 1.5.
    EXPECT_EQ (text (*nearestRatio (1.375, 2.0, ratios)), "3/2");
    EXPECT_EQ (text (*nearestRatio (1.3749, 2.0, ratios)), "5/4");
}

TEST (RadialGraphSnapping, WithoutAllowedRatiosADragDoesNotSnap)
{
    EXPECT_FALSE (nearestRatio (1.5, 2.0, {}).has_value());
    // With no allowed ratios, 3/2's angle reads free, in cents.
    EXPECT_EQ (dragText (angleOf (1.5, 2.0), 2.0, SnapMode::PrimeLimit, true, 12, {}), "701.955c");
}

TEST (RadialGraphSnapping, FreeDragTexts)
{
    struct Case { double fractionOfTurn; bool asCents; const char* expected; };
    const Case cases[] = {
        { 0.25, true, "300c" },   { 0.25, false, "1.18921" },
        { 0.5,  true, "600c" },   { 0.5,  false, "1.41421" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dragText (c.fractionOfTurn * twoPi, 2.0, SnapMode::Off, c.asCents, 12, {}), c.expected);

    EXPECT_EQ (freeText (1.5, true), "701.955c");
    EXPECT_EQ (freeText (1.5, false), "1.5");

    // A stored mode that names no snapping writes the free text too.
    EXPECT_EQ (dragText (0.5 * twoPi, 2.0, (SnapMode) 7, true, 12, {}), "600c");
}

//==============================================================================
TEST (RadialGraphSnapping, ForceSnapToEqualDivisions)
{
    struct Case { const char* pitch; const char* expected; };
    // Pitches are read as ratios, cents, divisions, "=" expressions or plain numbers, folded into
    // the first period and rounded to the nearest step. 9/4 folds to 9/8, about 204 cents, which
    // is step 2; 1/2 folds to 1/1.
    const Case cases[] = {
        { "3/2", "7\\12" }, { "701c", "7\\12" }, { "5/4", "4\\12" }, { "7\\12", "7\\12" },
        { "=3/2", "7\\12" }, { "9/4", "2\\12" },   // folded into the first period
        { "1/2", "0\\12" }, { "1.5", "7\\12" },    // a plain number reads as itself
    };

    for (const auto& c : cases)
        EXPECT_EQ (forceSnapText (c.pitch, 2.0, SnapMode::EDO, 12, {}).value_or ("none"), c.expected) << c.pitch;
}

TEST (RadialGraphSnapping, ForceSnapToPrimeLimitRoundsUpwards)
{
    const auto ratios = ratiosFor (2.0, 5);
    const double target = std::pow (2.0, 701.0 / 1200.0);

    // The expected text is found separately here: the smallest allowed ratio at or above 701
    // cents.
    const SnapRatio* smallest = nullptr;

    for (const auto& r : ratios)
        if ((double) valueOf (r) >= target && (smallest == nullptr || valueOf (r) < valueOf (*smallest)))
            smallest = &r;

    ASSERT_NE (smallest, nullptr);
    EXPECT_EQ (forceSnapText ("701c", 2.0, SnapMode::PrimeLimit, 12, ratios).value_or ("none"), text (*smallest));
    EXPECT_EQ (forceSnapText ("3/2", 2.0, SnapMode::PrimeLimit, 12, ratios).value_or ("none"), "3/2");
}

TEST (RadialGraphSnapping, ForceSnapAtTheTopOfThePeriodWrapsToTheUnison)
{
    const auto threes = ratiosFor (2.0, 0);
    // 1190 cents lies above 243/128, the last entry, so no ratio is at or above it and the snap
    // wraps to the next period's 1/1.
    EXPECT_EQ (forceSnapText ("1190c", 2.0, SnapMode::PrimeLimit, 12, threes).value_or ("none"), "1/1");
}

TEST (RadialGraphSnapping, ForceSnapLeavesUnusableInputAlone)
{
    const auto ratios = ratiosFor (2.0, 5);

    // Empty, zero, unparsable, negative and zero-denominator pitches are refused in both modes.
    for (const auto* pitch : { "", "0/5", "=(1", "xyz", "-3/2", "1/0" })
        for (auto mode : { SnapMode::EDO, SnapMode::PrimeLimit })
            EXPECT_FALSE (forceSnapText (pitch, 2.0, mode, 12, ratios).has_value()) << "'" << pitch << "'";

    // A period of 1 or less, NaN or infinity gives nothing, as do mode Off and a prime-limit snap
    // with no ratios.
    for (double period : { 1.0, 0.5, 0.0, -2.0, std::nan (""), HUGE_VAL })
        for (auto mode : { SnapMode::EDO, SnapMode::PrimeLimit })
            EXPECT_FALSE (forceSnapText ("3/2", period, mode, 12, ratios).has_value()) << period;

    EXPECT_FALSE (forceSnapText ("3/2", 2.0, SnapMode::Off, 12, ratios).has_value());
    EXPECT_FALSE (forceSnapText ("3/2", 2.0, SnapMode::PrimeLimit, 12, {}).has_value());
}
