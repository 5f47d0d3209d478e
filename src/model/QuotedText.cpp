#include "model/QuotedText.h"

namespace QuotedText
{
namespace
{
    bool isContinuationByte (char c) noexcept { return ((unsigned char) c & 0xC0) == 0x80; }
}

juce::String quote (const juce::String& text)
{
    if (text.length() <= maxCharacters)
        return "\"" + text + "\"";

    return "\"" + text.substring (0, maxCharacters) + "...\"";
}

juce::String quote (std::string_view utf8)
{
    // A character takes at most four bytes: this many still hold more characters than a quote
    // shows, so the quote ends in "..." exactly when the text is longer than it shows.
    constexpr size_t bytesEnough = (size_t) maxCharacters * 4 + 4;

    if (utf8.size() > bytesEnough)
    {
        auto end = bytesEnough;

        while (end > 0 && isContinuationByte (utf8[end]))
            --end;

        utf8 = utf8.substr (0, end);
    }

    return quote (juce::String::fromUTF8 (utf8.data(), (int) utf8.size()));
}
}
