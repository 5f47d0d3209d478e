/*
 * Checks a helper that runs a view's rebuild callback at once when the view and all its parents
 * have their visible flags set, or when the view has no parent; otherwise it holds the request
 * until the last hidden level is shown again. Repeated requests while hidden merge into one
 * rebuild. After cancel, or after the view is taken out of its hidden parent, nothing runs. The
 * last test follows a new scale into tabs that were hidden when it arrived.
 */
#include <gtest/gtest.h>

#include "engine/KelvaraStudioAudioProcessor.h"
#include "support/TemporaryHome.h"
#include "ui/frame/FrameTestHelpers.h"
#include "ui/views/LatticeTab.h"
#include "ui/views/MappingTab.h"
#include "ui/views/MappingTabKeyboard.h"
#include "ui/views/RadialTab.h"
#include "ui/views/RebuildWhenShown.h"
#include "ui/views/TabbedView.h"
#include "ui/views/TableTab.h"

namespace
{
    /** A view two levels down: tab > panel > view, all visible to begin with. */
    struct Nest
    {
        Nest()
        {
            tab.addAndMakeVisible (panel);
            panel.addAndMakeVisible (view);
        }

        juce::Component tab, panel, view;
        int rebuilds = 0;
        // Declared after rebuilds, which it reaches through this, so the counter is initialised
        // first; members are built in declaration order.
        RebuildWhenShown rebuild { view, [this] { ++rebuilds; } };
    };
}

TEST (RebuildWhenShown, RunsAtOnceWhenSeenAndOnceWhenShownAgain)
{
    struct Case
    {
        const char* name;
        std::function<void (Nest&)> before;    // then a request
        std::function<void (Nest&)> after;
        int rebuildsBeforeAfter, rebuildsAtEnd;
    };

    // The view is never on the desktop, so a request rebuilds at once whenever the visible flags
    // of view, panel and tab are all on; the first case therefore counts two rebuilds for two
    // requests.
    const Case cases[] = {
        { "seen (each request rebuilds)", [] (Nest&) {}, [] (Nest&) {}, 2, 2 },
        { "own flag off, then shown", [] (Nest& n) { n.view.setVisible (false); }, [] (Nest& n) { n.view.setVisible (true); }, 0, 1 },
        { "parent hidden, then shown", [] (Nest& n) { n.panel.setVisible (false); }, [] (Nest& n) { n.panel.setVisible (true); }, 0, 1 },
        { "two parents hidden, one shown", [] (Nest& n) { n.panel.setVisible (false); n.view.setVisible (false); },
                                           [] (Nest& n) { n.panel.setVisible (true); }, 0, 0 },
        { "two parents hidden, both shown", [] (Nest& n) { n.panel.setVisible (false); n.view.setVisible (false); },
                                            [] (Nest& n) { n.panel.setVisible (true); n.view.setVisible (true); }, 0, 1 },
        { "cancelled while hidden", [] (Nest& n) { n.panel.setVisible (false); },
                                    [] (Nest& n) { n.rebuild.cancel(); n.panel.setVisible (true); }, 0, 0 },
        { "taken out of its hidden parent", [] (Nest& n) { n.panel.setVisible (false); },
                                            [] (Nest& n) { n.panel.removeChildComponent (&n.view); }, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Nest nest;
        c.before (nest);
        nest.rebuild.request();
        nest.rebuild.request();   // asked twice while hidden: one rebuild when shown
        EXPECT_EQ (nest.rebuilds, c.rebuildsBeforeAfter);
        // after makes the hidden levels visible again, or only some of them, and the final count
        // shows whether the held request ran exactly once.
        c.after (nest);
        EXPECT_EQ (nest.rebuilds, c.rebuildsAtEnd);
        // Once a rebuild has run, nothing may still be held.
        EXPECT_FALSE (nest.rebuild.isPending() && nest.rebuilds > 0);
    }
}

TEST (RebuildWhenShown, AViewWithoutParentRebuildsAtOnce)
{
    juce::Component view;   // not even visible itself
    int rebuilds = 0;
    RebuildWhenShown rebuild (view, [&rebuilds] { ++rebuilds; });
    rebuild.request();
    // With no parent, the view's own visible flag does not hold the request back.
    EXPECT_EQ (rebuilds, 1);
    EXPECT_FALSE (rebuild.isPending());
}

/*  A new scale arrives while the Info tab is shown: each other tab shows it as soon as it is shown. */
TEST (RebuildWhenShown, HiddenTabsShowTheNewScaleWhenShown)
{
    TemporaryHome home;
    KelvaraStudioAudioProcessor processor;
    auto& root = processor.rootData;
    auto& tuning = *root.currentTuning;
    // Mapping mode is off and the root key is 60, so the table's row for key 61 shows the second
    // pitch.
    tuning.mapping.modeEnabled = false;
    tuning.rootNote = 60;
    // All pitches are removed before the three-pitch scale is added, so the count of seven later
    // can only come from the loaded scale.
    tuning.scale.state.removeAllChildren (nullptr);

    for (auto* text : { "1/1", "5/4", "3/2" })
        tuning.scale.addEmptyPitch()->expression = juce::String (text);

    // Tab 0 is shown while the new scale arrives; the other tabs are hidden and must catch up when
    // shown.
    root.currentTab = 0;
    TabbedView tabs (processor);
    tabs.setSize (900, 600);
    ASSERT_TRUE (frametest::runPostedMessages());

    // A separate tuning is built from the current one's state, given seven pitches, and copied
    // back with setState, the way a load replaces a scale.
    TuningData other (juce::ValueTree (IDs::Tuning), nullptr);
    other.setState (tuning);
    other.scale.state.removeAllChildren (nullptr);

    for (auto* text : { "1/1", "9/8", "5/4", "4/3", "3/2", "5/3", "15/8" })
        other.scale.addEmptyPitch()->expression = juce::String (text);

    tuning.setState (other);
    ASSERT_TRUE (frametest::runPostedMessages());

    // Each tab switch must show the seven-pitch scale without any further message being run.
    root.currentTab = 1;
    EXPECT_EQ (dynamic_cast<RadialTab&> (*tabs.graphTab->content).radialGraph.pitchCircles.size(), 7u);

    root.currentTab = 2;
    EXPECT_EQ (dynamic_cast<LatticeTab&> (*tabs.latticeTab->content).view->lattice.points.size(), 7u);

    root.currentTab = 3;
    EXPECT_EQ (dynamic_cast<TableTab&> (*tabs.tableTab->content).rows[61].expression, "9/8");

    root.currentTab = 4;
    auto* keyboard = dynamic_cast<MappingTab&> (*tabs.mappingTab->content).keyboard.get();
    ASSERT_NE (keyboard, nullptr);
    EXPECT_EQ (keyboard->keys.size(), 7u);
}
