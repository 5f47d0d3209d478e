/*
 * Draws no box at all and stretches the text label over the whole combo box, right-aligned.
 */
#include "ui/views/MiniComboboxLookAndFeel.h"

void MiniComboboxLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
}

void MiniComboboxLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (box.getLocalBounds());
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::right);
}
