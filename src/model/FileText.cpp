#include "model/FileText.h"

#include <limits>
#include <vector>

namespace
{
    std::optional<juce::String> decodeUtf16 (const juce::uint8* bytes, size_t numBytes, bool bigEndian)
    {
        std::vector<juce::juce_wchar> characters;
        characters.reserve (numBytes / 2 + 1);

        const auto unitAt = [&] (size_t index) -> juce::uint32
        {
            const auto* unit = bytes + index * 2;
            return bigEndian ? (juce::uint32) ((unit[0] << 8) | unit[1]) : (juce::uint32) ((unit[1] << 8) | unit[0]);
        };

        const auto numUnits = numBytes / 2;

        for (size_t i = 0; i < numUnits; ++i)
        {
            auto unit = unitAt (i);

            if (unit == 0)
                break;   // where the text ends for JUCE

            if (unit >= 0xdc00 && unit <= 0xdfff)
                return std::nullopt;

            if (unit >= 0xd800 && unit <= 0xdbff)
            {
                const auto low = i + 1 < numUnits ? unitAt (i + 1) : 0u;

                if (low < 0xdc00 || low > 0xdfff)
                    return std::nullopt;

                unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
                ++i;
            }

            characters.push_back ((juce::juce_wchar) unit);
        }

        characters.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (characters.data()));
    }
}

bool FileText::isValidUtf8 (const void* data, size_t numBytes) noexcept
{
    if (numBytes == 0)
        return true;

    if (data == nullptr || numBytes > (size_t) std::numeric_limits<int>::max())
        return false;

    return juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data), (int) numBytes);
}

bool FileText::isReadableXml (const char* utf8, size_t numBytes) noexcept
{
    if (utf8 == nullptr)
        return numBytes == 0;

    std::string_view text (utf8, numBytes);
    text = text.substr (0, text.find ('\0'));   // where the text ends for JUCE

    size_t pos = 0;

    while (pos < text.size() && juce::CharacterFunctions::isWhitespace (text[pos]))
        ++pos;

    if (text.compare (pos, 2, "<?") == 0)
    {
        const auto declarationEnd = text.find ("?>", pos + 2);

        if (declarationEnd == std::string_view::npos)
            return false;

        pos = declarationEnd + 2;
    }

    return text.find ("<?", pos) == std::string_view::npos;
}

std::optional<juce::String> FileText::decode (const void* data, size_t numBytes)
{
    if (numBytes == 0)
        return juce::String();

    if (data == nullptr || numBytes > (size_t) std::numeric_limits<int>::max())
        return std::nullopt;

    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (numBytes >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                          || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
        return decodeUtf16 (bytes + 2, numBytes - 2, juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes));

    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        numBytes -= 3;
    }

    if (! isValidUtf8 (bytes, numBytes))
        return std::nullopt;

    return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) numBytes);
}
