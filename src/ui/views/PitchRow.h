#pragma once

#include <functional>
#include <memory>
#include "model/ScaleData.h"
#include "ui/frame/DeleteButton.h"
#include "ui/frame/UIFonts.h"
#include "ui/views/Row.h"

/**
    One row of the scale editor: a tab with the row's number in the pitch's colour,
    the pitch text in a validated label, and an X that shows while the pointer is
    over the row and removes the pitch.

    An accepted text is written to the pitch through its undo manager; a refused one
    is put back by the label and the "Invalid Input" dialog lists the accepted forms.
    Leaving a row whose text is empty removes the pitch. Dragging the row (by its
    tab or its label) starts an internal drag with the row as source: the mapping
    keys read its pitch. Its list (PitchRows) tells it of changes of its pitch
    and of the period, and gives its label the row colours through its look.
    Message thread only.
*/
class PitchRow : public Row<Cents, Ratio, EDO, Expression, Number>
{
public:
    /** Return, Up and Down in a row's editor move the editor to the row below or above. There
        is no going round: Return on the last row only commits it (the focus stays on its label,
        with no editor open), and Up on the first row or Down on the last leaves the editor open
        as it is. */
    class LabelKeyListener : public juce::KeyListener
    {
    public:
        bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    };

    PitchRow (ScaleData& scale, std::shared_ptr<PitchData> pitch);
    ~PitchRow() override;

    /** Makes the row stand for another pitch (its list reuses the rows of pitches that went). */
    void showPitch (std::shared_ptr<PitchData> pitchToShow);

    /** Shows the pitch's text (unless it already does, so that an open editor stays open). */
    void updateLabel();

    /** The tab's colour: the pitch's place within the period as hue; grey for an empty text. */
    void updateColour();

    /** The same with the scale's period ratio already read, for a list refreshing all its rows. */
    void updateColour (double periodRatio);

    /** The X that removes the pitch (made on first use; hidden until the pointer is over the row). */
    DeleteButton& getDeleteButton();

    /** Shows the X exactly while the pointer is over the row and its label is not being edited.
        The row calls it on its own mouse events; its list also calls it while JUCE holds those
        events back (see PitchRows). */
    void updateDeleteButton();

    /** Called when the row's label editor opens or closes (before a row emptied by the edit
        removes its pitch). */
    std::function<void()> onEditingChanged;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void moved() override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    ScaleData& scaleData;
    std::shared_ptr<PitchData> pitch;
    int number = 0;
    bool isBeingRemoved = false;
    LabelKeyListener labelKeyListener;
    bool isPlaying = false;

private:
    void textChanged();
    void editorHidden();
    void deleteClicked();
    void placeDeleteButton();

    std::unique_ptr<DeleteButton> deleteButton;

    juce::SharedResourcePointer<UIFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchRow)
};
