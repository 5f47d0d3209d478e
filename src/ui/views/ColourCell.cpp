/*
 * Plays the cell's note on the shared keyboard state while the mouse is held and keeps it in
 * playingNote, so that the mouse-up, setNote and the destructor can each end it and a note is
 * never turned off twice.
 */
#include "ui/views/ColourCell.h"

ColourCell::ColourCell (juce::MidiKeyboardState& state, int noteToPlay, juce::Colour colourToShow)
    : keyboardState (state), note (noteToPlay), colour (colourToShow)
{
}

ColourCell::~ColourCell()
{
    release();
}

void ColourCell::setNote (int newNote, juce::Colour newColour)
{
    // When the row's note stays the same, a note held on it keeps sounding.
    if (newNote != note)
        release();

    note = newNote;
    colour = newColour;
    repaint();
}

void ColourCell::paint (juce::Graphics& g)
{
    juce::Path tab;
    tab.addRoundedRectangle (1.0f, 1.0f, (float) getWidth() - 1.0f, (float) getHeight() - 2.0f, 5.0f, 5.0f,
                             true, false, true, false);
    g.setColour (colour.darker (0.3f));
    g.fillPath (tab);
}

void ColourCell::mouseDown (const juce::MouseEvent&)
{
    // A note still held is ended before the new one starts, so a second press never leaves one
    // stuck.
    release();
    playingNote = note;
    keyboardState.noteOn (1, note, 1.0f);
}

void ColourCell::mouseUp (const juce::MouseEvent&)
{
    release();
}

void ColourCell::release()
{
    if (playingNote < 0)
        return;

    keyboardState.noteOff (1, playingNote, 1.0f);
    playingNote = -1;
}
