#pragma once

#include <cstddef>
#include <string_view>

/*  Reads the number at the start of a text, the way pitch and period texts have always been read
    (juce::CharacterFunctions::readDoubleValue's grammar): optional leading blanks and sign, then
    "nan" or "inf", or digits with an optional decimal point and exponent ("-1.5e3"), up to the
    first character that does not fit. A text without a leading number reads as 0.

    The decimal point is always ".", whatever the user's locale. Unlike JUCE's reader, which keeps
    the exponent in an int (so that "1e4294967296" wraps round and reads as 1), a value beyond the
    range of a double reads as infinity and one below it as 0, so such texts are refused as not
    finite rather than taken for another number.
*/
namespace NumberText
{
    /** The leading number of UTF-8 text; `length`, when given, receives how many bytes it took
        (0 when there was no number). */
    double readLeading (std::string_view text, size_t* length = nullptr) noexcept;
}
