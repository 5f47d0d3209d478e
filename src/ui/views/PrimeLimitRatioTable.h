#pragma once

#include <array>
#include <cstddef>
#include <vector>

/**
    The just-intonation ratios allowed under each prime limit, for snapping a
    dragged pitch to the nearest such ratio.

    table<0>() holds the powers of two up to 512 and their reciprocals; table<k>()
    for k = 1 to 8 holds the ratios that contain the k-th odd prime (3, 5, 7, 11,
    13, 17, 19, 23) and otherwise only smaller primes, built by multiplying the
    numerators of all earlier tables by the powers of that prime. Every ratio is in
    lowest terms with both terms from 1 to 999; ratios come in reciprocal pairs and
    repetitions are kept (1/1 opens every table).

    concatenated<k>() is table<0>() to table<k - 1>() in order, for k = 2 to 8.

    The tables are pure functions of these rules. Building one table builds the
    ones below it once each (not once per use), so each call is linear in the
    entries it produces.
*/
class PrimeLimitRatioTable
{
public:
    struct PrimeLimitRatio
    {
        int numerator;
        int denominator;
    };

    using Table = std::vector<PrimeLimitRatio>;

    /** The odd primes of tables 1 to 8. */
    static constexpr std::array<int, 8> primes { 3, 5, 7, 11, 13, 17, 19, 23 };

    /** Terms of every ratio stay below this. */
    static constexpr int termLimit = 1000;

    template <int N>
    static Table table()
    {
        static_assert (N >= 0 && N <= 8, "there are tables 0 to 8");
        return std::move (buildTables (N)[(std::size_t) N]);
    }

    template <int N>
    static Table concatenated()
    {
        static_assert (N >= 2 && N <= 8, "concatenations join tables 0 to 1 up to 0 to 7");
        return join (buildTables (N - 1));
    }

    /** Tables 0 to lastTable (at most 8), each built once from the ones before it. */
    static std::vector<Table> buildTables (int lastTable);

    /** The tables one after the other, in order. */
    static Table join (const std::vector<Table>& tables);
};
