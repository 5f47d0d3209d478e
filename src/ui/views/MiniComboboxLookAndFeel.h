#pragma once

#include "ui/frame/CustomLookAndFeel.h"

/**
    The look of a combo box that shows only its current text, right-aligned, with
    no box and no arrow: a number inside a line of text (the prime limit beside
    "Prime Limit"). A click still opens the box's menu. Message thread only.
*/
class MiniComboboxLookAndFeel : public CustomLookAndFeel
{
public:
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
};
