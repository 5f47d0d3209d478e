#pragma once

#include "model/StringParser.h"
#include "ui/frame/Dialog.h"

/**
    The "Invalid Input" dialog: lists one example of each accepted text form, in
    the template's order, under the line "Examples of valid input:". Both buttons
    only close it. It is 250 pixels wide and 60 pixels high per line of its list,
    the header included. Show it in a Dialog::Overlay through the main component's
    showOverlay (see showAllowedUserInputs). Message thread only.
*/
template <typename... Parsers>
class AllowedUserInputsDialog : public Dialog
{
public:
    AllowedUserInputsDialog()
        : Dialog ("Invalid Input", "OK", "Cancel")
    {
        (parsers.push_back (std::make_unique<Parsers>()), ...);

        addAndMakeVisible (examplesEditor);
        examplesEditor.setEnabled (false);
        examplesEditor.setMultiLine (true, true);
        examplesEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);

        juce::StringArray lines { "Examples of valid input:\n" };

        for (const auto& parser : parsers)
            lines.add (parser->getDescription());

        examplesEditor.setText (lines.joinIntoString ("\n"), false);
        setSize (250, 60 * lines.size());
    }

    void resized() override
    {
        Dialog::resized();
        examplesEditor.setBounds (15, 45, juce::jmax (getWidth() - 30, 0), juce::jmax (getHeight() - 90, 0));
    }

    std::vector<std::unique_ptr<StringParser>> parsers;
    juce::TextEditor examplesEditor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AllowedUserInputsDialog)
};

using PitchInputDialog = AllowedUserInputsDialog<Cents, Ratio, EDO, Expression, Number>;
using PeriodInputDialog = AllowedUserInputsDialog<Cents, Number, Ratio, Expression>;

/** Shows the dialog over the window of the main component that holds the component;
    does nothing for a component outside one. */
void showDialogFor (juce::Component& component, std::unique_ptr<Dialog> dialog);
