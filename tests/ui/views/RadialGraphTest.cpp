/*
 * Checks the circular pitch view: each scale pitch becomes a 40-pixel dot at its fraction of a
 * clockwise turn from 12 o'clock, and a drag on a dot rewrites that pitch's text as cents, a ratio
 * or a snapped step. Sounding notes get markers and interval arcs, and the tool panel folds into a
 * strip. The fixture loads a scale with a cleared undo history, builds the graph, and waits out
 * each deferred rebuild before checking. Notes it plays are recorded and released in TearDown
 * before the graph is destroyed.
 */
#include "ui/frame/EditorTestFixture.h"
#include "ui/frame/FrameTestHelpers.h"
#include "ui/views/GraphTestHelpers.h"

#include <cmath>

#include "engine/MidiKeyboardInputState.h"
#include "support/CustomMapping.h"
#include "ui/views/RadialGraph.h"
#include "ui/views/RadialTab.h"

using editortest::EditorTest;
using namespace graphtest;

namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;

    // Turns a dot's angle in radians into a fraction of a turn in [0, 1), counted clockwise from
    // 12 o'clock, which sits at -pi/2 in the graph's angles. For example -pi/2 gives 0, 0 gives
    // 0.25 and pi gives 0.75.
    double turnOf (float angle)
    {
        double turn = std::fmod (((double) angle + pi / 2.0) / (2.0 * pi), 1.0);
        // std::fmod keeps the sign of its argument, so an angle below -pi/2 leaves a negative
        // remainder, which is moved up by one turn here.
        turn = turn < 0.0 ? turn + 1.0 : turn;
        return turn > 0.99999 ? turn - 1.0 : turn;   // single-precision angles land a hair below a full turn
    }

    class RadialGraphTest : public EditorTest
    {
    protected:
        // Notes go off first, while the graph and the processor still exist; then the graph is
        // destroyed ahead of the base fixture's own teardown.
        void TearDown() override
        {
            releaseNotes();
            graph = nullptr;
            EditorTest::TearDown();
        }

        // Each call replaces the previous graph; the pixel positions checked in these tests are
        // worked out for the default 600 by 600 size.
        RadialGraph& makeGraph (bool showTools = true, int width = 600, int height = 600)
        {
            graph = std::make_unique<RadialGraph> (*processor, showTools);
            graph->setSize (width, height);
            return *graph;
        }

        void load (const ScaleDescription& scale)
        {
            loadScale (root(), scale);
            // Clearing the history keeps the load itself out of reach of undo, so an undo in a
            // test can only take back that test's own edits.
            processor->undoManager.clearUndoHistory();

            // Before makeGraph there is no graph, and the new one is built from the loaded scale.
            // An existing graph rebuilds later, so the load counts as complete only once no
            // rebuild is pending.
            if (graph != nullptr)
            {
                ASSERT_TRUE (frametest::pumpUntil ([this] { return ! graph->isRebuildPending(); }));
            }
        }

        /** Delivers what is posted, and waits until the graph has rebuilt itself. */
        [[nodiscard]] bool settle()
        {
            // Posted messages run first because the change notifications that request a rebuild
            // may themselves be posted; only after that does waiting for the rebuild mean
            // anything. Returns false if either step gives up.
            return frametest::runPostedMessages() && frametest::pumpUntil ([this] { return ! graph->isRebuildPending(); });
        }

        juce::MPEInstrument& instrument() { return processor->midiKeyboardInputState->mpeInstrument; }

        // Starts an MPE note at velocity 100 and records its channel and key, so releaseNotes can
        // end it even when a test fails part way.
        void play (int note, int channel = 1)
        {
            instrument().noteOn (channel, note, juce::MPEValue::from7BitInt (100));
            played.push_back ({ channel, note });
        }

        void releaseNotes()
        {
            // Each recorded note is ended with release velocity 0. Clearing the list makes a
            // second call, as in TearDown after a test has already released its notes, do nothing.
            for (auto [channel, note] : played)
                instrument().noteOff (channel, note, juce::MPEValue::from7BitInt (0));

            played.clear();
        }

        /** Drags a dot to a point given in the graph's coordinates. */
        void drag (RadialGraph::PitchCircle& circle, juce::Point<float> inGraph)
        {
            // The point is converted into the dot's own coordinates and rounded, so the drag lands
            // on the nearest whole pixel; { 20, 20 } is the middle of a 40 by 40 dot.
            const auto local = circle.getLocalPoint (graph.get(), inGraph).roundToInt();
            circle.mouseDrag (frametest::mouseEvent (circle, local, { 20, 20 }, true));
        }

        juce::String expressionOf (int index)
        {
            return root().currentTuning->scale.getPitches (false)[(size_t) index]->expression.get();
        }

        /** The point of the graph at this fraction of a clockwise turn, 150 pixels out. */
        juce::Point<float> pointAtTurn (double turn)
        {
            // Turn 0 lies straight up and the angle grows clockwise, since screen y grows
            // downward. For example turn 0.25 gives (centre.x + 150, centre.y) and turn 0.5 gives
            // (centre.x, centre.y + 150).
            const auto centre = graph->getCentre();
            return { centre.x + 150.0f * (float) std::sin (2.0 * pi * turn),
                     centre.y - 150.0f * (float) std::cos (2.0 * pi * turn) };
        }

        std::unique_ptr<RadialGraph> graph;
        std::vector<std::pair<int, int>> played;
    };

    // Three just ratios in the default 2/1 period, whose dots stand at log2 of each ratio: 0,
    // 0.3219 and 0.5850 of a turn.
    ScaleDescription justTriad()
    {
        ScaleDescription scale;
        scale.pitches = { "1/1", "5/4", "3/2" };
        return scale;
    }
}

//==============================================================================
TEST_F (RadialGraphTest, DotsStandAtThePitchesAngles)
{
    load (justTriad());
    auto& g = makeGraph();

    ASSERT_EQ (g.pitchCircles.size(), 3u);
    // On a 600 by 600 graph the circle's bounds take the full width and are shifted 5 pixels down.
    EXPECT_EQ (g.circleBounds, juce::Rectangle<float> (0.0f, 5.0f, 600.0f, 600.0f));

    const double turns[] = { 0.0, 0.3219, 0.5850 };

    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR (turnOf (g.pitchCircles[i]->angle), turns[i], 1.0e-4);

    // 1/1 at 12 o'clock, R - 90 = 210 pixels above the centre (300, 305).
    EXPECT_EQ (g.pitchCircles[0]->getBounds(), juce::Rectangle<int> (280, 75, 40, 40));

    for (const auto& circle : g.pitchCircles)
        EXPECT_EQ (circle->getParentComponent(), &g);
}

TEST_F (RadialGraphTest, AScaleWithoutPlacesInThePeriodShowsNoDots)
{
    // Each period here is at most one, divides by zero or cannot be read, so no pitch has a place
    // on the circle. A fresh scale and graph are built for each period.
    for (const char* period : { "1", "0", "1/2", "=(1", "1/0", "=1/0" })
    {
        ScaleDescription scale = justTriad();
        scale.period = period;
        load (scale);
        auto& g = makeGraph();
        EXPECT_TRUE (g.pitchCircles.empty()) << period;

        // Painting such a graph draws what it can and nothing breaks.
        root().showIntervalArc = true;
        // Two notes on different channels would be joined by an arc if they had places; here none
        // may be produced.
        play (69);
        play (70, 2);
        EXPECT_TRUE (g.getIntervalArcs().empty()) << period;
        frametest::snapshot (g);
        // Released on each pass so the next period starts with no sounding notes.
        releaseNotes();
    }
}

TEST_F (RadialGraphTest, APeriodWithoutPlacesTakesNoDrag)
{
    load (justTriad());
    auto& g = makeGraph();
    ASSERT_FALSE (g.pitchCircles.empty());
    const auto before = expressionOf (1);

    // The period turns infinite (a tuning file's "1/0"); a drag comes before the dots are rebuilt.
    root().currentTuning->scale.period = "1/0";
    // The dots still belong to the 2/1 period, so this drag reaches the graph while the stored
    // period already has no places.
    drag (*g.pitchCircles[1], pointAtTurn (0.25));
    EXPECT_EQ (expressionOf (1), before);

    // Once the rebuild has run, the infinite period leaves no dots at all.
    ASSERT_TRUE (settle());
    EXPECT_TRUE (g.pitchCircles.empty());
}

TEST_F (RadialGraphTest, DotsFollowTheTuningThroughOneRebuild)
{
    load (justTriad());
    auto& g = makeGraph();
    auto* firstDot = g.pitchCircles[0].get();

    // Two changes in a row before any message runs: the second pitch becomes 6/5 and a fourth
    // pitch, 7/4, is appended.
    root().currentTuning->scale.getPitches (false)[1]->expression = "6/5";
    root().currentTuning->scale.addEmptyPitch()->expression = "7/4";
    // The rebuild is deferred rather than run inside the change, so both edits are seen together.
    EXPECT_TRUE (g.isRebuildPending());
    ASSERT_TRUE (settle());

    ASSERT_EQ (g.pitchCircles.size(), 4u);
    EXPECT_EQ (g.pitchCircles[0].get(), firstDot);   // dots are reused
    // The changed pitch keeps its position in the list and the appended one comes last: log2(1.2)
    // is about 0.2630 and log2(1.75) about 0.8074 of a turn.
    EXPECT_NEAR (turnOf (g.pitchCircles[1]->angle), std::log2 (1.2), 1.0e-4);
    EXPECT_NEAR (turnOf (g.pitchCircles[3]->angle), std::log2 (1.75), 1.0e-4);
}

TEST_F (RadialGraphTest, AScaleOfFewerPitchesLeavesNoDotBehind)
{
    ScaleDescription five;
    five.pitches = { "1/1", "9/8", "5/4", "3/2", "15/8" };
    load (five);
    auto& g = makeGraph();
    // Put on the desktop so the graph is showing while the next load shrinks the scale.
    g.addToDesktop (0);
    g.setVisible (true);
    ASSERT_TRUE (frametest::pumpUntil ([&g] { return g.isShowing(); }));
    // Children that are not dots, such as the tool components, are counted so that the check after
    // the load sees exactly the three remaining dots and no stale ones.
    const auto others = g.getNumChildComponents() - (int) g.pitchCircles.size();

    load (justTriad());
    ASSERT_EQ (g.pitchCircles.size(), 3u);
    // The two extra dots from the five-pitch scale must be gone from the graph, not merely hidden.
    EXPECT_EQ (g.getNumChildComponents(), others + 3);

    for (const auto& circle : g.pitchCircles)
    {
        EXPECT_EQ (circle->getParentComponent(), &g);
        EXPECT_TRUE (circle->isVisible());
    }

    EXPECT_EQ (g.pitchCircles[0]->getBounds(), juce::Rectangle<int> (280, 75, 40, 40));
    g.removeFromDesktop();
}

//==============================================================================
TEST_F (RadialGraphTest, FreeDragsWriteCentsOrRatios)
{
    load (justTriad());
    auto& g = makeGraph();

    // With the default 2/1 period and snapping off, a turn t is written as 1200 t cents or as the
    // ratio 2^t: 0.25 gives 300c or 1.18921, and 0.5 gives 600c or 1.41421, the square root of
    // two.
    struct Case { double turn; bool asCents; const char* expected; };
    const Case cases[] = {
        { 0.25, true, "300c" }, { 0.25, false, "1.18921" },
        { 0.5, true, "600c" },  { 0.5, false, "1.41421" },
    };

    for (const auto& c : cases)
    {
        root().dragAsCents = c.asCents;
        drag (*g.pitchCircles[1], g.getCentre() + juce::Point<float> (150.0f * (float) std::sin (2.0 * pi * c.turn),
                                                                      -150.0f * (float) std::cos (2.0 * pi * c.turn)));
        EXPECT_EQ (expressionOf (1), c.expected);
    }
}

TEST_F (RadialGraphTest, OneDragIsOneUndoStepAndTheDotMovesToTheWrittenText)
{
    load (justTriad());
    auto& g = makeGraph();
    auto& dot = *g.pitchCircles[1];

    // All the drags below fall into this one transaction, so one undo must take back the whole
    // gesture.
    processor->undoManager.beginNewTransaction();

    // Seventeen drag events walk the dot from 0.33 to 0.49 of a turn; only the last position
    // should remain written.
    for (int step = 33; step <= 49; ++step)
        drag (dot, pointAtTurn (step / 100.0));

    // The mouse lands on whole pixels, so the angle is the one of the nearest pixel.
    const auto written = expressionOf (1);
    EXPECT_TRUE (written.endsWithChar ('c')) << written;
    // 0.49 of a 2/1 period is 0.49 x 1200 = 588 cents; the 1 cent tolerance covers the pixel
    // rounding.
    EXPECT_NEAR (written.getDoubleValue(), 588.0, 1.0) << written;
    ASSERT_TRUE (settle());
    // After the rebuild the dot stands where the written text puts it, within the same pixel
    // rounding.
    EXPECT_NEAR (turnOf (g.pitchCircles[1]->angle), 0.49, 1.0e-3);

    processor->undoManager.undo();
    // One undo brings back the loaded 5/4, and the dot returns to log2(1.25), about 0.3219 of a
    // turn.
    EXPECT_EQ (expressionOf (1), "5/4");
    ASSERT_TRUE (settle());
    EXPECT_NEAR (turnOf (g.pitchCircles[1]->angle), 0.3219, 1.0e-4);
}

TEST_F (RadialGraphTest, DragsSnapByTheTools)
{
    load (justTriad());
    auto& g = makeGraph();

    // With 19 equal divisions, 0.26 of a turn is 4.94 steps, which snaps to step 5 and is written
    // as five steps of nineteen.
    root().snapMode = SnapMode::EDO;
    root().edoCount = 19;
    drag (*g.pitchCircles[1], pointAtTurn (0.26));
    EXPECT_EQ (expressionOf (1), "5\\19");

    root().snapMode = SnapMode::PrimeLimit;
    // This is a prime-limit table index, not a prime. A point just past log2(1.5) snaps back to
    // 3/2, and turn 0 snaps to 1/1.
    root().primeLimit = 1;
    drag (*g.pitchCircles[1], pointAtTurn (std::log2 (1.5) + 0.001));
    EXPECT_EQ (expressionOf (1), "3/2");

    drag (*g.pitchCircles[1], pointAtTurn (0.0));
    EXPECT_EQ (expressionOf (1), "1/1");

    // Stored settings from a file are limited where they are used.
    root().snapMode = SnapMode::EDO;
    // A stored count of 1 is raised to the minimum of three divisions, so 0.34 of a turn is 1.02
    // steps and snaps to step 1 of 3.
    root().edoCount = 1;
    drag (*g.pitchCircles[1], pointAtTurn (0.34));
    EXPECT_EQ (expressionOf (1), "1\\3");
}

TEST_F (RadialGraphTest, TheInfoTabsGraphAlsoDragsAndSnaps)
{
    load (justTriad());
    // false builds the graph without its tools, as in the info tab; snapping still follows the
    // stored settings.
    auto& g = makeGraph (false);

    EXPECT_EQ (g.tools.getParentComponent(), nullptr);
    EXPECT_EQ (g.toolsPanel.getParentComponent(), nullptr);

    root().snapMode = SnapMode::PrimeLimit;
    root().primeLimit = 1;
    // log2(1.6) is about 0.678 of a turn, which the prime-limit table turns back into exactly 8/5.
    drag (*g.pitchCircles[2], pointAtTurn (std::log2 (1.6)));
    EXPECT_EQ (expressionOf (2), "8/5");
}

//==============================================================================
TEST_F (RadialGraphTest, NoteMarkersStandOnTheirPitchesDots)
{
    load (justTriad());
    auto& g = makeGraph();
    // scaleIndexPerNote holds, for each MIDI key, the scale index that key plays, or nothing for
    // an unmapped key; key 70 must be mapped here.
    const auto& indexes = g.scaleIndexPerNote;
    ASSERT_TRUE (indexes[70].has_value());

    juce::MPENote note (2, 70, juce::MPEValue::from7BitInt (100), juce::MPEValue::centreValue(),
                        juce::MPEValue::centreValue(), juce::MPEValue::centreValue());
    const auto& dot = *g.pitchCircles[(size_t) *indexes[70]];

    // The marker is drawn at the dot's centre; 0.6 pixels allows for the dot's bounds being
    // rounded to whole pixels.
    const auto position = g.getNotePosition (note);
    EXPECT_NEAR (position.x, (float) dot.getBounds().getCentreX(), 0.6f);
    EXPECT_NEAR (position.y, (float) dot.getBounds().getCentreY(), 0.6f);
    EXPECT_EQ (g.getNoteColour (note), dot.colour);
}

TEST_F (RadialGraphTest, IntervalArcsJoinNeighbouringSoundingNotes)
{
    load (justTriad());
    auto& g = makeGraph();
    const auto& indexes = g.scaleIndexPerNote;

    // Finds the lowest key from 60 up that plays the given scale index, or -1 if none does.
    auto keyOf = [&] (int index)
    {
        for (int key = 60; key < 128; ++key)
            if (indexes[(size_t) key] == index)
                return key;

        return -1;
    };

    // Index 1 is 5/4 and index 2 is 3/2, so the one arc between them spans (3/2) / (5/4) = 6/5.
    play (keyOf (1), 2);
    play (keyOf (2), 3);

    auto arcs = g.getIntervalArcs();
    ASSERT_EQ (arcs.size(), 1u);
    EXPECT_EQ (arcs[0].label.value_or ("none"), "6/5");

    // Adding 1/1 gives arcs in angle order: 1/1 to 5/4, then 5/4 to 3/2.
    play (keyOf (0), 4);
    arcs = g.getIntervalArcs();
    ASSERT_EQ (arcs.size(), 2u);   // none from the last note back to the first
    EXPECT_EQ (arcs[0].label.value_or ("none"), "5/4");
    EXPECT_EQ (arcs[1].label.value_or ("none"), "6/5");
    // Each arc runs clockwise from theta1 to theta2, and the arcs follow one another without
    // overlap, allowing for float rounding.
    EXPECT_LE (arcs[0].theta1, arcs[0].theta2);
    EXPECT_LE (arcs[0].theta2, arcs[1].theta1 + 1.0e-6f);
}

TEST_F (RadialGraphTest, IntervalLabelsOfCentsTextsComeFromTheAngles)
{
    ScaleDescription scale;
    // 701.955 cents is the size of 3/2 to three decimals, so the label names 3/2 with a deviation
    // that rounds to 0.0 cents.
    scale.pitches = { "0c", "701.955c" };
    load (scale);
    auto& g = makeGraph();

    play (60, 2);
    play (61, 3);
    const auto arcs = g.getIntervalArcs();
    ASSERT_EQ (arcs.size(), 1u);
    EXPECT_EQ (arcs[0].label.value_or ("none"), "3/2  0.0c");
}

TEST_F (RadialGraphTest, NotesWithoutAPlaceTakeNoPartInTheArcs)
{
    ScaleDescription scale;
    scale.pitches = { "1/1", "9/8", "5/4", "4/3", "3/2", "5/3", "15/8", "2/1", "17/16", "19/16", "11/8", "13/8" };
    load (scale);
    mapTwelveKeysWithGaps (*root().currentTuning, { 3 });
    auto& g = makeGraph();
    ASSERT_TRUE (settle());

    int unmapped = -1, mapped = -1, alsoMapped = -1;

    // Finds the first key without a scale index and the first two keys that have one; unmapped
    // keeps its first value once it is set.
    for (int key = 0; key < 128; ++key)
    {
        if (! g.scaleIndexPerNote[(size_t) key].has_value())
            unmapped = unmapped < 0 ? key : unmapped;
        else if (mapped < 0)
            mapped = key;
        else if (alsoMapped < 0)
            alsoMapped = key;
    }

    ASSERT_GE (unmapped, 0);
    // One placed note and one without a place leave no pair of placed notes to join, so there is
    // no arc.
    play (unmapped, 2);
    play (mapped, 3);
    EXPECT_TRUE (g.getIntervalArcs().empty());

    // A second placed note makes one arc; the unplaced note still takes no part.
    play (alsoMapped, 4);
    EXPECT_EQ (g.getIntervalArcs().size(), 1u);
}

//==============================================================================
TEST_F (RadialGraphTest, ToolsSitInTheCornerOrFoldIntoTheirStrip)
{
    auto& g = makeGraph (true, 800, 600);

    // On 800 by 600 the tool box is 125 by 198, with 15 pixels to the right edge (660 + 125 = 785)
    // and 10 to the bottom (392 + 198 = 590). The folded strip is the box's right-most 30 pixels.
    EXPECT_EQ (g.tools.getBounds(), juce::Rectangle<int> (660, 392, 125, 198));
    EXPECT_EQ (g.toolsPanel.getBounds(), juce::Rectangle<int> (755, 392, 30, 198));
    EXPECT_FALSE (g.tools.isVisible());
    EXPECT_TRUE (g.toolsPanel.isVisible());

    // A press anywhere on the strip unfolds the tools and stores that state in
    // radialGraphToolsExpanded.
    g.toolsPanel.mouseDown (frametest::mouseEvent (g.toolsPanel, { 10, 100 }));
    EXPECT_TRUE (root().radialGraphToolsExpanded.get());
    EXPECT_TRUE (g.tools.isVisible());
    EXPECT_FALSE (g.toolsPanel.isVisible());

    g.tools.collapseButton.triggerClick();
    // The collapse button's click arrives through the message loop, hence the wait.
    ASSERT_TRUE (frametest::pumpUntil ([this] { return ! root().radialGraphToolsExpanded.get(); }));
    EXPECT_FALSE (g.tools.isVisible());
    EXPECT_TRUE (g.toolsPanel.isVisible());
}

TEST_F (RadialGraphTest, AHugeStoredRingCountStillPaints)
{
    load (justTriad());
    auto& g = makeGraph();
    root().showHarmonics = true;

    // Ring counts as a file might store them, including the largest int and negative values; each
    // must still paint a full-width image.
    for (int rings : { std::numeric_limits<int>::max(), -5, 0, 12 })
    {
        root().numberOfHarmonics = rings;
        const auto image = frametest::snapshot (g);
        EXPECT_EQ (image.getWidth(), 600) << rings;
    }
}

TEST_F (RadialGraphTest, RadialTabGivesTheGraphItsWholeArea)
{
    RadialTab tab (*processor);
    tab.setSize (700, 500);
    EXPECT_EQ (tab.radialGraph.getBounds(), juce::Rectangle<int> (0, 0, 700, 500));
    EXPECT_TRUE (tab.radialGraph.showTools);
    EXPECT_EQ (tab.radialGraph.tools.getParentComponent(), &tab.radialGraph);
}

TEST_F (RadialGraphTest, LabelsThatWouldMeetAreLeftOut)
{
    load (equalScale (12));
    auto& g = makeGraph();

    for (const auto& circle : g.pitchCircles)
        EXPECT_TRUE (circle->labelShown) << circle->labelText;

    // Three hundred steps crowd the circle, so only some labels can be shown.
    load (centsScale (300));
    ASSERT_TRUE (settle());
    ASSERT_EQ (g.pitchCircles.size(), 300u);

    std::vector<juce::Rectangle<int>> shown;

    for (const auto& circle : g.pitchCircles)
        if (circle->labelShown)
            shown.push_back ({ circle->labelOrigin.x, circle->labelOrigin.y - 10, (int) circle->labelWidth, 12 });

    // Some labels must stay and some must go: between 20 and 200 of the 300.
    EXPECT_GT (shown.size(), 20u);
    EXPECT_LT (shown.size(), 200u);

    // Every pair of shown boxes is compared, and none may overlap.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            ASSERT_FALSE (shown[i].intersects (shown[j])) << shown[i].toString() << " " << shown[j].toString();
}
