#include "model/ScalaFile.h"

#include "model/FileText.h"
#include "model/PlainDecimal.h"
#include "model/QuotedText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace ScalaFile
{
namespace
{
    bool isBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    std::string_view trimmedStart (std::string_view s) noexcept
    {
        size_t i = 0;
        while (i < s.size() && isBlank (s[i]))
            ++i;
        return s.substr (i);
    }

    std::string_view trimmed (std::string_view s) noexcept
    {
        s = trimmedStart (s);
        while (! s.empty() && isBlank (s.back()))
            s.remove_suffix (1);
        return s;
    }

    /** The frequency ratio of a number of cents, as a note gives it (Note::getRatio). */
    double centsToRatio (double cents) noexcept { return std::pow (2.0, cents / 1200.0); }

    juce::String toJuceString (std::string_view s)
    {
        return juce::String::fromUTF8 (s.data(), (int) s.size());
    }

    /** A value ends at the end of the line, at a blank or where a comment starts. */
    bool endsValue (std::string_view line, size_t pos) noexcept
    {
        return pos >= line.size() || isBlank (line[pos]) || line[pos] == '!';
    }

    /** Hands out the lines of a text one by one with their 1-based numbers; a line ends at
        "\n", "\r" or "\r\n". */
    class LineReader
    {
    public:
        explicit LineReader (std::string_view textToRead) noexcept
            : text (textToRead), hasCarriageReturns (text.find ('\r') != std::string_view::npos)
        {
        }

        bool next (std::string_view& line) noexcept
        {
            if (pos >= text.size())
                return false;

            const auto lineEnd = findLineEnd();
            line = text.substr (pos, lineEnd - pos);
            pos = lineEnd;

            if (pos < text.size())
            {
                if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n')
                    pos += 2;
                else
                    pos += 1;
            }

            ++lineNumber;
            return true;
        }

        /** The next line that is not a comment. */
        bool nextNonComment (std::string_view& line) noexcept
        {
            while (next (line))
                if (line.empty() || line.front() != '!')
                    return true;

            return false;
        }

        int getLineNumber() const noexcept { return lineNumber; }

    private:
        std::string_view text;
        bool hasCarriageReturns;
        size_t pos = 0;
        int lineNumber = 0;

        size_t findLineEnd() const noexcept
        {
            // Most files end their lines with "\n" alone, which memchr finds many bytes at a time.
            // (find_first_of would call memchr for every character of the text instead.)
            if (! hasCarriageReturns)
                return std::min (text.find ('\n', pos), text.size());

            auto end = pos;
            while (end < text.size() && text[end] != '\n' && text[end] != '\r')
                ++end;

            return end;
        }
    };

    [[noreturn]] void fail (int lineNumber, const juce::String& message)
    {
        throw ParseError (("line " + juce::String (lineNumber) + ": " + message).toStdString());
    }

    /** A line or value in a message: only its start when it is long, so the reason after it
        shows whole. */
    juce::String quoted (std::string_view s) { return QuotedText::quote (s); }

    /** Reads an optionally signed decimal integer at pos; empty when there are no digits.
        Throws when the number does not fit 64 bits. */
    std::optional<juce::int64> readInteger (std::string_view line, size_t& pos, bool allowSign, int lineNumber)
    {
        const auto start = pos;
        bool negative = false;

        if (allowSign && pos < line.size() && (line[pos] == '-' || line[pos] == '+'))
            negative = line[pos++] == '-';

        if (pos >= line.size() || ! isDigit (line[pos]))
        {
            pos = start;
            return std::nullopt;
        }

        // Accumulate negatively so that the most negative 64-bit value still fits.
        constexpr auto lowest = std::numeric_limits<juce::int64>::min();
        juce::int64 value = 0;

        while (pos < line.size() && isDigit (line[pos]))
        {
            const auto digit = line[pos] - '0';

            if (value < (lowest + digit) / 10)
                fail (lineNumber, quoted (trimmed (line)) + " holds a number too large to read");

            value = value * 10 - digit;
            ++pos;
        }

        if (! negative)
        {
            if (value == lowest)
                fail (lineNumber, quoted (trimmed (line)) + " holds a number too large to read");

            value = -value;
        }

        return value;
    }

    int readCount (std::string_view line, int lineNumber)
    {
        const auto text = trimmedStart (line);
        size_t pos = 0;
        const auto count = readInteger (text, pos, true, lineNumber);

        if (! count.has_value() || ! endsValue (text, pos))
            fail (lineNumber, quoted (trimmed (line)) + " is not a number of notes");

        if (*count < 1)
            fail (lineNumber, "the number of notes must be at least 1, not " + juce::String (*count));

        if (*count > std::numeric_limits<int>::max())
            fail (lineNumber, "the number of notes " + juce::String (*count) + " is too large");

        return (int) *count;
    }

    NoteInPlace readCentsNote (std::string_view value, int lineNumber)
    {
        // std::from_chars reads "." as the decimal point in every locale; it takes no "+".
        auto number = value;
        if (! number.empty() && number.front() == '+')
            number.remove_prefix (1);

        double cents = 0.0;

        if (const auto plain = PlainDecimal::read (number))
        {
            cents = *plain;
        }
        else
        {
            const auto [end, error] = std::from_chars (number.data(), number.data() + number.size(), cents);

            if (error != std::errc() || end == number.data() || ! std::isfinite (cents))
                fail (lineNumber, quoted (value) + " is not a value in cents");
        }

        // So many cents that their ratio overflows to infinity or underflows to zero give a
        // pitch without a frequency, which no key can play and no export can write. Within a
        // million cents either way (2 to the power of 833) the ratio is always fine.
        if (std::abs (cents) >= 1.0e6)
            if (const auto ratio = centsToRatio (cents); ! (std::isfinite (ratio) && ratio > 0.0))
                fail (lineNumber, quoted (value) + " is a value in cents without a finite, positive ratio");

        NoteInPlace note;
        note.kind = Note::Kind::cents;
        note.cents = cents;
        note.valueText = value;
        return note;
    }

    [[noreturn]] void failNotANote (std::string_view text, int lineNumber)
    {
        fail (lineNumber, quoted (trimmed (text)) + " is neither a ratio nor a value in cents");
    }

    NoteInPlace readRatioNote (std::string_view text, int lineNumber)
    {
        size_t pos = 0;
        const auto numerator = readInteger (text, pos, true, lineNumber);
        if (! numerator.has_value())
            failNotANote (text, lineNumber);

        auto valueEnd = pos;
        juce::int64 denominator = 1;

        auto slash = pos;
        while (slash < text.size() && isBlank (text[slash]))
            ++slash;

        bool isFraction = false, negativeDenominator = false;

        if (slash < text.size() && text[slash] == '/')
        {
            isFraction = true;
            pos = slash + 1;
            while (pos < text.size() && isBlank (text[pos]))
                ++pos;

            // Only a minus is looked for: it makes the ratio negative, which is said as such.
            negativeDenominator = pos < text.size() && text[pos] == '-';
            if (negativeDenominator)
                ++pos;

            const auto d = readInteger (text, pos, false, lineNumber);
            if (! d.has_value())
                failNotANote (text, lineNumber);

            denominator = *d;
            valueEnd = pos;
        }

        if (! endsValue (text, valueEnd))
            failNotANote (text, lineNumber);

        const auto value = text.substr (0, valueEnd);

        if (*numerator == 0 || denominator == 0)
            fail (lineNumber, quoted (value) + " has a zero numerator or denominator");

        // A negative ratio is no pitch: no key mapped to it would have a frequency.
        if (*numerator < 0 || negativeDenominator)
            fail (lineNumber, quoted (value) + (isFraction ? " has a negative numerator or denominator"
                                                           : " is a negative number"));

        NoteInPlace note;
        note.kind = Note::Kind::ratio;
        note.numerator = *numerator;
        note.denominator = denominator;
        note.valueText = value;
        return note;
    }

    /** Reads the note of a line; text is the line without its leading blanks, never empty. */
    NoteInPlace readNote (std::string_view line, std::string_view text, int lineNumber)
    {
        size_t wordEnd = 0;
        bool hasPoint = false;

        for (; ! endsValue (text, wordEnd); ++wordEnd)
            hasPoint = hasPoint || text[wordEnd] == '.';

        auto note = hasPoint ? readCentsNote (text.substr (0, wordEnd), lineNumber)
                             : readRatioNote (text, lineNumber);

        note.lineText = line;
        return note;
    }
}

namespace
{
    double ratioOf (Note::Kind kind, double cents, juce::int64 numerator, juce::int64 denominator) noexcept
    {
        if (kind == Note::Kind::cents)
            return centsToRatio (cents);

        return (double) numerator / (double) denominator;
    }
}

double Note::getRatio() const noexcept
{
    return ratioOf (kind, cents, numerator, denominator);
}

double NoteInPlace::getRatio() const noexcept
{
    return ratioOf (kind, cents, numerator, denominator);
}

ScaleInPlace parseInPlace (const juce::String& text)
{
    // JUCE keeps its text as UTF-8: the lines are read in place, without a copy of the text.
    // strlen finds its end far faster than getNumBytesAsUTF8, which decodes every character.
    const auto* raw = text.toRawUTF8();
    const std::string_view utf8 (raw, std::strlen (raw));
    LineReader lines (utf8);
    std::string_view line;
    ScaleInPlace scale;

    if (! lines.nextNonComment (line))
        fail (lines.getLineNumber(), "the text ends before the description");

    scale.description = trimmed (line);

    if (! lines.nextNonComment (line))
        fail (lines.getLineNumber(), "the text ends before the number of notes");

    const auto count = readCount (line, lines.getLineNumber());

    // Room for the notes of any usual file at once; a huge count is not trusted beyond that.
    scale.notes.reserve ((size_t) juce::jmin (count, 1024));

    while ((int) scale.notes.size() < count)
    {
        if (! lines.nextNonComment (line))
            fail (lines.getLineNumber(), "the file announces " + juce::String (count) + " notes but holds only "
                                             + juce::String ((int) scale.notes.size()));

        const auto noteText = trimmedStart (line);

        if (noteText.empty())
            continue;

        scale.notes.push_back (readNote (line, noteText, lines.getLineNumber()));
    }

    return scale;
}

Scale parse (const juce::String& text)
{
    const auto inPlace = parseInPlace (text);
    Scale scale;
    scale.description = toJuceString (inPlace.description);
    scale.notes.reserve (inPlace.notes.size());

    for (const auto& read : inPlace.notes)
    {
        Note note;
        note.kind = read.kind;
        note.lineText = toJuceString (read.lineText);
        note.valueText = toJuceString (read.valueText);
        note.cents = read.cents;
        note.numerator = read.numerator;
        note.denominator = read.denominator;
        scale.notes.push_back (std::move (note));
    }

    return scale;
}

Result tryParse (const juce::String& text)
{
    Result result;

    try
    {
        result.scale = parse (text);
    }
    catch (const std::exception& e)
    {
        // The message quotes the file's own text, which may hold any letter.
        result.error = juce::String::fromUTF8 (e.what());
    }

    return result;
}

namespace
{
    /** Plain ASCII is valid UTF-8. Most files are ASCII, and this check (which the compiler
        turns into a few wide operations) is far cheaper than decoding them character by
        character. */
    bool isAscii (const char* bytes, int size) noexcept
    {
        unsigned char highBits = 0;

        for (int i = 0; i < size; ++i)
            highBits |= (unsigned char) bytes[i];

        return highBits < 0x80;
    }
}

juce::String decodeText (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    auto bytes = static_cast<const char*> (data);
    const auto size = (int) juce::jmin (numBytes, (size_t) std::numeric_limits<int>::max());

    if (isAscii (bytes, size) || FileText::isValidUtf8 (bytes, (size_t) size))
    {
        if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
            return juce::String::fromUTF8 (bytes + 3, size - 3);

        return juce::String::fromUTF8 (bytes, size);
    }

    // Latin-1: every byte is the code point of the same number, which takes one or two bytes
    // of UTF-8. Converting into one buffer spares a string append per byte.
    std::string utf8;
    utf8.reserve ((size_t) size * 2);

    for (int i = 0; i < size; ++i)
    {
        const auto byte = (unsigned char) bytes[i];

        if (byte < 0x80)
        {
            utf8.push_back ((char) byte);
        }
        else
        {
            utf8.push_back ((char) (0xC0 | (byte >> 6)));
            utf8.push_back ((char) (0x80 | (byte & 0x3F)));
        }
    }

    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

std::optional<juce::String> readText (const void* data, size_t numBytes, juce::String& error)
{
    const std::string_view bytes (static_cast<const char*> (data), data != nullptr ? numBytes : 0);

    if (bytes.find ('\0') == std::string_view::npos)
        return decodeText (data, numBytes);

    LineReader lines (bytes);
    std::string_view line;

    while (lines.next (line) && line.find ('\0') == std::string_view::npos) {}

    error = "line " + juce::String (lines.getLineNumber()) + ": holds a NUL byte, which is not text";
    return std::nullopt;
}
}
