/*
 * Tests TooltipWindowHolder, which makes a tooltip window for a component only once the mouse
 * moves over it or enters it. releaseIfResting drops the window again, unless the window is
 * showing a tip.
 */
#include "ui/frame/TooltipWindowHolder.h"

#include "FrameTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
struct TooltipArea : public juce::Component
{
    TooltipArea()
    {
        setBounds (0, 0, 200, 100);
        addAndMakeVisible (child);
        child.setBounds (10, 10, 50, 20);
    }

    juce::Component child;
    TooltipWindowHolder holder { *this };
};
}

TEST (TooltipWindowHolder, HoldsTheWindowOnlyWhileTheMouseIsInUse)
{
    // The tooltip window needs JUCE's GUI running, hence the initialiser in each test.
    juce::ScopedJuceInitialiser_GUI gui;
    TooltipArea area;
    EXPECT_EQ (area.holder.getWindow(), nullptr);

    // The first move over the child makes the window.
    area.holder.mouseMove (frametest::mouseEvent (area.child, { 5, 5 }));
    ASSERT_NE (area.holder.getWindow(), nullptr);

    area.holder.mouseMove (frametest::mouseEvent (area.child, { 6, 5 }));   // one window, kept
    EXPECT_NE (area.holder.getWindow(), nullptr);

    // With no tip shown, the mouse counts as resting and the window is dropped.
    area.holder.releaseIfResting();
    EXPECT_EQ (area.holder.getWindow(), nullptr);
}

TEST (TooltipWindowHolder, KeepsTheWindowWhileItShowsATip)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TooltipArea area;
    area.holder.mouseEnter (frametest::mouseEvent (area.child, { 5, 5 }));
    ASSERT_NE (area.holder.getWindow(), nullptr);

    area.holder.getWindow()->displayTip ({ 20, 20 }, "Drag out as a Scala file");
    // A tip on show keeps the window through releaseIfResting; once the tip is hidden, the next
    // call drops it.
    area.holder.releaseIfResting();
    ASSERT_NE (area.holder.getWindow(), nullptr);

    area.holder.getWindow()->hideTip();
    area.holder.releaseIfResting();
    EXPECT_EQ (area.holder.getWindow(), nullptr);
}
