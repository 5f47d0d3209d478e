/*
 * Evaluates an arithmetic text in one pass by recursive descent: each grammar level is a method
 * that calls the next tighter one and folds its operators from the left, with no token list or
 * tree built. RecursiveDescent keeps one read position into the text and a nesting count, and
 * every method advances that position over what it consumes. Unreadable input throws a private
 * SyntaxError, which evaluate turns into NaN, as it does for text that is too long. The factorial
 * and combinations helpers count in 64-bit integers and give infinity rather than a wrapped
 * product.
 */
#include "model/ExpressionEvaluator.h"

#include "model/NumberText.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Deeply nested input ("((((...") must not exhaust the stack: past this depth the text is refused.
constexpr int maxNestingDepth = 256;

struct SyntaxError {};

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double largestCount = 4294967295.0;   // counts beyond 32 bits give infinity

// n! of the whole part of n; NaN below 0, infinity once the product leaves 64 bits.
double factorial (double n)
{
    if (std::isnan (n) || n < 0.0)
        return notANumber;

    // Checked before the cast below: a double past uint64's range, infinity included, has no
    // defined conversion to it.
    if (n > largestCount)
        return infinity;

    const auto count = (std::uint64_t) n;
    std::uint64_t product = 1;

    for (std::uint64_t i = 2; i <= count; ++i)
    {
        // 20! still fits in 64 bits and 21! does not, so fac 21 stops here at i = 21.
        if (product > std::numeric_limits<std::uint64_t>::max() / i)
            return infinity;

        product *= i;
    }

    return (double) product;
}

// The number of ways to choose r of n (whole parts); NaN for negative counts or r above n,
// infinity once a partial product leaves 64 bits.
double combinations (double n, double r)
{
    if (std::isnan (n) || std::isnan (r) || n < 0.0 || r < 0.0 || n < r)
        return notANumber;

    if (n > largestCount || r > largestCount)
        return infinity;

    const auto total = (std::uint64_t) n;
    auto chosen = (std::uint64_t) r;

    // C(n, r) equals C(n, n - r), and the smaller count shortens the loop: ncr(5, 3) runs as
    // ncr(5, 2).
    if (chosen > total / 2)
        chosen = total - chosen;

    std::uint64_t result = 1;

    for (std::uint64_t i = 1; i <= chosen; ++i)
    {
        const auto factor = total - chosen + i;

        if (result > std::numeric_limits<std::uint64_t>::max() / factor)
            return infinity;

        // Multiplying before dividing keeps every step whole, since result * factor is i times
        // C(total - chosen + i, i). For ncr(5, 2): i = 1 gives 4 * 4 / 1... rather 1 * 4 / 1 = 4,
        // then i = 2 gives 4 * 5 / 2 = 10.
        result = result * factor / i;
    }

    return (double) result;
}

class RecursiveDescent
{
public:
    explicit RecursiveDescent (std::string_view textToRead) : text (textToRead) {}

    // Text left after a complete list is refused: "2 3" reads 2 and stops at the 3.
    double evaluateWhole()
    {
        const auto value = readList();
        skipBlanks();

        if (pos != text.size())
            throw SyntaxError();

        return value;
    }

private:
    std::string_view text;
    size_t pos = 0;
    int depth = 0;

    // Counted in readExpression and readUnary, so each parenthesis level costs two: text inside k
    // parentheses reaches depth 2k + 2, making 127 levels the most accepted. Each leading sign
    // adds one more.
    struct DepthGuard
    {
        explicit DepthGuard (int& d) : depthRef (d)
        {
            if (++depthRef > maxNestingDepth)
                throw SyntaxError();
        }
        ~DepthGuard() { --depthRef; }
        int& depthRef;
    };

    void skipBlanks()
    {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
            ++pos;
    }

    // Blanks are skipped before the test, so any operator may have blanks around it.
    bool accept (char c)
    {
        skipBlanks();

        if (pos < text.size() && text[pos] == c)
        {
            ++pos;
            return true;
        }

        return false;
    }

    void expect (char c)
    {
        if (! accept (c))
            throw SyntaxError();
    }

    // The comma evaluates both sides and yields the right one.
    double readList()
    {
        auto value = readExpression();

        // Only the top level and parentheses read a list; function arguments use readExpression,
        // so their comma separates arguments instead.
        while (accept (','))
            value = readExpression();

        return value;
    }

    double readExpression()
    {
        DepthGuard guard (depth);
        auto value = readTerm();

        for (;;)
        {
            if (accept ('+'))       value += readTerm();
            else if (accept ('-'))  value -= readTerm();
            else                    return value;
        }
    }

    double readTerm()
    {
        auto value = readFactor();

        for (;;)
        {
            // Folding from the left: 8 / 2 * 2 is 8. The % uses std::fmod, which keeps the sign of
            // the left side: -7 % 3 is -1.
            if (accept ('*'))       value *= readFactor();
            else if (accept ('/'))  value /= readFactor();
            else if (accept ('%'))  value = std::fmod (value, readFactor());
            else                    return value;
        }
    }

    double readFactor()
    {
        auto value = readUnary();

        // Both sides are read by readUnary and folded from the left: 2^3^2 is pow(pow(2, 3), 2) =
        // 64.
        while (accept ('^'))
            value = std::pow (value, readUnary());

        return value;
    }

    double readUnary()
    {
        DepthGuard guard (depth);

        // Recursion takes a whole run of signs: -+-3 is 3.
        if (accept ('-'))
            return -readUnary();

        if (accept ('+'))
            return readUnary();

        return readPrimary();
    }

    double readPrimary()
    {
        skipBlanks();

        if (pos >= text.size())
            throw SyntaxError();

        const auto c = text[pos];

        if (c == '(')
        {
            ++pos;
            const auto value = readList();
            expect (')');
            return value;
        }

        if (isDigit (c) || c == '.')
            return readNumber();

        if (isLetter (c))
            return readNamed();

        throw SyntaxError();
    }

    static bool isDigit (char c)  { return c >= '0' && c <= '9'; }
    static bool isLetter (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

    double readNumber()
    {
        // Called at a digit or a ".", so the shared reader sees neither blanks nor a sign here.
        size_t length = 0;
        // pos advances by exactly the characters the shared reader reports consumed; when it
        // consumes none, the text is refused.
        const auto value = NumberText::readLeading (text.substr (pos), &length);

        if (length == 0)
            throw SyntaxError();

        pos += length;
        return value;
    }

    std::string_view readIdentifier()
    {
        const auto start = pos;

        // Digits continue a name, so log10 is one identifier, and sqrt4 is an unknown name that is
        // refused rather than read as sqrt 4.
        while (pos < text.size() && (isLetter (text[pos]) || isDigit (text[pos])))
            ++pos;

        return text.substr (start, pos - start);
    }

    double readNamed()
    {
        const auto name = readIdentifier();

        if (name == "pi")  return readEmptyArguments (3.14159265358979323846);
        if (name == "e")   return readEmptyArguments (2.71828182845904523536);

        // A function of one argument takes a signed operand, with or without parentheses:
        // "sqrt 4" is sqrt(4), and "sqrt 4^2" is (sqrt 4)^2.
        if (auto* unary = findUnaryFunction (name))
            return unary (readUnary());

        // A one-argument function's operand may be a parenthesised list (cos(1, 2) is cos 2).
        // Here, by contrast, both arguments are read as expressions, so the comma between them
        // separates them.
        if (auto* binary = findBinaryFunction (name))
        {
            expect ('(');
            const auto first = readExpression();
            expect (',');
            const auto second = readExpression();
            expect (')');
            return binary (first, second);
        }

        throw SyntaxError();
    }

    // A constant may be written as a call without arguments: "pi()".
    double readEmptyArguments (double value)
    {
        // Only an empty pair is taken: pi(2) fails at expect. Without parentheses, "pi 2" leaves
        // text that evaluateWhole refuses.
        if (accept ('('))
            expect (')');

        return value;
    }

    using UnaryFunction = double (*) (double);
    using BinaryFunction = double (*) (double, double);

    static UnaryFunction findUnaryFunction (std::string_view name)
    {
        struct Entry { const char* name; UnaryFunction function; };
        static const Entry entries[] = {
            { "abs",   [] (double x) { return std::fabs (x); } },
            { "acos",  [] (double x) { return std::acos (x); } },
            { "asin",  [] (double x) { return std::asin (x); } },
            { "atan",  [] (double x) { return std::atan (x); } },
            { "ceil",  [] (double x) { return std::ceil (x); } },
            { "cos",   [] (double x) { return std::cos (x); } },
            { "cosh",  [] (double x) { return std::cosh (x); } },
            { "exp",   [] (double x) { return std::exp (x); } },
            { "fac",   factorial },
            { "floor", [] (double x) { return std::floor (x); } },
            { "ln",    [] (double x) { return std::log (x); } },
            { "log",   [] (double x) { return std::log10 (x); } },
            { "log10", [] (double x) { return std::log10 (x); } },
            { "sin",   [] (double x) { return std::sin (x); } },
            { "sinh",  [] (double x) { return std::sinh (x); } },
            { "sqrt",  [] (double x) { return std::sqrt (x); } },
            { "tan",   [] (double x) { return std::tan (x); } },
            { "tanh",  [] (double x) { return std::tanh (x); } },
        };

        for (const auto& entry : entries)
            if (name == entry.name)
                return entry.function;

        return nullptr;
    }

    static BinaryFunction findBinaryFunction (std::string_view name)
    {
        if (name == "pow")    return [] (double x, double y) { return std::pow (x, y); };
        // The first argument is y: atan2(1, 0) is pi/2.
        if (name == "atan2")  return [] (double y, double x) { return std::atan2 (y, x); };
        if (name == "ncr")    return combinations;
        // n! / (n - r)! is computed as C(n, r) * r!: npr(5, 2) is 10 * 2 = 20. A NaN or infinite
        // part carries into the result.
        if (name == "npr")    return [] (double n, double r) { return combinations (n, r) * factorial (r); };
        return nullptr;
    }
};
} // namespace

double ExpressionEvaluator::evaluate (const std::string& text) noexcept
{
    // No pitch or period needs more; refusing longer text keeps pasted or hostile input from
    // costing time, whatever it holds.
    if (text.size() > maxTextLength)
        return notANumber;

    // catch (...) turns SyntaxError, and anything else thrown while parsing, into NaN, which keeps
    // the noexcept promise.
    try
    {
        // The std::string is read through a view without copying; an embedded NUL byte matches no
        // token and is refused.
        return RecursiveDescent (text).evaluateWhole();
    }
    catch (...)
    {
        return notANumber;
    }
}
