#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

/*  The checks every reader of outside text goes through before it hands the text to JUCE.

    JUCE's UTF-8 reading (juce::String::fromUTF8, the binary XML of a state blob, XmlDocument)
    trusts its input: a lead byte near the end of invalid UTF-8 makes it read past the bytes it
    was given. Files, state blobs and settings text are therefore checked here first, and text
    that is not valid is refused as unreadable rather than parsed.
*/
namespace FileText
{
    /** Whether the bytes are strict UTF-8 text: every sequence complete, in its shortest form,
        no surrogate, nothing above U+10FFFF and no NUL. JUCE's own check lets overlong forms
        through ("C0 80" is a NUL in two bytes); a String holding one counts its letters up to
        that NUL but copies its bytes past it, so substring and friends write beyond their
        buffer. A raw NUL byte is no letter of any text either: JUCE's strings end there, so
        whatever follows it (the rest of a scale, of a file) would be dropped without a word. */
    bool isValidUtf8 (const void* data, size_t numBytes) noexcept;

    /** The bytes as text when they are valid UTF-8 (see isValidUtf8, so without a NUL);
        nothing otherwise. For readers that refuse what is not text. */
    std::optional<juce::String> fromUtf8 (std::string_view bytes);

    /** The bytes as text to show, whatever they are: valid UTF-8 as it is, each byte of
        anything else (a NUL included) as the replacement character U+FFFD. */
    juce::String toDisplayText (std::string_view bytes);

    /** Whether the text holds only letters that a strict reader reads back (see isValidUtf8).
        JUCE's XML reader turns character references into letters without checking them:
        "&#xD800;" gives a surrogate, "&#x1000000;" a letter that JUCE writes as an overlong
        NUL, which its own strings then misread as above. */
    bool isValidText (const juce::String& text) noexcept;

    /** Makes what JUCE read from an XML text safe to use, in the element and everything inside
        it: a value or text holding letters that are not valid text (see isValidText) gets
        U+FFFD in their place, and a binary attribute (a name starting with "base64:", which
        juce::ValueTree::fromXml decodes) whose size its digits cannot hold is removed, as JUCE
        would allocate whatever size it names. */
    void makeSafe (juce::XmlElement& element);

    /** Whether the text is JUCE's own base64 text form ("<size>.<digits>", as made by
        juce::MemoryBlock::toBase64Encoding) whole: the size a plain non-negative number,
        followed by exactly as many digits as it needs, each one of the form's 64. JUCE's own
        reader allocates whatever size the text names ("-1.AAAA" asks for 2^64 - 1 bytes), and
        reads damaged digits without a word: it skips a letter outside the alphabet, so all
        later bits are shifted, and fills missing ones with zeros. For a reader that only checks
        a text that is decoded later: it decodes nothing. */
    bool isWholeBase64 (juce::StringRef text) noexcept;

    /** The block of a text in that form (see isWholeBase64), or nothing when it is not whole. */
    std::optional<juce::MemoryBlock> decodeBase64 (juce::StringRef text);

    /** Whether JUCE's XML reader gets to the end of the UTF-8 text, and no further: it loops
        for ever on a processing instruction ("<?...?>") followed by text inside an element, so
        any "<?" after the XML declaration at the start makes the text unreadable; and it reads
        past the end of a text, or of an expanded reference, that ends inside a hexadecimal
        character reference ("&#x4"), so only XML's own references are taken: "&amp;", "&lt;",
        "&gt;", "&quot;", "&apos;" and numbers ended by ";". The program writes nothing else. */
    bool isReadableXml (const char* utf8, size_t numBytes) noexcept;

    /** The text of a text file as juce::File::loadFileAsString reads it, UTF-16 after its
        byte-order mark, else UTF-8 (a byte-order mark dropped); nothing when the bytes are not
        valid text in that encoding (invalid UTF-8, an unpaired UTF-16 surrogate, a NUL). */
    std::optional<juce::String> decode (const void* data, size_t numBytes);
}
