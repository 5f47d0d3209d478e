/*
 * Tests FileText, which stands between raw file bytes and JUCE's text and XML readers.
 * isValidUtf8, decode and fromUtf8 accept only strict UTF-8 with no NUL, and decode also reads
 * UTF-16 after its byte-order mark. toDisplayText turns any bytes into valid text. isReadableXml
 * judges text before it is parsed. decodeBase64 takes a blob written as a size, a dot and digits
 * only when the size fits the digits. makeSafe repairs an element tree JUCE has already parsed so
 * that ValueTree can take it. Each table test runs its cases under SCOPED_TRACE, so a failure
 * names its case.
 */
#include "model/FileText.h"
#include "support/DamagedStateText.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <string>

namespace
{
    // Passes the string's own size rather than stopping at a zero byte, so the NULs that several
    // cases hold inside or at the end reach FileText.
    std::optional<juce::String> decode (const std::string& bytes)
    {
        return FileText::decode (bytes.data(), bytes.size());
    }
}

TEST (FileText, TellsUtf8ThatCanBeReadWithinItsBytes)
{
    struct Case { const char* name; std::string bytes; bool valid; };
    // Strings with a NUL are built with an explicit length so the NUL stays part of the case.
    // Adjacent literals are split where a letter follows a hex escape, because the escape would
    // otherwise swallow that letter as another hex digit.
    const Case cases[] = {
        { "plain ASCII",                        "<Tuning/>",                    true },
        { "empty",                              "",                             true },
        { "two-, three- and four-byte letters", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", true },
        { "a NUL inside",                       std::string ("ok\0\xfa", 4),    false },
        { "a NUL inside before valid text",     std::string ("3/2\0" "5/4", 7),  false },
        { "a NUL at the very end",              std::string ("ok\0", 3),        false },
        { "a lead byte cut off at the end",     "<a\xe2\x82",                  false },
        { "a lone lead byte at the end",        "<a\xf4",                      false },
        { "a five-byte lead before a NUL",      std::string ("<a\xfa\0", 4),   false },
        { "a lead byte before a letter",        "\xfa name",                    false },
        { "a lone continuation byte",           "a\x80",                        false },
        { "a byte that is never UTF-8",         "a\xff",                        false },
        { "a NUL in two bytes",                 "=\xc0\x80" "AAAA",             false },
        { "a NUL in three bytes",               "=\xe0\x80\x80" "AAAA",         false },
        { "a slash in four bytes",              "\xf0\x80\x80\xaf",             false },
        { "an overlong two-byte form",          "\xc1\xbf",                     false },
        { "a high surrogate",                   "\xed\xa0\x80",                 false },
        { "a low surrogate",                    "\xed\xbf\xbf",                 false },
        { "past U+10FFFF",                      "\xf4\x90\x80\x80",             false },
        { "the last letters of each length",    "\x7f\xdf\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf", true },
        { "the first letters of each length",   "\xc2\x80\xe0\xa0\x80\xf0\x90\x80\x80", true },
        { "the letter before the surrogates",   "\xed\x9f\xbf",                 true },
        { "a continuation byte missing inside", "\xe2\x82" "A",                 false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // With no byte-order mark, decode must accept exactly the bytes isValidUtf8 accepts,
        // including the empty string.
        EXPECT_EQ (FileText::isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid);
        EXPECT_EQ (decode (c.bytes).has_value(), c.valid);
    }
}

TEST (FileText, DecodesAsAFileIsReadAndRefusesWhatIsNotText)
{
    EXPECT_EQ (decode ("\xef\xbb\xbf<Tuning/>"), juce::String ("<Tuning/>")) << "a UTF-8 byte-order mark is dropped";
    EXPECT_EQ (decode ("caf\xc3\xa9"), juce::String::fromUTF8 ("caf\xc3\xa9"));
    // A byte-order mark does not excuse what follows it: the UTF-8 after the mark must still be
    // whole.
    EXPECT_FALSE (decode ("\xef\xbb\xbf<a\xe2").has_value());

    // UTF-16 after its byte-order mark, either byte order, a pair of surrogates as one letter.
    EXPECT_EQ (decode (std::string ("\xff\xfe" "<\0" "a\0" "\x3c\xd8" "\xb5\xdf", 10)), juce::String::fromUTF8 ("<a\xf0\x9f\x8e\xb5"));
    // The big-endian mark reads each pair of bytes the other way round and gives the same letters
    // as the little-endian form.
    EXPECT_EQ (decode (std::string ("\xfe\xff\0<\0a", 6)), juce::String ("<a"));
    EXPECT_FALSE (decode (std::string ("\xff\xfe" "<\0" "\x3c\xd8", 6)).has_value()) << "a high surrogate at the very end";
    EXPECT_FALSE (decode (std::string ("\xff\xfe" "\x00\xdc" "<\0", 6)).has_value()) << "a lone low surrogate";
    EXPECT_FALSE (decode (std::string ("\xff\xfe" "<\0" "\0\0" "a\0", 8)).has_value()) << "a NUL, where JUCE would end the text";
    // The NUL check also covers the bytes that follow a UTF-8 byte-order mark.
    EXPECT_FALSE (decode (std::string ("\xef\xbb\xbf<a/>\0<b/>", 12)).has_value()) << "a NUL after a UTF-8 byte-order mark";
}

TEST (FileText, RefusesXmlThatJucesReaderWouldNeverFinishOrReadPast)
{
    struct Case { const char* name; std::string text; bool readable; };
    // Text that follows a NUL is not held against the file: the case with an instruction and text
    // after a NUL is expected to be readable. A finished reference of five hex digits passes, but
    // one of nine digits is refused even with its semicolon.
    const Case cases[] = {
        { "a file as the program writes it",  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Tuning/>", true },
        { "blanks before the declaration",    "\r\n <?xml version=\"1.0\"?><Tuning/>",                   true },
        { "no declaration",                   "<Tuning a=\"&lt;?\"/>",                                  true },
        { "an instruction followed by text",  "<UserTunings><?p?>t</UserTunings>",                      false },
        { "a second declaration",             "<?xml version=\"1.0\"?><a><?xml version=\"1.0\"?></a>", false },
        { "a declaration that never ends",    "<?xml version=\"1.0\" <Tuning/>",                         false },
        { "an instruction after a NUL",       std::string ("<a/>\0<?p?>x", 11),                          true },
        // The reader steps over the end of these, reading on past the text.
        { "cut inside a reference",           "<a b=\"&#x100",                                           false },
        { "cut after its x",                  "<a>&#X",                                                  false },
        { "cut inside a reference, 8 digits", "<a b=\"&#x12345678",                                      false },
        { "a finished reference at the end",  "<a b=\"&#x100;",                                          true },
        { "a reference cut by a named one",   "<a>&<b c=\"&#x41;\"/>",                                  false },
        { "a name from a DOCTYPE",            "<!DOCTYPE a [<!ENTITY e \"<b c='&#x4'>\">]><a>&e;</a>",   false },
        { "an unfinished number",             "<a b=\"&#100\"/>",                                         false },
        { "a number of no digits",            "<a b=\"&#x;\"/>",                                          false },
        { "a hexadecimal number of 9 digits", "<a b=\"&#x123456789;\"/>",                                 false },
        { "XML's own references",             "<a b=\"&amp;&LT;&gt;&quot;&apos;&#65;&#x1F3B5;\">&amp;</a>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (FileText::isReadableXml (c.text.data(), c.text.size()), c.readable);
    }
}

TEST (FileText, DecodesBase64BlobsOnlyWhenTheirSizeFitsTheirDigits)
{
    juce::MemoryBlock original ("Kelvara", 7);
    // A round trip through JUCE's own encoding must give back the same bytes. An empty block must
    // decode to an empty block rather than be refused.
    const auto decoded = FileText::decodeBase64 (original.toBase64Encoding());
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ (*decoded, original);

    const auto empty = FileText::decodeBase64 (juce::MemoryBlock().toBase64Encoding());
    ASSERT_TRUE (empty.has_value());
    EXPECT_EQ (empty->getSize(), 0u);

    // The size must be plain decimal digits with no sign, blank, dot alone or exponent, and no
    // larger than the digits can hold. Four digits carry at most three bytes, so 100 is refused
    // here, while 3 fits (see the makeSafe test, where 3.AAAA survives with size 3).
    for (const char* text : { "-1.AAAA", "4444444444444444444444.AAAA", "4294967295.AAAA", "100.AAAA",
                              "AAAA", ".AAAA", "+4.AAAA", " 4.AAAA", "1e3.AAAA" })
    {
        SCOPED_TRACE (text);
        EXPECT_FALSE (FileText::decodeBase64 (text).has_value());
    }

    // Text that is not valid (JUCE's XML reader makes "&#x1000000;" an overlong NUL) is no blob.
    const std::string overlong ("1.AA\xf0\x80\x80\x80" "AA");
    EXPECT_FALSE (FileText::decodeBase64 (juce::String::fromUTF8 (overlong.data(), (int) overlong.size())).has_value());
}

TEST (FileText, DecodesEveryBlockJucesWriterMakesToItsBytes)
{
    // Every length, so that the last digit carries each number of the block's bits.
    juce::Random random (41);

    // Every size draws fresh bytes from the fixed-seed generator, so the run is the same each
    // time, and a failure, reported with its size, can be replayed.
    for (size_t size = 0; size <= 300; ++size)
    {
        juce::MemoryBlock original (size);

        for (size_t i = 0; i < size; ++i)
            original[i] = (char) random.nextInt (256);

        const auto decoded = FileText::decodeBase64 (original.toBase64Encoding());
        // ASSERT stops at the first size that fails to decode, before the empty optional would be
        // dereferenced.
        ASSERT_TRUE (decoded.has_value()) << size;
        EXPECT_EQ (*decoded, original) << size;
    }
}

TEST (FileText, RefusesBase64TextWhoseDigitsDoNotDecodeWholeToItsSize)
{
    // The undamaged encoding must decode first, so each refusal below comes from its damage alone.
    const auto good = damagedstate::sampleInstrumentState().toBase64Encoding();
    ASSERT_TRUE (FileText::decodeBase64 (good).has_value());

    for (const auto& damage : damagedstate::damagedCopiesOf (good))
    {
        SCOPED_TRACE (damage.name);
        EXPECT_FALSE (FileText::decodeBase64 (damage.text).has_value());
    }
}

TEST (FileText, ReadsStrictUtf8OrRefusesAndShowsAnyBytesAsText)
{
    struct Case { const char* name; std::string bytes; bool valid; const char* shown; };
    // shown is what toDisplayText must give for every case, and what fromUtf8 must give when it
    // accepts. In these cases each bad byte, a NUL included, becomes one replacement character, so
    // the three-byte NUL shows as three and the cut-off lead as two.
    const Case cases[] = {
        { "plain text",                 "3/2",                              true,  "3/2" },
        { "letters of every length",    "\xc3\xa9\xe2\x82\xac",             true,  "\xc3\xa9\xe2\x82\xac" },
        { "a NUL inside",               std::string ("ab\0cd", 5),          false, "ab\xef\xbf\xbd" "cd" },
        { "a NUL before invalid bytes", std::string ("ab\0\xe0\x80\x80", 6), false, "ab\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "Latin-1",                    "L\xe9t\xe9",                       false, "L\xef\xbf\xbdt\xef\xbf\xbd" },
        { "a NUL in three bytes",       "=\xe0\x80\x80" "AA",               false, "=\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" "AA" },
        { "a surrogate",                "\xed\xa0\x80!",                    false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd!" },
        { "a lead byte cut off",        "a\xe2\x82",                        false, "a\xef\xbf\xbd\xef\xbf\xbd" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto read = FileText::fromUtf8 (c.bytes);
        // fromUtf8 either returns the text unchanged or nothing at all: it never repairs, and it
        // gives no text for any case marked invalid.
        EXPECT_EQ (read.has_value(), c.valid);

        if (read.has_value())
        {
            EXPECT_EQ (*read, juce::String::fromUTF8 (c.shown));
        }

        const auto shown = FileText::toDisplayText (c.bytes);
        EXPECT_EQ (shown, juce::String::fromUTF8 (c.shown));
        // Whatever bytes come in, the shown text must itself pass isValidText.
        EXPECT_TRUE (FileText::isValidText (shown));
    }
}

TEST (FileText, MakesWhatJucesXmlReaderMadeOfReferencesSafe)
{
    // JUCE turns character references into letters without checking them, and writes some of
    // those (here U+1000000 and U+80000000) as an overlong NUL, which its strings misread.
    const auto xml = juce::parseXML ("<Tuning a=\"&#x1000000;AAAA\" b=\"&#xD800;x\" c=\"ok &#xe9; &#x1F3B5;\" "
                                     "base64:d=\"-1.AAAA\" base64:e=\"3.AAAA\" base64:f=\"99999999.AAAA\" "
                                     "base64:g=\"&#x1000000;3.AAAA\">"
                                     "<Scale title=\"&#2147483648;t\">&#x80000000;text</Scale></Tuning>");
    ASSERT_NE (xml, nullptr);
    // These two checks prove the damage is there before makeSafe runs, so the checks after it
    // measure makeSafe itself.
    EXPECT_FALSE (FileText::isValidText (xml->getStringAttribute ("a")));
    EXPECT_FALSE (FileText::isValidText (xml->getStringAttribute ("b")));

    FileText::makeSafe (*xml);

    // Ordinary attributes are repaired in place: each invalid unit becomes a replacement character
    // and the valid text around it, such as AAAA and x, is kept.
    EXPECT_EQ (xml->getStringAttribute ("a"), juce::String::fromUTF8 ("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" "AAAA"));
    EXPECT_EQ (xml->getStringAttribute ("b"), juce::String::fromUTF8 ("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" "x"));
    EXPECT_EQ (xml->getStringAttribute ("c"), juce::String::fromUTF8 ("ok \xc3\xa9 \xf0\x9f\x8e\xb5")) << "valid letters stay";
    // Attributes named base64: are judged as blobs, and one whose size does not hold up is removed
    // outright rather than repaired.
    EXPECT_FALSE (xml->hasAttribute ("base64:d")) << "a size below zero";
    EXPECT_FALSE (xml->hasAttribute ("base64:f")) << "a size its digits cannot hold";
    EXPECT_FALSE (xml->hasAttribute ("base64:g")) << "a size that is not a number once the text is made valid";
    EXPECT_TRUE (xml->hasAttribute ("base64:e"));

    auto* scale = xml->getChildByName ("Scale");
    ASSERT_NE (scale, nullptr);
    // Only validity and the readable tail are checked here, so the test does not fix how many
    // replacement characters stand in front of them.
    EXPECT_TRUE (FileText::isValidText (scale->getStringAttribute ("title")));
    EXPECT_TRUE (scale->getStringAttribute ("title").endsWith ("t"));
    EXPECT_TRUE (FileText::isValidText (scale->getAllSubText()));
    EXPECT_TRUE (scale->getAllSubText().endsWith ("text"));

    // What is left is what juce::ValueTree::fromXml can take.
    const auto tree = juce::ValueTree::fromXml (*xml);
    // fromXml turns the surviving base64:e into binary data, and the declared size of 3 is what
    // comes out, four digits holding three bytes.
    EXPECT_EQ (tree.getProperty ("e").getBinaryData()->getSize(), 3u);
}
