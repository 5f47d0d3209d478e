/*
 * Checks the shared frame widgets by building each one on its own, sizing it, then testing its
 * bounds, toggle state, hit tests or pixel colours in an image from frametest::snapshot. Presses
 * sent straight to mouseDown take effect at once. Clicks made with triggerClick are waited for
 * with frametest::pumpUntil before anything is checked. The MinimisedPanel tests share a fixture
 * whose property writes are recorded by an undo manager, so a test can undo a click's write.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "FrameTestHelpers.h"
#include "ui/frame/DeleteButton.h"
#include "ui/frame/MinimisedPanel.h"
#include "ui/frame/PopupButton.h"
#include "ui/frame/RoundedToggle.h"
#include "ui/frame/TabButtonGroup.h"
#include "ui/frame/UIColours.h"

using frametest::near;

namespace
{
    // Property key that the fixture's TypedValue reads and writes inside the tree.
    const juce::Identifier browserExpanded { "browserExpanded" };

    // Each test makes a fresh fixture, so the tree starts without the property and the typed value
    // reads as its default, true, until something writes it.
    struct PanelFixture
    {
        juce::ValueTree tree { "Data" };
        juce::UndoManager undoManager;
        // Declared after the tree and the undo manager because members are built in declaration
        // order, and this member needs both of them to exist.
        TypedValue<bool> expanded { tree, browserExpanded, &undoManager, true };
    };

    /** The horizontal extent of the strongly blue pixels of an image (the chevron). */
    juce::Range<int> blueColumns (const juce::Image& image)
    {
        // Starts with an inverted range, so any blue pixel narrows it. An image with no blue pixel
        // leaves lowest at the width, past the last column.
        int lowest = image.getWidth(), highest = -1;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Greys have nearly equal channels and fail this test. Only a colour whose blue
                // exceeds its red by more than 50 counts as the chevron. The pixel probes in the
                // chevron test use the same threshold.
                if (c.getBlue() - c.getRed() > 50)
                {
                    lowest = juce::jmin (lowest, x);
                    highest = juce::jmax (highest, x);
                }
            }

        // The end is the rightmost blue column itself, not one past it, which is why the chevron
        // test expects an end of 52 and not 53.
        return { lowest, highest };
    }
}

//==============================================================================
TEST (MinimisedPanel, LaysOutButtonAndTurnedLabel)
{
    for (bool rightSide : { true, false })
    {
        SCOPED_TRACE (rightSide ? "right side" : "left side");
        PanelFixture f;
        MinimisedPanel panel ("Browser", rightSide, f.expanded, UIColours::toolPanelBackground);
        panel.setSize (30, 400);

        EXPECT_EQ (panel.button.getBounds(), juce::Rectangle<int> (5, 5, 20, 25));
        // The unrotated label is 370 by 30, which is the panel height 400 minus the 30 px kept for
        // the button. Its centre is at (15, 215). A quarter turn about that centre makes it cover
        // x 0 to 30 and y 30 to 400, as the next checks confirm.
        EXPECT_EQ (panel.label.getBounds(), juce::Rectangle<int> (-170, 200, 370, 30));
        const auto turned = panel.label.getBounds().toFloat().transformedBy (panel.label.getTransform());
        EXPECT_NEAR (turned.getX(), 0.0f, 1.0e-3f);
        EXPECT_NEAR (turned.getY(), 30.0f, 1.0e-3f);
        EXPECT_NEAR (turned.getWidth(), 30.0f, 1.0e-3f);
        EXPECT_NEAR (turned.getHeight(), 370.0f, 1.0e-3f);
        // A quarter turn in radians: +π/2 on the right side and −π/2 on the left.
        EXPECT_FLOAT_EQ (panel.rotation, rightSide ? 1.5707964f : -1.5707964f);
        // Clockwise turning puts the label's left end at the top, and anticlockwise turning puts
        // its right end there. So these two justifications both start the text at the top, below
        // the button.
        EXPECT_EQ (panel.label.getJustificationType(),
                   rightSide ? juce::Justification::centredLeft : juce::Justification::centredRight);
        // Both flags start true, so the check only passes if the call actually writes false.
        bool labelTakesClicks = true, childrenTakeClicks = true;
        panel.label.getInterceptsMouseClicks (labelTakesClicks, childrenTakeClicks);
        // The label ignores clicks, so a press over it reaches the panel's own mouseDown.
        EXPECT_FALSE (labelTakesClicks);
    }
}

TEST (MinimisedPanel, EveryClickWritesTrueThroughTheUndoManager)
{
    PanelFixture f;
    f.expanded = false;
    // Clearing the history after the initial write leaves the click's write as the only step undo
    // can revert.
    f.undoManager.clearUndoHistory();

    MinimisedPanel panel ("Scale", true, f.expanded, UIColours::toolPanelBackground);
    panel.setSize (30, 300);
    EXPECT_FALSE (panel.button.getToggleState());

    // Opening a transaction here makes the undo below revert just the write made by this press.
    f.undoManager.beginNewTransaction();
    // The press at y 200 lands on the turned label, not on the button, yet it still expands the
    // panel.
    panel.mouseDown (frametest::mouseEvent (panel, { 15, 200 }));
    EXPECT_TRUE (f.expanded.get());
    EXPECT_TRUE (panel.button.getToggleState());

    f.undoManager.undo();
    EXPECT_FALSE (f.expanded.get());

    // The owner collapsed the panel again (and keeps the strip); its button expands it too.
    panel.button.setToggleState (false, juce::dontSendNotification);
    // triggerClick delivers its click through the message loop, so the result is waited for rather
    // than read at once.
    panel.button.triggerClick();
    ASSERT_TRUE (frametest::pumpUntil ([&] { return f.expanded.get(); }));
    EXPECT_TRUE (panel.button.getToggleState());

    // Writing true again changes nothing and does no harm.
    panel.mouseDown (frametest::mouseEvent (panel, { 15, 10 }));
    EXPECT_TRUE (f.expanded.get());
}

TEST (MinimisedPanel, ButtonStartsInTheStateOfTheProperty)
{
    PanelFixture f;
    MinimisedPanel panel ("Lattice", false, f.expanded, UIColours::toolPanelBackground);
    EXPECT_TRUE (panel.button.getToggleState());   // absent property reads as its default, true
}

TEST (MinimisedPanelButton, ShowsOneImageCollapsedAndAnotherExpanded)
{
    for (bool rightSide : { true, false })
    {
        SCOPED_TRACE (rightSide);
        // The nested button is built alone; its side flag is the only input to its images.
        MinimisedPanel::Button button (rightSide);
        button.setSize (20, 25);
        EXPECT_EQ (button.getStyle(), juce::DrawableButton::ImageOnButtonBackgroundOriginalSize);
        // A fully transparent button colour leaves only the image visible on the background.
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getAlpha(), 0);

        const auto* collapsed = button.getCurrentImage();
        button.setToggleState (true, juce::dontSendNotification);
        const auto* expanded = button.getCurrentImage();
        ASSERT_NE (collapsed, nullptr);
        ASSERT_NE (expanded, nullptr);
        // The two states must show different drawable objects, compared here by pointer.
        EXPECT_NE (collapsed, expanded);
    }
}

//==============================================================================
TEST (DeleteButton, IsASmallCrossThatTakesNoFocus)
{
    DeleteButton button;
    EXPECT_EQ (button.getName(), "Delete");
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId),
               UIColours::buttonBackgroundBlack.withAlpha ((juce::uint8) 0x80));

    ASSERT_NE (button.getNormalImage(), nullptr);
    const auto bounds = button.getNormalImage()->getDrawableBounds();
    // Allows a one-pixel tolerance on the cross's drawn size.
    EXPECT_NEAR (bounds.getWidth(), 9.5f, 1.0f);
    EXPECT_NEAR (bounds.getHeight(), 9.5f, 1.0f);

    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    button.triggerClick();
    // The click goes through the message loop, so the handler's single call is waited for.
    EXPECT_TRUE (frametest::pumpUntil ([&] { return clicks == 1; }));
}

//==============================================================================
namespace
{
    // Builds two tabs whose icons are decoded from embedded SVG data, as used by several tests
    // below.
    TabButtonGroup makeBrowserTabs()
    {
        return TabButtonGroup ({ "Public", "User" },
                               { juce::String::fromUTF8 (BinaryData::group_svg, BinaryData::group_svgSize),
                                 juce::String::fromUTF8 (BinaryData::user_svg, BinaryData::user_svgSize) });
    }
}

TEST (TabButtonGroup, BuildsConnectedRadioTabsWithTheFirstOn)
{
    TabButtonGroup group ({ "Public", "User" },
                          { juce::String::fromUTF8 (BinaryData::group_svg, BinaryData::group_svgSize),
                            juce::String::fromUTF8 (BinaryData::user_svg, BinaryData::user_svgSize) });
    ASSERT_EQ (group.buttons.size(), 2u);

    // A reference dynamic_cast throws std::bad_cast if the child is not a TabButton, which fails
    // the test.
    auto& first = dynamic_cast<TabButton&> (*group.buttons[0]);
    auto& second = dynamic_cast<TabButton&> (*group.buttons[1]);
    EXPECT_EQ (first.name, "Public");
    EXPECT_EQ (second.name, "User");
    EXPECT_NE (first.icon, nullptr);
    EXPECT_NE (second.icon, nullptr);
    EXPECT_TRUE (first.getToggleState());
    EXPECT_FALSE (second.getToggleState());
    EXPECT_TRUE (first.isConnectedOnRight() && ! first.isConnectedOnLeft());
    EXPECT_TRUE (second.isConnectedOnLeft() && ! second.isConnectedOnRight());

    // Each later tab is drawn over its left neighbour.
    EXPECT_GT (group.getIndexOfChildComponent (&second), group.getIndexOfChildComponent (&first));

    // Selecting the second tab must switch the first off, as radio buttons in one group do.
    second.triggerClick();
    ASSERT_TRUE (frametest::pumpUntil ([&] { return second.getToggleState(); }));
    EXPECT_FALSE (first.getToggleState());
}

TEST (TabButtonGroup, SharesTheWidthWithFivePixelOverlaps)
{
    struct Case { int count; int width; std::vector<juce::Rectangle<int>> bounds; };
    // Each tab after the first starts 5 px before its neighbour's end. With 2 tabs at 200 px, the
    // second tab is at 95 with width 105, ending at 200. With 3 tabs at 100 px, the starts are 0,
    // 28 and 62, and the last tab still ends exactly at 100.
    const Case cases[] = {
        { 2, 200, { { 0, 0, 100, 30 }, { 95, 0, 105, 30 } } },
        { 3, 300, { { 0, 0, 100, 30 }, { 95, 0, 105, 30 }, { 195, 0, 105, 30 } } },
        { 3, 100, { { 0, 0, 33, 30 }, { 28, 0, 38, 30 }, { 62, 0, 38, 30 } } },
    };

    for (const auto& c : cases)
    {
        // Folds count and width into one trace number, for example 3100 for three tabs at 100 px.
        SCOPED_TRACE (c.count * 1000 + c.width);
        juce::StringArray names, icons;
        for (int i = 0; i < c.count; ++i)
        {
            names.add ("Tab " + juce::String (i));
            icons.add (juce::String::fromUTF8 (BinaryData::user_svg, BinaryData::user_svgSize));
        }

        TabButtonGroup group (names, icons);
        group.setSize (c.width, 30);

        for (size_t i = 0; i < c.bounds.size(); ++i)
            EXPECT_EQ (group.buttons[i]->getBounds(), c.bounds[i]);
    }
}

TEST (TabButtonGroup, PressesOutsideTheRoundedOutlineMissTheTab)
{
    auto group = makeBrowserTabs();
    group.setSize (200, 30);
    auto& first = *group.buttons[0];
    auto& second = *group.buttons[1];

    // The corner pixels lie outside the rounded outline, while (2, 15), on the middle of the left
    // edge, lies inside it.
    EXPECT_FALSE (first.hitTest (0, 0));
    EXPECT_FALSE (first.hitTest (1, 29));
    EXPECT_TRUE (first.hitTest (50, 15));
    EXPECT_TRUE (first.hitTest (2, 15));
    EXPECT_FALSE (second.hitTest (0, 0));
    // The second tab starts at 95, so local x 52 is near its middle.
    EXPECT_TRUE (second.hitTest (52, 15));
}

TEST (TabButtonGroup, PaintsTheSelectedTabBlue)
{
    auto group = makeBrowserTabs();
    group.setSize (200, 30);
    const auto image = frametest::snapshot (group);

    // x 70 lies in the first, selected tab and x 185 in the second; y 5 avoids the icon and text
    // row.
    EXPECT_TRUE (near (image.getPixelAt (70, 5), UIColours::blue));
    EXPECT_TRUE (near (image.getPixelAt (185, 5), UIColours::buttonBackgroundLightGrey));
}

TEST (TabButtonGroup, DifferentListLengthsUseTheShorter)
{
    // Two names but one icon, so only one tab is built, and it takes the whole width.
    TabButtonGroup group ({ "One", "Two" }, { "<svg/>" });
    EXPECT_EQ (group.buttons.size(), 1u);
    group.setSize (100, 20);
    EXPECT_EQ (group.buttons[0]->getBounds(), juce::Rectangle<int> (0, 0, 100, 20));
}

//==============================================================================
TEST (RoundedToggle, PressSelectsTheHalfUnderTheMouse)
{
    RoundedToggle toggle ("Auto", "Custom");
    toggle.setSize (100, 24);

    std::vector<bool> reported;
    toggle.onChange = [&] (bool left) { reported.push_back (left); };

    struct Case { int x; bool left; };
    // Column 49 is the last of the left half and 50 the first of the right. Repeating 49 checks
    // that pressing the already selected half still reports.
    const Case cases[] = { { 49, true }, { 49, true }, { 50, false }, { 0, true }, { 99, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        toggle.mouseDown (frametest::mouseEvent (toggle, { c.x, 12 }));
        EXPECT_EQ (toggle.leftSelected, c.left);
        ASSERT_FALSE (reported.empty());
        EXPECT_EQ (reported.back(), c.left);
    }

    // One report per press, including the repeated one, so onChange fires even when nothing
    // changes.
    EXPECT_EQ (reported.size(), std::size (cases));
}

TEST (RoundedToggle, DrawsTheSelectedOptionBlue)
{
    RoundedToggle toggle ("Auto", "Custom");
    toggle.setSize (100, 24);

    // The field is set directly, and the snapshot shows whether painting reads it. Pixels 4 and 96
    // sit just inside the two rounded ends.
    toggle.leftSelected = true;
    auto image = frametest::snapshot (toggle);
    EXPECT_TRUE (near (image.getPixelAt (4, 12), UIColours::blue));
    EXPECT_TRUE (near (image.getPixelAt (96, 12), UIColours::buttonBackgroundLightGrey));

    toggle.leftSelected = false;
    image = frametest::snapshot (toggle);
    EXPECT_TRUE (near (image.getPixelAt (4, 12), UIColours::buttonBackgroundLightGrey));
    EXPECT_TRUE (near (image.getPixelAt (96, 12), UIColours::blue));
}

//==============================================================================
TEST (PopupButton, SharesOneLookThatLivesWithTheButtons)
{
    auto first = std::make_unique<PopupButton> ("INPUT");
    auto second = std::make_unique<PopupButton> ("RETUNER");

    // Both buttons point to one reference-counted look, which the first button also uses as its
    // own.
    EXPECT_EQ (&first->lookAndFeel.getObject(), &second->lookAndFeel.getObject());
    EXPECT_EQ (&first->getLookAndFeel(), &first->lookAndFeel.getObject());
    EXPECT_EQ (first->lookAndFeel.getReferenceCount(), 2);
    EXPECT_EQ (first->getButtonText(), "INPUT");

    // Destroying one button drops the count to one, and the survivor must still paint with the
    // shared look.
    first = nullptr;
    EXPECT_EQ (second->lookAndFeel.getReferenceCount(), 1);
    second->setSize (60, 22);
    EXPECT_TRUE (frametest::snapshot (*second).isValid());
}

TEST (PopupButton, OutlineFollowsTheToggleState)
{
    PopupButton button ("MIDI");
    EXPECT_EQ (button.findColour (juce::ComboBox::outlineColourId), UIColours::popupBorder);

    // With toggling on, each triggerClick flips the state, and the outline turns blue while on.
    button.setClickingTogglesState (true);
    button.triggerClick();
    ASSERT_TRUE (frametest::pumpUntil ([&] { return button.getToggleState(); }));
    EXPECT_EQ (button.findColour (juce::ComboBox::outlineColourId), UIColours::blue);

    button.triggerClick();
    ASSERT_TRUE (frametest::pumpUntil ([&] { return ! button.getToggleState(); }));
    EXPECT_EQ (button.findColour (juce::ComboBox::outlineColourId), UIColours::popupBorder);
}

TEST (PopupButton, ChevronSitsInTheRightmostEighteenPixels)
{
    PopupButton button ("MIDI");
    button.setSize (60, 22);

    // The rightmost 18 px of a 60 px button span 42 to 60; the blue marks are expected in columns
    // 42 to 52, give or take one.
    auto columns = blueColumns (frametest::snapshot (button));
    EXPECT_NEAR (columns.getStart(), 42, 1);
    EXPECT_NEAR (columns.getEnd(), 52, 1);

    // Pointing down while off (lowest point in the middle), up while on.
    auto image = frametest::snapshot (button);
    // Column 47 is the chevron's middle. While off, its lowest point is blue at y 12. While on,
    // the blue moves up to y 9 and leaves y 12.
    EXPECT_GT (image.getPixelAt (47, 12).getBlue() - image.getPixelAt (47, 12).getRed(), 50);

    button.setToggleState (true, juce::dontSendNotification);
    image = frametest::snapshot (button);
    EXPECT_GT (image.getPixelAt (47, 9).getBlue() - image.getPixelAt (47, 9).getRed(), 50);
    EXPECT_LT (image.getPixelAt (47, 12).getBlue() - image.getPixelAt (47, 12).getRed(), 50);

    // At 18 px wide, the chevron area covers the whole button, so the blue starts at the left
    // edge.
    button.setSize (18, 22);
    columns = blueColumns (frametest::snapshot (button));
    EXPECT_LE (columns.getStart(), 1);
}
