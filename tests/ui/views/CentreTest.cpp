/*
 * Checks how Centre lays out and switches its browser panel, its scale panel and the TabbedView
 * between them, all driven by properties of the root data. The fixture builds a Centre on the test
 * processor only when a test calls makeCentre. A test can therefore set browserExpanded,
 * scaleExpanded or currentTab either before construction, to check the restored start state, or
 * afterwards, to check the live reaction. TearDown destroys the Centre before the base fixture's
 * own teardown. Further cases cover tab selection through currentTab, its range and undo
 * behaviour, the tab bar geometry and the tinting of a tab's icon.
 */
#include "ui/frame/EditorTestFixture.h"
#include "ui/frame/FrameTestHelpers.h"

#include "ui/frame/UIColours.h"
#include "ui/views/Centre.h"

using editortest::EditorTest;

namespace
{
    using Rect = juce::Rectangle<int>;

    class CentreTest : public EditorTest
    {
    protected:
        Centre& centre() { return *ownCentre; }
        TabbedView& tabs() { return ownCentre->tabbedView; }

        // Replaces any earlier Centre; the default 800 by 400 size is the one the layout numbers
        // in these tests are worked out for.
        Centre& makeCentre (int width = 800, int height = 400)
        {
            ownCentre = std::make_unique<Centre> (*processor);
            ownCentre->setSize (width, height);
            return *ownCentre;
        }

        void TearDown() override
        {
            // The Centre was built from *processor, so it is destroyed before EditorTest::TearDown
            // runs.
            ownCentre = nullptr;
            EditorTest::TearDown();
        }

        std::unique_ptr<Centre> ownCentre;
    };
}

//==============================================================================
TEST_F (CentreTest, ShowsPanelsOrStripsByTheSavedProperties)
{
    // Expanded panels are 190 wide, collapsed strips 30, with a 5 pixel gap on each side of the
    // tabbed view: with both panels expanded the middle is 800 - 190 - 190 - 10 = 410 wide and
    // starts at 195.
    struct Case { bool browser; bool scale; Rect left; Rect right; Rect middle; };
    const Case cases[] = {
        { true,  false, { 0, 0, 190, 400 }, { 770, 0, 30, 400 }, { 195, 0, 570, 400 } },   // the defaults
        { true,  true,  { 0, 0, 190, 400 }, { 610, 0, 190, 400 }, { 195, 0, 410, 400 } },
        { false, false, { 0, 0, 30, 400 },  { 770, 0, 30, 400 },  { 35, 0, 730, 400 } },
        { false, true,  { 0, 0, 30, 400 },  { 610, 0, 190, 400 }, { 35, 0, 570, 400 } },
    };

    makeCentre();
    // One Centre serves all cases, so each case also checks that changing the properties on a live
    // Centre lays it out again.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.browser) + " " + juce::String ((int) c.scale));
        root().browserExpanded = c.browser;
        root().scaleExpanded = c.scale;

        EXPECT_EQ (centre().browser.isVisible(), c.browser);
        EXPECT_EQ (centre().browserMinimised.isVisible(), ! c.browser);
        EXPECT_EQ (centre().scale.isVisible(), c.scale);
        EXPECT_EQ (centre().scaleMinimised.isVisible(), ! c.scale);

        // The cast gives both branches of the conditional a common base type, since a panel and
        // its strip are different classes.
        auto& left = c.browser ? (juce::Component&) centre().browser : centre().browserMinimised;
        auto& right = c.scale ? (juce::Component&) centre().scale : centre().scaleMinimised;
        EXPECT_EQ (left.getBounds(), c.left);
        EXPECT_EQ (right.getBounds(), c.right);
        EXPECT_EQ (tabs().getBounds(), c.middle);
    }
}

// The properties are set before the Centre exists, so its visibility must come from the
// constructor reading them, not from a change callback.
TEST_F (CentreTest, StartsWithTheRestoredChoice)
{
    root().browserExpanded = false;
    root().scaleExpanded = true;
    makeCentre();
    EXPECT_TRUE (centre().browserMinimised.isVisible());
    EXPECT_FALSE (centre().browser.isVisible());
    EXPECT_TRUE (centre().scale.isVisible());
}

// At 150 wide there is no room for two 190 pixel panels: the expanded browser takes the full
// width, the scale gets zero width at the right edge, and the tabbed view gets none.
TEST_F (CentreTest, NarrowCentreGivesTheBrowserEverything)
{
    root().scaleExpanded = true;
    makeCentre (150, 300);
    EXPECT_EQ (centre().browser.getBounds(), Rect (0, 0, 150, 300));
    EXPECT_EQ (centre().scale.getBounds(), Rect (150, 0, 0, 300));
    EXPECT_EQ (tabs().getWidth(), 0);
}

TEST_F (CentreTest, CollapseButtonAndStripSwitchThePanels)
{
    makeCentre();
    // Calls the click handler directly, so the test checks the wiring from button and strip to the
    // root properties without simulating a real click.
    centre().browser.minimiseButton.onClick();
    EXPECT_FALSE (root().browserExpanded.get());
    EXPECT_TRUE (centre().browserMinimised.isVisible());

    // A mouse down on the collapsed strip expands its panel again; the point lies inside the 30
    // pixel strip.
    centre().browserMinimised.mouseDown (frametest::mouseEvent (centre().browserMinimised, { 10, 100 }));
    EXPECT_TRUE (root().browserExpanded.get());
    EXPECT_TRUE (centre().browser.isVisible());

    centre().scaleMinimised.mouseDown (frametest::mouseEvent (centre().scaleMinimised, { 10, 100 }));
    EXPECT_TRUE (centre().scale.isVisible());
    centre().scale.minimiseButton.onClick();
    EXPECT_FALSE (root().scaleExpanded.get());
}

TEST_F (CentreTest, SameNameOnADeeperNodeChangesNothing)
{
    makeCentre();
    // Writes properties with the same IDs on the current tuning's own node instead of on the root,
    // with no undo manager; the browser must stay open and the first tab shown, so the Centre
    // follows only the root's properties.
    root().currentTuning->state.setProperty (root().browserExpanded.getPropertyID(), false, nullptr);
    root().currentTuning->state.setProperty (root().currentTab.getPropertyID(), 3, nullptr);
    EXPECT_TRUE (centre().browser.isVisible());
    EXPECT_TRUE (tabs().tabs[0]->content->isVisible());
}

//==============================================================================
TEST_F (CentreTest, TabsSelectTheirViewThroughCurrentTab)
{
    makeCentre();
    // The indices in the loops below rely on exactly these five tabs in this order.
    ASSERT_EQ (tabs().tabs.size(), 5u);
    const char* names[] = { "Info", "Graph", "Lattice", "Table", "Mapping" };

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (names[i]);
        EXPECT_EQ (tabs().tabs[(size_t) i]->label.getText(), names[i]);
        EXPECT_EQ (tabs().tabs[(size_t) i]->content->getName(), names[i]);

        // Each click must store the tab's index in currentTab and leave only that tab's button
        // toggled and its view visible.
        tabs().tabs[(size_t) i]->button.onClick();
        EXPECT_EQ (root().currentTab.get(), i);
        for (int j = 0; j < 5; ++j)
        {
            EXPECT_EQ (tabs().tabs[(size_t) j]->button.getToggleState(), i == j);
            EXPECT_EQ (tabs().tabs[(size_t) j]->content->isVisible(), i == j);
        }
    }
}

TEST_F (CentreTest, CurrentTabOutOfRangeSelectsNoneAndAClickStillWorks)
{
    makeCentre();
    // Values past either end of the 0 to 4 range, negative ones included, must not be clamped onto
    // a tab.
    for (int value : { 5, -1, 99 })
    {
        SCOPED_TRACE (value);
        root().currentTab = value;
        for (auto* tab : tabs().tabs)
        {
            EXPECT_FALSE (tab->button.getToggleState());
            EXPECT_FALSE (tab->content->isVisible());
        }
    }

    // After an invalid value, a click must still select its tab.
    tabs().tabs[2]->button.onClick();
    EXPECT_TRUE (tabs().tabs[2]->content->isVisible());
}

TEST_F (CentreTest, CurrentTabIsNotUndoable)
{
    makeCentre();
    // Clearing first means any undoable step afterwards could only come from the tab click.
    processor->undoManager.clearUndoHistory();
    tabs().tabs[4]->button.onClick();
    EXPECT_FALSE (processor->undoManager.canUndo());
}

TEST_F (CentreTest, TabBarIsCentredAndViewsLieBelowItExceptTheGraph)
{
    makeCentre (800, 400);
    // 570 is the middle width for the default properties: 800 less the 190 browser, the 30 scale
    // strip and two 5 pixel gaps.
    ASSERT_EQ (tabs().getWidth(), 570);
    // Row of 5 x 60 - 10 = 290 pixels centred in 540: starts at 15 + 125.
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        auto* tab = tabs().tabs[(size_t) i];
        // Buttons are 50 wide on a 60 pixel pitch; each label is 4 pixels wider on each side and
        // sits directly under its button at y 40.
        EXPECT_EQ (tab->button.getBounds(), Rect (140 + 60 * i, 10, 50, 30));
        EXPECT_EQ (tab->label.getBounds(), Rect (136 + 60 * i, 40, 58, 30));
        // The Graph tab's view starts at y 25, over the tab bar, and stops 5 pixels short of the
        // bottom; the other views start under the labels at y 80 and fill the rest.
        if (i == 1)
            EXPECT_EQ (tab->content->getBounds(), Rect (0, 25, 570, 370));
        else
            EXPECT_EQ (tab->content->getBounds(), Rect (0, 80, 570, 320));
    }

    // Views lie behind the buttons and labels.
    for (auto* tab : tabs().tabs)
        EXPECT_LT (tabs().getIndexOfChildComponent (tab->content.get()), tabs().getIndexOfChildComponent (&tab->button));
}

TEST_F (CentreTest, LowTabbedViewGivesTheViewsNoHeight)
{
    // A 40 pixel high Centre leaves the buttons 20 high and gives the views zero height rather
    // than a negative one.
    makeCentre (800, 40);
    auto* info = tabs().tabs[0];
    EXPECT_EQ (info->button.getHeight(), 20);
    EXPECT_EQ (info->content->getHeight(), 0);
}

TEST (TabbedViewTab, IconOfTheSelectedTabTurnsBlackAndTheOthersGrey)
{
    const juce::String svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">"
                             "<rect x=\"0\" y=\"0\" width=\"10\" height=\"20\" fill=\"#ffffff\"/>"
                             "<rect x=\"10\" y=\"0\" width=\"10\" height=\"20\" fill=\"#b8bfcf\"/></svg>";
    // Builds a lone tab outside any Centre; the SVG has two halves with different fills, and both
    // must take the same tint.
    TabbedView::Tab tab ("Info", svg, 1.4f, std::make_unique<juce::Component>());
    auto& button = tab.button;
    button.setSize (50, 30);

    // Samples the drawn icon at a fraction of its width, in the button's own coordinates.
    auto colourAt = [&button] (float fraction)
    {
        // Draws into a fresh transparent image on every call, so a change of toggle state shows in
        // the next sample.
        juce::Image rendered (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (rendered);
        button.getCurrentImage()->draw (g, 1.0f);
        const auto area = button.getImageBounds();
        // Samples along the vertical centre of the scaled image area, so the fractions 0.25 and
        // 0.75 land in the left and right halves of the icon.
        return rendered.getPixelAt ((int) (area.getX() + area.getWidth() * fraction), (int) area.getCentreY());
    };

    ASSERT_NE (button.getCurrentImage(), nullptr);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (colourAt (0.25f).getARGB(), juce::Colours::black.getARGB());
    EXPECT_EQ (colourAt (0.75f).getARGB(), juce::Colours::black.getARGB());

    button.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (colourAt (0.25f).getARGB(), UIColours::textLightGrey.getARGB());
    EXPECT_EQ (colourAt (0.75f).getARGB(), UIColours::textLightGrey.getARGB());

    // The icon is drawn 1.4 times as wide and 1.26 times as high as the button's image area.
    const auto base = button.juce::DrawableButton::getImageBounds();
    // base comes from the version declared in DrawableButton, not from the tab button's scaled
    // one, so the two can be compared.
    const auto scaled = button.getImageBounds();
    EXPECT_FLOAT_EQ (scaled.getWidth(), base.getWidth() * 1.4f);
    // The height factor 0.9 * 1.4 gives the 1.26, and scaling keeps the centre of the area in
    // place.
    EXPECT_FLOAT_EQ (scaled.getHeight(), base.getHeight() * 0.9f * 1.4f);
    EXPECT_EQ (scaled.getCentre(), base.getCentre());
}
