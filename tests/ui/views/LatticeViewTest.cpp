/*
 * Exercises LatticeView and LatticeTab on a live processor from the playing-view fixture: presses
 * on points must sound the mapped key through the synthesizer, sounding notes must put markers on
 * their points, and scale edits must reach the view once the message loop runs. Layout tests check
 * that every dot and text stays inside the view, that the lattice sits centred, and that the
 * legend never covers a point. Each view or tab is built after the scale is set, owned by its
 * fixture and destroyed in TearDown before the base teardown.
 */
#include "PlayingViewTest.h"

#include "engine/MidiKeyboardInputState.h"
#include "ui/frame/FontHelper.h"
#include "ui/frame/UIColours.h"
#include "ui/views/LatticeTab.h"

using frametest::mouseEvent;
using frametest::pumpUntil;

namespace
{
    /** Where a point's text ends, as the view writes it: from 8 px right of its dot, cut at 60 px. */
    int textEndOf (const LatticePoint& point)
    {
        const auto width = juce::roundToInt (FontHelper::makeFont (14.0f).getStringWidthFloat (point.label));
        // For a point at x 520 the text ends at 528 plus its width, and never past 588.
        return point.position.x + 8 + juce::jmin (60, width);
    }
}

namespace
{
    class LatticeViewTest : public viewtest::PlayingViewTest
    {
    protected:
        // A new view on the fixture's processor each call, so it reads the scale set before it; an
        // earlier view is destroyed.
        LatticeView& makeView (int width = 800, int height = 600)
        {
            view = std::make_unique<LatticeView> (*processor);
            view->setSize (width, height);
            return *view;
        }

        void TearDown() override
        {
            // The view was built on the processor, so it goes before the base teardown runs.
            view = nullptr;
            PlayingViewTest::TearDown();
        }

        // Throws when no point has the label, so the test fails naming it instead of using a bad
        // reference.
        const LatticePoint& pointLabelled (const juce::String& label)
        {
            for (const auto& point : view->lattice.points)
                if (point.label == label)
                    return point;

            throw std::runtime_error ("no point " + label.toStdString());
        }

        // The pointer difference is valid because pointLabelled returns a reference into this same
        // points vector.
        size_t indexOf (const juce::String& label) { return (size_t) (&pointLabelled (label) - view->lattice.points.data()); }

        void press (juce::Point<int> place) { view->mouseDown (mouseEvent (*view, place)); }
        void release (juce::Point<int> place) { view->mouseUp (mouseEvent (*view, place)); }

        juce::MPEInstrument& instrument() { return processor->midiKeyboardInputState->mpeInstrument; }

        // Markers are the view's children of NoteComponent type; every other child is skipped.
        std::vector<MPENotesView::NoteComponent*> markers()
        {
            std::vector<MPENotesView::NoteComponent*> found;
            for (auto* child : view->getChildren())
                if (auto* marker = dynamic_cast<MPENotesView::NoteComponent*> (child))
                    found.push_back (marker);
            return found;
        }

        std::unique_ptr<LatticeView> view;
    };

    // Stored order differs from the sorted one, and a cents pitch has no point: sorted, the
    // notes from C3 play 1/1, 350c, 5/4, 4/3, 3/2.
    const std::initializer_list<const char*> shuffledScale { "3/2", "350c", "5/4", "1/1", "4/3" };

    // Keys count up from 60 in sorted pitch order, so 1/1 is 60, 5/4 is 62, 4/3 is 63 and 3/2 is
    // 64, while 61 belongs to the cents pitch.
    struct Expected { const char* label; int note; double ratio; };
    const Expected shuffledNotes[] = { { "3/2", 64, 1.5 }, { "5/4", 62, 1.25 }, { "1/1", 60, 1.0 }, { "4/3", 63, 4.0 / 3.0 } };
}

//==============================================================================
TEST_F (LatticeViewTest, AClickOnAPointSoundsItsPitchThroughTheSynthesizer)
{
    setScale (shuffledScale);
    makeView();
    ASSERT_EQ (view->lattice.points.size(), 4u);

    for (const auto& expected : shuffledNotes)
    {
        SCOPED_TRACE (expected.label);
        const auto place = pointLabelled (expected.label).position;

        press (place + juce::Point<int> (12, -12));   // the corner of the reach still hits
        renderBlock();
        const auto held = heldNotes();
        // Exactly one note must sound, on the point's key, at middle C times its ratio within 0.01
        // Hz; for 3/2 that is middleC × 1.5.
        ASSERT_EQ (held.size(), 1u);
        EXPECT_EQ (held[0].note, expected.note);
        EXPECT_NEAR (held[0].frequency, middleC * expected.ratio, 0.01);

        release (place + juce::Point<int> (300, 300));   // released elsewhere, still ended
        renderBlock();
        EXPECT_TRUE (heldNotes().empty());
    }
}

TEST_F (LatticeViewTest, AClickBesideEveryPointPlaysNothing)
{
    setScale (shuffledScale);
    makeView();

    // An offset of 12 px still hits (the test above), 13 px right of 1/1 plays nothing: the reach
    // ends between them.
    press (pointLabelled ("1/1").position + juce::Point<int> (13, 0));
    renderBlock();
    EXPECT_TRUE (heldNotes().empty());
    // A release where nothing was hit must not start or leave a note.
    release ({});
    renderBlock();
    EXPECT_TRUE (heldNotes().empty());
}

TEST_F (LatticeViewTest, ClicksFollowACustomMapping)
{
    setScale (shuffledScale);
    // Indices count in stored order 3/2 (0), 350c (1), 5/4 (2), 1/1 (3), 4/3 (4), so keys 60, 61
    // and 62 map to indices 3, 2 and 0.
    mapKeysToPitches (tuning(), { 3, 2, 0 });   // keys from C3: 1/1, 5/4, 3/2; 4/3 is on no key
    makeView();

    EXPECT_EQ (view->getNoteForPoint (indexOf ("1/1")), 60);
    EXPECT_EQ (view->getNoteForPoint (indexOf ("5/4")), 61);
    EXPECT_EQ (view->getNoteForPoint (indexOf ("3/2")), 62);
    EXPECT_EQ (view->getNoteForPoint (indexOf ("4/3")), std::nullopt);

    // Pressing a point with no key plays nothing.
    press (pointLabelled ("4/3").position);
    renderBlock();
    EXPECT_TRUE (heldNotes().empty());
    release ({});
}

TEST_F (LatticeViewTest, ARootOctaveAboveTheTopKeyPlaysTheNearestKeyThatSoundsThePitch)
{
    setScale (shuffledScale, 126);   // the root octave runs 126 to 130
    makeView();

    // 1/1 sits on the root, 126; 5/4 would be 126 + 2 = 128, past the top key 127, so the octave
    // below, 128 − 5 = 123, is used; 3/2 would be 130 and becomes 125.
    EXPECT_EQ (view->getNoteForPoint (indexOf ("1/1")), 126);
    EXPECT_EQ (view->getNoteForPoint (indexOf ("5/4")), 123);   // 128 is no key
    EXPECT_EQ (view->getNoteForPoint (indexOf ("3/2")), 125);
}

TEST_F (LatticeViewTest, SoundingNotesAreMarkedOnThePointsOfTheirPitches)
{
    setScale (shuffledScale);
    makeView();
    // The marker for 3/2, the first stored pitch, is expected in the first of the dim colours.
    const auto dimColours = tuning().scale.getPitchColours (false, true);

    instrument().noteOn (1, 64, juce::MPEValue::from7BitInt (100));   // 3/2
    instrument().noteOn (2, 61, juce::MPEValue::from7BitInt (100));   // 350c, which has no point
    // Markers appear only after the message loop turns, so it is pumped until both exist.
    ASSERT_TRUE (pumpUntil ([this] { return markers().size() == 2; }));

    for (auto* marker : markers())
    {
        if (marker->note.initialNote == 64)
        {
            EXPECT_EQ (marker->position, pointLabelled ("3/2").position.toFloat());
            EXPECT_EQ (marker->colour, dimColours[0]);
        }
        else
        {
            EXPECT_EQ (marker->colour.getAlpha(), 0);   // not drawn in the corner
        }
    }

    // A change of the scale moves the sounding note's marker with its point.
    tuning().scale.addEmptyPitch()->expression = "7/4";
    // The new pitch shifts the layout; the loop is pumped until its point is placed.
    ASSERT_TRUE (pumpUntil ([this] { return view->lattice.points.size() == 5; }));

    for (auto* marker : markers())
        if (marker->note.initialNote == 64)
            EXPECT_EQ (marker->position, pointLabelled ("3/2").position.toFloat());

    instrument().noteOff (1, 64, juce::MPEValue::from7BitInt (0));
    instrument().noteOff (2, 61, juce::MPEValue::from7BitInt (0));
    // After both note-offs every marker is expected to go.
    EXPECT_TRUE (pumpUntil ([this] { return markers().empty(); }));
}

TEST_F (LatticeViewTest, ABurstOfChangesIsComputedOnceOnTheNextTurnOfTheLoop)
{
    setScale ({ "1/1" });
    makeView();
    ASSERT_EQ (view->lattice.points.size(), 1u);

    for (auto* text : { "9/8", "5/4", "4/3", "3/2" })
        tuning().scale.addEmptyPitch()->expression = juce::String (text);

    // Edits made in one go leave the points as they were until the message loop turns; then all
    // four arrive together.
    EXPECT_EQ (view->lattice.points.size(), 1u);
    ASSERT_TRUE (pumpUntil ([this] { return view->lattice.points.size() == 5; }));
}

TEST_F (LatticeViewTest, FollowsEditsInsideALiveTuningGroup)
{
    setScale ({ "1/1" });
    makeView();

    // Switching to tuning group 2 makes it the current tuning; the existing view must follow edits
    // to it.
    root().tuningGroupIndex = 2;
    auto& group = *root().currentTuning;
    group.scale.state.removeAllChildren (nullptr);
    group.scale.addEmptyPitch()->expression = "1/1";
    group.scale.addEmptyPitch()->expression = "7/4";

    ASSERT_TRUE (pumpUntil ([this] { return view->lattice.points.size() == 2; }));
    EXPECT_EQ (view->lattice.points[1].label, "7/4");

    group.scale.getPitches (false)[1]->expression = "11/8";
    ASSERT_TRUE (pumpUntil ([this] { return view->lattice.points[1].label == "11/8"; }));
    // 11/8 gets the coordinates the model tests expect for it, (−14, −18).
    EXPECT_EQ (view->lattice.points[1].coordinates, juce::Point<int> (-14, -18));
}

TEST_F (LatticeViewTest, TheNoticeShowsWhenSomePitchesHaveNoPoint)
{
    // Two readable texts give no notice; a decimal without a slash or a "=" text leaves a pitch
    // unplaced and shows the notice, even when no point remains; an empty scale has nothing
    // unplaced.
    struct Case { std::initializer_list<const char*> texts; bool notice; size_t points; };
    const Case cases[] = {
        { { "1/1", "3/2" }, false, 2 },
        { { "1/1", "700.0", "3/2" }, true, 2 },
        { { "700.0", "=3/2" }, true, 0 },
        { {}, false, 0 },
    };

    makeView();

    for (const auto& c : cases)
    {
        setScale (c.texts);
        // calculateLattice is called directly, so each case is checked without waiting for the
        // message loop.
        view->calculateLattice();
        EXPECT_EQ (view->hasUnplacedPitches(), c.notice);
        EXPECT_EQ (view->lattice.points.size(), c.points);
        frametest::snapshot (*view);   // paints without trouble, points or not
    }
}

TEST_F (LatticeViewTest, PointsStayCentredAndTheViewGrowsUntilAllFit)
{
    // The powers of 3 from 1/1 to 6561/4096 span eight 3 steps, and 5/4 and 25/16 add two 5 steps.
    setScale ({ "1/1", "3/2", "9/8", "27/16", "81/64", "243/128", "729/512", "2187/2048", "6561/4096", "5/4", "25/16" });
    makeView (600, 300);

    // Eight steps of 3 are 960 px wide and two of 5 are 240 px high: the view grows around its
    // middle until every dot and every text fits, with as much room left as right.
    EXPECT_GT (view->getWidth(), 960);
    EXPECT_GT (view->getHeight(), 240);

    auto minX = view->getWidth(), textsEnd = 0, minY = view->getHeight(), maxY = 0;
    for (const auto& point : view->lattice.points)
    {
        minX = juce::jmin (minX, point.position.x);
        textsEnd = juce::jmax (textsEnd, textEndOf (point));
        minY = juce::jmin (minY, point.position.y);
        maxY = juce::jmax (maxY, point.position.y);
    }

    // Margins checked: 4 px left of the leftmost dot and below the lowest, 24 px above the
    // highest, and the furthest text end inside the right edge.
    EXPECT_GE (minX - 4, 0) << "a dot is cut";
    EXPECT_LE (textsEnd, view->getWidth()) << "a text is cut";
    EXPECT_GE (minY - 24, 0);
    EXPECT_LE (maxY + 4, view->getHeight());
    // Centred means the gap left of the leftmost dot and the gap right of the furthest text end
    // differ by at most 8 px.
    EXPECT_NEAR (minX, view->getWidth() - textsEnd, 8.0) << "the points sit in the middle";

    // Laying out again moves nothing.
    const auto before = view->lattice.points[3].position;
    // Laying out from the current size must give the same positions a second time.
    view->resized();
    EXPECT_EQ (view->lattice.points[3].position, before);

    // The lines moved with the points: the first edge runs from 1/1 to 3/2.
    juce::Path::Iterator it (view->latticePath);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (juce::Point<float> (it.x1, it.y1), pointLabelled ("1/1").position.toFloat());
}

//==============================================================================
namespace
{
    // Builds a whole tab around a LatticeView; the tab is owned here and destroyed before the base
    // teardown, since it was built on the processor.
    class LatticeTabTest : public viewtest::PlayingViewTest
    {
    protected:
        LatticeTab& makeTab (int width = 800, int height = 500)
        {
            tab = std::make_unique<LatticeTab> (*processor);
            tab->setSize (width, height);
            return *tab;
        }

        void TearDown() override
        {
            tab = nullptr;
            PlayingViewTest::TearDown();
        }

        std::unique_ptr<LatticeTab> tab;
    };
}

TEST_F (LatticeTabTest, TheLegendCollapsesIntoAStripAndComesBack)
{
    root().latticeLegendExpanded = true;
    makeTab();

    EXPECT_TRUE (tab->legend->isVisible());
    EXPECT_FALSE (tab->legendMinimised->isVisible());
    // In an 800 × 500 tab the legend and the strip both end at x 785 and y 490; the strip takes
    // the last 30 px, 785 − 30 = 755.
    EXPECT_EQ (tab->legend->getBounds(), juce::Rectangle<int> (535, 336, 250, 154));
    EXPECT_EQ (tab->legendMinimised->getBounds(), juce::Rectangle<int> (755, 336, 30, 154));
    EXPECT_EQ (tab->legend->collapseButton.getBounds(), juce::Rectangle<int> (224, 5, 20, 25));

    // Calling onClick directly clears the flag on root, and visibility follows the flag.
    tab->legend->collapseButton.onClick();
    EXPECT_FALSE (root().latticeLegendExpanded.get());
    EXPECT_FALSE (tab->legend->isVisible());
    EXPECT_TRUE (tab->legendMinimised->isVisible());

    // A press on the strip, here at (10, 100), expands the legend again.
    tab->legendMinimised->mouseDown (mouseEvent (*tab->legendMinimised, { 10, 100 }));
    EXPECT_TRUE (root().latticeLegendExpanded.get());
    EXPECT_TRUE (tab->legend->isVisible());
}

TEST_F (LatticeTabTest, StartsCollapsedByDefault)
{
    // Without setting latticeLegendExpanded, the tab opens with the strip shown.
    makeTab();
    EXPECT_FALSE (tab->legend->isVisible());
    EXPECT_TRUE (tab->legendMinimised->isVisible());
}

TEST_F (LatticeTabTest, AWideLatticeOpensScrolledToItsMiddle)
{
    // Eight 3 steps are 8 × 40 × 3 = 960 px, wider than the 600 px tab.
    setScale ({ "1/1", "3/2", "9/8", "27/16", "81/64", "243/128", "729/512", "2187/2048", "6561/4096" });
    makeTab (600, 400);

    auto& view = *tab->view;
    EXPECT_GT (view.getWidth(), 600);
    // Centred scrolling is half the overflow, rounded: the view's width minus the viewport's,
    // halved.
    EXPECT_EQ (tab->viewport.getViewPositionX(), juce::roundToInt ((view.getWidth() - tab->viewport.getWidth()) * 0.5));

    // Growing again after a change of the scale keeps the view inside the viewport's range.
    tuning().scale.addEmptyPitch()->expression = "19683/16384";
    // After the tenth point the view has grown again, and each text must still end inside it.
    ASSERT_TRUE (pumpUntil ([&] { return view.lattice.points.size() == 10; }));
    for (const auto& point : view.lattice.points)
        EXPECT_LE (textEndOf (point), view.getWidth());
}

TEST_F (LatticeTabTest, AnEditKeepsTheScrollPositionAndANewScaleOpensAtItsMiddle)
{
    setScale ({ "1/1", "3/2", "9/8", "27/16", "81/64", "243/128", "729/512", "2187/2048", "6561/4096" });
    makeTab (600, 400);
    auto& view = *tab->view;
    ASSERT_GT (view.getWidth(), tab->viewport.getWidth());

    // The user looks at the left end; the place shown is kept as its distance from the middle
    // of the lattice, which a recomputation centres again (growing the view as it needs).
    tab->viewport.setViewPosition (0, 0);
    // The scroll offset from the centred position; at x 0 it is minus half the overflow.
    auto fromMiddle = [&] { return tab->viewport.getViewPositionX() - (view.getWidth() - tab->viewport.getWidth()) / 2; };
    const auto before = fromMiddle();

    tuning().scale.getPitches (false)[2]->expression = "10/9";   // an edit, not a new scale
    ASSERT_TRUE (pumpUntil ([&] { return view.lattice.points.size() == 9 && view.lattice.points[2].label == "10/9"; }));
    // Within 1 px of the offset before the edit, and so still left of the middle.
    EXPECT_NEAR (fromMiddle(), before, 1);
    EXPECT_LT (tab->viewport.getViewPositionX(), (view.getWidth() - tab->viewport.getWidth()) / 2);

    // A scale loaded into the tuning is a new one: it opens at its middle.
    TuningData other (juce::ValueTree (IDs::Tuning), nullptr);
    for (auto* text : { "1/1", "3/2", "9/8", "27/16", "81/64", "243/128", "729/512", "2187/2048", "6561/4096", "19683/16384" })
        other.scale.addEmptyPitch()->expression = juce::String (text);

    // setState counts as a new scale, so the viewport opens centred on it.
    tuning().setState (other);
    ASSERT_TRUE (pumpUntil ([&] { return view.lattice.points.size() == 10; }));
    EXPECT_EQ (tab->viewport.getViewPositionX(), juce::roundToInt ((view.getWidth() - tab->viewport.getWidth()) * 0.5));
}

TEST_F (LatticeTabTest, TheLegendAndItsStripNeverHideAPoint)
{
    // A 5-limit diamond and a Duodene: points reach down and right of the middle.
    for (const auto* scale : { "diamond", "duodene" })
    {
        SCOPED_TRACE (scale);

        if (juce::String (scale) == "diamond")
            setScale ({ "1/1", "6/5", "5/4", "4/3", "3/2", "8/5", "5/3" });
        else
            setScale ({ "1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "9/5", "15/8" });

        for (bool expanded : { true, false })
        {
            root().latticeLegendExpanded = expanded;
            makeTab (800, 330);
            ASSERT_TRUE (pumpUntil ([&] { return ! tab->view->lattice.points.empty(); }));

            // The legend when expanded, otherwise the strip, is the corner the points must stay
            // clear of.
            const auto& corner = expanded ? static_cast<juce::Component&> (*tab->legend) : *tab->legendMinimised;
            ASSERT_TRUE (corner.isVisible());
            EXPECT_LE (tab->viewport.getRight(), corner.getX());

            // Wherever the viewport is scrolled, what it shows lies left of the legend.
            for (const auto& point : tab->view->lattice.points)
            {
                // Each point is turned into tab coordinates; only those inside the viewport are
                // tested, and a 4 px band around the corner must stay clear too.
                const auto inTab = tab->getLocalPoint (tab->view.get(), point.position);

                if (tab->viewport.getBounds().contains (inTab))
                    EXPECT_FALSE (corner.getBounds().expanded (4).contains (inTab)) << point.label;
            }

            // These lattices fit beside the legend in the tab as the main window shows it: as
            // it opens, each point shows with the whole of its text.
            makeTab (690, 430);
            // makeTab replaces the tab, destroying the earlier one.
            ASSERT_TRUE (pumpUntil ([&] { return ! tab->view->lattice.points.empty(); }));
            const auto shown = tab->viewport.getViewArea();
            for (const auto& point : tab->view->lattice.points)
            {
                // With no scrolling yet, each dot with 4 px to spare and each text end must lie in
                // the shown area.
                EXPECT_GE (point.position.x - 4, shown.getX()) << point.label << "'s dot is cut";
                EXPECT_LE (textEndOf (point), shown.getRight()) << point.label << "'s text is cut";
            }
        }
    }
}
