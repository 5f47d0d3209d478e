#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

/*  Outside text (a line of a file, a title, an element's name) quoted inside a message.

    A message box grows with its text, and a line of a file may be a megabyte long: quoted whole,
    it pushes the box past the screen and cuts off the reason that follows it. A quote therefore
    holds only the start of a long text, ended by "...", so that every reason shows whole.
*/
namespace QuotedText
{
    /** The most characters of a text that a quote holds. */
    constexpr int maxCharacters = 40;

    /** The text in double quotes: "3/2x", or for a longer text its first maxCharacters
        characters followed by "..." inside the quotes. */
    juce::String quote (const juce::String& text);

    /** The same for valid UTF-8 text; only the bytes that the quote can hold are converted. */
    juce::String quote (std::string_view utf8);
}
