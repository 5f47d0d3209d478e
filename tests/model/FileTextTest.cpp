#include "model/FileText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    std::optional<juce::String> decode (const std::string& bytes)
    {
        return FileText::decode (bytes.data(), bytes.size());
    }
}

TEST (FileText, TellsUtf8ThatCanBeReadWithinItsBytes)
{
    struct Case { const char* name; std::string bytes; bool valid; };
    const Case cases[] = {
        { "plain ASCII",                        "<Tuning/>",                    true },
        { "empty",                              "",                             true },
        { "two-, three- and four-byte letters", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", true },
        { "text ends at a NUL",                 std::string ("ok\0\xfa", 4),    true },
        { "a lead byte cut off at the end",     "<a\xe2\x82",                  false },
        { "a lone lead byte at the end",        "<a\xf4",                      false },
        { "a five-byte lead before a NUL",      std::string ("<a\xfa\0", 4),   false },
        { "a lead byte before a letter",        "\xfa name",                    false },
        { "a lone continuation byte",           "a\x80",                        false },
        { "a byte that is never UTF-8",         "a\xff",                        false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (FileText::isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid);
        EXPECT_EQ (decode (c.bytes).has_value(), c.valid);
    }
}

TEST (FileText, DecodesAsAFileIsReadAndRefusesWhatIsNotText)
{
    EXPECT_EQ (decode ("\xef\xbb\xbf<Tuning/>"), juce::String ("<Tuning/>")) << "a UTF-8 byte-order mark is dropped";
    EXPECT_EQ (decode ("caf\xc3\xa9"), juce::String::fromUTF8 ("caf\xc3\xa9"));
    EXPECT_FALSE (decode ("\xef\xbb\xbf<a\xe2").has_value());

    // UTF-16 after its byte-order mark, either byte order, a pair of surrogates as one letter.
    EXPECT_EQ (decode (std::string ("\xff\xfe" "<\0" "a\0" "\x3c\xd8" "\xb5\xdf", 10)), juce::String::fromUTF8 ("<a\xf0\x9f\x8e\xb5"));
    EXPECT_EQ (decode (std::string ("\xfe\xff\0<\0a", 6)), juce::String ("<a"));
    EXPECT_FALSE (decode (std::string ("\xff\xfe" "<\0" "\x3c\xd8", 6)).has_value()) << "a high surrogate at the very end";
    EXPECT_FALSE (decode (std::string ("\xff\xfe" "\x00\xdc" "<\0", 6)).has_value()) << "a lone low surrogate";
}

TEST (FileText, RefusesXmlThatJucesReaderWouldNeverFinish)
{
    struct Case { const char* name; std::string text; bool readable; };
    const Case cases[] = {
        { "a file as the program writes it",  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Tuning/>", true },
        { "blanks before the declaration",    "\r\n <?xml version=\"1.0\"?><Tuning/>",                   true },
        { "no declaration",                   "<Tuning a=\"&lt;?\"/>",                                  true },
        { "an instruction followed by text",  "<UserTunings><?p?>t</UserTunings>",                      false },
        { "a second declaration",             "<?xml version=\"1.0\"?><a><?xml version=\"1.0\"?></a>", false },
        { "a declaration that never ends",    "<?xml version=\"1.0\" <Tuning/>",                         false },
        { "an instruction after a NUL",       std::string ("<a/>\0<?p?>x", 11),                          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (FileText::isReadableXml (c.text.data(), c.text.size()), c.readable);
    }
}
