/*
 * Builds the output choices and the settings rows under them, and keeps both in step with the root
 * state. A toggle click or a slider change writes a typed value in rootData. The ValueTree
 * listener then routes the change back, either to midiOrSynthModeChanged, which resets the
 * toggles, enablement, visible rows and the popup's size, or to the one control that shows the
 * changed property. Controls are only ever set with dontSendNotification, so a refresh never
 * writes back. Controls that share a place in resized() are shown in different modes only, so at
 * most one of each pair is visible.
 */
#include "ui/frame/OutputPopup.h"

#include "editions/Edition.h"
#include "engine/MtsEspLibrary.h"

namespace
{
    // The longer labels ("Pitch Bend Range", "Member Channels") fill their half of the row and
    // so start at its left edge whatever the justification: the shorter ones start there too,
    // or the multichannel rows would read differently from the MPE rows.
    const auto labelJustification = juce::Justification::centredLeft;
}

OutputPopup::OutputPopup (RootData& rootDataToUse)
    : rootData (rootDataToUse)
{
    // The MIDI-effect edition always retunes: "None" would leave its output retuned while
    // showing nothing, so it has no such choice.
    if (! Edition::current().isMidiEffect())
    {
        // noneButton and divider1 are added only outside the MIDI effect, which matches
        // getComponents leaving them out there.
        addOutputToggle (noneButton, [this] { rootData.synthMode = SynthMode::None; });
        addAndMakeVisible (divider1);
    }

    // All three MIDI choices select retuned MIDI and differ only in the output MIDI mode they set.
    addOutputToggle (midiButton, [this] { chooseRetunedMidi (MidiMode::MIDI); });
    addOutputToggle (mpeButton, [this] { chooseRetunedMidi (MidiMode::MPE); });
    addOutputToggle (multichannelButton, [this] { chooseRetunedMidi (MidiMode::MultiChannel); });
    addAndMakeVisible (divider2);
    addOutputToggle (mtsEspMasterButton, [this] { rootData.synthMode = SynthMode::MtsEspMaster; });

    // Each channel setting starts hidden and reads its stored value at once. Member channels run
    // from 1 to 15, start and end channels from 1 to 16.
    addChannelSetting (memberChannelsSlider, memberChannelsLabel, rootData.mpeNumMemberChannels, 15.0);
    memberChannelsSlider.onValueChange = [this]
    {
        // The slider steps by 1, so rounding only turns its double into the stored int.
        rootData.mpeNumMemberChannels = juce::roundToInt (memberChannelsSlider.getValue());
    };

    addChannelSetting (startChannelSlider, startChannelLabel, rootData.multiChannelStartChannel, 16.0);
    // Start and end go through helpers that keep start at or below end.
    startChannelSlider.onValueChange = [this] { setStartChannel (juce::roundToInt (startChannelSlider.getValue())); };

    addChannelSetting (endChannelSlider, endChannelLabel, rootData.multiChannelEndChannel, 16.0);
    endChannelSlider.onValueChange = [this] { setEndChannel (juce::roundToInt (endChannelSlider.getValue())); };

    // The toggle's state handler also runs on hover and press; rewriting the
    // unchanged value then does nothing.
    upperZoneButton.setClickingTogglesState (true);
    upperZoneButton.onStateChange = [this] { rootData.mpeZoneIsUpper = upperZoneButton.getToggleState(); };
    addChildComponent (upperZoneButton);
    // Loads the stored zone into the toggle without firing onStateChange.
    valueTreePropertyChanged (rootData.state, rootData.mpeZoneIsUpper.getPropertyID());

    pitchBendRangeSlider.onValueChange = [this]
    {
        // Writes the range of whichever output mode is current. The slider shows that same mode's
        // range, and midiOrSynthModeChanged reloads it whenever the mode changes.
        rootData.getOutputPitchBendRange (rootData.getOutputMidiMode()) = juce::roundToInt (pitchBendRangeSlider.getValue());
    };
    pitchBendRangeSlider.setRange (0.0, 96.0, 1.0);
    addChildComponent (pitchBendRangeSlider);
    pitchBendRangeLabel.setJustificationType (labelJustification);
    addChildComponent (pitchBendRangeLabel);
    valueTreePropertyChanged (rootData.state, rootData.getOutputPitchBendRange (rootData.getOutputMidiMode()).getPropertyID());

    clientsLabel.setJustificationType (juce::Justification::centredLeft);
    addChildComponent (clientsLabel);

    midiOrSynthModeChanged();

    // From here on every root-state change comes back through valueTreePropertyChanged. The
    // destructor removes the listener again, so no callback reaches a destroyed popup.
    rootData.state.addListener (this);
    valueTreePropertyChanged (rootData.state, rootData.synthMode.getPropertyID());
}

OutputPopup::~OutputPopup()
{
    rootData.state.removeListener (this);
}

void OutputPopup::addOutputToggle (juce::ToggleButton& button, std::function<void()> onChoose)
{
    // A click does not toggle the button itself; its state comes only from midiOrSynthModeChanged.
    // So a chosen output stays ticked when clicked again, and the five toggles act as one radio
    // group driven by the model.
    button.setClickingTogglesState (false);
    button.onClick = std::move (onChoose);
    addAndMakeVisible (button);
}

void OutputPopup::addChannelSetting (IncDecSlider& slider, juce::Label& label, TypedValue<int>& value, double highest)
{
    // Whole steps from 1 up to highest.
    slider.setRange (1.0, highest, 1.0);
    addChildComponent (slider);
    label.setJustificationType (labelJustification);
    addChildComponent (label);
    // Reads the value's current property so the slider starts at the stored channel.
    valueTreePropertyChanged (rootData.state, value.getPropertyID());
}

void OutputPopup::chooseRetunedMidi (MidiMode outputMode)
{
    // Sets the synth mode first, then the output MIDI mode. Each write that changes the state
    // calls back into midiOrSynthModeChanged.
    rootData.synthMode = SynthMode::RetunedMidi;
    rootData.setOutputMidiMode (outputMode);
}

void OutputPopup::setStartChannel (int channel)
{
    // Raising the start past the end drags the end along. With end 8, choosing start 10 writes end
    // 10 and then start 10. The end is written first, so the stored range never runs backwards
    // between the two writes.
    if (channel > rootData.multiChannelEndChannel.get())
        rootData.multiChannelEndChannel = channel;

    rootData.multiChannelStartChannel = channel;
}

void OutputPopup::setEndChannel (int channel)
{
    // Mirror of setStartChannel: with start 5, choosing end 3 writes start 3 and then end 3.
    if (channel < rootData.multiChannelStartChannel.get())
        rootData.multiChannelStartChannel = channel;

    rootData.multiChannelEndChannel = channel;
}

void OutputPopup::midiOrSynthModeChanged()
{
    const auto synthMode = rootData.getEffectiveSynthMode();
    const auto outputMode = rootData.getOutputMidiMode();
    const bool retuning = synthMode == SynthMode::RetunedMidi;

    noneButton.setToggleState (synthMode == SynthMode::None, juce::dontSendNotification);
    midiButton.setToggleState (retuning && outputMode == MidiMode::MIDI, juce::dontSendNotification);
    mpeButton.setToggleState (retuning && outputMode == MidiMode::MPE, juce::dontSendNotification);
    multichannelButton.setToggleState (retuning && outputMode == MidiMode::MultiChannel, juce::dontSendNotification);
    mtsEspMasterButton.setToggleState (synthMode == SynthMode::MtsEspMaster, juce::dontSendNotification);

    // With MPE input the output is always MPE, so only that choice stays open.
    const bool midiInput = rootData.inputMidiMode.get() == MidiMode::MIDI;
    noneButton.setEnabled (midiInput);
    midiButton.setEnabled (midiInput);
    multichannelButton.setEnabled (midiInput);
    // The MIDI effect never becomes the MTS-ESP master: its processor does not register.
    mtsEspMasterButton.setEnabled (midiInput && ! Edition::current().isMidiEffect());

    // MPE shows the zone toggle and the member channels; multichannel shows start and end. The
    // pitch-bend row shows for any retuned output, and the client count only for the MTS-ESP
    // master, so controls sharing a row never show together.
    const bool mpeRows = retuning && outputMode == MidiMode::MPE;
    upperZoneButton.setVisible (mpeRows);
    memberChannelsLabel.setVisible (mpeRows);
    memberChannelsSlider.setVisible (mpeRows);

    const bool multichannelRows = retuning && outputMode == MidiMode::MultiChannel;
    startChannelSlider.setVisible (multichannelRows);
    startChannelLabel.setVisible (multichannelRows);
    endChannelSlider.setVisible (multichannelRows);
    endChannelLabel.setVisible (multichannelRows);

    clientsLabel.setVisible (synthMode == SynthMode::MtsEspMaster);
    pitchBendRangeLabel.setVisible (retuning);
    pitchBendRangeSlider.setVisible (retuning);

    // The client count is set only here, so the text is refreshed only when this method runs.
    clientsLabel.setText ("Connected clients: " + juce::String (MtsEspLibrary::getInstance().getNumClients()),
                          juce::dontSendNotification);

    // Reloads the pitch-bend range of the output mode now in use.
    pitchBendRangeSlider.setValue (rootData.getOutputPitchBendRange (outputMode).get(), juce::dontSendNotification);

    int height = 0;

    switch (synthMode)
    {
        // With the full list, the stacked choices take 120 pixels inside Popup's 10-pixel top and
        // bottom margins, followed by a 10-pixel gap. At 140 there is no settings area, so
        // Popup::paint draws no separating line. At 174 the settings area is 24 high, one row of 2
        // + 22. At 220 it is 70 high, so the third row comes out 20 high.
        case SynthMode::None:         height = 140; break;
        case SynthMode::MtsEspMaster: height = 174; break;
        // midiButton is on here exactly when the output is plain MIDI, which has only the
        // pitch-bend row.
        case SynthMode::RetunedMidi:  height = midiButton.getToggleState() ? 174 : 220; break;
        default:                      height = 0; break;
    }

    // Without the "None" row and its divider the choices take 30 pixels less.
    if (Edition::current().isMidiEffect() && height > 0)
        height -= 30;

    setSize (240, height);
}

void OutputPopup::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Property changes in any child tree of the root state reach this listener too and are ignored
    // here.
    if (tree != rootData.state)
        return;

    // A mode change redoes the whole popup; any other property updates only its own control.
    if (property == rootData.inputMidiMode.getPropertyID()
        || property == rootData.outputMidiMode.getPropertyID()
        || property == rootData.synthMode.getPropertyID())
        midiOrSynthModeChanged();
    else if (property == rootData.mpeZoneIsUpper.getPropertyID())
        upperZoneButton.setToggleState (rootData.mpeZoneIsUpper.get(), juce::dontSendNotification);
    else if (property == rootData.mpeNumMemberChannels.getPropertyID())
        memberChannelsSlider.setValue (rootData.mpeNumMemberChannels.get(), juce::dontSendNotification);
    else if (property == rootData.multiChannelStartChannel.getPropertyID())
        startChannelSlider.setValue (rootData.multiChannelStartChannel.get(), juce::dontSendNotification);
    else if (property == rootData.multiChannelEndChannel.getPropertyID())
        endChannelSlider.setValue (rootData.multiChannelEndChannel.get(), juce::dontSendNotification);
    else if (property == rootData.getOutputPitchBendRange (rootData.getOutputMidiMode()).getPropertyID())
        pitchBendRangeSlider.setValue (rootData.getOutputPitchBendRange (rootData.getOutputMidiMode()).get(),
                                       juce::dontSendNotification);
}

std::vector<juce::Component*> OutputPopup::getComponents()
{
    // The order is the stacking order for Popup::resized. The MIDI effect leaves out the None row
    // and its divider, which the constructor never adds there.
    if (Edition::current().isMidiEffect())
        return { &midiButton, &mpeButton, &multichannelButton, &divider2, &mtsEspMasterButton };

    return { &noneButton, &divider1, &midiButton, &mpeButton, &multichannelButton, &divider2, &mtsEspMasterButton };
}

void OutputPopup::resized()
{
    // Popup::resized stacks the choices and sets settingsArea, in which everything below is laid
    // out.
    Popup::resized();

    auto area = settingsArea;
    // Each row splits in two. The settings area of a 240-wide popup is 220 wide, so labels get the
    // left 110 pixels and controls the right 110.
    const int halfWidth = area.getWidth() / 2;

    auto nextRow = [&area]
    {
        area.removeFromTop (2);
        return area.removeFromTop (22);
    };

    auto leftHalf = [halfWidth] (juce::Rectangle<int> row) { return row.withWidth (row.getWidth() - halfWidth); };
    auto rightHalf = [halfWidth] (juce::Rectangle<int> row) { return row.withTrimmedLeft (halfWidth); };

    const auto row1 = nextRow();
    // Components that share a row share its bounds; midiOrSynthModeChanged keeps only one of them
    // visible in any mode.
    clientsLabel.setBounds (row1);
    pitchBendRangeLabel.setBounds (leftHalf (row1));
    pitchBendRangeSlider.setBounds (rightHalf (row1));

    const auto row2 = nextRow();
    memberChannelsLabel.setBounds (leftHalf (row2));
    startChannelLabel.setBounds (leftHalf (row2));
    memberChannelsSlider.setBounds (rightHalf (row2));
    startChannelSlider.setBounds (rightHalf (row2));

    const auto row3 = nextRow();
    endChannelLabel.setBounds (leftHalf (row3));
    endChannelSlider.setBounds (rightHalf (row3));

    // As high as the output choices above and at their left edge: the toggle's font follows
    // its height, so a lower row would draw a smaller text.
    upperZoneButton.setBounds (row3.withSizeKeepingCentre (row3.getWidth(), juce::jmin (row3.getHeight(), 20)));
}
