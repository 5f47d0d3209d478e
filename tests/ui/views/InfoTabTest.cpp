/*
 * Tests InfoTab's layout, its static pitch bar layout, and what it draws and shows for the current
 * tuning. The fixture builds the tab on the processor only when makeTab is called, usually after a
 * test has loaded the scale it needs, and destroys it before the base fixture's teardown. drawsIn
 * paints the tab into a cleared image and reports any non-transparent pixel in an area, so tests
 * can tell whether a bar or an author line was drawn. Pitch bar tests call layoutPitchBar
 * directly, with each pitch given as a fraction of the period.
 */
#include "ui/frame/EditorTestFixture.h"
#include "ui/frame/FrameTestHelpers.h"
#include "ui/views/GraphTestHelpers.h"

#include <cmath>

#include "ui/views/InfoTab.h"

using editortest::EditorTest;
using namespace graphtest;

namespace
{
    class InfoTabTest : public EditorTest
    {
    protected:
        void TearDown() override
        {
            tab = nullptr;
            EditorTest::TearDown();
        }

        // Replaces any earlier tab, so tests that loop may call this once per case.
        InfoTab& makeTab (int width = 800, int height = 500)
        {
            tab = std::make_unique<InfoTab> (*processor);
            tab->setSize (width, height);
            return *tab;
        }

        /** Whether anything is drawn in this area of the tab besides its background. */
        bool drawsIn (juce::Rectangle<int> area)
        {
            juce::Image image (juce::Image::ARGB, tab->getWidth(), tab->getHeight(), true);
            juce::Graphics g (image);
            // Only the tab's own paint runs, not its children's, so the radial graph and the
            // description editor add no pixels.
            tab->paint (g);

            // Scans the area row by row; the image starts fully transparent, so any alpha means
            // the tab drew there.
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (image.getPixelAt (x, y).getAlpha() != 0)
                        return true;

            return false;
        }

        std::unique_ptr<InfoTab> tab;
    };

    std::vector<float> log2Values (std::initializer_list<double> ratios)
    {
        std::vector<float> values;

        // Turns frequency ratios into octaves, the fraction of a 2/1 period at which each pitch
        // lies.
        for (auto r : ratios)
            values.push_back ((float) std::log2 (r));

        return values;
    }
}

TEST_F (InfoTabTest, LayoutOfAnOrdinaryTab)
{
    auto& t = makeTab();

    // At the default 800 by 500 size the radial graph takes the right 350 pixels and starts above
    // the top edge.
    EXPECT_EQ (t.radialGraph.getBounds(), juce::Rectangle<int> (450, -62, 350, 500));
    EXPECT_EQ (t.descriptionEditor.getBounds(), juce::Rectangle<int> (21, 148, 440, 80));
    EXPECT_EQ (t.authorArea, juce::Rectangle<int> (25, 238, 440, 20));
    EXPECT_EQ (t.pitchBarArea, juce::Rectangle<float> (25.0f, 425.0f, 450.0f, 50.0f));

    // The title top is 188 less the rounded font ascent less 50, so this expectation follows
    // whatever font is in use.
    const int titleTop = 188 - juce::roundToInt (t.titleFont.getAscent()) - 50;
    EXPECT_EQ (t.titleArea, juce::Rectangle<int> (63, titleTop, 402, 20));
    // The icon sits left of the title and 2.5 pixels higher.
    EXPECT_EQ (t.iconArea, juce::Rectangle<float> (28.0f, (float) titleTop - 2.5f, 20.0f, 20.0f));
    // The Info tab's radial graph is shown without its tools.
    EXPECT_FALSE (t.radialGraph.showTools);
}

TEST_F (InfoTabTest, SmallTabsLeaveNothingNegative)
{
    // A 30 by 20 tab leaves less room than the margins need; the widths must be clamped at zero,
    // and taking a snapshot must not fail.
    auto& t = makeTab (30, 20);
    EXPECT_GE (t.pitchBarArea.getWidth(), 0.0f);
    EXPECT_GE (t.descriptionEditor.getWidth(), 0);
    EXPECT_GE (t.titleArea.getWidth(), 0);
    frametest::snapshot (t);
}

TEST_F (InfoTabTest, TwelveEqualStepsMakeTwelveEqualSegments)
{
    std::vector<float> values;

    for (int i = 0; i < 12; ++i)
        values.push_back ((float) i / 12.0f);

    const juce::Rectangle<float> bar (25.0f, 425.0f, 450.0f, 50.0f);
    // With 12 pitches in a 450 wide bar, each segment spans 37.5 pixels less a 2 pixel gap, which
    // is 35.5. Texts must be at least 13 pixels apart, and all 12 are far enough apart to be
    // shown.
    const auto segments = InfoTab::layoutPitchBar (values, bar, 13.0f);
    ASSERT_EQ (segments.size(), 12u);

    for (size_t i = 0; i < 12; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (segments[i].segment.getX(), 25.0f + 450.0f * (float) i / 12.0f, 1.0e-3f);
        EXPECT_NEAR (segments[i].segment.getWidth(), 450.0f / 12.0f - 2.0f, 1.0e-3f);
        EXPECT_EQ (segments[i].segment.getY(), 425.0f);
        EXPECT_EQ (segments[i].segment.getHeight(), 50.0f);
        // Only the first segment rounds its bottom left corner.
        EXPECT_EQ (segments[i].roundBottomLeft, i == 0);
        EXPECT_TRUE (segments[i].showText);
        EXPECT_EQ (segments[i].textX, segments[i].segment.getX());
    }

    EXPECT_NEAR (segments[11].textX, 25.0f + 450.0f * 11.0f / 12.0f, 1.0e-3f);
}

TEST_F (InfoTabTest, SegmentsEndWhereTheNextPitchLies)
{
    const juce::Rectangle<float> bar (25.0f, 425.0f, 450.0f, 50.0f);
    // log2 of 9/8, 5/4 and 3/2 gives about 0.17, 0.32 and 0.58 of the period.
    const auto segments = InfoTab::layoutPitchBar (log2Values ({ 9.0 / 8.0, 5.0 / 4.0, 3.0 / 2.0 }), bar, 13.0f);
    ASSERT_EQ (segments.size(), 3u);

    const float ends[] = { 0.3219f, 0.5850f, 1.0f };

    // Each segment ends 2 pixels before the next pitch; the last one ends 2 pixels before the
    // period's end at the bar's right edge, 475.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR (segments[i].segment.getRight() + 2.0f, 25.0f + 450.0f * ends[i], 0.05f) << i;

    // 9/8 lies at 0.17 of the bar, yet its segment and text start at the bar's left edge.
    EXPECT_EQ (segments[0].segment.getX(), 25.0f);
    EXPECT_EQ (segments[0].textX, 25.0f);
}

TEST_F (InfoTabTest, DenseScalesKeepTheirTextsApart)
{
    std::vector<float> values;

    for (int i = 0; i < 1000; ++i)
        values.push_back ((float) i / 1000.0f);

    // 1000 pitches in 450 pixels leave 0.45 pixels each, far below the 13 pixel text spacing.
    const auto segments = InfoTab::layoutPitchBar (values, { 25.0f, 425.0f, 450.0f, 50.0f }, 13.0f);
    float lastText = -100.0f;
    int shown = 0;

    for (const auto& part : segments)
    {
        if (! part.showText)
            continue;

        EXPECT_GE (part.textX - lastText, 13.0f);
        lastText = part.textX;
        ++shown;
    }

    // Texts at least 13 pixels apart allow at most 35 in 450 pixels; more than 30 shows the layout
    // skips few more texts than it must.
    EXPECT_GT (shown, 30);
    EXPECT_LT (shown, 36);

    // The segments, too narrow for gaps, fill the bar edge to edge.
    EXPECT_EQ (segments.front().segment.getX(), 25.0f);
    EXPECT_NEAR (segments.back().segment.getRight(), 475.0f, 1.0e-3f);

    for (size_t i = 1; i < segments.size(); ++i)
        ASSERT_NEAR (segments[i].segment.getX(), segments[i - 1].segment.getRight(), 1.0e-3f);
}

TEST_F (InfoTabTest, APeriodNotAboveOneDrawsNoBar)
{
    // Each of these periods must draw nothing in the first 200 pixels of the bar area; the
    // unchanged just scale at the end shows that the same check does find a bar.
    for (const char* period : { "1", "0", "1/2", "=(1", "-2" })
    {
        auto scale = justScale();
        scale.period = period;
        loadScale (root(), scale);
        // A new tab for each case, built after the load, picks up the loaded period.
        makeTab();
        EXPECT_FALSE (drawsIn (tab->pitchBarArea.toNearestInt().withWidth (200))) << period;
    }

    loadScale (root(), justScale());
    makeTab();
    EXPECT_TRUE (drawsIn (tab->pitchBarArea.toNearestInt().withWidth (200)));
}

TEST_F (InfoTabTest, TheAuthorLineOnlyForARealAuthor)
{
    struct Case { const char* author; bool shown; };
    // An empty author and the text (null) both count as no author.
    const Case cases[] = { { "", false }, { "(null)", false }, { "Ptolemy", true } };

    for (const auto& c : cases)
    {
        auto scale = justScale();
        scale.author = c.author;
        loadScale (root(), scale);
        makeTab();
        EXPECT_EQ (drawsIn (tab->authorArea.withWidth (150)), c.shown) << c.author;
    }
}

TEST_F (InfoTabTest, FollowsLoadsAndSwitchesOfTheCurrentTuning)
{
    auto& t = makeTab();

    auto scale = justScale();
    loadScale (root(), scale);
    EXPECT_EQ (t.descriptionEditor.getText(), scale.description);
    EXPECT_TRUE (t.descriptionEditor.isReadOnly());

    // Switching the tuning group changes which tuning is current; the editor must then show that
    // tuning's description, whatever it holds.
    root().tuningGroupIndex = 2;
    EXPECT_EQ (t.descriptionEditor.getText(), root().currentTuning->scale.description.get());

    scale.description = "Changed inside a group.";
    // A second load into the now current tuning must update the editor too.
    loadScale (root(), scale);
    EXPECT_EQ (t.descriptionEditor.getText(), "Changed inside a group.");
}

TEST_F (InfoTabTest, ShowsADescriptionOfAnyLengthWholeAndWithinItsBox)
{
    auto& t = makeTab();
    const auto& box = t.descriptionEditor;
    // Width available to text: the box less 4 pixels, the view's left indent and its right edge
    // space.
    const auto wrapWidth = (float) (box.getWidth() - 4 - WrappedTextView::leftIndent - WrappedTextView::rightEdgeSpace);

    const struct { const char* name; juce::String text; } cases[] = {
        { "100 KB without a blank", juce::String::repeatedString ("abcdefghij", 10000) },
        { "10,000 words",           juce::String::repeatedString ("tuning ", 10000).trimEnd() },
        { "paragraphs",             "A first paragraph.\n\nA second one\r\nand a third" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set directly on the tuning's description value rather than through loadScale.
        root().currentTuning->scale.description = c.text;

        EXPECT_EQ (box.getText(), c.text);
        EXPECT_EQ (root().currentTuning->scale.description.get(), c.text) << "the tuning keeps the whole text";

        // The lines hold every letter but the line breaks, in order, each within the box.
        juce::String shown;
        int end = 0;

        for (const auto& line : box.getLines())
        {
            // Lines never overlap or go backwards; any skipped characters between lines can only
            // be line breaks, as the comparison below requires.
            EXPECT_GE (line.getStart(), end);
            const auto lineText = c.text.substring (line.getStart(), line.getEnd());
            shown << lineText;
            end = line.getEnd();
            // Trailing spaces may pass the edge; the extra 0.5 allows for float rounding.
            EXPECT_LE (box.getFont().getStringWidthFloat (lineText.trimEnd()), wrapWidth + 0.5f) << lineText;
        }

        // The joined lines must equal the text without its CR and LF characters, so no letter is
        // lost or repeated, even in the 100 KB text with no blank to break at.
        EXPECT_EQ (shown, c.text.removeCharacters ("\r\n"));
        // Every case is long enough, or has enough line breaks, that it must wrap to more than one
        // line.
        EXPECT_GT (box.getLines().size(), 1u);
    }
}
