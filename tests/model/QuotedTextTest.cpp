/*
 * Tests that QuotedText::quote puts short text in double quotes whole and cuts longer text after
 * its first 40 letters with "...". The tests also check that the juce::String and UTF-8
 * std::string_view overloads give the same quote.
 */
#include "model/QuotedText.h"

#include <gtest/gtest.h>

#include <string>

TEST (QuotedText, QuotesShortTextWholeAndOnlyTheStartOfLongText)
{
    const auto letters = [] (const char* utf8, int count) { return juce::String::repeatedString (juce::String::fromUTF8 (utf8), count); };

    struct Case
    {
        const char* name;
        juce::String text, quote;
    };

    // The limit is 40 letters, not 40 bytes. In the last case "x" plus 39 four-byte letters makes
    // the 40 that are kept, so a cut never falls inside a letter's bytes.
    const Case cases[] = {
        { "empty",                   {},                   "\"\"" },
        { "short",                   "3/2x",               "\"3/2x\"" },
        { "as long as a quote holds", letters ("a", 40),    "\"" + letters ("a", 40) + "\"" },
        { "one letter more",          letters ("a", 41),    "\"" + letters ("a", 40) + "...\"" },
        { "a megabyte",               letters ("b", 1 << 20), "\"" + letters ("b", 40) + "...\"" },
        { "letters of several bytes", letters ("\xe2\x82\xac\xc3\xbc", 1000), "\"" + letters ("\xe2\x82\xac\xc3\xbc", 20) + "...\"" },
        { "four-byte letters",        "x" + letters ("\xf0\x9d\x84\x9e", 100), "\"x" + letters ("\xf0\x9d\x84\x9e", 39) + "...\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (QuotedText::quote (c.text), c.quote);

        // Cut on the bytes first, the UTF-8 form never splits a letter.
        const std::string utf8 (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8());
        EXPECT_EQ (QuotedText::quote (std::string_view (utf8)), c.quote);
    }
}
