#include "model/ExpressionEvaluator.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <string_view>

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Deeply nested input ("((((...") must not exhaust the stack: past this depth the text is refused.
constexpr int maxNestingDepth = 256;

struct SyntaxError {};

class RecursiveDescent
{
public:
    explicit RecursiveDescent (std::string_view textToRead) : text (textToRead) {}

    double evaluateWhole()
    {
        const auto value = readExpression();
        skipBlanks();

        if (pos != text.size())
            throw SyntaxError();

        return value;
    }

private:
    std::string_view text;
    size_t pos = 0;
    int depth = 0;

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
            if (accept ('*'))       value *= readFactor();
            else if (accept ('/'))  value /= readFactor();
            else if (accept ('%'))  value = std::fmod (value, readFactor());
            else                    return value;
        }
    }

    double readFactor()
    {
        auto value = readUnary();

        while (accept ('^'))
            value = std::pow (value, readUnary());

        return value;
    }

    double readUnary()
    {
        DepthGuard guard (depth);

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
            const auto value = readExpression();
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
        const auto start = pos;
        bool anyDigit = false;

        while (pos < text.size() && isDigit (text[pos])) { ++pos; anyDigit = true; }

        if (pos < text.size() && text[pos] == '.')
        {
            ++pos;
            while (pos < text.size() && isDigit (text[pos])) { ++pos; anyDigit = true; }
        }

        if (! anyDigit)
            throw SyntaxError();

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
            }
        }

        // JUCE reads the number with "." as the decimal point whatever the C locale says, and
        // gives infinity or zero for numbers beyond the range of a double.
        const std::string number (text.substr (start, pos - start));
        auto reader = juce::CharPointer_ASCII (number.c_str());
        return juce::CharacterFunctions::readDoubleValue (reader);
    }

    std::string_view readIdentifier()
    {
        const auto start = pos;

        while (pos < text.size() && (isLetter (text[pos]) || isDigit (text[pos])))
            ++pos;

        return text.substr (start, pos - start);
    }

    double readNamed()
    {
        const auto name = readIdentifier();

        if (name == "pi")  return 3.14159265358979323846;
        if (name == "e")   return 2.71828182845904523536;

        if (auto* unary = findUnaryFunction (name))
        {
            expect ('(');
            const auto argument = readExpression();
            expect (')');
            return unary (argument);
        }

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
        if (name == "atan2")  return [] (double y, double x) { return std::atan2 (y, x); };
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

    try
    {
        return RecursiveDescent (text).evaluateWhole();
    }
    catch (...)
    {
        return notANumber;
    }
}
