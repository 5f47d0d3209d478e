/*
 * Tests for the synth panel, built over the processor's RootData. The fixture creates a temporary
 * home, a processor and a panel bound to that processor's tree. Tests move each slider and the
 * shape box, then read the SimpleSynthData properties and step back through the processor's undo
 * manager. Other tests check the panel's fixed layout and that every label's text fits at several
 * scales. A last test checks that the panel's look-and-feel draws shape menu items exactly as
 * CustomLookAndFeel draws an unticked item with no sub-menu.
 */
#include "instrument/SimpleSynthEditor.h"
#include "instrument/SimpleSynthLookAndFeel.h"

#include "engine/KelvaraStudioAudioProcessor.h"
#include "model/RootData.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

/*  The synth panel: each control writes its property through the undo manager and follows
    the tree (undo, restored states) without writing back. */
namespace
{
    // Members are built in declaration order and destroyed in reverse. The temporary home
    // therefore exists before the processor and outlives it, and the panel is built after the
    // processor and destroyed before it.
    class SimpleSynthEditorTest : public ::testing::Test
    {
    protected:
        TemporaryHome home;
        KelvaraStudioAudioProcessor processor;
        RootData& root = processor.rootData;
        SimpleSynthEditor panel { processor.rootData };
    };

    // Pairs one panel slider with the SimpleSynthData property it writes. The slider is reached
    // through a function because the panel exists only inside the fixture, not where the table is
    // written.
    struct ControlCase
    {
        const char* name;
        std::function<juce::Slider& (SimpleSynthEditor&)> slider;
        // Pointer to member, applied with .* to root.simpleSynth to reach the live property.
        TypedValue<float> SimpleSynthData::* value;
        // Expected slider minimum: the attack, decay and release sliders start at 0.0001 rather
        // than 0.
        double minimum;
    };
}

TEST_F (SimpleSynthEditorTest, EveryControlWritesItsPropertyAndUndoMovesItBack)
{
    const ControlCase cases[] = {
        { "tone", [] (SimpleSynthEditor& p) -> juce::Slider& { return p.tone; }, &SimpleSynthData::tone, 0.0 },
        { "volume", [] (SimpleSynthEditor& p) -> juce::Slider& { return p.volume; }, &SimpleSynthData::volume, 0.0 },
        { "attack", [] (SimpleSynthEditor& p) -> juce::Slider& { return p.attack; }, &SimpleSynthData::attack, 0.0001 },
        { "decay", [] (SimpleSynthEditor& p) -> juce::Slider& { return p.decay; }, &SimpleSynthData::decay, 0.0001 },
        { "sustain", [] (SimpleSynthEditor& p) -> juce::Slider& { return p.sustain; }, &SimpleSynthData::sustain, 0.0 },
        { "release", [] (SimpleSynthEditor& p) -> juce::Slider& { return p.release; }, &SimpleSynthData::release, 0.0001 },
        { "mix", [] (SimpleSynthEditor& p) -> juce::Slider& { return p.mix; }, &SimpleSynthData::delaySend, 0.0 },
        { "feedback", [] (SimpleSynthEditor& p) -> juce::Slider& { return p.feedback; }, &SimpleSynthData::feedback, 0.0 },
        { "delay time", [] (SimpleSynthEditor& p) -> juce::Slider& { return p.delayTime; }, &SimpleSynthData::delayTime, 0.0 },
    };

    for (const auto& c : cases)
    {
        auto& slider = c.slider (panel);
        auto& value = root.simpleSynth.*(c.value);
        const float before = value.get();
        // At construction each slider must already show the stored value.
        EXPECT_FLOAT_EQ ((float) slider.getValue(), before) << c.name;
        EXPECT_DOUBLE_EQ (slider.getMinimum(), c.minimum) << c.name;
        EXPECT_DOUBLE_EQ (slider.getMaximum(), 1.0) << c.name;

        processor.undoManager.beginNewTransaction();
        // The synchronous notification makes the write reach the tree before the next line reads
        // it.
        slider.setValue (0.625, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (value.get(), 0.625f) << c.name;

        processor.undoManager.beginNewTransaction();
        // Asking for one below the minimum makes the slider clamp, so the property must end up at
        // exactly the minimum.
        slider.setValue (slider.getMinimum() - 1.0, juce::sendNotificationSync);   // dragged to its left end
        EXPECT_FLOAT_EQ (value.get(), (float) c.minimum) << c.name;

        processor.undoManager.beginNewTransaction();
        // Undoing the minimum write must move the slider back to 0.625, which shows that the panel
        // follows the tree rather than only writing to it.
        ASSERT_TRUE (processor.undoManager.undo());
        EXPECT_FLOAT_EQ ((float) slider.getValue(), 0.625f) << c.name;
        // When the start value is already 0.625, the first write changes nothing, so only one undo
        // step is taken.
        if (before != 0.625f)
        {
            ASSERT_TRUE (processor.undoManager.undo());
            EXPECT_FLOAT_EQ ((float) slider.getValue(), before) << c.name;
        }
        EXPECT_FLOAT_EQ (value.get(), before) << c.name;
    }
}

TEST_F (SimpleSynthEditorTest, TheShapeIsWrittenAsAnIntegerAndShownClamped)
{
    // Item id 2 must be stored as the integer 1, so ids run one above the stored shape index.
    panel.shapeBox.setSelectedId (2, juce::sendNotificationSync);
    const auto stored = root.simpleSynth.state[root.simpleSynth.shape.getPropertyID()];
    EXPECT_TRUE (stored.isInt());
    EXPECT_EQ ((int) stored, 1);

    // Writing without an undo manager changes the tree directly. A stored 5 lies past the last
    // shape and is shown as the last item, while 0 is shown as the first.
    root.simpleSynth.state.setProperty (root.simpleSynth.shape.getPropertyID(), 5, nullptr);
    EXPECT_EQ (panel.shapeBox.getText(), "Square");
    root.simpleSynth.state.setProperty (root.simpleSynth.shape.getPropertyID(), 0, nullptr);
    EXPECT_EQ (panel.shapeBox.getText(), "Sine");
}

TEST_F (SimpleSynthEditorTest, APanelOfFixedSizeWithItsControlsInPlace)
{
    EXPECT_EQ (panel.getWidth(), 570);
    EXPECT_EQ (panel.getHeight(), 476);

    // Expected bounds are in the panel's coordinates.
    struct Case { juce::Component& component; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { panel.header, { 31, 0, 138, 62 } },         { panel.shapeLabel, { 31, 62, 124, 47 } },
        { panel.toneLabel, { 407, 62, 110, 47 } },    { panel.shapeBox, { 32, 109, 298, 35 } },
        { panel.tone, { 403, 126, 119, 119 } },       { panel.attack, { 32, 182, 50, 50 } },
        { panel.decay, { 115, 182, 50, 50 } },        { panel.sustain, { 198, 182, 50, 50 } },
        { panel.release, { 281, 182, 50, 50 } },      { panel.attackLabel, { 32, 244, 50, 17 } },
        { panel.decayLabel, { 115, 244, 50, 17 } },   { panel.sustainLabel, { 198, 244, 50, 17 } },
        { panel.releaseLabel, { 281, 244, 50, 17 } }, { panel.delayLabel, { 32, 316, 108, 21 } },
        { panel.feedbackLabel, { 32, 367, 59, 18 } }, { panel.feedback, { 104, 367, 257, 18 } },
        { panel.delayTimeLabel, { 32, 403, 59, 18 } },{ panel.delayTime, { 104, 403, 257, 18 } },
        { panel.volume, { 405, 367, 50, 50 } },       { panel.volumeLabel, { 405, 425, 50, 15 } },
        { panel.mix, { 488, 367, 50, 50 } },          { panel.mixLabel, { 488, 425, 50, 15 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.component.getBounds(), c.bounds) << c.component.getName() << " / " << c.bounds.toString();

    // The track image is 25 narrower than the feedback and delay-time sliders, which are 257 wide.
    EXPECT_EQ (panel.lookAndFeel.trackImageWidth, 257 - 25);
}

TEST_F (SimpleSynthEditorTest, EveryLabelShowsItsWholeTextAtEveryScale)
{
    // A label lower than its font cuts the text at its edges: the tail of the "y" in "Decay"
    // went missing. Its text must fit its height, and no ink may touch its top or bottom row
    // at the interface scales the panel is drawn at.
    for (auto* label : { &panel.header, &panel.shapeLabel, &panel.toneLabel, &panel.volumeLabel, &panel.attackLabel,
                         &panel.decayLabel, &panel.sustainLabel, &panel.releaseLabel, &panel.delayLabel,
                         &panel.feedbackLabel, &panel.delayTimeLabel, &panel.mixLabel })
    {
        SCOPED_TRACE (label->getText());
        // The space the text may use is the local bounds with the label's border removed.
        const auto textArea = label->getBorderSize().subtractedFrom (label->getLocalBounds());
        EXPECT_LE (label->getFont().getHeight(), (float) textArea.getHeight());

        for (const float scale : { 1.0f, 1.25f, 1.5f })
        {
            // Any ink in the first or last row of the snapshot means glyphs reach the label's edge
            // and would be clipped.
            const auto image = label->createComponentSnapshot (label->getLocalBounds(), true, scale);
            // Returns true as soon as one pixel in the row has any opacity.
            const auto inkIn = [&image] (int row)
            {
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, row).getAlpha() > 0)
                        return true;
                return false;
            };

            EXPECT_FALSE (inkIn (0)) << "cut at the top at " << scale;
            EXPECT_FALSE (inkIn (image.getHeight() - 1)) << "cut at the bottom at " << scale;
        }
    }
}

TEST_F (SimpleSynthEditorTest, ThePanelsOwnWritesDoNotComeBack)
{
    // A value written by the panel leaves the control exactly where the drag put it.
    panel.volume.setValue (0.123456789, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (root.simpleSynth.volume.get(), 0.123456789f);
    EXPECT_DOUBLE_EQ (panel.volume.getValue(), 0.123456789);
}

TEST (SimpleSynthLookAndFeelTest, ShapeItemsAreDrawnWholeAndUnmarked)
{
    // The shape list's items read "Sine", "Tri/Saw" and "Square" in full: drawn as the
    // program's menus draw an item, never ticked and without a sub-menu arrow.
    SimpleSynthLookAndFeel panelLook;
    CustomLookAndFeel menuLook;
    // 298 is the shape box's width, so items are drawn at the width the panel shows them.
    const juce::Rectangle<int> area (0, 0, 298, 25);

    auto draw = [&area] (CustomLookAndFeel& look, const juce::String& text, bool ticked, bool subMenu)
    {
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        // The flags after area are: separator false, active true, highlighted false; then the
        // ticked and sub-menu flags; with no shortcut text, icon or text colour.
        look.drawPopupMenuItem (g, area, false, true, false, ticked, subMenu, text, {}, nullptr, nullptr);
        return image;
    };

    for (const auto* text : { "Sine", "Tri/Saw", "Square" })
    {
        SCOPED_TRACE (text);
        const auto expected = draw (menuLook, text, false, false);
        // The panel's look is given tick and sub-menu both true, yet it must match the plain item
        // pixel for pixel, so it draws neither mark.
        const auto drawn = draw (panelLook, text, true, true);
        bool same = true;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                same = same && drawn.getPixelAt (x, y) == expected.getPixelAt (x, y);
        EXPECT_TRUE (same);

        // Nothing of the text touches the item's left edge (it did when it was cut off there).
        for (int y = 0; y < area.getHeight(); ++y)
            EXPECT_EQ ((int) drawn.getPixelAt (0, y).getAlpha(), 0) << "row " << y;
    }
}
