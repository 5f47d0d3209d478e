#pragma once

#include <atomic>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/MessageThreadWaker.h"
#include "model/RootData.h"
#include "ui/views/RebuildWhenShown.h"

class KelvaraStudioAudioProcessor;

/**
    The Table tab: all 128 MIDI notes under the current tuning, one row each: a colour cell that
    plays the note, the note number and name, the frequency, the cents from the root frequency,
    the pitch's text and the ratio to the root frequency. Rows of sounding notes (from any source
    that reaches the processor's keyboard state) are outlined in their pitch colour.

    A tuning change rebuilds the rows on the next turn of the message loop, so a burst of changes
    (a scale load) costs one rebuild. The keyboard state calls its listeners on the audio thread
    for incoming notes, so those callbacks only wake the message thread, which repaints the
    table (nothing polls while no note changes).
*/
class TableTab : public juce::Component,
                 private juce::TableListBoxModel,
                 private juce::MidiKeyboardState::Listener,
                 private RootData::CurrentTuningListener,
                 private juce::AsyncUpdater
{
public:
    explicit TableTab (KelvaraStudioAudioProcessor& processor);
    ~TableTab() override;

    /** One note of the table. A note without pitch has only its number and name. */
    struct Row
    {
        int note = 0;
        juce::String name;
        juce::Colour colour;
        juce::String frequency;
        juce::String cents;
        juce::String expression;
        juce::String ratio;
    };

    /** Rebuilds the rows from the current tuning now. */
    void update();

    /** The rows for the current tuning of a root state: 128 of them, or none for a scale
        without pitches. */
    static std::vector<Row> makeRows (RootData& rootData);

    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                              juce::Component* existingComponentToUpdate) override;

    enum ColumnIds
    {
        colourColumn = 1,
        midiColumn,
        nameColumn,
        frequencyColumn,
        centsColumn,
        expressionColumn,
        ratioColumn
    };

    RootData& rootData;
    juce::MidiKeyboardState& keyboardState;
    juce::TableListBox table;
    std::vector<Row> rows;

private:
    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override;
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override;
    void currentTuningChanged() override;
    void handleAsyncUpdate() override;
    void repaintAfterNoteChange();

    juce::String getCellText (const Row& row, int columnId) const;

    std::atomic<bool> notesChanged { false };
    MessageThreadWaker noteWaker { [this] { repaintAfterNoteChange(); } };
    RebuildWhenShown rowsRebuild { *this, [this] { update(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableTab)
};
