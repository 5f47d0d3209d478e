#pragma once

#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>
#include "engine/MessageThreadWaker.h"
#include "model/ChangeBatch.h"
#include "model/TuningData.h"
#include "ui/frame/CustomLookAndFeel.h"
#include "ui/views/PitchRow.h"

/**
    The list of the scale editor: one PitchRow per pitch of one tuning's scale,
    stacked in ascending order of value (pitches whose value is no usable ratio,
    such as a new empty one, go last in the order they had) and numbered from 1.

    Rows come and go with the "Pitch" children of the scale node; every property
    change under the scale or the mapping re-sorts them, the period's included. A
    change made inside a ChangeBatch (a load, an undo) only marks the list out of
    step: update() then gives the rows whose pitch went the pitches that have none,
    builds the rows still missing, drops the surplus ones, refreshes the rest and
    sorts and lays them out once, so that a load of a thousand pitches
    is not sorted and laid out a thousand times. A row whose pitch is
    sounding on the given keyboard state is outlined: the note callbacks, which may
    run on the audio thread, only wake the message thread, which then updates the outlines
    (nothing polls while no note changes).
    The list is a keyboard-focus container, so moving the focus from row to row
    stays among the rows' labels. A row shows its X while the pointer is over it;
    while one of the labels is being edited, JUCE holds the pointer's events back
    from every other row (the label is modal), so the list then follows the
    pointer itself and keeps the rows' X true. Message thread only, apart from
    the note callbacks.
*/
class PitchRows : public juce::Component,
                  private juce::ValueTree::Listener,
                  private juce::MidiKeyboardState::Listener
{
public:
    PitchRows (TuningData& tuning, juce::MidiKeyboardState& keyboardState);
    ~PitchRows() override;

    /** Sorts the rows by value (stable) and renumbers them; resized() then places them. */
    void sort();

    /** Builds, inserts and shows the row of a "Pitch" node; other nodes are ignored. */
    void createPitchRow (juce::ValueTree& pitchNode);

    /** After a change of the tuning: brings a list that a batch left out of step back into
        step with the scale (one row per pitch, sorted, laid out); nothing when it is in step.
        Rows whose pitch went show the new pitches rather than being deleted and built again. */
    void update();

    /** Whether changes made during a batch still wait for update(). */
    bool isOutOfStep() const noexcept { return outOfStep; }

    void resized() override;

    /** The height the list takes for its number of rows. */
    static int heightForRows (int numRows) noexcept { return numRows > 0 ? 33 * numRows - 1 : 0; }

    /** Outlines the rows of the sounding notes; runs on the message thread after each note event. */
    void updatePlayingRows();

    TuningData& tuning;
    ScaleData& scaleData;
    MappingData& mappingData;
    juce::MidiKeyboardState& keyboardState;
    std::vector<std::unique_ptr<PitchRow>> rows;
    std::atomic<bool> notesChanged { true };

private:
    /** Hears every pointer move in the program, held-back ones included. */
    struct PointerFollower : public juce::MouseListener
    {
        explicit PointerFollower (PitchRows& list) : owner (list) {}
        void mouseMove (const juce::MouseEvent&) override { owner.followPointer(); }
        PitchRows& owner;
    };

    MessageThreadWaker noteWaker { [this] { updatePlayingRows(); } };
    PointerFollower pointerFollower { *this };
    bool followingPointer = false;
    juce::Component::SafePointer<PitchRow> rowUnderPointer;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override;
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override;

    void updateHeight();
    void editingChanged();
    void followPointer();
    PitchRow* findRowUnderPointer() const;
    PitchRow* rowOfEditor (juce::Component* focused) const;
    std::shared_ptr<PitchData> makePitch (const juce::ValueTree& pitchNode);
    std::unique_ptr<PitchRow> makeRow (const juce::ValueTree& pitchNode);
    static std::unique_ptr<PitchRow> takeRowOf (std::vector<std::unique_ptr<PitchRow>>& candidates,
                                                const juce::ValueTree& pitchNode, size_t& next);
    void removeRows (std::vector<std::unique_ptr<PitchRow>>& surplus);
    void refreshRowsOf (const juce::ValueTree& node, const juce::Identifier& property);
    void synchronise();

    bool outOfStep = false;
    CustomLookAndFeel rowsLook;   // the rows' label colours (RowLook::styleLook)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchRows)
};
