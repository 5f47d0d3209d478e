#pragma once

#include <cstddef>
#include <string>

/*  A small arithmetic evaluator for the expression pitches and periods that the user types
    after an equals sign ("=2^3*(5/4)").

    Grammar (blanks allowed between tokens):
        list       := expression { "," expression }         the comma yields its right side
        expression := term { ("+" | "-") term }
        term       := factor { ("*" | "/" | "%") factor }
        factor     := unary { "^" unary }                    powers group from the left
        unary      := { "+" | "-" } primary                 a sign binds tighter than "^"
        primary    := number | constant [ "(" ")" ] | function1 unary
                    | function2 "(" expression "," expression ")" | "(" list ")"

    Numbers are read with a "." as the decimal point whatever the user's locale, with an optional
    exponent ("1.5e3"); one beyond a double's range is infinite. Constants: pi, e. Functions of one
    argument, which takes a signed operand with or without parentheses ("sqrt 4", "sqrt(4)";
    "sqrt 4^2" is (sqrt 4)^2): abs, acos, asin, atan, ceil, cos, cosh, exp, fac (factorial of the
    whole part), floor, ln (natural), log and log10 (base 10), sin, sinh, sqrt, tan, tanh; of two:
    pow, atan2, ncr and npr (combinations and permutations of whole parts).

    The grouping of "^" from the left and of a sign before a power ("-2^2" is 4) follows the
    evaluator that earlier saved texts were written for, so stored expressions keep their values.

    Division by zero gives the IEEE result (infinity or NaN); a text that is no valid expression
    (an empty text included) gives NaN, and so does a text longer than maxTextLength bytes or
    nested deeper than a few hundred levels. Evaluation never throws.
*/
namespace ExpressionEvaluator
{
    /** The longest text that is evaluated at all, in UTF-8 bytes. */
    constexpr size_t maxTextLength = 4096;

    /** Evaluates UTF-8 text; NaN when the text is no valid expression. */
    double evaluate (const std::string& text) noexcept;
}
