/*
 * Two toggles write inputMidiMode and a slider edits the pitch-bend range of the current mode; a
 * listener on the root state keeps both in line with the model, whatever writes it.
 */
#include "ui/frame/InputPopup.h"

InputPopup::InputPopup (RootData& rootDataToUse)
    : rootData (rootDataToUse)
{
    for (auto* button : { &midiButton, &mpeButton })
    {
        // The toggle states come only from inputMidiMode, set in valueTreePropertyChanged.
        button->setClickingTogglesState (false);
        addAndMakeVisible (*button);
    }

    midiButton.onClick = [this] { rootData.inputMidiMode = MidiMode::MIDI; };
    mpeButton.onClick = [this] { rootData.inputMidiMode = MidiMode::MPE; };

    pitchBendRangeSlider.setRange (0.0, 96.0, 1.0);
    // Syncs the toggles and slider before the listener is attached.
    valueTreePropertyChanged (rootData.state, rootData.inputMidiMode.getPropertyID());

    addAndMakeVisible (pitchBendRangeLabel);

    pitchBendRangeSlider.onValueChange = [this]
    {
        // Writes into the range of whichever mode is current at the moment of the change, rounded
        // to a whole number.
        currentInputRange() = juce::roundToInt (pitchBendRangeSlider.getValue());
    };
    addAndMakeVisible (pitchBendRangeSlider);
    valueTreePropertyChanged (rootData.state, currentInputRange().getPropertyID());

    rootData.state.addListener (this);
    setSize (200, 117);
}

InputPopup::~InputPopup()
{
    rootData.state.removeListener (this);
}

TypedValue<int>& InputPopup::currentInputRange()
{
    return rootData.getInputPitchBendRange (rootData.inputMidiMode.get());
}

void InputPopup::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != rootData.state)
        return;

    // A switch of mode shows the other mode's stored range in the slider.
    if (property == rootData.inputMidiMode.getPropertyID())
    {
        const auto mode = rootData.inputMidiMode.get();
        pitchBendRangeSlider.setValue (currentInputRange().get(), juce::dontSendNotification);
        midiButton.setToggleState (mode == MidiMode::MIDI, juce::dontSendNotification);
        mpeButton.setToggleState (mode == MidiMode::MPE, juce::dontSendNotification);
    }
    else if (property == currentInputRange().getPropertyID())
    {
        pitchBendRangeSlider.setValue (currentInputRange().get(), juce::dontSendNotification);
    }
}

std::vector<juce::Component*> InputPopup::getComponents()
{
    return { &midiButton, &mpeButton };
}

void InputPopup::resized()
{
    Popup::resized();

    auto area = settingsArea;
    pitchBendRangeLabel.setBounds (area.removeFromTop (25));

    // With 30 pixels left, the slider starts 2 pixels down and is 26 high.
    const int inset = juce::jmin (2, area.getHeight());
    pitchBendRangeSlider.setBounds (area.withTrimmedTop (inset).withHeight (juce::jmax (0, area.getHeight() - 4)));
}
