#include "model/StringParser.h"

#include "model/ExpressionEvaluator.h"
#include "model/NumberText.h"

#include <regex>

namespace
{
// std::regex matches recursively, one level per character: a pasted wall of digits must not
// exhaust the stack, and no real pitch or period text comes near this length.
constexpr int maxInputLength = 256;

bool matchesWhole (const juce::String& text, const std::regex& pattern)
{
    if (text.length() > maxInputLength)
        return false;

    const std::string utf8 = text.toStdString();
    return std::regex_match (utf8, pattern);
}

// A frequency ratio that can sound: finite and above 0.
bool isUsableRatio (double value)
{
    return std::isfinite (value) && value > 0.0;
}

// The strict tests also refuse texts that have the right shape but no usable value (1/0, 0/5, 0,
// =1/0, =(1, =-2): such a pitch or period would put infinities, NaN or silence into the
// frequency table.
bool matchesWholeWithUsableRatio (const juce::String& text, const std::regex& pattern, const StringParser& form)
{
    return matchesWhole (text, pattern) && isUsableRatio (form.toDouble (text));
}

// Divides the leading numbers on either side of the first occurrence of the separator.
double divideAround (const juce::String& text, const juce::String& separator)
{
    const auto numerator = StringParser::readLeadingNumber (text.upToFirstOccurrenceOf (separator, false, false));
    const auto denominator = StringParser::readLeadingNumber (text.fromFirstOccurrenceOf (separator, false, false));
    return numerator / denominator;
}
} // namespace

double StringParser::readLeadingNumber (const juce::String& text)
{
    return NumberText::readLeading (text.toStdString());
}

//==============================================================================
double Ratio::toDouble (const juce::String& text) const
{
    return divideAround (text, "/");
}

bool Ratio::isRegexValid (const juce::String& text) const
{
    static const std::regex pattern (R"((\d+\/\d+))");
    return matchesWholeWithUsableRatio (text, pattern, *this);
}

bool Ratio::isValid (const juce::String& text) const
{
    return text.contains ("/") && ! text.contains ("=");
}

juce::String Ratio::getDescription() const
{
    return "Ratio : 5/4";
}

//==============================================================================
double Cents::toDouble (const juce::String& text) const
{
    const auto cents = readLeadingNumber (text.dropLastCharacters (1));
    return std::pow (2.0, cents / 1200.0);
}

bool Cents::isRegexValid (const juce::String& text) const
{
    static const std::regex pattern (R"((\d+[.]?\d+c)|\d+c)");
    return matchesWholeWithUsableRatio (text, pattern, *this);
}

bool Cents::isValid (const juce::String& text) const
{
    return text.getLastCharacter() == 'c';
}

juce::String Cents::getDescription() const
{
    return "Cents : 1200c";
}

//==============================================================================
double EDO::toDouble (const juce::String& text) const
{
    return divideAround (text, "\\");
}

bool EDO::isRegexValid (const juce::String& text) const
{
    // The value is an exponent of the period, so 0\12 (the unison) is as good as any other step.
    static const std::regex pattern (R"((\d+\\\d+))");
    return matchesWhole (text, pattern) && std::isfinite (toDouble (text));
}

bool EDO::isValid (const juce::String& text) const
{
    return text.contains ("\\");
}

juce::String EDO::getDescription() const
{
    return "EDO : 5\\12";
}

//==============================================================================
double Expression::toDouble (const juce::String& text) const
{
    return ExpressionEvaluator::evaluate (text.fromFirstOccurrenceOf ("=", false, false).toStdString());
}

bool Expression::isRegexValid (const juce::String& text) const
{
    return text.startsWithChar ('=') && isUsableRatio (toDouble (text));
}

bool Expression::isValid (const juce::String& text) const
{
    return text.startsWithChar ('=');
}

juce::String Expression::getDescription() const
{
    return "Expression : =2^3*(5/4)";
}

//==============================================================================
double Number::toDouble (const juce::String& text) const
{
    return readLeadingNumber (text);
}

bool Number::isRegexValid (const juce::String& text) const
{
    static const std::regex pattern (R"((\d+[.]?\d+)|\d)");
    return matchesWholeWithUsableRatio (text, pattern, *this);
}

bool Number::isValid (const juce::String&) const
{
    return true;
}

juce::String Number::getDescription() const
{
    return "Number : 2 or 2.4";
}

//==============================================================================
namespace
{
// The leading numbers on either side of the separator at `at`, divided: divideAround on bytes.
double divideAt (std::string_view text, size_t at) noexcept
{
    return NumberText::readLeading (text.substr (0, at)) / NumberText::readLeading (text.substr (at + 1));
}
} // namespace

std::optional<PitchTextValue> readPitchTextInPlace (const juce::String& pitchText) noexcept
{
    const std::string_view text (pitchText.toRawUTF8());
    constexpr auto none = std::string_view::npos;
    auto slash = none, backslash = none;
    bool hasEquals = false;

    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c = text[i];

        if ((unsigned char) c >= 0x80)
            return std::nullopt;

        if (c == '/' && slash == none)            slash = i;
        else if (c == '\\' && backslash == none)  backslash = i;
        else if (c == '=')                        hasEquals = true;
    }

    // The forms in the parser's order, each decided by its quick test.
    const auto isStep = backslash != none;

    if (slash != none && ! hasEquals)                           // Ratio
        return PitchTextValue { divideAt (text, slash), isStep };

    if (! text.empty() && text.back() == 'c')                   // Cents
        return PitchTextValue { std::pow (2.0, NumberText::readLeading (text.substr (0, text.size() - 1)) / 1200.0), isStep };

    if (isStep)                                                 // EDO
        return PitchTextValue { divideAt (text, backslash), true };

    if (! text.empty() && text.front() == '=')                  // Expression
        return std::nullopt;

    return PitchTextValue { NumberText::readLeading (text), false };
}

//==============================================================================
double getPeriodFromMathString (const juce::String& periodText)
{
    // The forms are stateless, so one shared list serves every caller.
    static const Parser<Ratio, Cents, Expression, Number> periodParser;
    return periodParser.parse (periodText);
}

bool acceptsPitchText (const juce::String& pitchText)
{
    static const PitchInputParser pitchInputParser;
    return pitchInputParser.accepts (pitchText);
}

bool acceptsPeriodText (const juce::String& periodText)
{
    // A period of 1 or less would fold every pitch onto the unison (and divide by ln 1 = 0).
    static const PeriodInputParser periodInputParser;

    if (! periodInputParser.accepts (periodText))
        return false;

    const auto ratio = getPeriodFromMathString (periodText);
    return std::isfinite (ratio) && ratio > 1.0;
}
