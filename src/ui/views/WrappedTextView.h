#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    A read-only box of word-wrapped text that shows a text of any length at once.

    juce::TextEditor breaks a word longer than its line by laying out the whole rest of
    the word again for every line it fills: a description of 20 KB without a space took
    half a minute to show. This box measures the text once, breaks it into lines in one
    pass (a word longer than a line is cut where the line ends) and draws only the lines
    in view, so its cost grows with the length of the text, not with its square.

    It looks and behaves as a read-only, multi-line, word-wrapping juce::TextEditor
    without a caret: the same colour ids (juce::TextEditor::textColourId,
    backgroundColourId, outlineColourId, highlightColourId), the same indents, a
    vertical scroll bar when the text is taller than the box, and text that can be
    selected with the mouse, copied and selected whole (keys and the pop-up menu).
    Message thread only.
*/
class WrappedTextView : public juce::Component
{
public:
    WrappedTextView();
    ~WrappedTextView() override;

    /** Shows the text, scrolled to its start; the same text again changes nothing. */
    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    void setFont (const juce::Font& newFont);
    const juce::Font& getFont() const noexcept { return font; }

    /** Always true: the text is shown, never edited. */
    bool isReadOnly() const noexcept { return true; }

    /** The selected letters, as indices into the text. */
    juce::Range<int> getHighlightedRegion() const noexcept { return selection; }
    void setHighlightedRegion (juce::Range<int> newSelection);
    juce::String getHighlightedText() const;
    void selectAll();
    void copy();

    /** The lines as the text is broken now: ranges of letter indices, without the line
        breaks that end them. */
    const std::vector<juce::Range<int>>& getLines() const noexcept { return lines; }

    /** Where a box of the given width breaks the letters, given each letter's right edge
        measured from the start of the text: at a line break ('\n', '\r' or "\r\n"), else
        after the last blank before the letter that would end beyond the width (blanks may
        hang beyond it), or before that letter when the line has no blank; every line holds
        at least one letter. */
    static std::vector<juce::Range<int>> breakIntoLines (const std::vector<juce::juce_wchar>& letters,
                                                         const std::vector<float>& rightEdges, float width);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void colourChanged() override;
    void lookAndFeelChanged() override;

    /** As juce::TextEditor places its text: inside a border of 1 pixel (3 on the right),
        4 pixels in from the left and the top, 2 pixels free on the right. */
    static constexpr int leftIndent = 4, topIndent = 4, rightEdgeSpace = 2;

private:
    class Lines;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void measure();
    void layOut();
    int indexAt (juce::Point<float> position) const;
    void showPopupMenu();

    juce::String text;
    juce::Font font;
    std::vector<juce::juce_wchar> letters;
    std::vector<float> rightEdges;
    std::vector<juce::Range<int>> lines;
    juce::Range<int> selection;
    int selectionAnchor = 0;
    juce::Viewport viewport;
    std::unique_ptr<Lines> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WrappedTextView)
};
