#include "model/NumberText.h"

#include "model/PlainDecimal.h"

#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>
#include <string>

namespace
{
bool isBlank (char c)     { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit (char c)     { return c >= '0' && c <= '9'; }
char lowerCase (char c)   { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; }

bool startsWithWord (std::string_view text, size_t pos, const char* word)
{
    for (size_t i = 0; word[i] != 0; ++i)
        if (pos + i >= text.size() || lowerCase (text[pos + i]) != word[i])
            return false;

    return true;
}

/*  The digits of a decimal number without exponent, as one integer and the count of digits
    after the point, gathered on the way through the text: a short number then needs neither a
    copy of the text nor strtod (see PlainDecimal::fromDigits).
*/
struct DigitRun
{
    unsigned long long integer = 0;
    int count = 0;
    int numAfterPoint = 0;

    // Nineteen digits never overflow the integer; longer runs go to strtod anyway.
    static constexpr int maxCount = 19;

    void add (char digit) noexcept
    {
        if (++count <= maxCount)
            integer = integer * 10 + (unsigned long long) (digit - '0');
    }

    std::optional<double> readExactly() const noexcept
    {
        return count <= maxCount ? PlainDecimal::fromDigits (integer, numAfterPoint) : std::nullopt;
    }
};

// strtod reads with the decimal point of the C locale in force; this one is always "C".
locale_t cLocale()
{
    static const locale_t locale = newlocale (LC_ALL_MASK, "C", (locale_t) nullptr);
    return locale;
}
} // namespace

double NumberText::readLeading (std::string_view text, size_t* length) noexcept
{
    if (length != nullptr)
        *length = 0;

    size_t pos = 0;

    while (pos < text.size() && isBlank (text[pos]))
        ++pos;

    const auto numberStart = pos;
    bool negative = false;

    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';

    const auto finish = [&] (size_t end, double value)
    {
        if (length != nullptr)
            *length = end;

        return value;
    };

    if (startsWithWord (text, pos, "nan"))
        return finish (pos + 3, std::numeric_limits<double>::quiet_NaN());

    if (startsWithWord (text, pos, "inf"))
        return finish (pos + 3, negative ? -std::numeric_limits<double>::infinity()
                                         : std::numeric_limits<double>::infinity());

    // The digits are gathered into an integer on the way, for the short numbers read below
    // without strtod.
    DigitRun digits;

    while (pos < text.size() && isDigit (text[pos]))
        digits.add (text[pos++]);

    if (pos < text.size() && text[pos] == '.')
    {
        ++pos;

        while (pos < text.size() && isDigit (text[pos]))
        {
            digits.add (text[pos++]);
            ++digits.numAfterPoint;
        }
    }

    if (digits.count == 0)
        return 0.0;

    bool hasExponent = false;

    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E'))
    {
        auto exponentEnd = pos + 1;

        if (exponentEnd < text.size() && (text[exponentEnd] == '+' || text[exponentEnd] == '-'))
            ++exponentEnd;

        if (exponentEnd < text.size() && isDigit (text[exponentEnd]))
        {
            while (exponentEnd < text.size() && isDigit (text[exponentEnd]))
                ++exponentEnd;

            pos = exponentEnd;
            hasExponent = true;
        }
    }

    // Nearly every pitch text holds such a number, and a frequency table reads a thousand.
    if (! hasExponent)
        if (const auto value = digits.readExactly())
            return finish (pos, negative ? -*value : *value);

    // Only the plain decimal form reaches strtod (no hexadecimal, no "infinity"): it rounds
    // correctly and gives infinity or 0 for values out of a double's range.
    try
    {
        const std::string number (text.substr (numberStart, pos - numberStart));
        return finish (pos, strtod_l (number.c_str(), nullptr, cLocale()));
    }
    catch (...)
    {
        return 0.0;
    }
}
