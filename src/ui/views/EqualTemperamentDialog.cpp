/*
 * Builds two labelled fields and a hidden error line, and checks the octave text again on every
 * edit so that the confirm button and the error line follow it. The divisions field takes at most
 * three digits and starts at 12, the octave field at 2.
 */
#include "ui/views/EqualTemperamentDialog.h"

#include "ui/views/TextFieldLayout.h"

#include "model/StringParser.h"
#include "ui/frame/UIColours.h"

#include <cmath>

EqualTemperamentDialog::EqualTemperamentDialog()
    : Dialog ("New Equal Temperament", "Create", "Cancel")
{
    for (auto* label : { &divisionsLabel, &octaveLabel })
    {
        addAndMakeVisible (*label);
        label->setJustificationType (juce::Justification::centredRight);
    }

    addChildComponent (errorLabel);
    errorLabel.setJustificationType (juce::Justification::centred);
    errorLabel.setColour (juce::Label::textColourId, UIColours::warningIconBackgroundRed);

    for (auto* field : { &divisionsEditor, &octaveEditor })
    {
        addAndMakeVisible (*field);
        field->setSelectAllWhenFocused (true);
        // Return and Escape are not taken by the fields, so they are left for the dialog to
        // handle.
        field->setEscapeAndReturnKeysConsumed (false);
    }

    divisionsEditor.setInputRestrictions (3, "0123456789");
    divisionsEditor.setText ("12", false);
    octaveEditor.setText ("2", false);
    octaveEditor.onTextChange = [this] { validateOctave(); };

    setSize (400, 180);
}

int EqualTemperamentDialog::getDivisions() const
{
    return divisionsEditor.getText().initialSectionContainingOnly ("0123456789").getIntValue();
}

bool EqualTemperamentDialog::isValidOctave (const juce::String& text)
{
    // Built on the first call and shared by every later one; the text must match one of these
    // forms before its value is worked out.
    static const Parser<Ratio, Cents, Expression, Number> periodForms;

    if (! periodForms.accepts (text))
        return false;

    const auto ratio = getPeriodFromMathString (text);
    // Infinity and NaN are refused as well as any ratio of 1 or less, so an octave of exactly 1
    // disables Create.
    return std::isfinite (ratio) && ratio > 1.0;
}

void EqualTemperamentDialog::validateOctave()
{
    const auto text = octaveEditor.getText();
    const bool valid = isValidOctave (text);
    confirmButton.setEnabled (valid);
    // An empty field disables the button without showing the error.
    errorLabel.setVisible (! valid && text.isNotEmpty());
}

void EqualTemperamentDialog::resized()
{
    Dialog::resized();

    const int x = contentArea.getX(), y = contentArea.getY(), w = contentArea.getWidth(), h = contentArea.getHeight();

    // Rows shrink with a short content area: the first takes at most 30 pixels, and the error line
    // gets only the height left below the second row, held between 0 and 30 so that it is never
    // negative.
    const int firstHeight = juce::jmin (h, 30);
    divisionsLabel.setBounds (x, y, w / 2, firstHeight);
    divisionsEditor.setBounds (x + w / 2, y, 100, firstHeight);

    const int secondTop = y + firstHeight + 5;
    octaveLabel.setBounds (x, secondTop, w / 2, 30);
    octaveEditor.setBounds (x + w / 2, secondTop, 100, 30);

    const int errorTop = secondTop + 35;
    errorLabel.setBounds (x, errorTop, w, juce::jlimit (0, 30, y + h - errorTop));

    for (auto* field : { &divisionsEditor, &octaveEditor })
        TextFieldLayout::centreTextVertically (*field);
}
