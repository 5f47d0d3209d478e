#include "model/PlainDecimal.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace
{
    std::optional<double> readWithFromChars (const std::string& text)
    {
        double value = 0.0;
        const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);

        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;

        return value;
    }

    std::string writeWithToChars (double value)
    {
        char buffer[400];
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed);
        return { buffer, result.ptr };
    }

    bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof (double)) == 0; }

    /** Checks a text that read() takes against std::from_chars, to the bit; returns whether
        read() took it. */
    bool expectReadLikeFromChars (const std::string& text)
    {
        const auto fast = PlainDecimal::read (text);

        if (! fast.has_value())
            return false;

        const auto reference = readWithFromChars (text);
        EXPECT_TRUE (reference.has_value()) << text;

        if (reference.has_value())
        {
            EXPECT_TRUE (sameBits (*fast, *reference)) << text;
        }

        return true;
    }

    /** Checks write() against std::to_chars: a value whose text has at most six decimals and that
        is below 1e9 in size is written as to_chars writes it, any other one is left to it.
        Returns whether write() took the value. */
    bool expectWriteLikeToChars (double value)
    {
        const auto reference = writeWithToChars (value);
        const auto point = reference.find ('.');
        const auto decimals = point == std::string::npos ? 0 : reference.size() - point - 1;
        const bool fitsTheFastPath = std::abs (value) < 1e9 && decimals <= 6;

        char buffer[PlainDecimal::maxWrittenLength];
        auto* end = PlainDecimal::write (value, buffer);
        EXPECT_EQ (end != nullptr, fitsTheFastPath) << reference;

        if (end != nullptr)
        {
            EXPECT_EQ (std::string (buffer, end), reference) << value;
        }

        return end != nullptr;
    }
}

TEST (PlainDecimal, ReadsOnlyShortPlainDecimals)
{
    const struct
    {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        { "100.0", 100.0 }, { "701.955", 701.955 }, { "-88.00000", -88.0 }, { "261.", 261.0 }, { ".5", 0.5 },
        { "-.5", -0.5 }, { "5", 5.0 }, { "0100.50", 100.5 }, { "123456789012345.", 123456789012345.0 },
        { "1234567890123456.", std::nullopt },   // more than 15 digits: left to the general reader
        { "", std::nullopt }, { ".", std::nullopt }, { "-", std::nullopt }, { "-.", std::nullopt },
        { "+5.5", std::nullopt }, { "1.2.3", std::nullopt }, { "1e3", std::nullopt }, { "1.5e3", std::nullopt },
        { "--5.", std::nullopt }, { "nan.", std::nullopt }, { "inf.", std::nullopt }, { "1,5", std::nullopt },
        { "5. ", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (PlainDecimal::read (c.text), c.value);
    }

    const auto negativeZero = PlainDecimal::read ("-0.000");
    ASSERT_TRUE (negativeZero.has_value());
    EXPECT_TRUE (std::signbit (*negativeZero));
}

TEST (PlainDecimal, ReadsAsFromCharsToTheBit)
{
    std::mt19937_64 random (42);
    const std::string alphabet = "0123456789.-";

    // Random decimals of every length up to the limit, and texts mixing points and signs anywhere.
    // Every decimal of up to 15 digits takes the fast path.
    int taken = 0;

    for (int i = 0; i < 200000; ++i)
    {
        std::string text;

        if (random() % 2 == 0)
            text += '-';

        const auto numDigits = (int) (random() % 17) + 1;
        const auto point = (int) (random() % (unsigned) (numDigits + 1));

        for (int d = 0; d < numDigits; ++d)
        {
            if (d == point)
                text += '.';

            text += (char) ('0' + random() % 10);
        }

        const bool fast = expectReadLikeFromChars (text);
        EXPECT_EQ (fast, numDigits <= 15) << text;
        taken += fast ? 1 : 0;

        std::string scrambled;
        for (int c = (int) (random() % 8); --c >= 0;)
            scrambled += alphabet[random() % alphabet.size()];

        taken += expectReadLikeFromChars (scrambled) ? 1 : 0;
    }

    EXPECT_GT (taken, 150000);
}

TEST (PlainDecimal, WritesAsToChars)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        { 100.0, "100" }, { 701.955, "701.955" }, { -88.0, "-88" }, { 0.5, "0.5" }, { -0.5, "-0.5" }, { 0.0, "0" },
        { -0.0, "-0" }, { 1206.54826, "1206.54826" }, { 0.000001, "0.000001" }, { 999999999.999999, "999999999.999999" },
    };

    for (const auto& c : cases)
    {
        char buffer[PlainDecimal::maxWrittenLength];
        auto* end = PlainDecimal::write (c.value, buffer);
        ASSERT_NE (end, nullptr) << c.text;
        EXPECT_EQ (std::string (buffer, end), c.text);
        EXPECT_EQ (std::string (buffer, end), writeWithToChars (c.value));
    }

    // Values that need more than six places, or are too large, are left to std::to_chars.
    for (const auto value : { 0.1234567, 1.0 / 3.0, 1e9, -1e12, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), 1e-7, 5e-324 })
    {
        char buffer[PlainDecimal::maxWrittenLength];
        EXPECT_EQ (PlainDecimal::write (value, buffer), nullptr) << value;
    }
}

TEST (PlainDecimal, WritesAsToCharsForManyValues)
{
    std::mt19937_64 random (7);
    int taken = 0;

    for (int i = 0; i < 200000; ++i)
    {
        // Decimals with up to eight places (so some need more than six) of every size up to the
        // limit and beyond, their neighbouring doubles, and arbitrary doubles.
        const auto places = (int) (random() % 9);
        const auto digits = (double) (random() % 2000000000000000ull);
        const auto decimal = (random() % 2 == 0 ? -1.0 : 1.0) * digits / std::pow (10.0, places + (int) (random() % 8));

        for (const auto value : { decimal, std::nextafter (decimal, 0.0), std::nextafter (decimal, 1e300) })
            taken += expectWriteLikeToChars (value) ? 1 : 0;

        // The usual cents: up to six places, below the limit.
        const auto usual = (double) (random() % 1000000000000000ull) / std::pow (10.0, (int) (random() % 7));

        for (const auto value : { usual, -usual, std::nextafter (usual, 0.0) })
            taken += expectWriteLikeToChars (value) ? 1 : 0;

        const auto bits = random();
        double arbitrary;
        std::memcpy (&arbitrary, &bits, sizeof (double));
        taken += expectWriteLikeToChars (arbitrary) ? 1 : 0;
        taken += expectWriteLikeToChars (std::ldexp ((double) (bits >> 11), -(int) (random() % 80))) ? 1 : 0;
    }

    EXPECT_GT (taken, 50000);
}

namespace
{
    std::optional<std::string> shortestOf (const std::string& text)
    {
        char buffer[PlainDecimal::maxWrittenLength];

        if (auto* end = PlainDecimal::writeShortestOf (text, buffer))
            return std::string (buffer, end);

        return std::nullopt;
    }

    /** What write() gives for the value that read() gives, where both take it. */
    std::optional<std::string> writtenAfterRead (const std::string& text)
    {
        const auto value = PlainDecimal::read (text);
        char buffer[PlainDecimal::maxWrittenLength];

        if (! value.has_value())
            return std::nullopt;

        if (auto* end = PlainDecimal::write (*value, buffer))
            return std::string (buffer, end);

        return std::nullopt;
    }
}

TEST (PlainDecimal, WritesTheShortestTextOfATextItself)
{
    const struct
    {
        const char* text;
        std::optional<std::string> shortest;
    } cases[] = {
        { "100.0", "100" }, { "701.955", "701.955" }, { "-88.00000", "-88" }, { "261.", "261" }, { ".5", "0.5" },
        { "-.25", "-0.25" }, { "007.50", "7.5" }, { "-0.0", "-0" }, { "0", "0" }, { "5", "5" },
        { "0.000001", "0.000001" }, { "999999999.999999", "999999999.999999" }, { "000000000100.5", "100.5" },
        { "1206.548260000", "1206.54826" },
        // More than six places or nine whole digits, more than 15 digits, or no plain decimal at all.
        { "0.0000001", std::nullopt }, { "1000000000.5", std::nullopt }, { "1234567890123456.", std::nullopt },
        { "1.2345678", std::nullopt }, { "1.5e3", std::nullopt }, { "", std::nullopt }, { ".", std::nullopt },
        { "-", std::nullopt }, { "-.", std::nullopt }, { "+5.5", std::nullopt }, { "1.2.3", std::nullopt },
        { "--5.", std::nullopt }, { "5. ", std::nullopt }, { "1,5", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (shortestOf (c.text), c.shortest);

        if (c.shortest.has_value())
        {
            EXPECT_EQ (c.shortest, writtenAfterRead (c.text));
        }
    }
}

TEST (PlainDecimal, ShortestTextOfATextIsWhatReadThenWriteGive)
{
    std::mt19937_64 random (11);
    const std::string alphabet = "00000123456789.-";
    int written = 0;

    // Random decimals with runs of leading and trailing zeros, and texts mixing points and signs.
    for (int i = 0; i < 200000; ++i)
    {
        std::string text;

        if (random() % 2 == 0)
            text += '-';

        text.append (random() % 4, '0');
        const auto numDigits = (int) (random() % 14) + 1;
        const auto point = (int) (random() % (unsigned) (numDigits + 2));

        for (int d = 0; d < numDigits; ++d)
        {
            if (d == point)
                text += '.';

            text += (char) ('0' + random() % 10);
        }

        text.append (random() % 5, random() % 3 == 0 ? '1' : '0');

        std::string scrambled;
        for (int c = (int) (random() % 8); --c >= 0;)
            scrambled += alphabet[random() % alphabet.size()];

        for (const auto& t : { text, scrambled })
        {
            const auto shortest = shortestOf (t);

            if (shortest.has_value())
            {
                EXPECT_EQ (shortest, writtenAfterRead (t)) << t;
                ++written;
            }
            else
            {
                // Left to the conversions only where write() does not take the value either.
                EXPECT_EQ (writtenAfterRead (t), std::nullopt) << t;
            }
        }
    }

    EXPECT_GT (written, 100000);
}
