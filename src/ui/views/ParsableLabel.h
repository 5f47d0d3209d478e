#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "model/StringParser.h"

/**
    An editable label that checks every committed text against a list of accepted
    text forms (the StringParser types of the template's list, tried in order).

    When an edit commits a text that none of the forms accepts, the label puts back
    the text it showed when its editor opened, without notification; isTextValid
    then tells the owner's onTextChange (which JUCE runs after the label's
    listeners) whether the text is usable. The forms' strict tests also refuse
    texts whose value is no usable ratio ("1/0", "=1/0"), so nothing infinite or
    NaN gets past a label. Message thread only.
*/
template <typename... Parsers>
class ParsableLabel : public juce::Label,
                      private juce::Label::Listener
{
public:
    ParsableLabel() : juce::Label ({}, {})
    {
        addListener (this);
    }

    ~ParsableLabel() override
    {
        removeListener (this);
    }

    /** Whether a text has one of the accepted forms and gives a usable value. */
    static bool accepts (const juce::String& text)
    {
        return Parser<Parsers...>().accepts (text);
    }

    using juce::Label::editorShown;

    bool isTextValid = false;
    juce::String textBeforeEdit;

private:
    void editorShown (juce::Label*, juce::TextEditor&) override
    {
        textBeforeEdit = getText();
    }

    void labelTextChanged (juce::Label*) override
    {
        isTextValid = accepts (getText());

        if (! isTextValid)
            setText (textBeforeEdit, juce::dontSendNotification);
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParsableLabel)
};

/** The pitch forms and the period forms of the scale editor. */
using PitchLabel = ParsableLabel<Cents, Ratio, EDO, Expression, Number>;
using PeriodLabel = ParsableLabel<Number, Ratio, Cents, Expression>;
