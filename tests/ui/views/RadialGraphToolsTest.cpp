/*
 * Checks the snapping and view tools panel: its controls stay at fixed positions, and the three
 * snap toggles act as one group tied to snapMode. The view controls write their properties, stored
 * values outside their ranges are limited where they are read, and the prime-limit box chooses a
 * ratio table. Force Snap rewrites every pitch as one undo step. Each test builds a fresh panel on
 * the fixture's processor, and because clicks are delivered as posted messages, click runs them
 * before anything is checked.
 */
#include "ui/frame/EditorTestFixture.h"
#include "ui/frame/FrameTestHelpers.h"
#include "ui/views/GraphTestHelpers.h"

#include "ui/views/RadialGraphMaths.h"
#include "ui/views/RadialGraphTools.h"

using editortest::EditorTest;
using namespace graphtest;

namespace
{
    class RadialGraphToolsTest : public EditorTest
    {
    protected:
        void TearDown() override
        {
            // The panel is destroyed before the base fixture's teardown runs.
            tools = nullptr;
            EditorTest::TearDown();
        }

        RadialGraphTools& makeTools()
        {
            tools = std::make_unique<RadialGraphTools> (*processor);
            return *tools;
        }

        void click (juce::Button& button)
        {
            button.triggerClick();
            ASSERT_TRUE (frametest::runPostedMessages()) << "the click (a posted message) has run";
        }

        void typeInto (juce::Label& label, const juce::String& text)
        {
            // Opens the label's editor, replaces its text without notification, then hides the
            // editor with false so the text is committed rather than discarded, which is what
            // sends it to the property.
            label.showEditor();
            ASSERT_NE (label.getCurrentTextEditor(), nullptr);
            label.getCurrentTextEditor()->setText (text, false);
            label.hideEditor (false);
        }

        juce::StringArray pitchTexts()
        {
            juce::StringArray texts;

            // Texts in the scale's stored order, empty ones included, so a joined string shows an
            // empty pitch as a double space.
            for (const auto& pitch : root().currentTuning->scale.getPitches (false))
                texts.add (pitch->expression.get());

            return texts;
        }

        std::unique_ptr<RadialGraphTools> tools;
    };
}

TEST_F (RadialGraphToolsTest, ControlsKeepTheirPlaces)
{
    auto& t = makeTools();
    // The panel sets its own size of 125 by 198 on construction.
    EXPECT_EQ (t.getBounds(), juce::Rectangle<int> (0, 0, 125, 198));

    using Rect = juce::Rectangle<int>;
    // The harmonics slider lies over the right end of its toggle's row, and the EDO field and
    // prime box do the same on theirs.
    const std::pair<juce::Component*, Rect> places[] = {
        { &t.collapseButton, { 98, 5, 20, 25 } },           { &t.viewLabel, { 7, 5, 85, 25 } },
        { &t.relativeIntervalsToggle, { 10, 30, 105, 17 } }, { &t.harmonicsToggle, { 10, 49, 105, 17 } },
        { &t.harmonicsSlider, { 85, 49, 30, 17 } },          { &t.divider, { 0, 71, 125, 2 } },
        { &t.snappingLabel, { 7, 78, 105, 25 } },           { &t.offToggle, { 10, 103, 105, 17 } },
        { &t.edoToggle, { 10, 122, 105, 17 } },             { &t.edoCountLabel, { 85, 122, 30, 17 } },
        { &t.primeLimitToggle, { 10, 141, 105, 17 } },      { &t.primeLimitBox, { 95, 141, 20, 17 } },
        { &t.forceSnapButton, { 10, 163, 105, 25 } },
    };

    for (const auto& [component, bounds] : places)
    {
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();
        EXPECT_TRUE (component->isVisible());
    }

    EXPECT_EQ (t.viewLabel.getText(), "VIEW");
    EXPECT_EQ (t.snappingLabel.getText(), "SNAPPING");
    EXPECT_EQ (t.forceSnapButton.getButtonText(), "Force Snap");
    // Eight prime-limit tables, with 17 selected by default and 12 divisions shown for EDO.
    EXPECT_EQ (t.primeLimitBox.getNumItems(), 8);
    EXPECT_EQ (t.primeLimitBox.getText(), "17");
    EXPECT_EQ (t.edoCountLabel.getText(), "12");
}

TEST_F (RadialGraphToolsTest, SnapTogglesActAsOneGroupDrivenBySnapMode)
{
    auto& t = makeTools();
    // Snapping starts off, so the EDO field, the prime box and Force Snap are disabled.
    EXPECT_TRUE (t.offToggle.getToggleState());
    EXPECT_FALSE (t.forceSnapButton.isEnabled());
    EXPECT_FALSE (t.edoCountLabel.isEnabled());
    EXPECT_FALSE (t.primeLimitBox.isEnabled());

    click (t.edoToggle);
    EXPECT_EQ (root().snapMode.get(), SnapMode::EDO);
    EXPECT_TRUE (t.edoToggle.getToggleState());
    EXPECT_FALSE (t.offToggle.getToggleState());
    EXPECT_TRUE (t.edoCountLabel.isEnabled());
    EXPECT_TRUE (t.forceSnapButton.isEnabled());

    // The toggles never turn themselves off.
    click (t.edoToggle);
    // Clicking the selected toggle again leaves both the mode and the toggle as they are.
    EXPECT_EQ (root().snapMode.get(), SnapMode::EDO);
    EXPECT_TRUE (t.edoToggle.getToggleState());

    click (t.primeLimitToggle);
    EXPECT_EQ (root().snapMode.get(), SnapMode::PrimeLimit);
    EXPECT_TRUE (t.primeLimitBox.isEnabled());
    EXPECT_FALSE (t.edoCountLabel.isEnabled());

    // Undoing the switch to off brings back PrimeLimit, so the toggles follow the property, not
    // only their own clicks.
    processor->undoManager.beginNewTransaction();
    click (t.offToggle);
    EXPECT_FALSE (t.forceSnapButton.isEnabled());
    processor->undoManager.undo();
    EXPECT_TRUE (t.primeLimitToggle.getToggleState());
}

TEST_F (RadialGraphToolsTest, ViewControlsWriteTheirProperties)
{
    auto& t = makeTools();

    click (t.relativeIntervalsToggle);
    EXPECT_TRUE (root().showIntervalArc.get());
    click (t.harmonicsToggle);
    EXPECT_TRUE (root().showHarmonics.get());

    // Written directly, the property still moves the toggle.
    root().showHarmonics = false;
    EXPECT_FALSE (t.harmonicsToggle.getToggleState());

    // 20.4 is stored as the whole number 20.
    t.harmonicsSlider.slider.setValue (20.4, juce::sendNotificationSync);
    EXPECT_EQ (root().numberOfHarmonics.get(), 20);

    // A stored count far above range shows as the slider's maximum of 64, both in the slider and
    // in its text.
    root().numberOfHarmonics = 2000000;
    EXPECT_EQ (t.harmonicsSlider.slider.getValue(), 64.0);
    EXPECT_EQ (t.harmonicsSlider.getText(), "64");
}

TEST_F (RadialGraphToolsTest, TheDivisionFieldStoresAtLeastThree)
{
    auto& t = makeTools();
    root().snapMode = SnapMode::EDO;

    struct Case { const char* typed; int stored; };
    // Values below three, including empty text, are stored as three, and the label then shows the
    // stored value rather than what was typed.
    const Case cases[] = { { "2", 3 }, { "", 3 }, { "19", 19 }, { "7", 7 } };

    for (const auto& c : cases)
    {
        typeInto (t.edoCountLabel, c.typed);
        EXPECT_EQ (root().edoCount.get(), c.stored) << c.typed;
        EXPECT_EQ (t.edoCountLabel.getText(), juce::String (c.stored)) << c.typed;
    }

    root().edoCount = 0;   // as a file might hold it
    EXPECT_EQ (t.edoCountLabel.getText(), "3");
}

TEST_F (RadialGraphToolsTest, ThePrimeLimitBoxChoosesTheAllowedRatios)
{
    auto& t = makeTools();
    // The default table, 17 in the box, offers 3325 ratios within the 2/1 period; the first table,
    // shown as 3, offers 12.
    const auto all = t.getSnapRatios().size();
    EXPECT_EQ (all, 3325u);

    t.primeLimitBox.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (root().primeLimit.get(), 0);
    EXPECT_EQ (t.getSnapRatios().size(), 12u);

    // A stored index outside the tables is used, and shown, as the nearest table.
    root().primeLimit = -4;
    EXPECT_EQ (t.primeLimitBox.getText(), "3");
    EXPECT_EQ (t.getSnapRatios().size(), 12u);

    root().primeLimit = 99;
    // 99 falls back to the last table, shown as 23.
    EXPECT_EQ (t.primeLimitBox.getText(), "23");
    EXPECT_FALSE (t.getSnapRatios().empty());
}

TEST_F (RadialGraphToolsTest, AllowedRatiosFollowThePeriodAlsoInsideATuningGroup)
{
    auto& t = makeTools();
    root().primeLimit = 0;

    // The largest allowed ratio is the period itself, here 3/1.
    root().currentTuning->scale.period = "3/1";
    ASSERT_FALSE (t.getSnapRatios().empty());
    EXPECT_EQ (RadialGraphSnapping::ratioText (t.getSnapRatios().back()), "3/1");

    // getSnapRatios reads the current tuning, so after the switch to group 1 its 2/1 period
    // applies. The last ratio of the first table is then 243/128, just under 2/1.
    root().tuningGroupIndex = 1;
    root().currentTuning->scale.period = "2/1";
    EXPECT_EQ (RadialGraphSnapping::ratioText (t.getSnapRatios().back()), "243/128");

    // A period below one leaves no ratio at all.
    root().currentTuning->scale.period = "1/2";
    EXPECT_TRUE (t.getSnapRatios().empty());
}

TEST_F (RadialGraphToolsTest, ForceSnapSnapsEveryPitchInOneUndoStep)
{
    ScaleDescription scale;
    // A mix of ratios, cents, an empty text, a zero ratio and an unreadable text; only pitches
    // with a usable value may change.
    scale.pitches = { "3/2", "701c", "", "0/5", "=(1", "5/4" };
    loadScale (root(), scale);
    processor->undoManager.clearUndoHistory();

    auto& t = makeTools();
    root().snapMode = SnapMode::EDO;
    processor->undoManager.beginNewTransaction();
    click (t.forceSnapButton);

    // In 12 divisions of 2/1, 3/2 (701.955c) and 701c both round to step 7, and 5/4 (386.3c)
    // rounds to step 4. The empty, zero and unreadable texts stay as they were.
    EXPECT_EQ (pitchTexts().joinIntoString (" "), "7\\12 7\\12  0/5 =(1 4\\12");

    // One undo restores every rewritten pitch together.
    processor->undoManager.undo();
    EXPECT_EQ (pitchTexts().joinIntoString (" "), "3/2 701c  0/5 =(1 5/4");

    root().snapMode = SnapMode::PrimeLimit;
    // Called directly, without the button. 3/2 and 5/4 are already in the table and keep their
    // texts, while 701c becomes a ratio.
    t.forceSnap();
    const auto snapped = pitchTexts();
    EXPECT_EQ (snapped[0], "3/2");
    EXPECT_EQ (snapped[5], "5/4");
    EXPECT_TRUE (RadialGraphMaths::isRatioText (snapped[1])) << snapped[1];
    EXPECT_EQ (snapped[4], "=(1");
}

TEST_F (RadialGraphToolsTest, ForceSnapDoesNothingWithoutAUsablePeriod)
{
    // No period here gives a place, so neither snap mode may change any pitch; makeTools replaces
    // the panel for each scale.
    for (const char* period : { "1", "0", "1/0", "=(1" })
    {
        ScaleDescription scale;
        scale.period = period;
        scale.pitches = { "3/2", "701c" };
        loadScale (root(), scale);

        auto& t = makeTools();

        for (auto mode : { SnapMode::EDO, SnapMode::PrimeLimit })
        {
            root().snapMode = mode;
            t.forceSnap();
            EXPECT_EQ (pitchTexts().joinIntoString (" "), "3/2 701c") << period;
        }
    }
}
