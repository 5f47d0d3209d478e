#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Where the text of a text field sits. */
namespace TextFieldLayout
{
    /** Indents a single-line field's text so that its line sits in the middle of the field's
        height (a juce::TextEditor puts it at the top); call after the field got its bounds. The
        indents are set only when they change, since setting them lays the text out again. */
    void centreTextVertically (juce::TextEditor& field, int leftIndent = 4);
}
