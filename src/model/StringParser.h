#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

/*  Pitch and period texts are stored exactly as the user typed them; these classes turn such a text
    into a frequency ratio and tell whether a text is acceptable input.

    Each accepted form is one StringParser:
        Ratio       3/2          the first number divided by the second
        Cents       701.955c     2 ^ (cents / 1200)
        EDO         7\12         7/12: an exponent of the period, which the caller raises the period to
        Expression  =2^3*(5/4)   the text after "=" evaluated as arithmetic
        Number      2.4          the number itself

    isValid() is the quick test that decides which form converts a text; isRegexValid() is the strict
    test of user input (the whole text must have the form, at most a few hundred characters, and
    convert to a ratio that is finite and above 0; an EDO step only needs a finite exponent).
    Parser<...> tries a list of forms in order. Conversion never fails loudly: a text that fits no
    form gives its leading number (or 0), a ratio over zero gives infinity, a broken expression NaN,
    so callers that store user input check it with isRegexValid() / Parser::accepts() first.

    Numbers are always read with "." as the decimal point, whatever the user's locale.
*/
class StringParser
{
public:
    /** The value of the text in this form. */
    virtual double toDouble (const juce::String& text) const = 0;

    /** Strict test of user input: the whole text has this form and gives a usable value. */
    virtual bool isRegexValid (const juce::String& text) const = 0;

    /** Cheap test that decides whether this form converts the text. */
    virtual bool isValid (const juce::String& text) const = 0;

    /** One example line for the dialog that lists the accepted forms. */
    virtual juce::String getDescription() const = 0;

    virtual ~StringParser() = default;

    /** The leading number of a text ("12abc" gives 12, "abc" gives 0), read locale-independently;
        a value beyond a double's range is infinite (see NumberText). */
    static double readLeadingNumber (const juce::String& text);
};

class Ratio : public StringParser
{
public:
    double toDouble (const juce::String& text) const override;
    bool isRegexValid (const juce::String& text) const override;
    bool isValid (const juce::String& text) const override;
    juce::String getDescription() const override;
};

class Cents : public StringParser
{
public:
    double toDouble (const juce::String& text) const override;
    bool isRegexValid (const juce::String& text) const override;
    bool isValid (const juce::String& text) const override;
    juce::String getDescription() const override;
};

class EDO : public StringParser
{
public:
    double toDouble (const juce::String& text) const override;
    bool isRegexValid (const juce::String& text) const override;
    bool isValid (const juce::String& text) const override;
    juce::String getDescription() const override;
};

class Expression : public StringParser
{
public:
    double toDouble (const juce::String& text) const override;
    bool isRegexValid (const juce::String& text) const override;
    bool isValid (const juce::String& text) const override;
    juce::String getDescription() const override;
};

class Number : public StringParser
{
public:
    double toDouble (const juce::String& text) const override;
    bool isRegexValid (const juce::String& text) const override;
    bool isValid (const juce::String& text) const override;
    juce::String getDescription() const override;
};

/** A list of accepted forms, tried in the listed order. */
template <typename... Parsers>
class Parser
{
public:
    Parser()
    {
        parsers.reserve (sizeof... (Parsers));
        (parsers.push_back (std::make_unique<Parsers>()), ...);
    }

    ~Parser()
    {
        while (! parsers.empty())
            parsers.pop_back();
    }

    Parser (const Parser&) = delete;
    Parser& operator= (const Parser&) = delete;

    /** Converts the text with the first form whose quick test holds; else its leading number. */
    double parse (const juce::String& text) const
    {
        for (const auto& parser : parsers)
            if (parser->isValid (text))
                return parser->toDouble (text);

        return StringParser::readLeadingNumber (text);
    }

    /** True when one of the forms' strict tests holds for the text. */
    bool accepts (const juce::String& text) const
    {
        for (const auto& parser : parsers)
            if (parser->isRegexValid (text))
                return true;

        return false;
    }

    /** The forms' example lines, in list order. */
    juce::StringArray getDescriptions() const
    {
        juce::StringArray descriptions;

        for (const auto& parser : parsers)
            descriptions.add (parser->getDescription());

        return descriptions;
    }

    const std::vector<std::unique_ptr<StringParser>>& getParsers() const noexcept { return parsers; }

private:
    std::vector<std::unique_ptr<StringParser>> parsers;
};

/** What a pitch text reads as: a ratio, or for an EDO step the exponent of the period. */
struct PitchTextValue
{
    double value;
    bool isStepOfPeriod; // the text holds a "\\"
};

/** Reads a pitch text the way Parser<Ratio, Cents, EDO, Expression>::parse does, bit for bit,
    but straight from its bytes without copying any part of it: the first build of a frequency
    table reads a thousand pitch texts. Gives nothing for the texts it leaves to the parser:
    expressions, and texts with characters beyond ASCII (whose characters JUCE counts and
    compares by code point, not by byte). */
std::optional<PitchTextValue> readPitchTextInPlace (const juce::String& pitchText) noexcept;

/** The frequency ratio of a period text, read as Ratio, Cents, Expression or else a plain Number. */
double getPeriodFromMathString (const juce::String& periodText);

/** The forms the scale editor accepts for a pitch and for a period, in the order its dialog lists them. */
using PitchInputParser = Parser<Cents, Ratio, EDO, Expression, Number>;
using PeriodInputParser = Parser<Number, Ratio, Cents, Expression>;

/** Whether user input may be stored as a pitch text: one of the pitch forms, with a ratio that is
    finite and above 0 (for an EDO step: a finite exponent of the period). */
bool acceptsPitchText (const juce::String& pitchText);

/** Whether user input may be stored as a period text: one of the period forms, with a ratio that
    is finite and above 1. */
bool acceptsPeriodText (const juce::String& periodText);
