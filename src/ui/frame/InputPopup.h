#pragma once

#include "model/RootData.h"
#include "ui/frame/IncDecSlider.h"
#include "ui/frame/Popup.h"

/**
    The INPUT popup: whether incoming MIDI is read as plain MIDI or as MPE, and
    the pitch-bend range of the incoming pitch wheel for that mode. A restored
    state may hold multichannel input, which has no range of its own; the slider
    then shows and writes plain MIDI's range, as RootData answers for it.
*/
class InputPopup : public Popup,
                   private juce::ValueTree::Listener
{
public:
    explicit InputPopup (RootData& rootData);
    ~InputPopup() override;

    void resized() override;
    std::vector<juce::Component*> getComponents() override;

    RootData& rootData;
    juce::ToggleButton midiButton { "MIDI" };
    juce::ToggleButton mpeButton { "MPE" };
    juce::Label pitchBendRangeLabel { {}, "Pitch Bend Range" };
    IncDecSlider pitchBendRangeSlider;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    TypedValue<int>& currentInputRange();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputPopup)
};
