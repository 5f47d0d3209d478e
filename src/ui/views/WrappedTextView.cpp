/*
 * Shows a read-only, word-wrapped text by decoding it once into one UTF-32 letter per code point,
 * measuring every letter's right edge in a single glyph-position pass, and cutting those edges
 * into ranges of letter indices, one per line. setText and setFont run measure and then layOut;
 * resized and lookAndFeelChanged run only layOut, because the edges depend on the font alone. The
 * nested Lines component sits in a Viewport at the full wrapped height, paints only the lines its
 * clip touches, and turns pointer positions into letter indices through indexAt. The selection is
 * a clamped range of letter indices with an anchor for shift-clicks and drags, and copying,
 * select-all, the keys and the pop-up menu all read it.
 */
#include "ui/views/WrappedTextView.h"

#include <algorithm>

namespace
{
    bool isLineBreak (juce::juce_wchar letter) noexcept { return letter == '\n' || letter == '\r'; }

    // Blanks are whitespace that is not a line break, so spaces and tabs are wrap points, while
    // '\n' and '\r' end a line instead.
    bool isBlank (juce::juce_wchar letter) noexcept
    {
        return ! isLineBreak (letter) && juce::CharacterFunctions::isWhitespace (letter);
    }

    /** Control letters (tabs, line breaks) take a blank's width and are never drawn. */
    juce::juce_wchar asDrawn (juce::juce_wchar letter) noexcept { return letter < ' ' ? ' ' : letter; }

    // The border juce::TextEditor draws its outline in.
    const juce::BorderSize<int> border { 1, 1, 1, 3 };
}

//==============================================================================
/** The text's full height; draws the lines in view and selects with the mouse. */
class WrappedTextView::Lines : public juce::Component
{
public:
    explicit Lines (WrappedTextView& ownerToUse) : owner (ownerToUse)
    {
        setMouseCursor (juce::MouseCursor::IBeamCursor);
        setInterceptsMouseClicks (true, false);
    }

    void paint (juce::Graphics& g) override
    {
        const auto lineHeight = owner.font.getHeight();

        // A zero or negative line height would make the divisions below meaningless, so nothing is
        // drawn.
        if (owner.lines.empty() || lineHeight <= 0.0f)
            return;

        const auto clip = g.getClipBounds();
        const auto first = juce::jlimit (0, (int) owner.lines.size(), (int) ((float) (clip.getY() - topIndent) / lineHeight));
        const auto last = juce::jlimit (0, (int) owner.lines.size(), (int) ((float) (clip.getBottom() - topIndent) / lineHeight) + 1);

        g.setFont (owner.font);

        for (int i = first; i < last; ++i)
        {
            const auto line = owner.lines[(size_t) i];
            const auto top = (float) topIndent + lineHeight * (float) i;
            // The part of the selection on this line; it is empty when the selection lies on other
            // lines.
            const auto selected = line.getIntersectionWith (owner.selection);

            if (! selected.isEmpty())
            {
                g.setColour (owner.findColour (juce::TextEditor::highlightColourId));
                g.fillRect (juce::Rectangle<float>::leftTopRightBottom (xOf (line, selected.getStart()), top,
                                                                         xOf (line, selected.getEnd()), top + lineHeight));
            }

            // The line's letters as drawn, null-terminated so they can be read as a UTF-32 string.
            std::vector<juce::juce_wchar> drawn;
            drawn.reserve ((size_t) line.getLength() + 1);

            for (auto index = line.getStart(); index < line.getEnd(); ++index)
                drawn.push_back (asDrawn (owner.letters[(size_t) index]));

            drawn.push_back (0);
            g.setColour (owner.findColour (juce::TextEditor::textColourId));
            // The baseline sits one ascent below the top of the line.
            g.drawSingleLineText (juce::String (juce::CharPointer_UTF32 (drawn.data())), leftIndent,
                                  juce::roundToInt (top + owner.font.getAscent()));
        }
    }

    void mouseDown (const juce::MouseEvent& event) override
    {
        // Focus is taken first, so the copy keys reach the view after any click, a right-click
        // included.
        owner.grabKeyboardFocus();

        if (event.mods.isPopupMenu())
        {
            owner.showPopupMenu();
            return;
        }

        const auto index = owner.indexAt (event.position);

        // A plain click moves the anchor; a shift-click keeps it and extends the selection from
        // the anchor to the clicked boundary.
        if (! event.mods.isShiftDown())
            owner.selectionAnchor = index;

        // between orders its ends, so dragging up or left still gives a valid range.
        owner.setHighlightedRegion (juce::Range<int>::between (owner.selectionAnchor, index));
    }

    void mouseDrag (const juce::MouseEvent& event) override
    {
        if (! event.mods.isPopupMenu())
            owner.setHighlightedRegion (juce::Range<int>::between (owner.selectionAnchor, owner.indexAt (event.position)));
    }

    void mouseDoubleClick (const juce::MouseEvent& event) override
    {
        // The word (or run of blanks) under the pointer.
        const auto& letters = owner.letters;
        // indexAt can return letters.size(), the boundary after the last letter; clamping makes a
        // double-click there pick the last word, and an empty text gives -1 and returns.
        const auto index = juce::jmin (owner.indexAt (event.position), (int) letters.size() - 1);

        if (index < 0 || isLineBreak (letters[(size_t) index]))
            return;

        // The run grows both ways over letters of the same kind and stops at line breaks: in "ab
        // cd" a double-click on 'c' selects 4..6, one on a blank selects 2..4.
        const auto blank = isBlank (letters[(size_t) index]);
        auto sameKind = [&] (int i) { return ! isLineBreak (letters[(size_t) i]) && isBlank (letters[(size_t) i]) == blank; };

        auto start = index, end = index + 1;

        while (start > 0 && sameKind (start - 1))
            --start;

        while (end < (int) letters.size() && sameKind (end))
            ++end;

        // The anchor moves to the word's start so that a later shift-click extends from there.
        owner.selectionAnchor = start;
        owner.setHighlightedRegion ({ start, end });
    }

    /** The x of the boundary before the letter at index, on the line that holds it. */
    float xOf (juce::Range<int> line, int index) const
    {
        const auto& edges = owner.rightEdges;
        // Edges count from the start of the text, so the right edge of the letter before the line
        // is subtracted: with edges 5, 10, 15, 20 and a line starting at 2, xOf (line, 3) is 4 +
        // 15 - 10 = 9.
        const auto lineStart = line.getStart() > 0 ? edges[(size_t) line.getStart() - 1] : 0.0f;
        const auto before = index > 0 ? edges[(size_t) index - 1] : 0.0f;
        return (float) leftIndent + before - lineStart;
    }

private:
    WrappedTextView& owner;
};

//==============================================================================
WrappedTextView::WrappedTextView()
    : content (std::make_unique<Lines> (*this))
{
    // The view itself takes focus, for the copy and select-all keys.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);

    // Vertical scroll bar only: lines are wrapped to the width, so nothing is wider than the view.
    viewport.setScrollBarsShown (true, false);
    viewport.setWantsKeyboardFocus (false);
    // The viewport does not take ownership; content keeps it.
    viewport.setViewedComponent (content.get(), false);
    addAndMakeVisible (viewport);
    viewport.setScrollBarThickness (getLookAndFeel().getDefaultScrollbarWidth());
}

WrappedTextView::~WrappedTextView()
{
    // Members are destroyed in reverse order, so content goes before viewport; detaching it here
    // keeps the viewport from pointing at a deleted component.
    viewport.setViewedComponent (nullptr, false);
}

void WrappedTextView::setText (const juce::String& newText)
{
    // The description is set again at every change of the current tuning: mostly the same
    // text, often the very same string.
    if (newText.getCharPointer() == text.getCharPointer() || newText == text)
        return;

    text = newText;
    letters.clear();
    letters.reserve ((size_t) text.length());

    // One code point per entry, so indices into letters, rightEdges, lines and the selection all
    // count the same units.
    for (auto pointer = text.getCharPointer(); ! pointer.isEmpty();)
        letters.push_back (pointer.getAndAdvance());

    // An old selection could reach past the new text, so it is cleared along with the anchor.
    selection = {};
    selectionAnchor = 0;
    measure();
    layOut();
    viewport.setViewPosition (0, 0);
}

void WrappedTextView::setFont (const juce::Font& newFont)
{
    font = newFont;
    // Widths change with the font, so the edges are measured again before rewrapping.
    measure();
    layOut();
}

void WrappedTextView::measure()
{
    // One edge per letter, so rightEdges always has the size of letters, also for an empty text.
    rightEdges.assign (letters.size(), 0.0f);

    if (letters.empty())
        return;

    // Measured as drawn (control letters as blanks), all at once: one pass over the text.
    std::vector<juce::juce_wchar> drawn;
    drawn.reserve (letters.size() + 1);

    for (auto letter : letters)
        drawn.push_back (asDrawn (letter));

    drawn.push_back (0);

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    // The right edge of letter i is the offset of glyph i + 1: for three letters with offsets 0,
    // 6, 12, 17 the edges become 6, 12, 17.
    font.getGlyphPositions (juce::String (juce::CharPointer_UTF32 (drawn.data())), glyphs, offsets);

    // One glyph per letter and one offset more; should a typeface give fewer, the letters left
    // over take no room rather than a wrong one.
    for (size_t i = 0; i < letters.size(); ++i)
        rightEdges[i] = offsets[juce::jmin ((int) i + 1, offsets.size() - 1)];
}

// A single pass keeps the current line's start and the index just after its latest blank; a letter
// that ends beyond the width closes the line and is then read again as the first letter of the
// next.
std::vector<juce::Range<int>> WrappedTextView::breakIntoLines (const std::vector<juce::juce_wchar>& letters,
                                                               const std::vector<float>& rightEdges, float width)
{
    std::vector<juce::Range<int>> result;
    // The shorter of the two vectors bounds the walk.
    const auto count = (int) juce::jmin (letters.size(), rightEdges.size());

    int start = 0;
    int afterLastBlank = -1;
    auto leftEdgeOf = [&] (int index) { return index > 0 ? rightEdges[(size_t) index - 1] : 0.0f; };

    for (int i = 0; i < count;)
    {
        const auto letter = letters[(size_t) i];

        if (isLineBreak (letter))
        {
            result.push_back ({ start, i });
            // "\r\n" counts as one break: in "a\r\nb" the first line is {0, 1}, i jumps from 1 to
            // 3, and the next line starts at 3.
            i += (letter == '\r' && i + 1 < count && letters[(size_t) i + 1] == '\n') ? 2 : 1;
            start = i;
            afterLastBlank = -1;
            continue;
        }

        if (isBlank (letter))
        {
            // Blanks never overflow a line themselves, so they may hang past the width; the break
            // point moves just after them.
            afterLastBlank = ++i;
            continue;
        }

        // i > start keeps at least one letter on every line, so a letter wider than the box still
        // advances. With width 10 and "ab cd" having edges 4, 8, 11, 15, 19: at 'c', 15 - 0 > 10
        // and afterLastBlank is 3, so the line is {0, 3}, and 'd' then measures 19 - 11 = 8.
        if (i > start && rightEdges[(size_t) i] - leftEdgeOf (start) > width)
        {
            // The letter is looked at again, at the start of the new line.
            const auto end = afterLastBlank > start ? afterLastBlank : i;
            result.push_back ({ start, end });
            start = end;
            afterLastBlank = -1;
            continue;
        }

        ++i;
    }

    // The last line is always added: an empty list gives {0, 0}, and text ending in a line break
    // gets an empty last line.
    result.push_back ({ start, count });
    return result;
}

void WrappedTextView::layOut()
{
    const auto lineHeight = font.getHeight();
    const auto area = border.subtractedFrom (getLocalBounds());
    const auto scrollBar = viewport.getScrollBarThickness();

    auto breakAt = [this] (int visibleWidth)
    {
        // The width left for letters after both indents, at least 1 so a tiny box still places one
        // letter per line.
        lines = letters.empty() ? std::vector<juce::Range<int>>()
                                : breakIntoLines (letters, rightEdges, (float) juce::jmax (1, visibleWidth - leftIndent - rightEdgeSpace));
    };

    // topIndent counted twice: the margin above the first line and as much space below the last.
    auto heightOfLines = [&] { return topIndent + (int) std::ceil (lineHeight * (float) lines.size()) + topIndent; };

    // Without the scroll bar when the text fits, with it otherwise.
    breakAt (area.getWidth());
    auto contentWidth = area.getWidth();

    // When the text overflows, the viewport will show its scroll bar, so the text is broken again
    // in the narrower width.
    if (heightOfLines() > area.getHeight())
    {
        contentWidth = juce::jmax (0, area.getWidth() - scrollBar);
        breakAt (contentWidth);
    }

    // At least the visible height, so clicks below the last line still reach Lines.
    content->setSize (contentWidth, juce::jmax (area.getHeight(), heightOfLines()));
    content->repaint();
}

int WrappedTextView::indexAt (juce::Point<float> position) const
{
    // With no lines the only boundary is 0.
    if (lines.empty())
        return 0;

    const auto lineHeight = juce::jmax (1.0f, font.getHeight());
    // Points above the first line or below the last are clamped to that line, so drags beyond the
    // view keep selecting.
    const auto lineIndex = juce::jlimit (0, (int) lines.size() - 1, (int) std::floor ((position.y - (float) topIndent) / lineHeight));
    const auto line = lines[(size_t) lineIndex];
    const auto lineStart = line.getStart() > 0 ? rightEdges[(size_t) line.getStart() - 1] : 0.0f;
    // The point moved into the text's coordinates, where it compares directly with rightEdges.
    const auto x = position.x - (float) leftIndent + lineStart;

    // The first letter whose middle lies beyond the point; the line's end when there is none.
    const auto first = rightEdges.begin() + line.getStart();
    const auto last = rightEdges.begin() + line.getEnd();
    // With edges 4, 8, 11 on a line starting at 0 and x at 5, the middles are 2, 6 and 9.5; the
    // first beyond 5 is letter 1, so the result is boundary 1.
    const auto found = std::find_if (first, last, [&] (const float& right)
    {
        const auto index = (size_t) (&right - rightEdges.data());
        const auto left = index > 0 ? rightEdges[index - 1] : 0.0f;
        return (left + right) * 0.5f > x;
    });

    // A point past every middle gives line.getEnd(), the boundary after the line's last letter.
    return line.getStart() + (int) (found - first);
}

void WrappedTextView::setHighlightedRegion (juce::Range<int> newSelection)
{
    // Clamped to the text, so a negative start or an end past the text is cut; an unchanged range
    // causes no repaint.
    newSelection = newSelection.getIntersectionWith ({ 0, (int) letters.size() });

    if (newSelection != selection)
    {
        selection = newSelection;
        content->repaint();
    }
}

juce::String WrappedTextView::getHighlightedText() const
{
    if (selection.isEmpty())
        return {};

    // Line breaks inside the selection are copied as they stand in the text.
    std::vector<juce::juce_wchar> selected (letters.begin() + selection.getStart(), letters.begin() + selection.getEnd());
    selected.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (selected.data()));
}

void WrappedTextView::selectAll()
{
    // The anchor goes to the start, so a shift-click after select-all extends from the first
    // letter.
    selectionAnchor = 0;
    setHighlightedRegion ({ 0, (int) letters.size() });
}

void WrappedTextView::copy()
{
    if (! selection.isEmpty())
        juce::SystemClipboard::copyTextToClipboard (getHighlightedText());
}

bool WrappedTextView::keyPressed (const juce::KeyPress& key)
{
    // commandModifier is Ctrl away from macOS; Ctrl-Insert is the other common copy key.
    if (key == juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0)
        || key == juce::KeyPress (juce::KeyPress::insertKey, juce::ModifierKeys::ctrlModifier, 0))
    {
        copy();
        return true;
    }

    if (key == juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0))
    {
        selectAll();
        return true;
    }

    // Other keys are left to the parent components.
    return false;
}

void WrappedTextView::showPopupMenu()
{
    enum { copyItem = 1, selectAllItem };

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // Copy is enabled only with a selection; Select All is enabled only when some letter is left
    // unselected.
    menu.addItem (copyItem, TRANS ("Copy"), ! selection.isEmpty());
    menu.addSeparator();
    menu.addItem (selectAllItem, TRANS ("Select All"), ! letters.empty() && selection.getLength() < (int) letters.size());

    // The menu answers after this method returns; the SafePointer is null by then if the view has
    // been deleted, and the callback does nothing.
    juce::Component::SafePointer<WrappedTextView> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(), [safeThis] (int result)
    {
        if (safeThis == nullptr)
            return;

        if (result == copyItem)
            safeThis->copy();
        else if (result == selectAllItem)
            safeThis->selectAll();
    });
}

void WrappedTextView::paint (juce::Graphics& g)
{
    // Lines paints no background, so this fill shows under the text and in the border.
    g.fillAll (findColour (juce::TextEditor::backgroundColourId));
}

void WrappedTextView::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children, so the outline lies over anything painted along the edge.
    g.setColour (findColour (juce::TextEditor::outlineColourId));
    g.drawRect (getLocalBounds(), 1);
}

void WrappedTextView::resized()
{
    // The viewport fills the box inside the border; layOut then rewraps the text for the new
    // width.
    viewport.setBounds (border.subtractedFrom (getLocalBounds()));
    layOut();
}

void WrappedTextView::colourChanged()
{
    // Colours are read while painting, so a repaint is enough.
    repaint();
}

void WrappedTextView::lookAndFeelChanged()
{
    // The scroll bar's thickness can change the width left for text, so the lines are laid out
    // again.
    viewport.setScrollBarThickness (getLookAndFeel().getDefaultScrollbarWidth());
    layOut();
}

std::unique_ptr<juce::AccessibilityHandler> WrappedTextView::createAccessibilityHandler()
{
    // Offers screen readers the whole text as a read-only value; attempts to set it are ignored.
    struct ShownText : public juce::AccessibilityTextValueInterface
    {
        explicit ShownText (WrappedTextView& viewToUse) : view (viewToUse) {}

        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return view.getText(); }
        void setValueAsString (const juce::String&) override {}

        WrappedTextView& view;
    };

    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::staticText, juce::AccessibilityActions(),
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<ShownText> (*this) });
}
