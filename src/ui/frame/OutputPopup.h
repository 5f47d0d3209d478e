#pragma once

#include "model/RootData.h"
#include "ui/frame/IncDecSlider.h"
#include "ui/frame/Popup.h"

/**
    The RETUNER popup: what receives the retuned notes ("None", "MIDI", "MPE",
    "Multichannel", "MTS-ESP Master") and, below, the settings of that output:
    the MPE zone and member channels, the multichannel range, the output
    pitch-bend range, or the number of connected MTS-ESP clients.

    The popup resizes itself when the output changes; the call-out box that holds
    it follows. It writes the root state through the typed values and follows
    every change of it, so undo and restores show at once.
*/
class OutputPopup : public Popup,
                    private juce::ValueTree::Listener
{
public:
    explicit OutputPopup (RootData& rootData);
    ~OutputPopup() override;

    void resized() override;
    std::vector<juce::Component*> getComponents() override;

    /** Brings toggles, enablement, visible rows, client count and size in line with the modes. */
    void midiOrSynthModeChanged();

    RootData& rootData;
    juce::ToggleButton noneButton { "None" };
    juce::ToggleButton midiButton { "MIDI" };
    juce::ToggleButton mpeButton { "MPE" };
    juce::ToggleButton multichannelButton { "Multichannel" };
    juce::ToggleButton mtsEspMasterButton { "MTS-ESP Master" };
    Popup::Divider divider1, divider2;
    juce::ToggleButton upperZoneButton { "Use Upper Zone" };
    juce::Label memberChannelsLabel { {}, "Member Channels" };
    juce::Label startChannelLabel { {}, "Start Channel" };
    juce::Label endChannelLabel { {}, "End Channel" };
    juce::Label pitchBendRangeLabel { {}, "Pitch Bend Range" };
    juce::Label clientsLabel;
    IncDecSlider memberChannelsSlider;
    IncDecSlider startChannelSlider;
    IncDecSlider endChannelSlider;
    IncDecSlider pitchBendRangeSlider;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    void addOutputToggle (juce::ToggleButton& button, std::function<void()> onChoose);
    void addChannelSetting (IncDecSlider& slider, juce::Label& label, TypedValue<int>& value, double highest);
    void chooseRetunedMidi (MidiMode outputMode);

    /** Writes a new multichannel start or end channel and moves the other one along when
        needed, so that the range never runs backwards (start above end). */
    void setStartChannel (int channel);
    void setEndChannel (int channel);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputPopup)
};
