// The read-only text box of the Info tab: where it breaks lines, and selecting and copying.
#include <gtest/gtest.h>

#include "ui/frame/FrameTestHelpers.h"
#include "ui/views/WrappedTextView.h"

namespace
{
    /** The lines of a text whose letters are all one unit wide, as "text|text|...". */
    juce::String linesOf (const char* text, float width)
    {
        std::vector<juce::juce_wchar> letters;
        std::vector<float> rightEdges;

        for (const auto* c = text; *c != 0; ++c)
        {
            letters.push_back ((juce::juce_wchar) *c);
            rightEdges.push_back ((float) letters.size());
        }

        juce::StringArray shown;

        for (const auto& line : WrappedTextView::breakIntoLines (letters, rightEdges, width))
            shown.add (juce::String (text).substring (line.getStart(), line.getEnd()));

        return shown.joinIntoString ("|");
    }
}

TEST (WrappedTextView, BreaksAfterBlanksAndCutsWordsLongerThanALine)
{
    struct Case { const char* text; float width; const char* lines; };
    const Case cases[] = {
        { "aaa bbb ccc",       7.0f,  "aaa bbb |ccc" },              // a blank may hang past the edge
        { "aaa bbb ccc",       5.0f,  "aaa |bbb |ccc" },
        { "aaaaaaaaaaaa",      5.0f,  "aaaaa|aaaaa|aa" },            // a word longer than a line is cut
        { "a bbbbbbb",         4.0f,  "a |bbbb|bbb" },
        { "ab\ncd\r\nef\rg",   10.0f, "ab|cd|ef|g" },                // every kind of line break
        { "ab\n",              10.0f, "ab|" },
        { "\n\n",              10.0f, "||" },
        { "",                  10.0f, "" },
        { "abc",               0.5f,  "a|b|c" },                     // at least one letter per line
        { "a\tb c",            3.0f,  "a\tb |c" },                   // a tab is a blank
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (linesOf (c.text, c.width), c.lines);
    }
}

TEST (WrappedTextView, SelectsAndCopiesAsAReadOnlyEditorDoes)
{
    WrappedTextView view;
    view.setSize (200, 80);
    view.setText ("Seven limit just intonation");

    EXPECT_TRUE (view.isReadOnly());
    EXPECT_TRUE (view.getHighlightedText().isEmpty());

    EXPECT_TRUE (view.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (view.getHighlightedText(), "Seven limit just intonation");
    EXPECT_FALSE (view.keyPressed (juce::KeyPress (juce::KeyPress::returnKey))) << "other keys go on to the parents";

    view.setHighlightedRegion ({ 6, 11 });
    EXPECT_EQ (view.getHighlightedText(), "limit");
    view.setHighlightedRegion ({ 20, 100 });
    EXPECT_EQ (view.getHighlightedRegion(), juce::Range<int> (20, 27)) << "kept within the text";

    // A new text starts unselected; the same text again keeps the selection.
    view.setText ("Seven limit just intonation");
    EXPECT_EQ (view.getHighlightedRegion(), juce::Range<int> (20, 27));
    view.setText ("Pythagorean");
    EXPECT_TRUE (view.getHighlightedRegion().isEmpty());
    EXPECT_EQ (view.getText(), "Pythagorean");
}
