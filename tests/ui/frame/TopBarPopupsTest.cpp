/*
 * Tests the group, input and output pop-ups over a RootData, and the IncDecSlider number field
 * they use. The fixture builds RootData over an empty "Data" tree with an undo manager, and resets
 * the shared tuning groups before and after each test so that no test sees another's groups.
 * Buttons are pressed through click, which, like a user, does nothing on a disabled button. Number
 * fields are set through drag, whose synchronous notification has written the model by the time it
 * returns. The tests check toggled and enabled choices, layout and resizing with the chosen mode,
 * clamping and rounding into the model, and following model changes and undo.
 */
#include <gtest/gtest.h>

#include "FrameTestHelpers.h"
#include "support/MtsDouble.h"
#include "engine/MtsEspLibrary.h"
#include "editions/Edition.h"
#include "model/RootData.h"
#include "ui/frame/GroupPopup.h"
#include "ui/frame/IncDecSlider.h"
#include "ui/frame/InputPopup.h"
#include "ui/frame/OutputPopup.h"
#include "support/ScopedEdition.h"
#include "support/StudioEdition.h"

namespace
{
    /** A click as the user makes it: nothing happens on a disabled button. */
    void click (juce::Button& button)
    {
        // Calls onClick directly, and only when the button is enabled and has one.
        if (button.isEnabled() && button.onClick != nullptr)
            button.onClick();
    }

    /** The user moving a number field to a value (the slider keeps it in range). */
    void drag (juce::Slider& slider, double value)
    {
        // Sends the change synchronously, so the pop-up has written the model when this returns;
        // the slider clamps values outside its range.
        slider.setValue (value, juce::sendNotificationSync);
    }

    class TopBarPopupsTest : public ::testing::Test
    {
    protected:
        // Resets the tuning groups RootData shares, so each test starts without earlier tests'
        // groups.
        void SetUp() override { RootData::resetSharedTuningGroupsForTesting(); }

        void TearDown() override
        {
            // RootData goes first, so the groups are reset with no RootData left to use them.
            rootData.reset();
            RootData::resetSharedTuningGroupsForTesting();
        }

        juce::UndoManager undoManager;
        juce::ValueTree root { "Data" };
        // Declared after the undo manager and the tree it is built over, so both exist before it.
        std::unique_ptr<RootData> rootData = std::make_unique<RootData> (root, &undoManager, nullptr);
    };
}

//==============================================================================
TEST (IncDecSliderTest, ButtonsTakeAtMost55PixelsAndTheTextBoxTheRestLessAGap)
{
    // The buttons take min (55, width) at the right edge, and the text box takes the rest less a 3
    // pixel gap, never below 0. At 200 the buttons start at 145 and the box is 200 - 55 - 3 = 142
    // wide; at 58 the box is 0; at 40 the buttons take all 40.
    struct Case { int width; juce::Rectangle<int> buttons; juce::Rectangle<int> textBox; };
    const Case cases[] = {
        { 200, { 145, 0, 55, 22 }, { 0, 0, 142, 22 } },
        { 58,  { 3, 0, 55, 22 },   { 0, 0, 0, 22 } },
        { 40,  { 0, 0, 40, 22 },   { 0, 0, 0, 22 } },
        { 0,   { 0, 0, 0, 22 },    { 0, 0, 0, 22 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        IncDecSlider slider;
        slider.setSize (c.width, 22);
        // The layout comes from the slider's own lookAndFeel member, for the size just set.
        const auto layout = slider.lookAndFeel.getSliderLayout (slider);
        EXPECT_EQ (layout.sliderBounds, c.buttons);
        EXPECT_EQ (layout.textBoxBounds, c.textBox);
    }
}

TEST (IncDecSliderTest, IsAnEditableIncDecFieldInItsOwnLook)
{
    // A field of increment and decrement buttons with an editable text box to their left, drawn by
    // its own look and feel.
    IncDecSlider slider;
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::IncDecButtons);
    EXPECT_EQ (&slider.getLookAndFeel(), &slider.lookAndFeel);
    EXPECT_TRUE (slider.isTextBoxEditable());
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxLeft);
}

//==============================================================================
TEST_F (TopBarPopupsTest, PopupRunsOnCloseWhenDestroyed)
{
    int closed = 0;
    {
        // onClose runs once, from the pop-up's destructor at the end of this block.
        GroupPopup popup (*rootData);
        popup.onClose = [&closed] { ++closed; };
    }
    EXPECT_EQ (closed, 1);
}

TEST_F (TopBarPopupsTest, SettingsAreaLiesBelowTheStackedChoices)
{
    InputPopup input (*rootData);
    // InputPopup is 200 by 117, with its settings from y 60, below the stacked mode choices. The
    // 47 pixel area holds a 25 pixel label and, 2 pixels below at y 87, an 18 pixel slider.
    EXPECT_EQ (input.getWidth(), 200);
    EXPECT_EQ (input.getHeight(), 117);
    EXPECT_EQ (input.settingsArea, juce::Rectangle<int> (10, 60, 180, 47));
    EXPECT_EQ (input.midiButton.getBounds(), juce::Rectangle<int> (10, 10, 180, 20));
    EXPECT_EQ (input.pitchBendRangeLabel.getBounds(), juce::Rectangle<int> (10, 60, 180, 25));
    EXPECT_EQ (input.pitchBendRangeSlider.getBounds(), juce::Rectangle<int> (10, 87, 180, 18));

    // GroupPopup has no settings area.
    GroupPopup group (*rootData);
    EXPECT_EQ (group.getWidth(), 110);
    EXPECT_EQ (group.getHeight(), 120);
    EXPECT_TRUE (group.settingsArea.isEmpty());

    // MPE output needs RetunedMidi; the output mode is written through its setter.
    rootData->synthMode = SynthMode::RetunedMidi;
    rootData->setOutputMidiMode (MidiMode::MPE);
    OutputPopup output (*rootData);
    // With MPE output the pop-up is 220 high, with a 70 pixel settings area at y 140 across 220 of
    // its 240 pixels. Each row is 22 high and split into halves of 110; the second row sits 2
    // pixels below the first, at 166.
    EXPECT_EQ (output.getHeight(), 220);
    EXPECT_EQ (output.settingsArea, juce::Rectangle<int> (10, 140, 220, 70));
    EXPECT_EQ (output.divider1.getBounds(), juce::Rectangle<int> (0, 30, 240, 10));
    EXPECT_EQ (output.pitchBendRangeLabel.getBounds(), juce::Rectangle<int> (10, 142, 110, 22));
    EXPECT_EQ (output.pitchBendRangeSlider.getBounds(), juce::Rectangle<int> (120, 142, 110, 22));
    EXPECT_EQ (output.memberChannelsSlider.getBounds(), juce::Rectangle<int> (120, 166, 110, 22));
    // The third row gets the 20 pixels left; the toggle is as high as the output choices and
    // starts at their left edge, so its text has their size.
    EXPECT_EQ (output.upperZoneButton.getBounds(), juce::Rectangle<int> (10, 190, 220, 20));
    EXPECT_EQ (output.upperZoneButton.getHeight(), output.mpeButton.getHeight());
    EXPECT_EQ (output.upperZoneButton.getX(), output.mpeButton.getX());

    // The labels of the MPE and the multichannel rows line up alike.
    for (auto* label : { &output.pitchBendRangeLabel, &output.memberChannelsLabel, &output.startChannelLabel, &output.endChannelLabel })
    {
        SCOPED_TRACE (label->getText());
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centredLeft));
        EXPECT_EQ (label->getX(), output.pitchBendRangeLabel.getX());
    }
}

//==============================================================================
TEST_F (TopBarPopupsTest, RetunerOutputChoicesWriteModesAndResizeThePopup)
{
    // With no output chosen, the pop-up is 240 by 140 with no settings.
    OutputPopup popup (*rootData);
    EXPECT_EQ (popup.getBounds().getWidth(), 240);
    EXPECT_EQ (popup.getHeight(), 140);
    EXPECT_TRUE (popup.noneButton.getToggleState());
    EXPECT_TRUE (popup.settingsArea.isEmpty());

    // MPE needs RetunedMidi, so one click writes both modes, and the pop-up grows to 220 for the
    // pitch-bend range, member channels and upper-zone toggle.
    click (popup.mpeButton);
    EXPECT_EQ (rootData->synthMode.get(), SynthMode::RetunedMidi);
    EXPECT_EQ (rootData->outputMidiMode.get(), MidiMode::MPE);
    EXPECT_EQ (popup.getHeight(), 220);
    EXPECT_TRUE (popup.mpeButton.getToggleState());
    EXPECT_FALSE (popup.noneButton.getToggleState());
    EXPECT_TRUE (popup.upperZoneButton.isVisible());
    EXPECT_TRUE (popup.memberChannelsSlider.isVisible());
    EXPECT_TRUE (popup.pitchBendRangeSlider.isVisible());
    EXPECT_FALSE (popup.startChannelSlider.isVisible());
    // Each output mode keeps its own pitch-bend range: 48 here, 2 for MIDI below.
    EXPECT_EQ (popup.pitchBendRangeSlider.getValue(), 48.0);

    click (popup.midiButton);
    EXPECT_EQ (rootData->outputMidiMode.get(), MidiMode::MIDI);
    // MIDI output has a smaller settings area with no zone toggle, 174 high.
    EXPECT_EQ (popup.getHeight(), 174);
    EXPECT_FALSE (popup.upperZoneButton.isVisible());
    EXPECT_EQ (popup.pitchBendRangeSlider.getValue(), 2.0);

    // Multichannel shows the start and end channels, 220 high.
    click (popup.multichannelButton);
    EXPECT_EQ (rootData->outputMidiMode.get(), MidiMode::MultiChannel);
    EXPECT_EQ (popup.getHeight(), 220);
    EXPECT_TRUE (popup.startChannelSlider.isVisible());
    EXPECT_TRUE (popup.endChannelLabel.isVisible());

    // MTS-ESP master shows the client count and no pitch-bend range, 174 high; None goes back to
    // 140.
    click (popup.mtsEspMasterButton);
    EXPECT_EQ (rootData->synthMode.get(), SynthMode::MtsEspMaster);
    EXPECT_EQ (popup.getHeight(), 174);
    EXPECT_TRUE (popup.clientsLabel.isVisible());
    EXPECT_FALSE (popup.pitchBendRangeSlider.isVisible());

    click (popup.noneButton);
    EXPECT_EQ (rootData->synthMode.get(), SynthMode::None);
    EXPECT_EQ (popup.getHeight(), 140);
}

TEST_F (TopBarPopupsTest, RetunerFollowsUndoOfTheOutputChoice)
{
    OutputPopup popup (*rootData);
    // A transaction of its own, so undo takes back only this choice; the pop-up follows the undone
    // state, toggles and height included.
    undoManager.beginNewTransaction();
    click (popup.mtsEspMasterButton);
    ASSERT_TRUE (popup.mtsEspMasterButton.getToggleState());

    undoManager.undo();
    EXPECT_EQ (rootData->synthMode.get(), SynthMode::None);
    EXPECT_TRUE (popup.noneButton.getToggleState());
    EXPECT_FALSE (popup.mtsEspMasterButton.getToggleState());
    EXPECT_EQ (popup.getHeight(), 140);
}

TEST_F (TopBarPopupsTest, RetunerWithMpeInputOffersOnlyMpe)
{
    // MPE input with a stored MultiChannel output: only MPE stays enabled, and it is shown toggled
    // although the stored mode says otherwise.
    rootData->inputMidiMode = MidiMode::MPE;
    rootData->synthMode = SynthMode::RetunedMidi;
    rootData->setOutputMidiMode (MidiMode::MultiChannel);

    OutputPopup popup (*rootData);
    EXPECT_TRUE (popup.mpeButton.isEnabled());
    for (auto* button : { &popup.noneButton, &popup.midiButton, &popup.multichannelButton, &popup.mtsEspMasterButton })
    {
        SCOPED_TRACE (button->getButtonText());
        EXPECT_FALSE (button->isEnabled());
        EXPECT_FALSE (button->getToggleState());
    }
    EXPECT_TRUE (popup.mpeButton.getToggleState());

    // A disabled choice changes nothing.
    click (popup.noneButton);
    EXPECT_EQ (rootData->synthMode.get(), SynthMode::RetunedMidi);
}

TEST_F (TopBarPopupsTest, RetunerOfTheMidiEffectNeverOffersTheMtsEspMaster)
{
    // Puts back the edition that was in force before the test, when the test ends.
    const ScopedEdition restorer (Edition::current());

    for (const auto& edition : { studioEdition(), Edition::midiEffect() })
    {
        SCOPED_TRACE (edition.productName);
        Edition::select (edition);

        for (const auto input : { MidiMode::MIDI, MidiMode::MPE })
        {
            rootData->inputMidiMode = input;
            OutputPopup popup (*rootData);
            // MTS-ESP master is offered only with MIDI input and never in the MIDI effect; MIDI
            // output is offered only with MIDI input, in either edition.
            EXPECT_EQ (popup.mtsEspMasterButton.isEnabled(), input == MidiMode::MIDI && ! edition.isMidiEffect());
            EXPECT_EQ (popup.midiButton.isEnabled(), input == MidiMode::MIDI);
        }
    }
}

TEST_F (TopBarPopupsTest, RetunerSlidersWriteWholeNumbersWithinTheirRanges)
{
    rootData->synthMode = SynthMode::RetunedMidi;
    rootData->setOutputMidiMode (MidiMode::MPE);
    OutputPopup popup (*rootData);

    struct Case { juce::Slider* slider; double asked; int stored; TypedValue<int>* value; };
    // Member channels keep to 1..15 and the pitch-bend range to 0..96, both rounded to whole
    // numbers (7.4 gives 7, 12.6 gives 13), and the slider then shows the stored value.
    const Case cases[] = {
        { &popup.memberChannelsSlider, 20.0, 15, &rootData->mpeNumMemberChannels },
        { &popup.memberChannelsSlider, 0.0, 1, &rootData->mpeNumMemberChannels },
        { &popup.memberChannelsSlider, 7.4, 7, &rootData->mpeNumMemberChannels },
        { &popup.pitchBendRangeSlider, 200.0, 96, &rootData->getOutputPitchBendRange (MidiMode::MPE) },
        { &popup.pitchBendRangeSlider, -3.0, 0, &rootData->getOutputPitchBendRange (MidiMode::MPE) },
        { &popup.pitchBendRangeSlider, 12.6, 13, &rootData->getOutputPitchBendRange (MidiMode::MPE) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        drag (*c.slider, c.asked);
        EXPECT_EQ (c.value->get(), c.stored);
        EXPECT_EQ (c.slider->getValue(), (double) c.stored);
    }

    // The MIDI range is untouched by the MPE slider.
    EXPECT_EQ (rootData->getOutputPitchBendRange (MidiMode::MIDI).get(), 2);
}

TEST_F (TopBarPopupsTest, RetunerKeepsTheMultichannelStartAtOrBelowTheEnd)
{
    rootData->synthMode = SynthMode::RetunedMidi;
    rootData->setOutputMidiMode (MidiMode::MultiChannel);
    rootData->multiChannelStartChannel = 3;
    rootData->multiChannelEndChannel = 8;
    OutputPopup popup (*rootData);
    ASSERT_EQ (popup.startChannelSlider.getValue(), 3.0);
    ASSERT_EQ (popup.endChannelSlider.getValue(), 8.0);

    struct Case { bool moveStart; int to; int start; int end; };
    const Case cases[] = {
        { true, 5, 5, 8 },      // inside the range: only the start moves
        { true, 12, 12, 12 },   // past the end: the end comes along
        { false, 16, 12, 16 },
        { false, 4, 4, 4 },     // below the start: the start comes along
        { true, 1, 1, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.moveStart ? "start " : "end ") + juce::String (c.to));
        // Each case moves one slider from where the case before left both: start 3, end 8 at
        // first.
        drag (c.moveStart ? popup.startChannelSlider : popup.endChannelSlider, c.to);
        EXPECT_EQ (rootData->multiChannelStartChannel.get(), c.start);
        EXPECT_EQ (rootData->multiChannelEndChannel.get(), c.end);
        EXPECT_EQ (popup.startChannelSlider.getValue(), (double) c.start);
        EXPECT_EQ (popup.endChannelSlider.getValue(), (double) c.end);
    }
}

TEST_F (TopBarPopupsTest, RetunerUpperZoneToggleWritesAndFollowsTheState)
{
    rootData->synthMode = SynthMode::RetunedMidi;
    rootData->setOutputMidiMode (MidiMode::MPE);
    OutputPopup popup (*rootData);
    ASSERT_FALSE (popup.upperZoneButton.getToggleState());

    // The toggle writes mpeZoneIsUpper, and a write to the model sets the toggle back.
    popup.upperZoneButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (rootData->mpeZoneIsUpper.get());

    rootData->mpeZoneIsUpper = false;
    EXPECT_FALSE (popup.upperZoneButton.getToggleState());
}

TEST_F (TopBarPopupsTest, RetunerIgnoresWatchedNamesOnDeeperNodes)
{
    OutputPopup popup (*rootData);
    // The watched property names are set on the tuning's child tree, not RootData's own tree, and
    // change neither the toggles nor the height.
    rootData->tuning.state.setProperty (rootData->synthMode.getPropertyID(), 2, nullptr);
    rootData->tuning.state.setProperty (rootData->mpeNumMemberChannels.getPropertyID(), 9, nullptr);
    EXPECT_TRUE (popup.noneButton.getToggleState());
    EXPECT_EQ (popup.getHeight(), 140);
}

TEST_F (TopBarPopupsTest, RetunerShowsTheMtsEspClientCount)
{
    // A test double of the MTS-ESP library, from the fixture "full", set to report three connected
    // clients.
    const auto path = mtsdouble::fixturePath ("full");
    mtsdouble::DoubleControls controls (path);
    ASSERT_TRUE (controls.isReady()) << path;
    controls.reset();
    controls.setNumClients (3);

    MtsEspLibrary library (juce::StringArray { path });
    // Installed as the library instance the pop-up asks for its client count.
    MtsEspLibrary::setInstanceForTesting (&library);

    rootData->synthMode = SynthMode::MtsEspMaster;
    {
        OutputPopup popup (*rootData);
        EXPECT_EQ (popup.clientsLabel.getText(), "Connected clients: 3");
    }

    // A library that cannot be found reports 0 clients.
    MtsEspLibrary missing (juce::StringArray { "/nonexistent/libMTS.so" });
    MtsEspLibrary::setInstanceForTesting (&missing);
    {
        OutputPopup popup (*rootData);
        EXPECT_EQ (popup.clientsLabel.getText(), "Connected clients: 0");
    }

    // The installed instance and the double are both put back, so later tests see neither.
    MtsEspLibrary::setInstanceForTesting (nullptr);
    controls.reset();
}

//==============================================================================
TEST_F (TopBarPopupsTest, InputChoosesTheModeAndEditsItsPitchBendRange)
{
    InputPopup popup (*rootData);
    // MIDI input is toggled at first, and the slider shows the MIDI range.
    EXPECT_TRUE (popup.midiButton.getToggleState());
    EXPECT_FALSE (popup.mpeButton.getToggleState());
    EXPECT_EQ (popup.pitchBendRangeSlider.getValue(), (double) rootData->getInputPitchBendRange (MidiMode::MIDI).get());

    // After switching to MPE, the slider shows the MPE range; dragging writes only that range, a
    // model write moves the slider, and 500 is clamped to 96.
    click (popup.mpeButton);
    EXPECT_EQ (rootData->inputMidiMode.get(), MidiMode::MPE);
    EXPECT_TRUE (popup.mpeButton.getToggleState());
    EXPECT_FALSE (popup.midiButton.getToggleState());
    EXPECT_EQ (popup.pitchBendRangeSlider.getValue(), (double) rootData->getInputPitchBendRange (MidiMode::MPE).get());

    const int midiRange = rootData->getInputPitchBendRange (MidiMode::MIDI).get();
    drag (popup.pitchBendRangeSlider, 24.0);
    EXPECT_EQ (rootData->getInputPitchBendRange (MidiMode::MPE).get(), 24);
    EXPECT_EQ (rootData->getInputPitchBendRange (MidiMode::MIDI).get(), midiRange);

    rootData->getInputPitchBendRange (MidiMode::MPE) = 60;
    EXPECT_EQ (popup.pitchBendRangeSlider.getValue(), 60.0);

    drag (popup.pitchBendRangeSlider, 500.0);
    EXPECT_EQ (rootData->getInputPitchBendRange (MidiMode::MPE).get(), 96);
}

TEST_F (TopBarPopupsTest, InputWithRestoredMultichannelModeUsesThePlainMidiRange)
{
    // The mode is written straight into the tree with the value 2, as a restored state may hold
    // it. Neither choice is toggled, and the slider edits the plain MIDI range.
    rootData->state.setProperty (rootData->inputMidiMode.getPropertyID(), 2, nullptr);
    InputPopup popup (*rootData);
    EXPECT_FALSE (popup.midiButton.getToggleState());
    EXPECT_FALSE (popup.mpeButton.getToggleState());

    drag (popup.pitchBendRangeSlider, 7.0);
    EXPECT_EQ (rootData->getInputPitchBendRange (MidiMode::MIDI).get(), 7);
}

//==============================================================================
TEST_F (TopBarPopupsTest, GroupChoosesTheCurrentTuningAndFollowsUndo)
{
    GroupPopup popup (*rootData);
    // Five choices, Off and then groups A to D. Button i writes tuningGroupIndex i - 1, so C
    // writes 2 and Off writes -1.
    ASSERT_EQ (popup.buttons.size(), 5u);
    const char* texts[] = { "Off", "A", "B", "C", "D" };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (popup.buttons[i]->getButtonText(), texts[i]);
    EXPECT_TRUE (popup.buttons[0]->getToggleState());

    undoManager.beginNewTransaction();
    click (*popup.buttons[3]);
    EXPECT_EQ (rootData->tuningGroupIndex.get(), 2);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (popup.buttons[i]->getToggleState(), i == 3) << i;

    undoManager.beginNewTransaction();
    click (*popup.buttons[0]);
    EXPECT_EQ (rootData->tuningGroupIndex.get(), -1);
    EXPECT_TRUE (popup.buttons[0]->getToggleState());

    // Each click was its own transaction, so one undo goes back to group C and its toggle.
    undoManager.undo();
    EXPECT_EQ (rootData->tuningGroupIndex.get(), 2);
    EXPECT_TRUE (popup.buttons[3]->getToggleState());
    EXPECT_FALSE (popup.buttons[0]->getToggleState());
}
