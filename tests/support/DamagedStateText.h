#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/*  A hosted instrument's state as the program keeps it (JUCE's base64 text form of the
    instrument's bytes, "<size>.<digits>"), and the ways a text of it comes back damaged. JUCE's
    own reader takes all of them without a word: it skips a letter outside its alphabet and
    shifts every later bit, reads some others as zero digits, and fills what is missing with
    zeros. Every reader of a state must refuse them, so they are one table for all of them. */
namespace damagedstate
{
    /** Bytes shaped like a plug-in's saved state: 1,340 bytes of parameter text. */
    inline juce::MemoryBlock sampleInstrumentState()
    {
        juce::String text ("<?xml version=\"1.0\"?>\n<amsynth>");

        for (int i = 0; text.getNumBytesAsUTF8() < 1340; ++i)
            text << "<parameter name=\"p" << i << "\" value=\"0." << (i * 37 % 100) << "\"/>";

        juce::MemoryBlock block (text.toRawUTF8(), 1340 - 11);
        block.append ("</amsynth>\n", 11);
        return block;
    }

    struct Damage
    {
        const char* name;
        juce::String text;
    };

    /** The damaged copies of a good text (which must have more than a dozen digits). One digit
        too many is refused as well: the writer never puts one down, and a letter that came in
        looks just like that. */
    inline std::vector<Damage> damagedCopiesOf (const juce::String& good)
    {
        const auto dot = good.indexOfChar ('.');
        const auto size = good.substring (0, dot);
        const auto digits = good.substring (dot + 1);
        const auto middle = digits.length() / 2;
        const auto withDigits = [&] (const juce::String& newDigits) { return size + "." + newDigits; };
        const auto replaced = [&] (int start, const juce::String& with)
        {
            return withDigits (digits.replaceSection (start, with.length(), with));
        };

        return {
            { "8 letters in the middle replaced by !",         replaced (middle, "!!!!!!!!") },
            { "a letter replaced by *",                        replaced (middle, "*") },
            { "the first digit replaced by !",                 replaced (0, "!") },
            { "a letter replaced by -, which JUCE reads as 0", replaced (middle, "-") },
            { "a letter replaced by a blank",                  replaced (middle, " ") },
            { "a letter replaced by a line break",             replaced (middle, "\n") },
            { "a letter beyond ASCII in the middle",           replaced (middle, juce::String::fromUTF8 ("\xc3\xa9")) },
            { "a digit short at the end",                      withDigits (digits.dropLastCharacters (1)) },
            { "a digit short in the middle",                   withDigits (digits.replaceSection (middle, 1, {})) },
            { "half the digits",                               withDigits (digits.substring (0, middle)) },
            { "one digit too many at the end",                 withDigits (digits + "A") },
            { "a letter put in the middle",                    withDigits (digits.replaceSection (middle, 0, "A")) },
            { "a size one larger",                             juce::String (size.getIntValue() + 1) + "." + digits },
            { "a size one smaller",                            juce::String (size.getIntValue() - 1) + "." + digits },
            { "no digits",                                     size + "." },
        };
    }
}
