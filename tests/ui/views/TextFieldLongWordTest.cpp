// Text fields holding outside text (a scale's title or description from a Scala file, a pitch, a
// search): a word longer than a line is laid out, painted and edited by measuring each of its
// letters a bounded number of times, keeps every letter, and still breaks where lines end.
#include <gtest/gtest.h>

#include "ScaleEditorTestFixture.h"
#include "ui/views/EqualTemperamentDialog.h"
#include "ui/views/MetaDataDialog.h"

#include <functional>

namespace
{
    /** A typeface whose letters are all half as wide as the font is high, and which counts the
        letters it is asked to measure: laying out, painting and placing a caret all measure. */
    class CountingTypeface : public juce::CustomTypeface
    {
    public:
        CountingTypeface()
        {
            setCharacteristics ("Counting", 0.8f, false, false, ' ');

            for (juce::juce_wchar c = ' '; c < 127; ++c)
                addGlyph (c, {}, 0.5f);
        }

        float getStringWidth (const juce::String& text) override
        {
            lettersMeasured += text.length();
            return juce::CustomTypeface::getStringWidth (text);
        }

        void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& offsets) override
        {
            lettersMeasured += text.length();
            juce::CustomTypeface::getGlyphPositions (text, glyphs, offsets);
        }

        juce::int64 lettersMeasured = 0;
    };

    /** 10 pixels a letter. */
    juce::Font countingFont (CountingTypeface& typeface)
    {
        return juce::Font (juce::Typeface::Ptr (&typeface)).withHeight (20.0f);
    }

    juce::String wordOf (int length)
    {
        juce::String word;
        word.preallocateBytes ((size_t) length);

        for (int i = 0; i < length; ++i)
            word += (juce::juce_wchar) ('a' + i % 26);

        return word;
    }

    void paint (juce::Component& component)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, true);
    }

    /** Opens a field with a long word, paints it, selects it all, paints, types a letter in its
        middle and paints; returns how many letters were measured on the way. */
    juce::int64 lettersMeasuredWhileEditing (juce::TextEditor& field, const juce::String& word)
    {
        auto typeface = juce::ReferenceCountedObjectPtr<CountingTypeface> (new CountingTypeface());
        field.applyFontToAllText (countingFont (*typeface));
        typeface->lettersMeasured = 0;

        field.setText (word, false);
        paint (field);
        field.selectAll();
        paint (field);
        field.setCaretPosition (word.length() / 2);
        field.insertTextAtCaret ("Z");
        paint (field);

        return typeface->lettersMeasured;
    }

    class TextFieldLongWordTest : public scaletest::ScaleEditorTest {};
}

TEST_F (TextFieldLongWordTest, EveryFieldMeasuresALongWordsLettersABoundedNumberOfTimes)
{
    setPitches ({ "100.0" });
    showEditor();

    MetaDataDialog metaData ({ "title", "short", "description" }, "Save As");
    EqualTemperamentDialog equalTemperament;

    // Laid out line by line, a word longer than its line was measured again from each line's
    // start to its end: the square of its length over the line's.
    struct Case { const char* field; std::function<juce::TextEditor*()> open; };
    const Case cases[] = {
        { "title",                [&] { return &metaData.titleEditor; } },
        { "short title",          [&] { return &metaData.shortTitleEditor; } },
        { "description",          [&] { return &metaData.descriptionEditor; } },
        { "divisions",            [&] { return &equalTemperament.divisionsEditor; } },
        { "size of octave",       [&] { return &equalTemperament.octaveEditor; } },
        { "search",               [&] { return &main().centre.browser.searchBar; } },
        { "pitch row",            [&] { row (0).label.showEditor(); return row (0).label.getCurrentTextEditor(); } },
        { "period",               [&] { scale().periodRow.label.showEditor(); return scale().periodRow.label.getCurrentTextEditor(); } },
    };

    const auto word = wordOf (4000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.field);
        auto* field = c.open();
        ASSERT_NE (field, nullptr);

        const auto measured = lettersMeasuredWhileEditing (*field, word);
        EXPECT_LE (measured, 2 * word.length());

        // Every letter is kept, the typed one where the caret was (unless the field takes no
        // such letter).
        const auto typed = word.substring (0, word.length() / 2) + "Z" + word.substring (word.length() / 2);
        EXPECT_TRUE (field->getText() == typed || field->getText() == word) << field->getText().length();
        EXPECT_EQ (field->getTotalNumChars(), field->getText().length());
    }
}

TEST (TextFieldLongWord, KeepsAWordOfMoreThan65535LettersWhole)
{
    // Letters were counted in 16 bits: the text came back whole, but the caret, the selection and
    // typing took 70,000 letters for 4,464.
    juce::TextEditor field;
    field.setSize (200, 24);

    const auto word = wordOf (70000);
    field.setText (word, false);

    EXPECT_EQ (field.getTotalNumChars(), word.length());
    EXPECT_EQ (field.getText(), word);

    field.moveCaretToEnd();
    EXPECT_EQ (field.getCaretPosition(), word.length());
    field.insertTextAtCaret ("Z");
    EXPECT_EQ (field.getText(), word + "Z");

    field.setHighlightedRegion ({ 69990, 70001 });
    EXPECT_EQ (field.getHighlightedText(), word.substring (69990) + "Z");
}

TEST (TextFieldLongWord, BreaksLinesWhereOneLongAtomWould)
{
    // Lines fill up to the last letter that fits; a word longer than a line starts a line of its
    // own; a shorter word that does not fit goes whole to the next line.
    auto typeface = juce::ReferenceCountedObjectPtr<CountingTypeface> (new CountingTypeface());
    const auto font = countingFont (*typeface);

    juce::TextEditor field;
    field.setMultiLine (true, true);
    field.setFont (font);
    field.setSize (1200, 400);

    // The editor keeps 2 pixels free on the right for the caret; a letter may end on the edge.
    const auto lettersPerLine = (field.getWidth() - field.getBorder().getLeftAndRight() - field.getLeftIndent() - 2) / 10;
    const auto lineHeight = juce::roundToInt (font.getHeight());

    struct Case { const char* name; juce::String before; int wordLength; int firstLine; int firstColumn; };
    const Case cases[] = {
        { "long word after a short one",        "ab ",               lettersPerLine * 5 + 3, 1, 0 },
        { "long word first",                    "",                  lettersPerLine * 5 + 3, 0, 0 },
        { "word of 100 letters to the next line", wordOf (30) + " ", 100, 1, 0 },
        { "word of 100 letters after another",  "ab ",               100, 0, 3 },
        { "short word after another",           "ab ",               5, 0, 3 },
    };

    ASSERT_GT (lettersPerLine, 110);   // a word of 100 letters fits a line

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto word = wordOf (c.wordLength);
        field.setText (c.before + word, false);
        const auto origin = field.getCaretRectangleForCharIndex (0).getPosition();   // the first line's start

        for (int i = 0; i < c.wordLength; ++i)
        {
            const auto index = c.before.length() + i;
            const auto column = c.firstColumn + i;
            const auto expectedLine = c.firstLine + column / lettersPerLine;
            const auto expectedX = (column % lettersPerLine) * 10;
            const auto caret = field.getCaretRectangleForCharIndex (index) - origin;

            ASSERT_EQ (caret.getY(), expectedLine * lineHeight) << "letter " << i;
            ASSERT_NEAR (caret.getX(), expectedX, 1) << "letter " << i;
        }
    }
}
