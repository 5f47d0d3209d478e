#pragma once

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>
#include "model/TuningData.h"
#include "ui/views/PitchRow.h"

/**
    The list of the scale editor: one PitchRow per pitch of one tuning's scale,
    stacked in ascending order of value (pitches whose value is no usable ratio,
    such as a new empty one, go last in the order they had) and numbered from 1.

    Rows come and go with the "Pitch" children of the scale node; every property
    change under the scale or the mapping re-sorts them. A row whose pitch is
    sounding on the given keyboard state is outlined: the note callbacks, which may
    run on the audio thread, only raise a flag that a 50 ms timer reads.
    The list is a keyboard-focus container, so moving the focus from row to row
    stays among the rows' labels. Message thread only, apart from the note callbacks.
*/
class PitchRows : public juce::Component,
                  private juce::ValueTree::Listener,
                  private juce::MidiKeyboardState::Listener,
                  private juce::Timer
{
public:
    PitchRows (TuningData& tuning, juce::MidiKeyboardState& keyboardState);
    ~PitchRows() override;

    /** Sorts the rows by value (stable) and renumbers them; resized() then places them. */
    void sort();

    /** Builds, inserts and shows the row of a "Pitch" node; other nodes are ignored. */
    void createPitchRow (juce::ValueTree& pitchNode);

    void resized() override;

    /** The height the list takes for its number of rows. */
    static int heightForRows (int numRows) noexcept { return numRows > 0 ? 33 * numRows - 1 : 0; }

    /** Runs the highlight update now (tests; the timer runs it every 50 ms after a note event). */
    void updatePlayingRows() { timerCallback(); }

    TuningData& tuning;
    ScaleData& scaleData;
    MappingData& mappingData;
    juce::MidiKeyboardState& keyboardState;
    std::vector<std::unique_ptr<PitchRow>> rows;
    std::atomic<bool> notesChanged { true };

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override;
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override;

    void timerCallback() override;

    void updateHeight();
    PitchRow* rowOfEditor (juce::Component* focused) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchRows)
};
