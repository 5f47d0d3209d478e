#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The first cell of a row of the table tab: the note's pitch colour, darkened, as a tab with
    rounded left corners. Pressing it plays the note on the keyboard state (channel 1, full
    velocity) until the mouse is released; a note without pitch shows nothing but still plays.
*/
class ColourCell : public juce::Component
{
public:
    ColourCell (juce::MidiKeyboardState& keyboardState, int note, juce::Colour colour);
    ~ColourCell() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Points the cell at another row's note. A note the cell is playing is ended first: the
        table reuses cells for other rows while they scroll. */
    void setNote (int newNote, juce::Colour newColour);

    juce::MidiKeyboardState& keyboardState;
    int note;
    juce::Colour colour;

private:
    void release();

    int playingNote = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourCell)
};
