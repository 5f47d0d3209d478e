/*
 * Tests the Scala .scl reader and ScaleData's Scala export and import with googletest. The first
 * group feeds literal texts and byte buffers to ScalaFile::tryParse, parse, decodeText and
 * readText and checks the notes, descriptions and exact error texts they give. The second walks
 * the shared test data folder and matches every .scl file against a table of expected note counts
 * and first and last note texts. The third builds ScaleData objects from pitch expressions, writes
 * them with toScalaSCLFile, checks the exact lines and reads them back, once or repeatedly.
 * Helpers in anonymous namespaces convert between cents and ratios, build scales and load files,
 * and the decimal-comma tests skip themselves when no such locale can be made active.
 */
#include "model/ScalaFile.h"
#include "model/ScaleData.h"
#include "model/StringParser.h"
#include "model/DecimalCommaLocale.h"
#include "support/ScalaTestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace
{
    // Runs tryParse and records a failure carrying the parser's error, but still returns a default
    // Scale instead of aborting, so a caller's following ASSERT on the note count fails plainly
    // rather than reading an empty optional.
    ScalaFile::Scale parseOk (const juce::String& text)
    {
        const auto result = ScalaFile::tryParse (text);
        EXPECT_TRUE (result) << result.error;
        return result.scale.value_or (ScalaFile::Scale {});
    }

    // Cents are 1200 times the base-2 logarithm of a ratio: 1200 cents gives 2.0, 701.955 gives
    // about 1.5, and ratioToCents (1.5) gives about 701.955; tests compare in cents so that one
    // tolerance means the same pitch distance for low and high notes.
    double centsToRatio (double cents) { return std::pow (2.0, cents / 1200.0); }
    double ratioToCents (double ratio) { return 1200.0 * std::log2 (ratio); }
}

TEST (ScalaFile, ReadsDescriptionAndNotes)
{
    // The "!" line is a comment, so "Desc" is the first line that counts and becomes the
    // description; "2" is the note count, and the two notes follow, the last of them being the
    // period.
    const auto scale = parseOk ("! x.scl\nDesc\n2\n3/2\n2/1");

    EXPECT_EQ (scale.description, "Desc");
    ASSERT_EQ (scale.notes.size(), 2u);
    EXPECT_EQ (scale.notes[0].valueText, "3/2");
    EXPECT_EQ (scale.notes[0].numerator, 3);
    EXPECT_EQ (scale.notes[0].denominator, 2);
    // A ratio note keeps its numerator and denominator as integers, and getRatio divides them: 3 /
    // 2 gives 1.5.
    EXPECT_DOUBLE_EQ (scale.notes[0].getRatio(), 1.5);
    EXPECT_EQ (scale.notes[1].valueText, "2/1");
}

TEST (ScalaFile, ReadsEachNoteForm)
{
    using Kind = ScalaFile::Note::Kind;
    // One row per note line: the line as written, the kind it must be read as, the value text it
    // must keep and the ratio it must give.
    struct Case
    {
        const char* line;
        Kind kind;
        const char* valueText;
        double ratio;
    };

    // The rows show the rules: a dot anywhere in the value makes it cents, even with no digit
    // after it ("261.") or before it (".5"); leading blanks and whatever follows the value after
    // blanks or a "!" are dropped from valueText; blanks around the slash stay in it; a whole
    // number such as "5" is the ratio 5/1; the last row holds the largest signed 64-bit numerator
    // and denominator, whose ratio lies within 1e-12 of 1.0.
    const Case cases[] = {
        { "701.955", Kind::cents, "701.955", centsToRatio (701.955) },
        { " 100.0", Kind::cents, "100.0", centsToRatio (100.0) },
        { "261.", Kind::cents, "261.", centsToRatio (261.0) },
        { "-88.00000", Kind::cents, "-88.00000", centsToRatio (-88.0) },
        { "+5.5", Kind::cents, "+5.5", centsToRatio (5.5) },
        { ".5", Kind::cents, ".5", centsToRatio (0.5) },
        { "454.75 (427) ", Kind::cents, "454.75", centsToRatio (454.75) },
        { "1152.  (1124.5)", Kind::cents, "1152.", centsToRatio (1152.0) },
        { "700.0 ! a fifth", Kind::cents, "700.0", centsToRatio (700.0) },
        { "3/2", Kind::ratio, "3/2", 1.5 },
        { " 3/2 ", Kind::ratio, "3/2", 1.5 },
        { "3 / 2", Kind::ratio, "3 / 2", 1.5 },
        { "5", Kind::ratio, "5", 5.0 },
        { "7/5   \t     ", Kind::ratio, "7/5", 1.4 },
        { "5/4 ! E", Kind::ratio, "5/4", 1.25 },
        { "5/4!E", Kind::ratio, "5/4", 1.25 },
        { "3/2 ! fifth.", Kind::ratio, "3/2", 1.5 }, // a dot in the comment does not make cents
        { "21/20!C#", Kind::ratio, "21/20", 1.05 },
        { "5/4   E\\", Kind::ratio, "5/4", 1.25 },
        { "1394/1323 ! C# (256/243) * (6273/6272 ~+0.276...Cents sharper )", Kind::ratio, "1394/1323", 1394.0 / 1323.0 },
        { "9223372036854775807/9223372036854775806", Kind::ratio, "9223372036854775807/9223372036854775806", 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        // The prefix gives a description and a count of 1, so each case line is the only note of
        // its scale and thus also its period.
        const auto scale = parseOk (juce::String ("desc\n1\n") + c.line);
        ASSERT_EQ (scale.notes.size(), 1u);
        const auto& note = scale.notes.front();
        EXPECT_EQ (note.kind, c.kind);
        EXPECT_EQ (note.valueText, c.valueText);
        // lineText is the whole line exactly as given, with leading blanks and the trailing
        // comment, unlike valueText: for " 100.0" the two differ.
        EXPECT_EQ (note.lineText, c.line);
        // 1e-12 absorbs the rounding of pow on both sides; the int64 row differs from 1.0 by about
        // 1e-19, far below that margin.
        EXPECT_NEAR (note.getRatio(), c.ratio, 1e-12);
    }
}

TEST (ScalaFile, AcceptsEveryLineEnding)
{
    // LF, CR LF and lone CR endings, each with a trailing ending, and a text mixing all three
    // without one at the end; all must give the same two notes.
    const char* texts[] = { "! a\nd\n2\n9/8\n2/1\n", "! a\r\nd\r\n2\r\n9/8\r\n2/1\r\n", "! a\rd\r2\r9/8\r2/1\r",
                            "! a\nd\r\n2\r9/8\n2/1" };

    for (auto* text : texts)
    {
        // Control characters are shown as tags so a failing case is readable in the test output.
        SCOPED_TRACE (juce::String (text).replace ("\r", "<CR>").replace ("\n", "<LF>"));
        const auto scale = parseOk (text);
        EXPECT_EQ (scale.description, "d");
        ASSERT_EQ (scale.notes.size(), 2u);
        // The line text carries no terminator: with CR LF endings no stray CR may be left at its
        // end.
        EXPECT_EQ (scale.notes[0].lineText, "9/8");
        EXPECT_EQ (scale.notes[1].lineText, "2/1");
    }
}

TEST (ScalaFile, SkipsCommentsAndBlankNoteLinesAndIgnoresWhatFollows)
{
    // Read in order: "!" and "!comment" are comments; the empty line is the first line that
    // counts, so the description is empty; " 3 ! count" is the count with a comment; blank and "!"
    // lines among the notes are skipped; once three notes are read, "this line is not a note" and
    // the last "!" are never looked at.
    const auto scale = parseOk ("!\n!comment\n\n! after an empty description\n 3 ! count\n!\n\n9/8\n   \n!x\n5/4\n2/1\n"
                                "this line is not a note\n!\n");

    EXPECT_EQ (scale.description, "");
    ASSERT_EQ (scale.notes.size(), 3u);
    EXPECT_EQ (scale.notes[2].valueText, "2/1");
}

// Every case must fail through both entry points: tryParse gives a false result with a non-empty
// error, and parse throws ParseError.
TEST (ScalaFile, RejectsInvalidTexts)
{
    struct Case
    {
        const char* name;
        const char* text;
    };

    // The cases cover the count line (missing, zero, negative, not a number, empty, beyond int),
    // too few notes, where blank lines never make up the number, note syntax, numbers beyond 64
    // bits and cents without a finite value. With a count of two billion and only two notes the
    // text is refused as too short like any other.
    const Case cases[] = {
        { "empty", "" },
        { "comments only", "! a\n!\n" },
        { "no count", "desc\n" },
        { "count 0", "desc\n0\n" },
        { "negative count", "desc\n-3\n2/1\n" },
        { "count is text", "desc\ntwelve\n2/1\n" },
        { "count with letters", "desc\n12abc\n2/1\n" },
        { "empty count line", "desc\n\n2/1\n" },
        { "count beyond int", "desc\n99999999999\n2/1\n" },
        { "too few notes", "desc\n3\n9/8\n2/1\n" },
        { "blank lines do not count", "desc\n3\n9/8\n\n2/1\n" },
        { "text instead of a note", "desc\n2\nWhat is this\n2/1\n" },
        { "zero numerator", "desc\n1\n0/1\n" },
        { "zero denominator", "desc\n1\n3/0\n" },
        { "zero", "desc\n1\n0\n" },
        { "double slash", "desc\n1\n697//441\n" },
        { "slash without denominator", "desc\n1\n3/\n" },
        { "letters in a ratio", "desc\n1\n3x/2\n" },
        { "letters after a ratio", "desc\n1\n3/2x\n" },
        { "numerator beyond 64 bits", "desc\n1\n156348578434374084375/147573952589676412928\n" },
        { "denominator beyond 64 bits", "desc\n1\n3/18446744073709551616\n" },
        { "cents without digits", "desc\n1\n.\n" },
        { "cents that are not finite", "desc\n1\n1e999.\n" },
        { "huge count, few notes", "desc\n2000000000\n9/8\n2/1\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = ScalaFile::tryParse (c.text);
        EXPECT_FALSE (result);
        EXPECT_TRUE (result.error.isNotEmpty());
        // parse is the throwing twin of tryParse; its exception type is what callers must catch.
        EXPECT_THROW (ScalaFile::parse (c.text), ScalaFile::ParseError);
    }
}

TEST (ScalaFile, ErrorNamesTheLineAndItsText)
{
    const auto result = ScalaFile::tryParse ("! f\ndesc\n2\n9/8\nWhat is this\n");
    ASSERT_FALSE (result);
    EXPECT_TRUE (result.error.startsWith ("line 5: ")) << result.error;
    // The offending text is quoted in double quotes after the line prefix.
    EXPECT_TRUE (result.error.contains ("\"What is this\"")) << result.error;
}

TEST (ScalaFile, RefusesNotesWithoutAFinitePositiveRatioNamingTheirLine)
{
    // Such a note would give a pitch without a frequency: the keys mapped to it would sound
    // nothing, and an export would leave it out. The period is a note like any other.
    struct Case
    {
        const char* text;
        const char* error;
    };

    const Case cases[] = {
        { "d\n2\n0/1\n2/1\n",                    "line 3: \"0/1\" has a zero numerator or denominator" },
        { "d\n2\n-1/1\n2/1\n",                   "line 3: \"-1/1\" has a negative numerator or denominator" },
        { "d\n2\n3/-2\n2/1\n",                   "line 3: \"3/-2\" has a negative numerator or denominator" },
        { "d\n2\n-3 / -2 ! both\n2/1\n",         "line 3: \"-3 / -2\" has a negative numerator or denominator" },
        { "d\n2\n-5\n2/1\n",                     "line 3: \"-5\" is a negative number" },
        { "d\n2\n1.7976931348623157e308\n2/1\n", "line 3: \"1.7976931348623157e308\" is a value in cents without a finite, positive ratio" },
        { "d\n2\n-1.7976931348623157e308\n2/1\n", "line 3: \"-1.7976931348623157e308\" is a value in cents without a finite, positive ratio" },
        { "d\n2\n-2000000.0\n2/1\n",             "line 3: \"-2000000.0\" is a value in cents without a finite, positive ratio" },
        { "d\n2\n9/8\n\n-2/1\n",                "line 5: \"-2/1\" has a negative numerator or denominator" },
        { "d\n2\n9/8\n-2\n",                     "line 4: \"-2\" is a negative number" },
        { "d\n2\n9/8\n1e308.\n",                 "line 4: \"1e308.\" is a value in cents without a finite, positive ratio" },
        { "d\n1\n2/0 ! the period alone\n",       "line 3: \"2/0\" has a zero numerator or denominator" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto result = ScalaFile::tryParse (c.text);
        EXPECT_FALSE (result);
        // The whole message is compared, so any change to the wording of a reason breaks these
        // rows.
        EXPECT_EQ (result.error, c.error);
    }
}

TEST (ScalaFile, KeepsNotesBelowTheUnison)
{
    // The list mixes notes below 1/1 (-100 cents, 1/2, -1200.42429 cents and the tiny
    // 1/9223372036854775807) with "+3/2", which shows that a leading plus sign is accepted on a
    // ratio; all must give a finite, positive ratio.
    const auto scale = parseOk ("d\n5\n-100.0\n1/2\n+3/2\n-1200.42429\n1/9223372036854775807\n");
    ASSERT_EQ (scale.notes.size(), 5u);

    for (const auto& note : scale.notes)
    {
        SCOPED_TRACE (note.lineText);
        EXPECT_TRUE (std::isfinite (note.getRatio()));
        EXPECT_GT (note.getRatio(), 0.0);
    }

    EXPECT_NEAR (scale.notes[0].getRatio(), centsToRatio (-100.0), 1e-12);
    // 1/2 is exact in binary, so an exact comparison holds.
    EXPECT_DOUBLE_EQ (scale.notes[1].getRatio(), 0.5);
}

TEST (ScalaFile, AnErrorQuotesOnlyTheStartOfALongLineSoItsReasonShows)
{
    // A line of a megabyte, quoted whole, made the import box wider than the screen and cut off
    // the reason at its end.
    const auto megabyte = [] (const char* utf8)
    {
        // strlen counts bytes, not letters, so a five-byte snippet is repeated 209715 times.
        return juce::String::repeatedString (juce::String::fromUTF8 (utf8), 1024 * 1024 / (int) std::strlen (utf8));
    };

    struct Case
    {
        const char* name;
        juce::String text;
        const char* reason;
    };

    const Case cases[] = {
        { "a note of letters",     "d\n1\n3/2x" + megabyte ("x"),               " is neither a ratio nor a value in cents" },
        { "a note with blanks",    "d\n1\nWhat is " + megabyte ("this "),        " is neither a ratio nor a value in cents" },
        { "a count of letters",    "!\nd\n12" + megabyte ("abc") + "\n2/1",      " is not a number of notes" },
        { "digits beyond 64 bits", "d\n1\n" + megabyte ("9"),                     " holds a number too large to read" },
        { "cents of dots",         "d\n1\n." + megabyte ("."),                    " is not a value in cents" },
        { "a zero of many digits", "d\n1\n" + megabyte ("0") + "/1",              " has a zero numerator or denominator" },
        { "letters beyond ASCII",  "d\n1\n3/2" + megabyte ("\xc3\xbc\xe2\x82\xac"), " is neither a ratio nor a value in cents" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = ScalaFile::tryParse (c.text);
        ASSERT_FALSE (result);
        // The quote must start right after the line prefix and end with "..." before its closing
        // quote and the reason; the whole error stays within 120 characters. Failure output is cut
        // to 200 characters so a megabyte is never printed.
        EXPECT_TRUE (result.error.startsWith ("line 3: \"")) << result.error.substring (0, 200);
        EXPECT_TRUE (result.error.endsWith (juce::String ("...\"") + c.reason)) << result.error.substring (0, 200);
        EXPECT_LE (result.error.length(), 120) << result.error.substring (0, 200);
    }
}

TEST (ScalaFile, ErrorQuotesLettersBeyondAsciiAsTheyAre)
{
    // Letters outside ASCII must appear in the error as the letters themselves, not as escapes or
    // bytes.
    const auto text = juce::String::fromUTF8 ("d\n2\nDo \xc3\xa9\xe2\x82\xac\n2/1\n");
    const auto expected = juce::String::fromUTF8 ("line 3: \"Do \xc3\xa9\xe2\x82\xac\" is neither a ratio nor a value in cents");

    EXPECT_EQ (ScalaFile::tryParse (text).error, expected);

    juce::String error;
    // ScaleData::fromScalaSCLFile reports the same failure through its error parameter and returns
    // nullptr.
    EXPECT_EQ (ScaleData::fromScalaSCLFile (text, "t", error), nullptr);
    EXPECT_EQ (error, expected);
}

TEST (ScalaFile, ReadsCentsWithAPointUnderADecimalCommaLocale)
{
    // The result is held in an optional so that the parse runs inside the block, while the locale
    // object lives, and is checked after the block ends.
    std::optional<ScalaFile::Result> result;
    {
        DecimalCommaLocale locale;
        if (! locale.isActive())
            GTEST_SKIP() << "no decimal-comma locale is installed";

        result = ScalaFile::tryParse ("d\n2\n701.955\n2/1\n");
    }

    ASSERT_TRUE (*result) << result->error;
    // 701.955 read whole shows that the point was taken as the decimal separator regardless of the
    // locale.
    EXPECT_NEAR (result->scale->notes[0].cents, 701.955, 1e-12);
}

TEST (ScalaFile, DecodesUtf8AndLatin1)
{
    // These bytes are not valid UTF-8, so each is decoded as one Latin-1 letter; the expected
    // value is the same letters given as UTF-8.
    const unsigned char latin1[] = { 'S', 0xFC, 'd', ' ', 'A', 'n', 'd', 'r', 0xE9 };
    EXPECT_EQ (ScalaFile::decodeText (latin1, sizeof (latin1)), juce::String (juce::CharPointer_UTF8 ("S\xc3\xbc" "d Andr\xc3\xa9")));

    // A UTF-8 text with a leading byte order mark is read as UTF-8 and the mark is dropped; the
    // size leaves out the literal's terminating NUL.
    const char utf8[] = "\xEF\xBB\xBFS\xC3\xBC" "d";
    EXPECT_EQ (ScalaFile::decodeText (utf8, sizeof (utf8) - 1), juce::String (juce::CharPointer_UTF8 ("S\xc3\xbc" "d")));

    // A null pointer with size 0 gives an empty string.
    EXPECT_EQ (ScalaFile::decodeText (nullptr, 0), juce::String());

    // Bytes that JUCE's own check takes for UTF-8 but that are not (an overlong NUL, a
    // surrogate, a letter past U+10FFFF) are Latin-1 too: every byte a letter of its own.
    struct Case { std::string bytes; const char* text; };
    // Each row holds bytes that pass a loose UTF-8 check but are not UTF-8; each must be decoded
    // byte by byte as Latin-1.
    const Case cases[] = {
        { "=\xe0\x80\x80" "A",  "=\xc3\xa0\xc2\x80\xc2\x80" "A" },
        { "=\xc0\x80" "A",      "=\xc3\x80\xc2\x80" "A" },
        { "\xed\xa0\x80",      "\xc3\xad\xc2\xa0\xc2\x80" },
        { "\xf4\x90\x80\x80",  "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80" },
    };

    for (const auto& c : cases)
    {
        const auto text = ScalaFile::decodeText (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (text, juce::String::fromUTF8 (c.text));
        // Cutting off the first character must shorten the text by exactly one, a check that the
        // decoded string holds well-formed characters throughout.
        EXPECT_EQ (text.substring (1).length(), text.length() - 1);
    }
}

TEST (ScalaFile, ReadsTheTextOfAFileOrSaysWhichLineHoldsANul)
{
    // Byte strings are built with explicit lengths so the NULs inside them survive; a null text
    // marks a case that must be refused.
    struct Case { const char* name; std::string bytes; const char* text; const char* error; };
    const Case cases[] = {
        { "no NUL",                      "! a.scl\nA\n1\n2/1\n",                         "! a.scl\nA\n1\n2/1\n", "" },
        { "Latin-1 without a NUL",       "! a.scl\nS\xfc" "d\n1\n2/1",                   "! a.scl\nS\xc3\xbc" "d\n1\n2/1", "" },
        { "a NUL inside the period",     std::string ("! a.scl\nA\n2\n3/2\n4\0/3\n", 21), nullptr, "line 5: holds a NUL byte, which is not text" },
        { "a NUL in the first line",     std::string ("\0! a.scl\nA\n1\n2/1", 16),       nullptr, "line 1: holds a NUL byte, which is not text" },
        { "lines ended by CR LF and CR", std::string ("! a\r\nA\r1\r\n2/1\0", 14),       nullptr, "line 4: holds a NUL byte, which is not text" },
        { "a NUL after Latin-1",         std::string ("! a\nS\xfc" "d\n1\n2/1 \0", 15), nullptr, "line 4: holds a NUL byte, which is not text" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String error;
        const auto text = ScalaFile::readText (c.bytes.data(), c.bytes.size(), error);

        // readText gives text exactly when no NUL is found, and leaves the error empty in that
        // case.
        EXPECT_EQ (text.has_value(), c.text != nullptr);
        EXPECT_EQ (error, c.error);

        // A successful read also decodes the bytes, here turning the Latin-1 letter of the second
        // row into UTF-8.
        if (text.has_value() && c.text != nullptr)
            EXPECT_EQ (*text, juce::String::fromUTF8 (c.text));
    }
}

//==============================================================================
// The real files of the shared test data: scales from the published archive and from other
// software's test suites, good and malformed ones.
namespace
{
    // What a data file must give: a count of 0 means it must be refused, otherwise the number of
    // notes and the value texts of the first and last.
    struct Expectation
    {
        int count;              // 0: the file must be rejected
        const char* firstValue; // the first note's own text
        const char* lastValue;  // the period's own text
    };

    // A function-local static, built once on first use; its keys are paths relative to the data
    // folder, with forward slashes, so they match what the tests compute from each file.
    const std::map<juce::String, Expectation>& realFileExpectations()
    {
        static const std::map<juce::String, Expectation> table {
            { "tuning-library/good/12-ET-P5.scl", { 12, "100.0", "2/1" } },
            { "tuning-library/good/12-intune-dosle.scl", { 12, "100.0", "2/1" } },
            { "tuning-library/good/12-intune-nodesc.scl", { 12, "100.0", "2/1" } },
            { "tuning-library/good/12-intune.scl", { 12, "100.0", "2/1" } },
            { "tuning-library/good/12-shuffled.scl", { 12, "200.0", "2/1" } },
            { "tuning-library/good/31edo.scl", { 31, "38.70968", "2/1" } },
            { "tuning-library/good/31edo_dos_lineends.scl", { 31, "38.70968", "2/1" } },
            { "tuning-library/good/6-exact.scl", { 6, "7/6", "2/1" } },
            { "tuning-library/good/ED3-17.scl", { 17, "111.87971", "3/1" } },
            { "tuning-library/good/ED4-17.scl", { 17, "141.17647", "4/1" } },
            { "tuning-library/good/carlos-alpha.scl", { 1, "78.0", "78.0" } },
            { "tuning-library/good/marvel12.scl", { 12, "115.73604", "2/1" } },
            { "tuning-library/good/zeus22.scl", { 22, "47.21796", "2/1" } },
            { "tuning-library/good/kbm-fix-012023/exact4.scl", { 4, "5/4", "2/1" } },
            { "tuning-library/good/kbm-wrapping-7822/31edo2.scl", { 31, "38.70968", "2/1" } },
            { "tuning-library/bad/badnote.scl", { 0, nullptr, nullptr } },
            { "tuning-library/bad/blanknote.scl", { 0, nullptr, nullptr } },
            { "tuning-library/bad/missingnote.scl", { 0, nullptr, nullptr } },
            { "tuning-library/bad/extraline.scl", { 17, "111.87971", "3/1" } }, // trailing junk is ignored
            { "scala-archive/ammerbach.scl", { 12, "86.31499", "2/1" } },
            { "scala-archive/atomschis.scl", { 0, nullptr, nullptr } }, // ratios beyond 64 bits
            { "scala-archive/bell_mt_partials.scl", { 9, "398.84731", "-1200.42429" } },
            { "scala-archive/bohlen-p.scl", { 13, "27/25", "3/1" } },
            { "scala-archive/chin_chime.scl", { 12, "-88.00000", "2810.00000" } },
            { "scala-archive/fj-31tet.scl", { 31, "45/44", "2/1" } },
            { "scala-archive/fortune.scl", { 612, "1.91122", "2/1" } },
            { "scala-archive/gradus3.scl", { 2, "3/1", "4/1" } },
            { "scala-archive/harm16.scl", { 30, "2/1", "1/1" } },
            { "scala-archive/mavila12.scl", { 12, "-30.99719", "1206.54826" } },
            { "scala-archive/meanquar.scl", { 12, "76.04900", "2/1" } },
            { "scala-archive/pelogic2.scl", { 12, "-60.03642", "2/1" } },
            { "scala-archive/pyth_12.scl", { 12, "2187/2048", "2/1" } },
            { "scala-archive/rvf1.scl", { 19, "68.25", "2" } },
            { "scala-archive/sparschuh-stanhope.scl", { 0, nullptr, nullptr } }, // "697//441"
            { "scala-archive/xxx.scl", { 0, nullptr, nullptr } },                // zero notes
            { "scala-archive/young-lm_piano.scl", { 12, "567/512", "2/1" } },
        };
        return table;
    }

    // Loads the raw bytes and decodes them with the same UTF-8 or Latin-1 rule the program uses;
    // the result of loadFileAsData is not checked.
    juce::String readFileText (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return ScalaFile::decodeText (bytes.getData(), bytes.getSize());
    }

    // Every note of a parsed real file must have a finite, non-zero ratio, and its value text must
    // be found inside its line text.
    void expectNotesAreSound (const ScalaFile::Scale& scale)
    {
        for (const auto& note : scale.notes)
        {
            SCOPED_TRACE (note.lineText);
            EXPECT_TRUE (std::isfinite (note.getRatio()));
            EXPECT_NE (note.getRatio(), 0.0);
            EXPECT_TRUE (note.lineText.contains (note.valueText));
        }
    }
}

// Walks every .scl file below the data folder. A file without an entry fails the test, and
// comparing the count of checked files with the table size at the end makes every entry need a
// file as well.
TEST (ScalaFile, RealFilesGetTheirVerdicts)
{
    const auto folder = scalatestdata::folder();
    ASSERT_TRUE (folder.isDirectory()) << "the Scala test data is missing: " << folder.getFullPathName();

    int checked = 0;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*.scl"))
    {
        // Backslashes become slashes so that paths built on Windows match the table's keys.
        const auto name = file.getRelativePathFrom (folder).replaceCharacter ('\\', '/');
        SCOPED_TRACE (name);

        const auto expectation = realFileExpectations().find (name);
        // ASSERT stops at the first unknown file, so the failure names it instead of repeating for
        // each.
        ASSERT_NE (expectation, realFileExpectations().end()) << "a new data file needs its expectation here";

        const auto result = ScalaFile::tryParse (readFileText (file));
        const auto& expected = expectation->second;

        if (expected.count == 0)
        {
            EXPECT_FALSE (result);
            EXPECT_TRUE (result.error.isNotEmpty());
        }
        else
        {
            ASSERT_TRUE (result) << result.error;
            // The count is cast to int so it compares with the table's int without a signed and
            // unsigned mismatch.
            ASSERT_EQ ((int) result.scale->notes.size(), expected.count);
            EXPECT_EQ (result.scale->notes.front().valueText, expected.firstValue);
            EXPECT_EQ (result.scale->notes.back().valueText, expected.lastValue);
            // Files that pass must also hold only notes with usable ratios and value texts taken
            // from their lines.
            expectNotesAreSound (*result.scale);
        }

        ++checked;
    }

    // Equal counts show that no table entry was left without its file.
    EXPECT_EQ (checked, (int) realFileExpectations().size());
}

TEST (ScalaFile, RealFilesKeepTheirDescriptions)
{
    const auto folder = scalatestdata::folder();
    ASSERT_TRUE (folder.isDirectory()) << "the Scala test data is missing: " << folder.getFullPathName();

    struct Case
    {
        const char* file;
        const char* descriptionUtf8;
    };

    // Descriptions are compared as UTF-8, so a Latin-1 file must decode to the same letters; a
    // file without a description gives an empty one.
    const Case cases[] = {
        { "tuning-library/good/12-intune-dosle.scl", "22-edo, mode 3 1 1 3 1 3 1 3 1 1 3 1" },
        { "tuning-library/good/12-intune-nodesc.scl", "" },
        { "tuning-library/good/carlos-alpha.scl", "Carlos Alpha 78 cent scale" },
        { "scala-archive/ammerbach.scl",
          "Elias Mikolaus Ammerbach (1571), from Ratte: Temperierungspraktiken im s\xc3\xbc" "ddeutschen Orgelbau p. 412" },
        { "scala-archive/bohlen-p.scl", "See Bohlen, H. 13-Tonstufen in der Duodezime, Acustica 39: 76-86 (1978)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto result = ScalaFile::tryParse (readFileText (folder.getChildFile (c.file)));
        ASSERT_TRUE (result) << result.error;
        // The expected text is built from UTF-8 bytes so the comparison does not depend on how the
        // source file is encoded.
        EXPECT_EQ (result.scale->description, juce::String (juce::CharPointer_UTF8 (c.descriptionUtf8)));
    }
}

TEST (ScalaFile, RealRatioAndCentsValuesAreRead)
{
    const auto folder = scalatestdata::folder();
    ASSERT_TRUE (folder.isDirectory()) << "the Scala test data is missing: " << folder.getFullPathName();

    const auto pyth = ScalaFile::tryParse (readFileText (folder.getChildFile ("scala-archive/pyth_12.scl")));
    ASSERT_TRUE (pyth) << pyth.error;
    // The eighth note of pyth_12 is read as the integers 6561 and 4096, not as a double.
    EXPECT_EQ (pyth.scale->notes[7].numerator, 6561);
    EXPECT_EQ (pyth.scale->notes[7].denominator, 4096);

    const auto rvf = ScalaFile::tryParse (readFileText (folder.getChildFile ("scala-archive/rvf1.scl")));
    ASSERT_TRUE (rvf) << rvf.error;
    // rvf1 holds cents values read as exact doubles, and its last note "2", a whole number, is the
    // ratio 2.
    EXPECT_DOUBLE_EQ (rvf.scale->notes[3].cents, 261.0);
    EXPECT_DOUBLE_EQ (rvf.scale->notes[6].cents, 454.75);
    EXPECT_DOUBLE_EQ (rvf.scale->notes.back().getRatio(), 2.0);
}

//==============================================================================
// ScaleData's Scala export and import.
namespace
{
    // Builds a detached scale with no undo manager, sets its period and title, and adds one pitch
    // per text in the order given; nothing is sorted or checked here.
    std::unique_ptr<ScaleData> makeScale (const std::vector<juce::String>& pitchTexts, const juce::String& period,
                                          const juce::String& title = "T")
    {
        auto scale = std::make_unique<ScaleData> (juce::ValueTree (IDs::Scale), nullptr);
        scale->period = period;
        scale->title = title;

        for (const auto& text : pitchTexts)
            scale->addEmptyPitch()->expression = text;

        return scale;
    }

    juce::StringArray linesOf (const juce::String& text)
    {
        // Splits on LF alone; the exports compared here end their lines with LF.
        return juce::StringArray::fromTokens (text, "\n", "");
    }

    // Collects each pitch's expression text in the order getPitches (false) gives them.
    juce::StringArray expressionsOf (const ScaleData& scale)
    {
        juce::StringArray texts;

        for (const auto& pitch : scale.getPitches (false))
            texts.add (pitch->expression.get());

        return texts;
    }
}

// The 0\12 step is the unison and is left out, so the count is the other eleven steps plus the
// period; each step is written as cents with one decimal, and the period keeps its ratio text.
TEST (ScaleDataScala, WritesEqualStepsAsCentsAndTheRatioPeriodAsWritten)
{
    std::vector<juce::String> steps;
    for (int i = 0; i < 12; ++i)
        steps.push_back (juce::String (i) + "\\12");

    const auto text = makeScale (steps, "2/1")->toScalaSCLFile ("T.scl");

    // The file starts with "! " and the given file name, then the title as the description line,
    // then the count.
    EXPECT_EQ (text, "! T.scl\nT\n12\n100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n700.0\n800.0\n900.0\n1000.0\n1100.0\n2/1");
}

TEST (ScaleDataScala, WritesEachPitchForm)
{
    struct Case
    {
        const char* pitch;
        const char* line;
    };

    // Ratio texts are trimmed and kept; cents and step texts become cents with one decimal;
    // expressions and decimals become cents with as many digits as they need, and whole numbers
    // stay whole-number ratios.
    const Case cases[] = {
        { "9/8", "9/8" },
        { " 5/4 ", "5/4" },
        { "700c", "700.0" },
        { "701.955c", "701.955" },
        { "=3/2", "701.955" },
        { "=2^(7/12)", "700.000" },
        { "1.5", "701.955" },
        { "7\\12", "700.0" },
        { "3/2c", "701.955" },      // a ratio to the pitch parser: "3/2.0" would read back as 3 cents
        // Whole numbers are ratios to Scala; other values get the digits they need to read back
        // within a millionth of a cent (rounded to six digits, 3 came back 0.05 cents off).
        { "3", "3" },
        { "589", "589" },
        { "=5/4", "386.313714" },
        { "7\\19", "442.105263" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pitch);
        // The unison 1/1 is left out, so the lines are the header, the title, the count 2, the
        // pitch and the period.
        const auto lines = linesOf (makeScale ({ "1/1", c.pitch }, "2/1")->toScalaSCLFile ("x.scl"));
        ASSERT_EQ (lines.size(), 5);
        EXPECT_EQ (lines[2], "2");
        EXPECT_EQ (lines[3], c.line);
    }
}

TEST (ScaleDataScala, WritesPeriodForms)
{
    struct Case
    {
        const char* period;
        const char* line;
    };

    // A period keeps its ratio or whole-number text, with blanks inside kept; others become cents:
    // "=3" is 1200 times log2 3, about 1901.955, and "2.4" is about 1515.641287.
    const Case cases[] = { { "2", "2" }, { "2/1", "2/1" }, { " 3 / 2 ", "3 / 2" }, { "1200c", "1200.0" },
                           { "=3", "1901.955" }, { "2.4", "1515.641287" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.period);
        // With the unison left out, 9/8 and 5/4 and the period give a count of 3, and the period
        // lands on the sixth line.
        const auto lines = linesOf (makeScale ({ "1/1", "9/8", "5/4" }, c.period)->toScalaSCLFile ("x.scl"));
        ASSERT_EQ (lines.size(), 6);
        EXPECT_EQ (lines[2], "3");
        EXPECT_EQ (lines[5], c.line);
    }
}

TEST (ScaleDataScala, LeavesOutOnlyAnExactUnisonAndUnusablePitches)
{
    // Pitches are written in order of value, 9/8 before 5/4 though given after; an empty scale
    // gives only its period, with a count of 1.
    EXPECT_EQ (makeScale ({ "5/4", "1/1", "9/8" }, "2")->toScalaSCLFile ("a"), "! a\nT\n3\n9/8\n5/4\n2");
    EXPECT_EQ (makeScale ({}, "2/1")->toScalaSCLFile ("a"), "! a\nT\n1\n2/1");

    // A lowest pitch other than the unison is written like any other.
    EXPECT_EQ (makeScale ({ "100c", "9/8" }, "2/1")->toScalaSCLFile ("a"), "! a\nT\n3\n100.0\n9/8\n2/1");
    // The unison is left out also below the lowest pitch: every import adds it again.
    EXPECT_EQ (makeScale ({ "1/1", "-100c" }, "2/1")->toScalaSCLFile ("a"), "! a\nT\n2\n-100.0\n2/1");
    // Two pitches lie at the unison, 0c and 1/1: only one is left out, and the line written for
    // the other is "1/1".
    EXPECT_EQ (makeScale ({ "15/16", "0c", "1/1" }, "2/1")->toScalaSCLFile ("a"), "! a\nT\n3\n15/16\n1/1\n2/1");

    // A broken expression, an empty text or a ratio over zero has no usable ratio.
    EXPECT_EQ (makeScale ({ "1/1", "=(1", "", "3/0", "9/8" }, "2/1")->toScalaSCLFile ("a"), "! a\nT\n2\n9/8\n2/1");
}

TEST (ScaleDataScala, ComputedCentsAreMeasuredFromTheUnison)
{
    // The lowest pitch is not the unison: every line still gives its pitch's own ratio.
    EXPECT_EQ (makeScale ({ "9/8", "1.5", "=5/4", "7\\12" }, "2/1")->toScalaSCLFile ("a"),
               "! a\nT\n5\n9/8\n386.313714\n700.0\n701.955\n2/1");
    // A lone decimal pitch is written as its cents even though no unison was given.
    EXPECT_EQ (makeScale ({ "1.5" }, "2/1")->toScalaSCLFile ("a"), "! a\nT\n2\n701.955\n2/1");
}

TEST (ScaleDataScala, WritesOnlyLinesThatReadBackAsTheirValue)
{
    struct Case
    {
        const char* pitch;
        const char* line;
    };

    // Each pitch is valid but its text, written as it is, would be a line that Scala readers
    // refuse or read differently: its value is written as cents instead, in plain decimals.
    const Case cases[] = {
        { "1e3c", "1000.0" },                                 // an exponent is no Scala cents value
        { "1e300", "1195894.11416" },                         // the default format would write 1.19589e+06
        { "=2^1000", "1200000.000" },
        { "1.0000000001", "0.0" },                            // the default format would write 1.73123e-07
        { "36893488147419103232/18446744073709551616", "1200.0" }, // beyond 64 bits
        { "=7\\12", nullptr }, // the unison to the pitch parser; no evaluable expression
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pitch);
        auto scale = makeScale ({ "1/1", c.pitch }, "2/1");
        // The value of the pitch under test is taken before the export so the read-back line can
        // be compared with it.
        const auto value = scale->getPitches (false)[1]->getValue();
        const auto text = scale->toScalaSCLFile ("x.scl");
        const auto lines = linesOf (text);
        ASSERT_EQ (lines.size(), 5);
        // No written line may hold an exponent or the letters of nan and inf, which Scala readers
        // do not take as values.
        EXPECT_FALSE (lines[3].containsAnyOf ("eEn")) << lines[3];

        if (c.line != nullptr)
            EXPECT_EQ (lines[3], c.line);

        const auto readBack = ScalaFile::tryParse (text);
        ASSERT_TRUE (readBack) << readBack.error;
        // The note read back must lie within a thousandth of a cent of the pitch's own value.
        EXPECT_NEAR (ratioToCents (readBack.scale->notes.front().getRatio()), ratioToCents (value), 0.001);
    }
}

TEST (ScaleDataScala, PeriodWithoutAUsableRatioIsWrittenAsTheDefaultPeriod)
{
    // Each period has no usable ratio: a zero, a zero numerator, a zero denominator, a broken
    // expression, a negative result and a division by zero; each is written as 2/1, and the file
    // reads back.
    for (auto* period : { "0", "0/1", "1/0", "=(1", "=0-2", "=7\\0" })
    {
        SCOPED_TRACE (period);
        const auto text = makeScale ({ "1/1", "9/8" }, period)->toScalaSCLFile ("a");
        EXPECT_EQ (text, "! a\nT\n2\n9/8\n2/1");
        EXPECT_TRUE (ScalaFile::tryParse (text));
    }

    // A ratio too large for a Scala reader is written as its cents.
    const auto lines = linesOf (makeScale ({ "1/1" }, "99999999999999999999/49999999999999999999")->toScalaSCLFile ("a"));
    ASSERT_EQ (lines.size(), 4);
    EXPECT_EQ (lines[3], "1200.0");
}

TEST (ScaleDataScala, WrittenFileReadsBackWithTheSamePitchesAndPeriod)
{
    struct Case
    {
        const char* name;
        std::vector<juce::String> pitches;
        const char* period;
    };

    // The cases cover each pitch form and period form, unsorted pitches, pitches below the unison,
    // scales without the unison and a single pitch.
    const Case cases[] = {
        { "twelve equal steps", { "0\\12", "1\\12", "2\\12", "3\\12", "4\\12", "5\\12", "6\\12", "7\\12", "8\\12", "9\\12", "10\\12", "11\\12" }, "2/1" },
        { "just ratios, unsorted", { "5/3", "1/1", "9/8", "5/4", "4/3", "3/2", "15/8" }, "2/1" },
        { "every form", { "1/1", "100c", "701.955c", "=2^(1/3)", "1.1", "7\\19", "13/11" }, "3/1" },
        { "cents period", { "1/1", "78c", "156c" }, "1200c" },
        { "expression period", { "1/1", "1\\13", "5\\13" }, "=3" },
        { "ratio period with blanks", { "1/1", "9/8" }, " 3 / 2 " },
        { "no unison", { "9/8", "5/4", "1.5" }, "2" },
        { "below the unison", { "1/1", "-100c", "15/16" }, "2/1" },
        { "whole numbers", { "1/1", "3", "589" }, "2/1" },
        { "steps that need many digits", { "0\\19", "7\\19", "11\\19" }, "=3" },
        { "single pitch", { "1/1" }, "2/1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto written = makeScale (c.pitches, c.period);
        // The whole trip goes through the program's own writer and reader, not through ScalaFile
        // directly.
        const auto readBack = ScaleData::fromScalaSCLFile (written->toScalaSCLFile ("x.scl"), "x");
        ASSERT_NE (readBack, nullptr);

        // The file implies the unison: a scale without it gains it, one with it keeps it once.
        std::vector<double> expected;
        for (const auto& pitch : written->getPitches (true))
            expected.push_back (pitch->getValue());

        if (std::find (expected.begin(), expected.end(), 1.0) == expected.end())
        {
            expected.insert (expected.begin(), 1.0);
            std::sort (expected.begin(), expected.end());
        }

        // A millionth of a cent: the writer must give enough digits for every pitch to come back
        // this close.
        constexpr double toleranceInCents = 1.0e-6;
        const auto pitches = readBack->getPitches (true);
        ASSERT_EQ (pitches.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (ratioToCents (pitches[i]->getValue()), ratioToCents (expected[i]), toleranceInCents) << i;

        // Periods are compared by the values getPeriodFromMathString gives for their texts, since
        // the form of the text may change, for example from "=3" to cents.
        EXPECT_NEAR (ratioToCents (getPeriodFromMathString (readBack->period.get())),
                     ratioToCents (getPeriodFromMathString (c.period)), toleranceInCents);

        // Ratio and cents texts come back as they were written.
        for (const auto& text : c.pitches)
            if ((text.containsChar ('/') && ! text.startsWithChar ('=')) || text.endsWithChar ('c'))
                EXPECT_TRUE (expressionsOf (*readBack).contains (text.trim())) << text;
    }
}

TEST (ScaleDataScala, LineBreaksInNameOrTitleDoNotBreakTheFile)
{
    // Each line break character becomes one blank: the CR LF in the file name gives two blanks,
    // the LF in the title one.
    const auto text = makeScale ({ "1/1", "9/8" }, "2/1", "two\nlines")->toScalaSCLFile ("a\r\nb.scl");
    EXPECT_EQ (text, "! a  b.scl\ntwo lines\n2\n9/8\n2/1");
}

TEST (ScaleDataScala, ReadsAScaleFromText)
{
    const auto scale = ScaleData::fromScalaSCLFile ("! x.scl\nDesc\n2\n3/2\n2/1", "My title");
    ASSERT_NE (scale, nullptr);

    // The unison is added in front, and the last note, 2/1, becomes the period instead of a pitch.
    EXPECT_EQ (expressionsOf (*scale), juce::StringArray ({ "1/1", "3/2" }));
    EXPECT_EQ (scale->period.get(), "2/1");
    EXPECT_EQ (scale->title.get(), "My title");
    // The given title is used as title and short title; author and id stay empty, the scale is a
    // user scale, and it has no undo manager and no parent.
    EXPECT_EQ (scale->shortTitle.get(), "My title");
    EXPECT_EQ (scale->description.get(), "Desc");
    EXPECT_EQ (scale->author.get(), "");
    EXPECT_EQ (scale->id.get(), "");
    EXPECT_EQ (scale->database.get(), DatabaseType::User);
    EXPECT_EQ (scale->undoManager, nullptr);
    EXPECT_FALSE (scale->state.getParent().isValid());
}

TEST (ScaleDataScala, ReadsNotesAsPitchTexts)
{
    // Cents lose their trailing zeros and gain "c": "100.0" becomes "100c" and "-88.0" becomes
    // "-88c"; " 5 " is trimmed to "5", and the comment after 9/8 is dropped.
    const auto scale = ScaleData::fromScalaSCLFile ("d\n7\n701.955\n100.0\n 5 \n9/8 ! comment\n-88.0\n1206.54826\n1200.0\n", "t");
    ASSERT_NE (scale, nullptr);

    // Cents keep every digit of the file, and no more: 100.0 is 100c.
    EXPECT_EQ (expressionsOf (*scale), juce::StringArray ({ "1/1", "701.955c", "100c", "5", "9/8", "-88c", "1206.54826c" }));
    // The last note, 1200.0 cents, becomes the period as "1200c".
    EXPECT_EQ (scale->period.get(), "1200c");
}

TEST (ScaleDataScala, NoteTextsAreTheValuesAlone)
{
    // Only the value of each line is kept; "octave" after the period is dropped like any comment.
    const auto scale = ScaleData::fromScalaSCLFile ("d\n4\n3/2 ! fifth.\n21/20!C#\n5/4   E\\\n2/1 octave\n", "t");
    ASSERT_NE (scale, nullptr);
    EXPECT_EQ (expressionsOf (*scale), juce::StringArray ({ "1/1", "3/2", "21/20", "5/4" }));
    EXPECT_EQ (scale->period.get(), "2/1");
}

TEST (ScaleDataScala, SingleNoteBecomesThePeriod)
{
    // With one note the scale has only the unison, and that note is the period.
    const auto scale = ScaleData::fromScalaSCLFile ("d\n1\n3/1 ! tritave\n", "t");
    ASSERT_NE (scale, nullptr);
    EXPECT_EQ (expressionsOf (*scale), juce::StringArray ({ "1/1" }));
    EXPECT_EQ (scale->period.get(), "3/1");
}

TEST (ScaleDataScala, EmptyTitleGivesTheDefaultName)
{
    // An empty title gives "Scale from patch", and the short title is cut to its first 15
    // characters.
    const auto scale = ScaleData::fromScalaSCLFile ("d\n1\n2/1\n", {});
    ASSERT_NE (scale, nullptr);
    EXPECT_EQ (scale->title.get(), "Scale from patch");
    EXPECT_EQ (scale->shortTitle.get(), "Scale from patc");
}

TEST (ScaleDataScala, InvalidTextGivesNull)
{
    // A zero count, a count in words, too few notes, an empty text and a zero denominator each
    // give nullptr.
    for (auto* text : { "d\n0\n", "d\ntwelve\n2/1\n", "d\n3\n9/8\n2/1\n", "", "d\n1\n1/0\n" })
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (ScaleData::fromScalaSCLFile (text, "t"), nullptr);
    }
}

TEST (ScaleDataScala, WorksUnderADecimalCommaLocale)
{
    std::unique_ptr<ScaleData> imported;
    juce::String exported;
    {
        DecimalCommaLocale locale;
        if (! locale.isActive())
            GTEST_SKIP() << "no decimal-comma locale is installed";

        // Import and export both run inside the block, while the locale object lives.
        imported = ScaleData::fromScalaSCLFile ("d\n2\n701.955\n2/1\n", "t");
        exported = makeScale ({ "1/1", "1.5", "=3/2" }, "1200c")->toScalaSCLFile ("x");
    }

    ASSERT_NE (imported, nullptr);
    EXPECT_EQ (expressionsOf (*imported), juce::StringArray ({ "1/1", "701.955c" }));
    // "1.5" and "=3/2" both come out as 701.955 and "1200c" as 1200.0, each with a point, not a
    // comma.
    EXPECT_EQ (exported, "! x\nT\n3\n701.955\n701.955\n1200.0");
}

TEST (ScaleDataScala, RealFilesImportWithTheirValuesAndExportReadably)
{
    const auto folder = scalatestdata::folder();
    ASSERT_TRUE (folder.isDirectory()) << "the Scala test data is missing: " << folder.getFullPathName();

    int imported = 0;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*.scl"))
    {
        SCOPED_TRACE (file.getFileName());
        const auto text = readFileText (file);
        const auto parsed = ScalaFile::tryParse (text);
        // The same text goes through both readers so their verdicts can be compared.
        auto scale = ScaleData::fromScalaSCLFile (text, file.getFileNameWithoutExtension());

        // ScaleData must accept a file exactly when ScalaFile does.
        ASSERT_EQ (scale != nullptr, (bool) parsed);
        if (scale == nullptr)
            continue;

        // The unison, then every note but the last; the last is the period. Cents are kept to six
        // significant digits, so compare in cents with that margin.
        const auto& notes = parsed.scale->notes;
        // The added unison makes up for the period taken out, so pitches and notes have the same
        // count.
        const auto pitches = scale->getPitches (false);
        ASSERT_EQ (pitches.size(), notes.size());
        EXPECT_EQ (pitches.front()->getValue(), 1.0);

        // Pitch i + 1 matches note i, because the unison sits in front; 0.01 cents is the margin
        // for cents kept to six significant digits.
        for (size_t i = 0; i + 1 < notes.size(); ++i)
            EXPECT_NEAR (std::log2 (pitches[i + 1]->getValue()) * 1200.0, std::log2 (notes[i].getRatio()) * 1200.0, 0.01);

        EXPECT_NEAR (std::log2 (getPeriodFromMathString (scale->period.get())) * 1200.0,
                     std::log2 (notes.back().getRatio()) * 1200.0, 0.01);
        // The file name without extension becomes the title, and the description is passed through
        // unchanged.
        EXPECT_EQ (scale->title.get(), file.getFileNameWithoutExtension());
        EXPECT_EQ (scale->description.get(), parsed.scale->description);

        // Whatever came in goes out as a file that reads again.
        const auto exported = ScalaFile::tryParse (scale->toScalaSCLFile (file.getFileName()));
        // Every imported scale, whatever its pitches, must export to a file that parses.
        EXPECT_TRUE (exported) << exported.error;
        ++imported;
    }

    // More than 20 imports show that the data folder was found and held files that import.
    EXPECT_GT (imported, 20);
}

// Exporting a scale and importing the file must give the same scale again, however often: a scale
// with pitches below the unison (mavila12, chin_chime, pelogic2) gained one more 1/1 each time.
TEST (ScaleDataScala, RealFilesSurviveRepeatedExportAndImport)
{
    const auto folder = scalatestdata::folder();
    ASSERT_TRUE (folder.isDirectory()) << "the Scala test data is missing: " << folder.getFullPathName();

    // Gathers pitch values in the order getPitches (true) gives them, so two scales are compared
    // value by value.
    auto sortedValues = [] (const ScaleData& scale)
    {
        std::vector<double> values;
        for (const auto& pitch : scale.getPitches (true))
            values.push_back (pitch->getValue());
        return values;
    };

    int compared = 0;
    // Uses the support module's list of Scala files rather than walking the folder here.
    for (const auto& file : scalatestdata::allScalaFiles())
    {
        SCOPED_TRACE (file.getFileName());
        const auto imported = ScaleData::fromScalaSCLFile (readFileText (file), file.getFileNameWithoutExtension());

        if (imported == nullptr)
            continue;

        const auto values = sortedValues (*imported);

        // Pitches without a usable ratio cannot be written; such files are not round trips.
        if (std::any_of (values.begin(), values.end(), [] (double v) { return ! (std::isfinite (v) && v > 0.0); }))
            continue;

        // One export and import first; the second scale is then compared with the first import,
        // not with the file.
        const auto firstText = imported->toScalaSCLFile (file.getFileName());
        const auto again = ScaleData::fromScalaSCLFile (firstText, file.getFileNameWithoutExtension());
        ASSERT_NE (again, nullptr);

        const auto valuesAgain = sortedValues (*again);
        // The count must stay the same; an added unison on each trip would show up here.
        ASSERT_EQ (valuesAgain.size(), values.size());

        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR (ratioToCents (valuesAgain[i]), ratioToCents (values[i]), 1.0e-6) << i;

        // The period text must come back exactly, not only its value.
        EXPECT_EQ (again->period.get(), imported->period.get());
        // Exporting the re-imported scale must give byte for byte the same file, so the file does
        // not drift however often the trip is repeated.
        EXPECT_EQ (again->toScalaSCLFile (file.getFileName()), firstText);
        ++compared;
    }

    // More than 25 comparisons show that most data files took part in the round trip.
    EXPECT_GT (compared, 25);
}
