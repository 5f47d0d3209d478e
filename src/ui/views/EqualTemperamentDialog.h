#pragma once

#include "ui/frame/Dialog.h"

/**
    Asks for the number of divisions and the size of the octave of a new equal
    temperament. "Create" is enabled only while the size of the octave is a period
    text whose ratio is greater than 1; the error line shows while it is not and
    the field is not empty.
*/
class EqualTemperamentDialog : public Dialog
{
public:
    EqualTemperamentDialog();

    void resized() override;

    /** The number of divisions typed: its leading digits, 0 when there are none. */
    int getDivisions() const;

    /** Whether a size-of-octave text may be used: a period form with a ratio above 1. */
    static bool isValidOctave (const juce::String& text);

    juce::Label divisionsLabel { {}, "Number of divisions:" };
    juce::TextEditor divisionsEditor;
    juce::Label octaveLabel { {}, "Size of octave:" };
    juce::TextEditor octaveEditor;
    juce::Label errorLabel { {}, "Size of octave must be greater than 1" };

private:
    void validateOctave();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqualTemperamentDialog)
};
