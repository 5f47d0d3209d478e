#pragma once

#include "instrument/RotarySlider.h"
#include "instrument/SimpleSynthLookAndFeel.h"
#include "model/TypedValue.h"

class RootData;

/**
    The "SIMPLE SYNTH" panel: the built-in synthesizer's shape, tone, volume, envelope and
    delay. Every control writes its property of the "SimpleSynth" node through the undo
    manager and follows the node (undo, redo, a restored state) while the panel is shown.
    A fixed 570 x 476 pixels. Message thread only.
*/
class SimpleSynthEditor : public juce::Component,
                          private juce::ValueTree::Listener
{
public:
    explicit SimpleSynthEditor (RootData& data);
    ~SimpleSynthEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int panelWidth = 570;
    static constexpr int panelHeight = 476;

    RootData& rootData;
    bool writing = false;
    SimpleSynthLookAndFeel lookAndFeel;

    juce::Label header { {}, "SIMPLE SYNTH" }, shapeLabel { {}, "Shape" }, toneLabel { {}, "Tone Control" },
        volumeLabel { {}, "Volume" }, attackLabel { {}, "Attack" }, decayLabel { {}, "Decay" },
        sustainLabel { {}, "Sustain" }, releaseLabel { {}, "Release" }, delayLabel { {}, "Delay" },
        feedbackLabel { {}, "Feedback" }, delayTimeLabel { {}, "Delay Time" }, mixLabel { {}, "Mix" };

    juce::ComboBox shapeBox;
    RotarySlider tone, volume, attack, decay, sustain, release, mix;
    juce::Slider feedback { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::Slider delayTime { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };

private:
    struct Control
    {
        juce::Slider& slider;
        TypedValue<float>& value;
    };

    std::vector<Control> getControls();
    void showStoredValues();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleSynthEditor)
};
