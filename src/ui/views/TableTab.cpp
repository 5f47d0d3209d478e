/*
 * Lists all 128 MIDI notes with the current tuning's values in a table whose model is the tab
 * itself. makeRows computes every row's text and colour at once. update stores the rows and
 * refreshes the table, and refreshComponentForCell hands out read-only text editors and colour
 * cells built from them. Tuning changes are merged by the async updater and then requested from
 * rowsRebuild, whose callback is update. Note on and off set an atomic flag and wake the message
 * thread, which repaints once so paintRowBackground can outline sounding notes.
 */
#include "ui/views/TableTab.h"

#include <cmath>

#include "engine/KelvaraStudioAudioProcessor.h"
#include "engine/MidiKeyboardInputState.h"
#include "model/Tuner.h"
#include "ui/views/ColourCell.h"

namespace
{
    juce::MidiKeyboardState& keyboardStateOf (KelvaraStudioAudioProcessor& processor)
    {
        // Debug builds stop here if the processor has no MIDI input state; the tab keeps a
        // reference to that keyboard state for its whole life.
        jassert (processor.midiKeyboardInputState != nullptr);
        return processor.midiKeyboardInputState->keyboardState;
    }
}

TableTab::TableTab (KelvaraStudioAudioProcessor& processor)
    : rootData (processor.rootData),
      keyboardState (keyboardStateOf (processor)),
      table ({}, this)
{
    setName ("Table");
    addAndMakeVisible (table);

    struct Column { int id; const char* header; int width; };
    const Column columns[] = {
        { colourColumn, "", 25 },
        { midiColumn, "Midi", 50 },
        { nameColumn, "Name", 50 },
        { frequencyColumn, "Freq", 70 },
        { centsColumn, "Cents", 70 },
        { expressionColumn, "Expression", 70 },
        { ratioColumn, "Ratio", 70 },
    };

    constexpr int columnFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable
                        | juce::TableHeaderComponent::draggable | juce::TableHeaderComponent::appearsOnColumnMenu;

    for (const auto& column : columns)
        table.getHeader().addColumn (column.header, column.id, column.width, 0, -1, columnFlags);

    // Fills the rows before listening, so the table is complete from the start.
    update();
    keyboardState.addListener (this);
    rootData.addCurrentTuningListener (this);
}

TableTab::~TableTab()
{
    table.setModel (nullptr);   // the rows go before the table, which must not ask for them then
    keyboardState.removeListener (this);
    rootData.removeCurrentTuningListener (this);
    // Drops a queued update so that handleAsyncUpdate cannot run on a destroyed tab.
    cancelPendingUpdate();
}

//==============================================================================
std::vector<TableTab::Row> TableTab::makeRows (RootData& rootData)
{
    std::vector<Row> made;
    auto* tuning = rootData.currentTuning;

    if (tuning == nullptr)
        return made;

    const auto colours = tuning->scale.getPitchColours (false, true);

    if (colours.empty())
        return made;

    const auto pitches = tuning->scale.getPitches (false);
    const Tuner tuner (rootData);
    const auto indexes = tuning->getScaleIndexesPerNote();
    // Floored at 1 Hz so the ratio below never divides by zero or by a negative root.
    const auto rootFrequency = juce::jmax (tuning->rootFrequency.get(), 1.0);

    made.reserve (128);

    for (int note = 0; note < 128; ++note)
    {
        Row row;
        row.note = note;
        // Uses sharps and the octave, with middle C (note 60) named C3.
        row.name = juce::MidiMessage::getMidiNoteName (note, true, true, 3);
        // Keys without a pitch keep a transparent colour, so their sounding outline draws nothing
        // visible.
        row.colour = juce::Colours::transparentBlack;

        // indexes holds an optional scale index per note; keys it leaves empty get only a number
        // and a name.
        if (const auto index = indexes[(size_t) note])
        {
            const auto i = (size_t) *index;

            if (i < colours.size())
                row.colour = colours[i];

            if (i < pitches.size())
                row.expression = pitches[i]->expression.get();

            // A key whose pitch has no usable ratio has no frequency: its numbers stay empty
            // rather than showing 0 Hz and minus infinite cents.
            if (const auto frequency = tuner.getFrequencyForMidiNote (note, 1, 8192))
            {
                // Example: 440 Hz over a 220 Hz root gives ratio 2.000 and 1200.0 cents.
                const auto ratio = *frequency / rootFrequency;
                row.frequency = juce::String (*frequency, 3);
                row.ratio = juce::String (ratio, 3);
                row.cents = juce::String (1200.0 * std::log2 (ratio), 1);
            }
        }

        made.push_back (std::move (row));
    }

    return made;
}

void TableTab::update()
{
    // A direct rebuild makes any pending requested one unnecessary.
    rowsRebuild.cancel();
    rows = makeRows (rootData);
    table.updateContent();
    repaint();
}

void TableTab::currentTuningChanged()
{
    // Coalesces a burst of tuning changes into one handleAsyncUpdate on the message thread.
    triggerAsyncUpdate();
}

void TableTab::handleAsyncUpdate()
{
    // Hands the rebuild to rowsRebuild, whose callback is update.
    rowsRebuild.request();
}

//==============================================================================
void TableTab::handleNoteOn (juce::MidiKeyboardState*, int, int, float)
{
    // Audio thread for incoming notes: no allocation, no locks, just the flag.
    notesChanged.store (true);
    // The waker runs repaintAfterNoteChange on the message thread.
    noteWaker.wake();
}

void TableTab::handleNoteOff (juce::MidiKeyboardState*, int, int, float)
{
    notesChanged.store (true);
    noteWaker.wake();
}

void TableTab::repaintAfterNoteChange()
{
    // Clearing the flag here folds all note events since the last wake into one repaint.
    if (notesChanged.exchange (false))
        table.repaint();
}

//==============================================================================
void TableTab::resized()
{
    table.setBounds (10, 0, juce::jmax (0, getWidth() - 20), juce::jmax (0, getHeight()));
}

int TableTab::getNumRows()
{
    return (int) rows.size();
}

void TableTab::paintRowBackground (juce::Graphics& g, int rowNumber, int, int height, bool)
{
    // Row numbers equal note numbers, since makeRows builds the rows in note order from 0.
    if (! juce::isPositiveAndBelow (rowNumber, (int) rows.size()) || ! juce::isPositiveAndBelow (rowNumber, 128))
        return;

    // 0xffff is the mask of all 16 MIDI channels.
    if (! keyboardState.isNoteOnForChannels (0xffff, rowNumber))
        return;

    const auto width = (float) table.getHeader().getTotalWidth() - 1.0f;
    juce::Path outline;
    // Only the left corners are rounded; the outline spans the header's total width.
    outline.addRoundedRectangle (1.0f, 1.0f, width, (float) height - 2.0f, 5.0f, 5.0f, true, false, true, false);
    g.setColour (rows[(size_t) rowNumber].colour);
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

juce::String TableTab::getCellText (const Row& row, int columnId) const
{
    switch (columnId)
    {
        case midiColumn:        return juce::String (row.note);
        case nameColumn:        return row.name;
        case frequencyColumn:   return row.frequency;
        case centsColumn:       return row.cents;
        case expressionColumn:  return row.expression;
        // Reached by the ratio column; the colour column never asks for text.
        default:                return row.ratio;
    }
}

juce::Component* TableTab::refreshComponentForCell (int rowNumber, int columnId, bool, juce::Component* existing)
{
    if (! juce::isPositiveAndBelow (rowNumber, (int) rows.size()))
    {
        // The table owns the components it is given, so one that is no longer wanted is deleted
        // here.
        delete existing;
        return nullptr;
    }

    const auto& row = rows[(size_t) rowNumber];

    if (columnId == colourColumn)
    {
        // An existing component of the right type is reused; anything else is replaced.
        auto* cell = dynamic_cast<ColourCell*> (existing);

        if (cell == nullptr)
        {
            delete existing;
            cell = new ColourCell (keyboardState, row.note, row.colour);
        }

        // rowNumber doubles as the note number here.
        cell->setNote (rowNumber, row.colour);
        return cell;
    }

    auto* editor = dynamic_cast<juce::TextEditor*> (existing);

    if (editor == nullptr)
    {
        delete existing;
        editor = new juce::TextEditor();
        editor->setReadOnly (true);
        editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        // Read-only editors still let text be selected and copied; the selection is cleared when
        // focus leaves.
        editor->onFocusLost = [editor] { editor->setHighlightedRegion ({}); };
    }

    editor->setText (getCellText (row, columnId), true);
    return editor;
}
