/*
 * Checks ManyChildren::remove and ManyChildren::Placer on a 200 × 200 parent put on the desktop,
 * with six child components named "0" to "5" in the order they were added. Each test waits until
 * the parent is showing before acting. It then checks child order, parents, visibility, bounds and
 * keyboard focus. A second parent that is not on the desktop covers children off screen.
 */
#include <gtest/gtest.h>

#include "ui/frame/FrameTestHelpers.h"
#include "ui/frame/ManyChildren.h"

namespace
{
    /** A window on the desktop with children numbered in the order they were added. */
    struct Window
    {
        Window()
        {
            parent.setSize (200, 200);

            for (int i = 0; i < 6; ++i)
            {
                children.push_back (std::make_unique<juce::Component> (juce::String (i)));
                parent.addAndMakeVisible (*children.back());
            }

            parent.addToDesktop (0);
            parent.setVisible (true);
        }

        // Taking the parent off the desktop ends the native window it got in the constructor.
        ~Window() { parent.removeFromDesktop(); }

        juce::StringArray childNames() const
        {
            juce::StringArray names;

            for (auto* child : parent.getChildren())
                names.add (child->getName());

            return names;
        }

        juce::Component parent;
        std::vector<std::unique_ptr<juce::Component>> children;
    };
}

TEST (ManyChildren, RemovesTheGivenChildrenAndKeepsTheOthersInOrder)
{
    Window window;
    ASSERT_TRUE (frametest::pumpUntil ([&] { return window.parent.isShowing(); }));

    // The list is out of order and holds a null pointer. The result shows the null entry is
    // skipped and the remaining children keep their order 0, 2, 3.
    ManyChildren::remove (window.parent, { window.children[4].get(), window.children[1].get(), window.children[5].get(), nullptr });

    EXPECT_EQ (window.childNames(), juce::StringArray ({ "0", "2", "3" }));

    // Each removed child loses its parent and is hidden as well.
    for (int i : { 1, 4, 5 })
    {
        EXPECT_EQ (window.children[(size_t) i]->getParentComponent(), nullptr);
        EXPECT_FALSE (window.children[(size_t) i]->isVisible());
    }

    // A component that is not a child of this parent is left where it is.
    juce::Component elsewhere;
    // Child 1 was removed above, so this gives it a parent other than window.parent.
    elsewhere.addAndMakeVisible (*window.children[1]);
    ManyChildren::remove (window.parent, { window.children[1].get() });
    EXPECT_EQ (window.children[1]->getParentComponent(), &elsewhere);
    EXPECT_TRUE (window.children[1]->isVisible());
}

TEST (ManyChildren, PlacesChildrenShownAndKeepsTheFocus)
{
    Window window;
    ASSERT_TRUE (frametest::pumpUntil ([&] { return window.parent.isShowing(); }));

    // One Placer serves several place calls on children of the same parent.
    const ManyChildren::Placer placer (window.parent);
    auto& moved = *window.children[0];
    placer.place (moved, { 10, 20, 30, 40 });
    EXPECT_EQ (moved.getBounds(), juce::Rectangle<int> (10, 20, 30, 40));
    EXPECT_TRUE (moved.isVisible());

    auto& hidden = *window.children[1];
    hidden.setVisible (false);
    // Placing never changes visibility: a hidden child stays hidden and a shown one stays shown.
    placer.place (hidden, { 1, 2, 3, 4 });
    EXPECT_EQ (hidden.getBounds(), juce::Rectangle<int> (1, 2, 3, 4));
    EXPECT_FALSE (hidden.isVisible());

    auto& focused = *window.children[2];
    focused.setWantsKeyboardFocus (true);
    focused.grabKeyboardFocus();
    // Focus arrives asynchronously, so the loop is pumped until child 2 has it before placing.
    ASSERT_TRUE (frametest::pumpUntil ([&] { return focused.hasKeyboardFocus (false); }));
    placer.place (focused, { 50, 50, 20, 20 });
    EXPECT_EQ (focused.getBounds(), juce::Rectangle<int> (50, 50, 20, 20));
    EXPECT_TRUE (focused.hasKeyboardFocus (false));

    // Children of a parent off screen are simply moved.
    juce::Component offScreen;
    offScreen.addAndMakeVisible (*window.children[3]);
    ManyChildren::Placer (offScreen).place (*window.children[3], { 5, 6, 7, 8 });
    EXPECT_EQ (window.children[3]->getBounds(), juce::Rectangle<int> (5, 6, 7, 8));
    EXPECT_TRUE (window.children[3]->isVisible());
}
