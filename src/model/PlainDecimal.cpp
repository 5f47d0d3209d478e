#include "model/PlainDecimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
    constexpr int maxReadDigits = 15;
    constexpr int maxWrittenDecimals = 6;
    constexpr double writableLimit = 1e9;
    constexpr int maxWrittenWholeDigits = 9;   // below writableLimit

    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
}

std::optional<double> PlainDecimal::read (std::string_view text) noexcept
{
    const bool negative = ! text.empty() && text.front() == '-';

    if (negative)
        text.remove_prefix (1);

    // Longer texts have too many digits (the count below then fits 64 bits whatever they are).
    if (text.size() > maxReadDigits + 1)
        return std::nullopt;

    std::uint64_t digits = 0;
    int numDigits = 0;
    int digitsBeforePoint = -1;

    for (const auto c : text)
    {
        if (c >= '0' && c <= '9')
        {
            digits = digits * 10 + (std::uint64_t) (c - '0');
            ++numDigits;
        }
        else if (c == '.' && digitsBeforePoint < 0)
        {
            digitsBeforePoint = numDigits;
        }
        else
        {
            return std::nullopt;
        }
    }

    if (numDigits == 0 || numDigits > maxReadDigits)
        return std::nullopt;

    // At most 15 digits: always exact (see fromDigits).
    const auto magnitude = *fromDigits (digits, digitsBeforePoint < 0 ? 0 : numDigits - digitsBeforePoint);
    return negative ? -magnitude : magnitude;
}

/*  Below 1e9 two decimals with at most six places lie at least 1e-6 apart, more than the gap
    between neighbouring doubles there, so at most one of them reads back as the value, and every
    other text that does needs more places and is longer: that one, found with the fewest places,
    is the shortest. Scaled by at most 1e6 the value stays below 1e15, where the product's rounding
    errors are far below the 0.5 that would make the rounding miss it; the division checks it
    exactly. */
char* PlainDecimal::write (double value, char* buffer) noexcept
{
    if (! (std::abs (value) < writableLimit))
        return nullptr;

    for (int decimals = 0; decimals <= maxWrittenDecimals; ++decimals)
    {
        const auto product = value * powersOfTen[decimals];
        const auto scaled = (std::int64_t) (product < 0 ? product - 0.5 : product + 0.5);   // the nearest whole number

        if ((double) scaled / powersOfTen[decimals] != value)
            continue;

        // The digits of the scaled value, with the point put in and a "0" before it if needed.
        char digits[20];
        const auto digitsEnd = std::to_chars (digits, digits + sizeof (digits), scaled < 0 ? -scaled : scaled).ptr;
        const auto numWholeDigits = (int) (digitsEnd - digits) - decimals;
        auto* end = buffer;

        if (std::signbit (value))
            *end++ = '-';

        if (numWholeDigits > 0)
            end = std::copy (digits, digits + numWholeDigits, end);
        else
            *end++ = '0';

        if (decimals > 0)
        {
            *end++ = '.';
            end = std::fill_n (end, std::max (-numWholeDigits, 0), '0');
            end = std::copy (digits + std::max (numWholeDigits, 0), digitsEnd, end);
        }

        return end;
    }

    return nullptr;
}

/*  A text of at most 15 digits reads as the double nearest to it, and no other decimal of at most
    15 digits reads as the same double. Below 1e9 and with at most six places, write() stops at the
    first count of places whose decimal reads back as the value: that decimal has at most 15
    digits, so it is the text's own, written without the zeros that do not change it. */
char* PlainDecimal::writeShortestOf (std::string_view text, char* buffer) noexcept
{
    // One pass that checks and copies at once: the texts are a few characters long, and separate
    // scans, copies or library calls per part would cost more than the text has.
    const auto* p = text.data();
    const auto* const end = p + text.size();
    auto* out = buffer;
    int numDigits = 0;

    if (p != end && *p == '-')
    {
        *out++ = '-';
        ++p;
    }

    // The whole part without its leading zeros, or "0".
    auto* const wholeStart = out;

    for (; p != end && isDigit (*p); ++p, ++numDigits)
    {
        if (out == wholeStart && *p == '0')
            continue;

        if (out - wholeStart == maxWrittenWholeDigits)
            return nullptr;

        *out++ = *p;
    }

    if (out == wholeStart)
        *out++ = '0';

    if (p != end)
    {
        if (*p++ != '.')
            return nullptr;

        // The decimals up to the last one that is not a zero; without any, no point either.
        auto* const point = out;
        auto* significantEnd = point;
        *point = '.';

        for (int place = 1; p != end && isDigit (*p); ++p, ++numDigits, ++place)
        {
            if (place > maxWrittenDecimals)
            {
                if (*p != '0')
                    return nullptr;

                continue;
            }

            point[place] = *p;

            if (*p != '0')
                significantEnd = point + place + 1;
        }

        if (p != end)
            return nullptr;

        out = significantEnd;
    }

    if (numDigits == 0 || numDigits > maxReadDigits)
        return nullptr;

    return out;
}
