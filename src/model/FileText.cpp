#include "model/FileText.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    // The digits of JUCE's own base64 form (juce::MemoryBlock::toBase64Encoding), in order of value.
    constexpr const char* base64Digits = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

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

            if (unit == 0 || (unit >= 0xdc00 && unit <= 0xdfff))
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

namespace
{
    /** The length of the valid UTF-8 sequence at the start of the bytes (1 for a byte below
        0x80), or 0 when they start with anything else. */
    size_t validSequenceLength (const unsigned char* byte, const unsigned char* end) noexcept
    {
        const auto lead = *byte;

        if (lead < 0x80)
            return 1;

        // The range of the first continuation byte is what rules out overlong forms (C0, C1,
        // E0 below A0, F0 below 90), surrogates (ED above 9F) and code points past U+10FFFF.
        size_t numContinuations = 0;
        unsigned char low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)      { numContinuations = 1; }
        else if (lead == 0xe0)                 { numContinuations = 2; low = 0xa0; }
        else if (lead == 0xed)                 { numContinuations = 2; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef) { numContinuations = 2; }
        else if (lead == 0xf0)                 { numContinuations = 3; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3) { numContinuations = 3; }
        else if (lead == 0xf4)                 { numContinuations = 3; high = 0x8f; }
        else                                   return 0;

        if ((size_t) (end - byte) <= numContinuations || byte[1] < low || byte[1] > high)
            return 0;

        for (size_t i = 2; i <= numContinuations; ++i)
            if ((byte[i] & 0xc0) != 0x80)
                return 0;

        return numContinuations + 1;
    }

    /** Whether the text after an "&" starts with one of XML's own references: "amp;", "lt;",
        "gt;", "quot;" or "apos;" (in any case, as JUCE reads them), or a number of up to twelve
        decimal or eight hexadecimal digits ended by ";". */
    bool isPlainReference (std::string_view rest) noexcept
    {
        for (const std::string_view name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (rest.size() >= name.size()
                && std::equal (name.begin(), name.end(), rest.begin(),
                               [] (char a, char b) { return a == juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) b); }))
                return true;

        if (rest.empty() || rest[0] != '#')
            return false;

        const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
        const auto digits = rest.substr (hex ? 2 : 1);
        const auto end = digits.find (';');

        if (end == 0 || end == std::string_view::npos || end > (hex ? 8u : 12u))
            return false;

        return std::all_of (digits.begin(), digits.begin() + (std::ptrdiff_t) end, [hex] (char c)
        {
            return hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) c) >= 0
                       : (c >= '0' && c <= '9');
        });
    }

    std::string_view bytesOf (const juce::String& text) noexcept
    {
        // A String's bytes end at the first NUL byte, whatever its letters decode to.
        return text.toRawUTF8();
    }
}

bool FileText::isValidUtf8 (const void* data, size_t numBytes) noexcept
{
    if (numBytes == 0)
        return true;

    if (data == nullptr || numBytes > (size_t) std::numeric_limits<int>::max())
        return false;

    const auto* byte = static_cast<const unsigned char*> (data);
    const auto* end = byte + numBytes;

    while (byte < end)
    {
        const auto length = *byte != 0 ? validSequenceLength (byte, end) : 0;

        if (length == 0)
            return false;

        byte += length;
    }

    return true;
}

std::optional<juce::String> FileText::fromUtf8 (std::string_view bytes)
{
    if (! isValidUtf8 (bytes.data(), bytes.size()))
        return std::nullopt;

    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

juce::String FileText::toDisplayText (std::string_view bytes)
{
    if (isValidUtf8 (bytes.data(), bytes.size()))
        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

    static constexpr char replacement[] = "\xef\xbf\xbd";   // U+FFFD in UTF-8
    std::string valid;
    valid.reserve (bytes.size() + 16);

    const auto* byte = reinterpret_cast<const unsigned char*> (bytes.data());
    const auto* end = byte + bytes.size();

    while (byte < end)
    {
        if (const auto length = *byte != 0 ? validSequenceLength (byte, end) : 0; length > 0)
        {
            valid.append (reinterpret_cast<const char*> (byte), length);
            byte += length;
        }
        else
        {
            valid.append (replacement);
            ++byte;
        }
    }

    return juce::String::fromUTF8 (valid.data(), (int) valid.size());
}

bool FileText::isValidText (const juce::String& text) noexcept
{
    const auto bytes = bytesOf (text);
    return isValidUtf8 (bytes.data(), bytes.size());
}

void FileText::makeSafe (juce::XmlElement& element)
{
    if (element.isTextElement())
    {
        if (! isValidText (element.getText()))
            element.setText (toDisplayText (bytesOf (element.getText())));

        return;
    }

    for (int i = element.getNumAttributes(); --i >= 0;)
    {
        const auto name = element.getAttributeName (i);

        if (! isValidText (element.getAttributeValue (i)))
            element.setAttribute (name, toDisplayText (bytesOf (element.getAttributeValue (i))));

        if (name.startsWith ("base64:") && ! isWholeBase64 (element.getAttributeValue (i)))
            element.removeAttribute (name);
    }

    for (auto* child : element.getChildIterator())
        makeSafe (*child);
}

bool FileText::isWholeBase64 (juce::StringRef text) noexcept
{
    // Bytes only: every letter the form uses is ASCII, so anything else is damage anyway, and
    // the text is never copied into a String that could misread invalid UTF-8.
    const auto* bytes = text.text.getAddress();

    if (bytes == nullptr)
        return false;

    const std::string_view whole (bytes);
    const auto dot = whole.find ('.');

    if (dot == std::string_view::npos)
        return false;

    juce::uint64 size = 0;
    const auto [sizeEnd, error] = std::from_chars (bytes, bytes + dot, size);

    if (error != std::errc() || sizeEnd != bytes + dot || size > (juce::uint64) std::numeric_limits<int>::max())
        return false;

    // JUCE's reader skips a letter outside its alphabet and goes on, so every later bit lands
    // in the wrong place; a letter too many or too few shifts them the same way, or leaves the
    // end zero. Only the digits JUCE's writer puts down, exactly as many as the size needs,
    // decode to the block that was written.
    const auto digits = whole.substr (dot + 1);
    return digits.size() == (size_t) ((size * 8 + 5) / 6)
        && digits.find_first_not_of (base64Digits) == std::string_view::npos;
}

std::optional<juce::MemoryBlock> FileText::decodeBase64 (juce::StringRef text)
{
    juce::MemoryBlock block;

    if (! isWholeBase64 (text) || ! block.fromBase64Encoding (text))
        return std::nullopt;

    return block;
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

    if (text.find ("<?", pos) != std::string_view::npos)
        return false;

    // References other than XML's own (five names, a number) are expanded from a DOCTYPE, or
    // taken up to the next ";" whatever lies between, and the expansion is read again as XML
    // where the reader steps over its end when it ends inside a reference ("&#x1F"); so does
    // a number cut off by the end of the text.
    for (auto ampersand = text.find ('&'); ampersand != std::string_view::npos; ampersand = text.find ('&', ampersand + 1))
        if (! isPlainReference (text.substr (ampersand + 1)))
            return false;

    return true;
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
