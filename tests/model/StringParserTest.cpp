/*
 * Tests the text forms used for pitches and periods: ratio, cents, EDO step, "=" expression and
 * plain number. It checks the quick shape tests that pick a form, the strict tests that accept
 * user input, and the expression evaluator with its length and depth caps. It also checks the
 * leading-number reader against strtod in the C locale, and readPitchTextInPlace against the full
 * parser on random texts. Parameterised tests run once in the starting locale and once under
 * DecimalCommaLocale, so any reading that depends on the C library's locale shows up as a wrong
 * value.
 */
#include "model/ExpressionEvaluator.h"
#include "model/NumberText.h"
#include "model/PitchData.h"
#include "model/StringParser.h"
#include "model/DecimalCommaLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>
#include <vector>

namespace
{
// Chooses whether SetUp switches to a decimal-comma locale for the parameterised run.
enum class NumericLocale { Unchanged, DecimalComma };

// Gives each instantiation a readable suffix in test names instead of a bare index.
std::string localeName (const testing::TestParamInfo<NumericLocale>& info)
{
    return info.param == NumericLocale::Unchanged ? "UnchangedLocale" : "DecimalCommaLocale";
}

/*  Every text-parsing test runs twice: once as the process starts, once under a locale whose
    decimal separator is a comma, where a parser that used the C library's locale-dependent
    number reading would read "1.5" as 1. */
class TextParsing : public testing::TestWithParam<NumericLocale>
{
protected:
    void SetUp() override
    {
        if (GetParam() == NumericLocale::DecimalComma)
        {
            locale = std::make_unique<DecimalCommaLocale>();

            // When no such locale is installed the comma run is skipped, not passed, so it cannot
            // hide a locale bug by running in the normal locale.
            if (! locale->isActive())
                GTEST_SKIP() << "no locale with a decimal comma is installed";
        }
    }

    // Ends the DecimalCommaLocale object's lifetime with each test; in the unchanged variant it is
    // null and the reset does nothing.
    void TearDown() override { locale.reset(); }

    std::unique_ptr<DecimalCommaLocale> locale;
};

using PitchParser = Parser<Ratio, Cents, EDO, Expression>;
using PeriodParser = Parser<Ratio, Cents, Expression, Number>;

// Spelled out once because many expectations compare exactly with plus or minus infinity.
constexpr double infinity = std::numeric_limits<double>::infinity();
} // namespace

// Every TEST_P in this file runs under both NumericLocale values.
INSTANTIATE_TEST_SUITE_P (Locales, TextParsing,
                          testing::Values (NumericLocale::Unchanged, NumericLocale::DecimalComma), localeName);

// Checks the setup itself: if the comma locale did not change atof, the comma runs would prove
// nothing about the parsers.
TEST_P (TextParsing, DecimalCommaVariantReallyChangesTheCLibrarysNumberReading)
{
    // Under the decimal comma the C library stops at the point; as the process starts it reads it.
    if (GetParam() == NumericLocale::DecimalComma)
        EXPECT_EQ (std::atof ("1.5"), 1.0) << locale->getName();
    else
        EXPECT_EQ (std::atof ("1.5"), 1.5) << std::setlocale (LC_NUMERIC, nullptr);
}

TEST_P (TextParsing, PitchTextsConvertByTheFirstFittingForm)
{
    struct Case { const char* text; double expected; };
    const Case cases[] = {
        { "3/2",        1.5 },
        { "701.955c",   std::pow (2.0, 701.955 / 1200.0) },
        { "7\\12",      7.0 / 12.0 },           // an exponent of the period, raised by the caller
        { "=2^3*(5/4)", 10.0 },
        { "=3/2",       1.5 },                  // Ratio refuses a text with "="
        { "1.25",       1.25 },                 // no form fits: its leading number
        { "3/2c",       1.5 },                  // Ratio's quick test wins over Cents'
        { "c",          1.0 },                  // no number before the c: 2^0
        { "-100c",      std::pow (2.0, -100.0 / 1200.0) },
        { "5 / 4",      1.25 },
        { "abc",        1.0 },                  // ends in c: cents without a number
        { "xyz",        0.0 },
        { "",           0.0 },
    };

    // The parser tries Ratio, Cents, EDO and Expression in that order by their quick shape tests,
    // and falls back to the leading number. So "701.955c" gives 2^(701.955/1200) ≈ 1.5.
    const PitchParser parser;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_NEAR (parser.parse (c.text), c.expected, 1e-12);
    }
}

TEST_P (TextParsing, PeriodTextsConvertByRatioCentsExpressionOrNumber)
{
    struct Case { const char* text; double expected; };
    const Case cases[] = {
        { "2/1",         2.0 },
        { "1200c",       2.0 },
        { "=2^(19/12)",  std::pow (2.0, 19.0 / 12.0) },
        { "2.4",         2.4 },
        { "7\\12",       7.0 },                 // periods have no EDO form
        { "",            0.0 },
        { " 3",          3.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Leading spaces are skipped by the number fallback, so " 3" reads as 3.
        EXPECT_NEAR (getPeriodFromMathString (c.text), c.expected, 1e-12);
    }
}

TEST_P (TextParsing, UnusableValuesFollowIeeeArithmetic)
{
    const PitchParser parser;
    // These results are what ScaleData later ranks as unusable, so the parser must pass them on
    // rather than replace them with 0.
    EXPECT_EQ (parser.parse ("1/0"), infinity);
    EXPECT_TRUE (std::isnan (parser.parse ("0/0")));
    EXPECT_TRUE (std::isnan (parser.parse ("=(1")));
    EXPECT_TRUE (std::isnan (parser.parse ("=")));
}

TEST_P (TextParsing, QuickTestsDecideTheForm)
{
    const Ratio ratio; const Cents cents; const EDO edo; const Expression expression; const Number number;

    // Quick tests judge only the shape: Ratio needs a slash and no "=" or backslash, Cents only a
    // final c ("x c" passes), Expression an "=" as the very first character, and Number fits any
    // text.
    EXPECT_TRUE (ratio.isValid ("3/2"));
    EXPECT_FALSE (ratio.isValid ("=3/2"));
    EXPECT_FALSE (ratio.isValid ("3\\2"));
    EXPECT_TRUE (cents.isValid ("x c"));
    EXPECT_FALSE (cents.isValid ("100c "));
    EXPECT_TRUE (edo.isValid ("a\\b"));
    EXPECT_TRUE (expression.isValid ("=anything"));
    EXPECT_FALSE (expression.isValid (" =1"));
    EXPECT_TRUE (number.isValid (""));
}

TEST_P (TextParsing, StrictTestsAcceptOnlyTheWholeFormWithAUsableValue)
{
    struct Case { const StringParser& form; const char* text; bool accepted; };
    const Ratio ratio; const Cents cents; const EDO edo; const Expression expression; const Number number;

    // Strict tests need the whole text in the form and a finite value above zero. "0/5" fails on
    // its value and "5 / 4" on its spaces, while "0\\12" passes because it is an exponent, giving
    // 2^0 = 1.
    const Case cases[] = {
        { ratio, "3/2", true },         { ratio, "5 / 4", false },    { ratio, "3/2/1", false },
        { ratio, "-3/2", false },       { ratio, "1/0", false },      { ratio, "0/0", false },
        { ratio, "0/5", false },
        { cents, "1200c", true },       { cents, "701.955c", true },  { cents, "5c", true },
        { cents, "-100c", false },      { cents, "700 c", false },    { cents, ".5c", false },
        { cents, "c", false },          { cents, "99999999c", false },   // 2^83333: infinite
        { edo, "7\\12", true },         { edo, "7 \\ 12", false },    { edo, "5\\0", false },
        { edo, "0\\12", true },         // an exponent: step 0 is the unison
        { expression, "=2^3*(5/4)", true }, { expression, "=3/2", true },
        { expression, "=(1", false },   { expression, "=1/0", false }, { expression, "=", false },
        { expression, "2^3", false },   { expression, "=0", false },  { expression, "=-2", false },
        { expression, "=0/0", false },
        { number, "2", true },          { number, "2.4", true },      { number, "12", true },
        { number, ".5", false },        { number, "2.", false },      { number, "2,4", false },
        { number, "", false },          { number, "-2", false },      { number, "0", false },
        { number, "0.0", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.form.getDescription() + " / " + c.text);
        EXPECT_EQ (c.form.isRegexValid (c.text), c.accepted);
    }
}

TEST_P (TextParsing, ScaleEditorInputParsersAcceptTheirForms)
{
    // The input parsers combine the strict forms. Spaces inside a form, division by zero and
    // broken expressions are all refused.
    const PitchInputParser pitchInput;

    for (auto text : { "700c", "7/4", "7\\12", "=3/2", "1.5" })
    {
        SCOPED_TRACE (text);
        EXPECT_TRUE (pitchInput.accepts (text));
    }

    for (auto text : { "7 / 4", "700 c", "abc", "", "1/0", "=(1" })
    {
        SCOPED_TRACE (text);
        EXPECT_FALSE (pitchInput.accepts (text));
    }

    const PeriodInputParser periodInput;

    for (auto text : { "2", "2.4", "3/2", "1200c", "=2^(19/12)" })
    {
        SCOPED_TRACE (text);
        EXPECT_TRUE (periodInput.accepts (text));
    }

    // Periods have no EDO form, so a step text is refused even though "5\\12" is well formed.
    EXPECT_FALSE (periodInput.accepts ("5\\12"));
}

TEST_P (TextParsing, UserInputNeedsAPitchAboveZeroAndAPeriodAboveOne)
{
    struct Case { const char* text; bool pitchAccepted; bool periodAccepted; };
    // A pitch needs a value above 0 and a period one above 1. "1/2" is 0.5, fine as a pitch but
    // not as a period, and "0c" is 2^0 = 1, fine as a pitch only.
    const Case cases[] = {
        { "700c",        true,  true },
        { "7/4",         true,  true },
        { "1.5",         true,  true },
        { "=3/2",        true,  true },
        { "=2^(19/12)",  true,  true },
        { "7\\12",      true,  false },   // EDO is no period form
        { "0\\12",      true,  false },
        { "1/1",         true,  false },   // a unison pitch is fine, a unison period is not
        { "1",           true,  false },
        { "0c",          true,  false },
        { "=1",          true,  false },
        { "1/2",         true,  false },
        { "0",           false, false },
        { "0/3",         false, false },
        { "=0",          false, false },
        { "=-2",         false, false },
        { "=1/0",        false, false },
        { "=0/0",        false, false },
        { "=(1",         false, false },
        { "1/0",         false, false },
        { "",            false, false },
        { "abc",         false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (acceptsPitchText (c.text), c.pitchAccepted);
        EXPECT_EQ (acceptsPeriodText (c.text), c.periodAccepted);
    }
}

TEST (StringParser, HostileTextIsRefusedQuicklyWithoutExhaustingTheStack)
{
    // std::regex would recurse once per character of a wall of digits.
    const juce::String digits = juce::String::repeatedString ("7", 1000000);
    // Each text is a million characters. The strict forms must turn them down without a
    // backtracking regex, and the expressions without recursing once per bracket or operator.
    const juce::String hostile[] = { digits, digits + "c", digits + "/" + digits, digits + "\\3",
                                     "=" + juce::String::repeatedString ("(", 1000000),
                                     "=" + juce::String::repeatedString ("1+", 1000000) + "1" };

    for (const auto& text : hostile)
    {
        // Only the first 12 characters go into the trace, to keep failure output readable.
        SCOPED_TRACE (text.substring (0, 12));
        EXPECT_FALSE (acceptsPitchText (text));
        EXPECT_FALSE (acceptsPeriodText (text));
    }
}

TEST (StringParser, DescriptionsComeInTheParserListOrder)
{
    // The lists are in the order each input parser keeps them. The pitch input starts with Cents,
    // unlike the PitchParser alias above, which tries Ratio first.
    EXPECT_EQ (PitchInputParser().getDescriptions(),
               juce::StringArray ({ "Cents : 1200c", "Ratio : 5/4", "EDO : 5\\12", "Expression : =2^3*(5/4)", "Number : 2 or 2.4" }));
    EXPECT_EQ (PeriodInputParser().getDescriptions(),
               juce::StringArray ({ "Number : 2 or 2.4", "Ratio : 5/4", "Cents : 1200c", "Expression : =2^3*(5/4)" }));
}

//==============================================================================
TEST_P (TextParsing, ExpressionsEvaluateArithmetic)
{
    struct Case { const char* text; double expected; };
    // Powers group from the left, so "2^3^2" is (2^3)^2 = 64, not 2^9 = 512; "fac(4.7)" takes the
    // whole part, 4! = 24.
    const Case cases[] = {
        { "2^3*(5/4)",      10.0 },
        { " 1 + 2 * 3 ",    7.0 },
        { "(1 + 2) * 3",    9.0 },
        { "10 - 4 - 3",     3.0 },
        { "12 / 3 / 2",     2.0 },
        { "2^3^2",          64.0 },        // powers group from the left, as stored texts expect
        { "-2^2",           4.0 },         // and a sign binds tighter than a power
        { "2^-1",           0.5 },
        { "2*-3",           -6.0 },
        { "--3",            3.0 },
        { "10 % 4",         2.0 },
        { "1.5e3",          1500.0 },
        { ".5 + 1.",        1.5 },
        { "sqrt(16)",       4.0 },
        { "ln(e)",          1.0 },
        { "log10(1000)",    3.0 },
        { "pow(2, 1/12)",   std::pow (2.0, 1.0 / 12.0) },
        { "2*pi",           2.0 * 3.14159265358979323846 },
        { "pi()",           3.14159265358979323846 },
        { "1,5",            5.0 },         // the comma evaluates both sides and yields the right one
        { "(1, 2) * 3",     6.0 },
        { "sqrt(1, 16)",    4.0 },
        { "sqrt 4",         2.0 },         // a one-argument function needs no parentheses
        { "sqrt 4^2",       4.0 },         // and binds tighter than a power: (sqrt 4)^2
        { "sqrt 4 + 1",     3.0 },
        { "-sqrt 4",        -2.0 },
        { "sqrt sqrt 16",   2.0 },
        { "ln e",           1.0 },
        { "fac 5",          120.0 },
        { "fac(4.7)",       24.0 },        // of the whole part
        { "fac(0)",         1.0 },
        { "fac(20)",        2432902008176640000.0 },
        { "fac(21)",        infinity },    // past 64 bits
        { "ncr(5, 2)",      10.0 },
        { "ncr(52, 5)",     2598960.0 },
        { "ncr(6, 6)",      1.0 },
        { "npr(5, 2)",      20.0 },
        { "2^(ncr(4,2)/12)", std::pow (2.0, 0.5) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);

        // Infinity cannot use EXPECT_NEAR, since inf minus inf is NaN. Other values get a
        // tolerance scaled to their size: fac(20) ≈ 2.4e18 allows about 2.4e6.
        if (std::isinf (c.expected))
            EXPECT_EQ (ExpressionEvaluator::evaluate (c.text), c.expected);
        else
            EXPECT_NEAR (ExpressionEvaluator::evaluate (c.text), c.expected, 1e-12 * std::max (1.0, std::abs (c.expected)));
    }
}

TEST_P (TextParsing, ExpressionsDivideByZeroAsIeeeArithmeticDoes)
{
    // The sign of the infinity follows the numerator, as in IEEE division.
    EXPECT_EQ (ExpressionEvaluator::evaluate ("1/0"), infinity);
    EXPECT_EQ (ExpressionEvaluator::evaluate ("-1/0"), -infinity);
    EXPECT_TRUE (std::isnan (ExpressionEvaluator::evaluate ("0/0")));
}

TEST_P (TextParsing, MalformedExpressionsGiveNaN)
{
    // "=1" is malformed here because the "=" prefix belongs to the pitch form, not the evaluator;
    // "2pi" fails because there is no implied product; fac, ncr and npr outside their ranges give
    // NaN.
    for (auto text : { "", "   ", "(1", "1)", "1 +", "* 2", "2 3", "1,", ",1", "foo", "sqrt", "sqrt(4", "pow(2)",
                       "2pi", "1e", "=1", "1..2", "\xc3\xa9", "pi(2)", "fac(-1)", "ncr(2, 5)", "ncr(-1, 0)",
                       "npr(1)", "fac()" })
    {
        SCOPED_TRACE (text);
        EXPECT_TRUE (std::isnan (ExpressionEvaluator::evaluate (text)));
    }
}

TEST_P (TextParsing, ExponentsBeyondTheRangeOfADoubleAreNotTakenForOtherNumbers)
{
    // A reader that keeps the exponent in an int wraps round: 1e4294967296 read as 1, and
    // 2e4294967297 as 20.
    EXPECT_EQ (ExpressionEvaluator::evaluate ("1e4294967296"), infinity);
    // A huge negative exponent must underflow to 0, not wrap to a positive one.
    EXPECT_EQ (ExpressionEvaluator::evaluate ("1e-4294967296"), 0.0);
    EXPECT_EQ (StringParser::readLeadingNumber ("2e4294967297"), infinity);
    EXPECT_EQ (StringParser::readLeadingNumber ("-2e4294967297"), -infinity);
    EXPECT_EQ (StringParser::readLeadingNumber ("2e-4294967297"), 0.0);
    // The period path reaches the same reader through the number and cents forms, so both must
    // overflow to infinity.
    EXPECT_EQ (getPeriodFromMathString ("2e4294967297"), infinity);
    EXPECT_EQ (getPeriodFromMathString ("1200e4294967296c"), infinity);

    // Since these values are infinite or reach no usable value, the acceptance checks must refuse
    // them.
    EXPECT_FALSE (acceptsPitchText ("=1e4294967296"));
    EXPECT_FALSE (acceptsPitchText ("=2e4294967297"));
    EXPECT_FALSE (acceptsPeriodText ("=2e4294967297"));
    EXPECT_FALSE (acceptsPitchText ("1e4294967296/1"));
}

TEST_P (TextParsing, LeadingNumbersReadAsBefore)
{
    struct Case { const char* text; double expected; };
    const Case cases[] = {
        { "12abc", 12.0 }, { "  -1.5e3x", -1500.0 }, { "+.5", 0.5 }, { "2.", 2.0 }, { "1e", 1.0 },
        { "1e+", 1.0 }, { "3e2", 300.0 }, { "abc", 0.0 }, { "", 0.0 }, { "-", 0.0 }, { ".", 0.0 },
        { "0x10", 0.0 },              // no hexadecimal
        { "inf", infinity }, { "-INF", -infinity }, { "infinity", infinity },
        { "701.955", 701.955 }, { "0.1", 0.1 }, { "1,5", 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (StringParser::readLeadingNumber (c.text), c.expected);
    }

    // NaN cannot be compared with EXPECT_EQ, so it is checked apart.
    EXPECT_TRUE (std::isnan (StringParser::readLeadingNumber ("nan")));
}

TEST (ExpressionEvaluator, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // Short enough to pass the length cap, so the depth cap must refuse them.
    const std::string deep = std::string (2000, '(') + "1" + std::string (2000, ')');
    ASSERT_LE (deep.size(), ExpressionEvaluator::maxTextLength);
    EXPECT_TRUE (std::isnan (ExpressionEvaluator::evaluate (deep)));

    // Each unary minus nests one level, so 4000 signs must hit the depth cap as well.
    const std::string manySigns = std::string (4000, '-') + "1";
    EXPECT_TRUE (std::isnan (ExpressionEvaluator::evaluate (manySigns)));

    std::string nestedCalls;

    // 600 nested calls stay under the length cap but exceed the depth cap.
    for (int i = 0; i < 600; ++i)
        nestedCalls += "sqrt(";

    nestedCalls += "1" + std::string (600, ')');
    ASSERT_LE (nestedCalls.size(), ExpressionEvaluator::maxTextLength);
    EXPECT_TRUE (std::isnan (ExpressionEvaluator::evaluate (nestedCalls)));

    std::string callsWithoutParentheses;

    // Calls without parentheses nest just as deeply: "sqrt sqrt ... 1".
    for (int i = 0; i < 800; ++i)
        callsWithoutParentheses += "sqrt ";

    EXPECT_TRUE (std::isnan (ExpressionEvaluator::evaluate (callsWithoutParentheses + "1")));

    // 1001 ones joined by commas evaluate to the last 1, at a depth that does not grow with the
    // list.
    std::string commas = "1";

    for (int i = 0; i < 1000; ++i)
        commas += ",1";

    EXPECT_EQ (ExpressionEvaluator::evaluate (commas), 1.0) << "a long list is no deep nesting";

    // Fifty levels must still evaluate, so the depth cap lies above 50.
    const std::string modest = std::string (50, '(') + "2" + std::string (50, ')');
    EXPECT_EQ (ExpressionEvaluator::evaluate (modest), 2.0);
}

TEST (ExpressionEvaluator, TextLongerThanTheCapIsRefused)
{
    // "1+1+...+1": harmless in shape, refused only for its length.
    auto sumOfOnes = [] (size_t length)
    {
        std::string text = "1";

        // Appends "+1" while it fits, so the text has odd length: a cap of 6 gives "1+1+1", length
        // 5.
        while (text.size() + 2 <= length)
            text += "+1";

        return text;
    };

    const auto longest = sumOfOnes (ExpressionEvaluator::maxTextLength);
    ASSERT_LE (longest.size(), ExpressionEvaluator::maxTextLength);
    // A text of odd length L holds (L + 1) / 2 ones, so "1+1+1" gives (5 + 1) / 2 = 3.
    EXPECT_EQ (ExpressionEvaluator::evaluate (longest), (double) (longest.size() + 1) / 2);

    // One more "+1" passes the cap, so the same harmless sum must now be NaN.
    EXPECT_TRUE (std::isnan (ExpressionEvaluator::evaluate (longest + "+1")));
    EXPECT_TRUE (std::isnan (ExpressionEvaluator::evaluate (sumOfOnes (1000000))));
    // Spaces count toward the length, so padding alone past the cap is refused.
    EXPECT_TRUE (std::isnan (ExpressionEvaluator::evaluate (std::string (ExpressionEvaluator::maxTextLength + 1, ' ') + "1")));
}

namespace
{
/** Bit for bit: NaN equals NaN of the same bits, 0 differs from -0. */
bool haveSameBits (double a, double b)
{
    // memcmp compares the raw bytes, so NaN matches NaN with the same bits, and 0 and -0 count as
    // different.
    return std::memcmp (&a, &b, sizeof (double)) == 0;
}

/** Texts made of the characters that matter to the pitch forms and the number reader, with a
    few that matter to none. */
std::vector<std::string> randomTexts (int count, juce::Random& random)
{
    // Digits appear several times so they turn up more often than the other characters.
    static const std::string alphabet = "0123456789012345678901234567890123456789./\\c=e-+ E.ni f/\\cx,";
    std::vector<std::string> texts;

    for (int i = 0; i < count; ++i)
    {
        std::string text;

        // Each text has between 0 and 13 characters.
        for (int length = random.nextInt (14); --length >= 0;)
            text += alphabet[(size_t) random.nextInt ((int) alphabet.size())];

        texts.push_back (text);
    }

    return texts;
}

/** Decimal numbers around the limits of the exact reading: long digit runs, many digits after
    the point, leading zeros, 2^53 and its neighbours, exponents. */
std::vector<std::string> numberTexts (juce::Random& random)
{
    // Fixed edge cases come first; the loop then adds 3000 random numbers.
    std::vector<std::string> texts { "9007199254740992", "9007199254740993", "9007199254740991", "18446744073709551615",
                                     "18446744073709551616", "9999999999999999999", "10000000000000000000",
                                     "0.0000000000000000000001", "0.00000000000000000000001", "1.0000000000000000000000",
                                     "123456789012345.678", "0000000000000000000007", "-0", "-0.0", "+0", "0.", ".0",
                                     "4.9e-324", "1.7976931348623157e308", "1.7976931348623159e308", "2.2250738585072011e-308",
                                     "0.1", "0.2", "0.3", "701.955", "1199.99999999999999999", "3.14159265358979323846" };

    for (int i = 0; i < 3000; ++i)
    {
        std::string text = random.nextBool() ? "" : (random.nextBool() ? "-" : "+");
        const auto numDigits = 1 + random.nextInt (24);
        // Values run from -1 to numDigits. Both ends give no point, since d never equals them:
        // with 3 digits, 0 gives ".ddd" and 2 gives "dd.d".
        const auto point = random.nextInt (numDigits + 2) - 1; // -1: none

        for (int d = 0; d < numDigits; ++d)
        {
            if (d == point)
                text += '.';

            text += (char) ('0' + random.nextInt (10));
        }

        // About one number in eight gets an exponent between -20 and 19.
        if (random.nextInt (8) == 0)
            text += "e" + std::to_string (random.nextInt (40) - 20);

        texts.push_back (text);
    }

    return texts;
}
} // namespace

TEST_P (TextParsing, LeadingNumbersAreTheCorrectlyRoundedDoubleOfTheirDigits)
{
    // The exact reading of short numbers must give the double strtod gives, in the C locale.
    const auto cLocale = newlocale (LC_ALL_MASK, "C", (locale_t) nullptr);
    juce::Random random (5301);

    for (const auto& text : numberTexts (random))
    {
        SCOPED_TRACE (text);
        char* end = nullptr;
        const auto expected = strtod_l (text.c_str(), &end, cLocale);
        size_t length = 0;
        EXPECT_TRUE (haveSameBits (NumberText::readLeading (text, &length), expected));
        // The count of characters consumed must also match strtod's end pointer.
        EXPECT_EQ (length, (size_t) (end - text.c_str()));
        // A trailing "/7" must not change the number read, as when the reader takes the numerator
        // of a ratio.
        EXPECT_TRUE (haveSameBits (NumberText::readLeading (text + "/7"), expected));
    }

    freelocale (cLocale);
}

TEST_P (TextParsing, PitchTextsReadInPlaceAsTheParserReadsThem)
{
    // One parser serves every text; it is static so it is built only once.
    static const Parser<Ratio, Cents, EDO, Expression> parser;
    // Fixed seeds make each run draw the same texts, so a failure can be reproduced.
    juce::Random random (1216);

    std::vector<std::string> texts { "", " ", "3/2", "701.955c", "7\\12", "1.25", "=2^(1/3)", "1/0", "0/0", "0\\0",
                                     "-5/4", "+3/2", " 3 / 2 ", "007/004", "1e400/1", "1/1e400", "5\\12c", "1\\2/3",
                                     "2/1/3", "3/2=", "=5c", "=1\\2", "c", "/", "\\", "1,5", "inf/2", "nan\\12",
                                     "-inf", "1e", "2.", ".5c", "1.5e3c", "0x10", "12abc", "3/2c", "100 c",
                                     "99999999999999999999999/3", "1.0000000000000000000001\\12",
                                     "3\xc3\xa9/2", "\xc3\xa9", "7\\12\xc3\xa9", "1\xc2\xa0/2" };

    for (auto& text : randomTexts (4000, random))
        texts.push_back (std::move (text));

    for (auto& text : numberTexts (random))
        texts.push_back (std::move (text));

    for (const auto& utf8 : texts)
    {
        const auto text = juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
        SCOPED_TRACE (utf8);
        // readPitchTextInPlace gives no value when it leaves the text to the full parser.
        const auto read = readPitchTextInPlace (text);
        const auto isAscii = std::all_of (utf8.begin(), utf8.end(), [] (char c) { return (unsigned char) c < 0x80; });

        // Only expressions and texts beyond ASCII are left to the parser ("=5c" is cents).
        if (! isAscii)
            ASSERT_FALSE (read.has_value());
        else if (! text.startsWithChar ('='))
            ASSERT_TRUE (read.has_value());

        if (read.has_value())
        {
            EXPECT_TRUE (haveSameBits (read->value, parser.parse (text)));
            // isStepOfPeriod must be set for texts with a backslash, the EDO form, and for no
            // others.
            EXPECT_EQ (read->isStepOfPeriod, text.containsChar ('\\'));
        }

        // With a period of 1.5, an EDO text is an exponent of that period: "7\\12" becomes
        // 1.5^(7/12); any other form is the parser's value as it stands.
        const auto expected = text.containsChar ('\\') ? std::pow (1.5, parser.parse (text)) : parser.parse (text);
        EXPECT_TRUE (haveSameBits (PitchData::getValueOfText (text, 1.5), expected));
    }
}
