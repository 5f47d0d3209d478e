/*
 * Checks the fixed ratio tables from PrimeLimitRatioTable: their sizes, their first and last
 * entries, that every term is small and reduced, which table a ratio falls in, how concatenated<N>
 * joins them, and how RadialGraphTools::primeLimitTables mirrors them. The helpers treat a table
 * as a vector of numerator/denominator pairs, and everyTable gathers tables 0 to 8 so that index k
 * matches table<k>().
 */
#include <gtest/gtest.h>

#include <numeric>

#include "ui/views/PrimeLimitRatioTable.h"
#include "ui/views/RadialGraphTools.h"

namespace
{
    using Table = PrimeLimitRatioTable::Table;

    bool contains (const Table& table, int numerator, int denominator)
    {
        // Both terms must match exactly, so an unreduced 4/2 would not count as 2/1.
        return std::any_of (table.begin(), table.end(), [=] (const auto& r)
                            { return r.numerator == numerator && r.denominator == denominator; });
    }

    std::vector<Table> everyTable()
    {
        return { PrimeLimitRatioTable::table<0>(), PrimeLimitRatioTable::table<1>(), PrimeLimitRatioTable::table<2>(),
                 PrimeLimitRatioTable::table<3>(), PrimeLimitRatioTable::table<4>(), PrimeLimitRatioTable::table<5>(),
                 PrimeLimitRatioTable::table<6>(), PrimeLimitRatioTable::table<7>(), PrimeLimitRatioTable::table<8>() };
    }

    // Prints the entries from `from` up to `from + count - 1` as "n/d", joined by spaces; the
    // range stops at the table's end, so an overlong count gives fewer entries.
    juce::String listed (const Table& table, size_t from, size_t count)
    {
        juce::StringArray texts;

        for (size_t i = from; i < from + count && i < table.size(); ++i)
            texts.add (juce::String (table[i].numerator) + "/" + juce::String (table[i].denominator));

        return texts.joinIntoString (" ");
    }
}

TEST (PrimeLimitRatioTable, EntryCounts)
{
    const auto tables = everyTable();
    const size_t expected[] = { 20, 181, 795, 2257, 4287, 6813, 9281, 12125, 13821 };

    for (size_t k = 0; k < tables.size(); ++k)
        EXPECT_EQ (tables[k].size(), expected[k]) << "table " << k;

    // concatenated<N> holds tables 0 to N-1: 20 + 181 = 201 for N = 2, and the first eight counts
    // sum to 35759.
    EXPECT_EQ (PrimeLimitRatioTable::concatenated<2>().size(), 201u);
    EXPECT_EQ (PrimeLimitRatioTable::concatenated<8>().size(), 35759u);
}

TEST (PrimeLimitRatioTable, BeginningsAndEnds)
{
    const auto powersOfTwo = PrimeLimitRatioTable::table<0>();
    // Duplicates are kept: 1/1 appears twice here, and 3/1 and 1/3 appear twice in table 1. In the
    // stretches listed, each ratio is followed by its reciprocal.
    EXPECT_EQ (listed (powersOfTwo, 0, 6), "1/1 1/1 2/1 1/2 4/1 1/4");

    const auto threes = PrimeLimitRatioTable::table<1>();
    EXPECT_EQ (listed (threes, 0, 8), "1/1 3/1 1/3 3/1 1/3 6/1 1/6 3/2");
    EXPECT_EQ (listed (threes, threes.size() - 4, 4), "729/256 256/729 729/512 512/729");
}

TEST (PrimeLimitRatioTable, ConcatenationsJoinTheEarlierTablesInOrder)
{
    const auto tables = everyTable();
    const auto joined = PrimeLimitRatioTable::concatenated<5>();
    Table expected;

    for (size_t k = 0; k < 5; ++k)
        expected.insert (expected.end(), tables[k].begin(), tables[k].end());

    ASSERT_EQ (joined.size(), expected.size());
    EXPECT_TRUE (std::equal (joined.begin(), joined.end(), expected.begin(), [] (const auto& a, const auto& b)
                             { return a.numerator == b.numerator && a.denominator == b.denominator; }));
}

TEST (PrimeLimitRatioTable, TermsAreSmallAndInLowestTerms)
{
    for (const auto& table : everyTable())
    {
        for (const auto& r : table)
        {
            ASSERT_GE (r.numerator, 1);
            ASSERT_GE (r.denominator, 1);
            ASSERT_LT (r.numerator, 1000);
            ASSERT_LT (r.denominator, 1000);
            // The gcd is 1 only for reduced fractions; 6/4, for example, would give 2 and fail.
            ASSERT_EQ (std::gcd (r.numerator, r.denominator), 1) << r.numerator << "/" << r.denominator;
        }
    }
}

TEST (PrimeLimitRatioTable, RatiosLandInTheTableOfTheirLargestPrime)
{
    const auto tables = everyTable();

    EXPECT_TRUE (contains (tables[0], 2, 1));

    for (size_t k = 1; k < tables.size(); ++k)
        EXPECT_FALSE (contains (tables[k], 2, 1)) << "table " << k;

    // 15/8 uses primes 2, 3 and 5 and lies in table 2 but not table 1, and 35/32 uses 2, 5 and 7
    // and lies in table 3. So table k takes ratios whose largest prime is the (k+1)th prime.
    EXPECT_TRUE (contains (tables[2], 15, 8));
    EXPECT_TRUE (contains (tables[3], 35, 32));
    EXPECT_FALSE (contains (tables[1], 15, 8));
}

TEST (PrimeLimitRatioTable, TheToolsShareTablesOneToEight)
{
    const auto tables = everyTable();
    size_t total = 0;

    for (size_t e = 0; e < RadialGraphTools::primeLimitTables.size(); ++e)
    {
        // Tool table e mirrors table e + 1 and leaves out table 0. The 49560 total is 35759 - 20 +
        // 13821, the sum of tables 1 to 8.
        EXPECT_EQ (RadialGraphTools::primeLimitTables[e].size(), tables[e + 1].size());
        EXPECT_FALSE (contains (RadialGraphTools::primeLimitTables[e], 2, 1));
        total += RadialGraphTools::primeLimitTables[e].size();
    }

    EXPECT_EQ (total, 49560u);
}
