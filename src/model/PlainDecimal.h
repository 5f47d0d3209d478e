#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

/*
    Exact conversions between doubles and short plain decimals ("-701.955", "100"), the common form
    of the cents in Scala files. std::from_chars and std::to_chars handle every form at the cost of
    a few hundred operations per number; these handle the short ones in a few dozen, with the very
    same results, and leave every other text or value to them (the caller falls back).
*/
namespace PlainDecimal
{
    /** Every power of ten up to 1e22 is exact in a double. */
    inline constexpr double powersOfTen[] = { 1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

    /** The value of a decimal given as all its digits, read as one whole number, and the count of
        them after the point, for a reader that gathers the digits as it scans. When that number
        (up to 2^53) and the power of ten below it are both exact doubles, their quotient is the
        decimal's value rounded once, to nearest: what a correct reader gives. Empty otherwise. */
    inline std::optional<double> fromDigits (std::uint64_t digits, int numDecimals) noexcept
    {
        constexpr std::uint64_t largestExactInteger = std::uint64_t { 1 } << 53;
        constexpr int numPowers = (int) (sizeof (powersOfTen) / sizeof (powersOfTen[0]));

        if (digits > largestExactInteger || numDecimals < 0 || numDecimals >= numPowers)
            return std::nullopt;

        return (double) digits / powersOfTen[numDecimals];
    }

    /** The value of a text made only of an optional "-", digits and at most one ".", with at least
        one and at most 15 digits, exactly as std::from_chars reads it; empty for any other text. */
    std::optional<double> read (std::string_view text) noexcept;

    /** Room that write() may need: a sign, nine digits, a point and six decimals. */
    constexpr int maxWrittenLength = 17;

    /** Writes what std::to_chars (value, std::chars_format::fixed) writes, the shortest fixed
        notation that reads back as the value, when that has at most six decimals and the value is
        below 1e9 in size; returns the end of the text, or nullptr (nothing written) otherwise. */
    char* write (double value, char* buffer) noexcept;

    /** For a text that read() takes, writes what write (*read (text)) writes, straight from its
        digits (leading zeros of the whole part and trailing zeros of the decimals dropped), when
        that is at most six decimals and nine whole digits; returns the end of the text, or nullptr
        (nothing written) for any other text. A reader that only wants a value's shortest text
        spares the conversions both ways. */
    char* writeShortestOf (std::string_view text, char* buffer) noexcept;
}
