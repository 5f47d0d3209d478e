#pragma once

#include <array>
#include <functional>
#include <optional>

#include "model/RootData.h"
#include "ui/frame/MPENotesView.h"
#include "ui/views/LatticePoints.h"
#include "ui/views/RebuildWhenShown.h"

class KelvaraStudioAudioProcessor;

/**
    The current scale's rational pitches on the prime lattice (see LatticePoints): grey lines for
    the prime steps and the paths between groups, a coloured dot and the pitch text per point, a
    notice when some pitches have no point, and a marker for every sounding note on the point of
    its pitch. A click on a point plays that pitch on the processor's MPE instrument.

    Every point remembers the pitch it came from, so clicks and markers find the right point
    whatever the stored order of the pitches and whichever pitches could not be placed.

    The lattice is recomputed from the tree after every change of the current tuning (and of any
    scale or pitch under the root node). A scale load changes every pitch one by one, so the
    changes are gathered and computed once on the next turn of the message loop. The points are
    kept centred on the view, and the view grows (never shrinks) until every point lies well
    inside it, so that the viewport around it can scroll to all of them. Message thread only;
    the note callbacks of the base come from whichever thread drives the instrument.
*/
class LatticeView : private juce::ValueTree::Listener,
                    private RootData::CurrentTuningListener,
                    public MPENotesView,
                    private juce::AsyncUpdater
{
public:
    explicit LatticeView (KelvaraStudioAudioProcessor& processor);
    ~LatticeView() override;

    /** Recomputes the points and lines from the current tuning and the view's size now. */
    void calculateLattice();

    /** The note a click on the point at this index plays: the key of the root octave (up to 127)
        that sounds the point's pitch, else the key nearest the root that does; nothing when no
        key sounds it. */
    std::optional<int> getNoteForPoint (size_t pointIndex) const;

    /** The index of the first point within 12 pixels (in both axes) of the place, if any. */
    std::optional<size_t> findPointAt (juce::Point<int> place) const;

    /** Whether some pitches of the scale have no point (not rational, or too large). */
    bool hasUnplacedPitches() const noexcept { return numberOfPitches > lattice.points.size(); }

    juce::Point<float> getNotePosition (const juce::MPENote& note) override;
    juce::Colour getNoteColour (const juce::MPENote& note) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Called after every computation, when the view may need another size; true when the
        computation follows a load or a switch of the current tuning (a new scale), false
        after an edit of the scale shown. */
    std::function<void (bool newScale)> onLatticeCalculated;

    LatticePoints lattice;
    unsigned latticeScale = 3;
    juce::Path latticePath;
    RootData& rootData;

    /** The text shown above the lattice when some pitches have no point. */
    static constexpr const char* unplacedNotice
        = "Non-rational or very large ratio intervals are not currently supported in the lattice";

    /** The fixed values of a click, on the instrument's 14-bit scale. */
    static constexpr int clickChannel = 2;
    static constexpr int clickVelocity = 12872;      // 7-bit 100
    static constexpr int releaseVelocity = 128;      // 7-bit 1

private:
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void currentTuningChanged() override;
    void currentTuningLoaded() override;
    void handleAsyncUpdate() override;

    /** Centres the points on the view and grows the view until they all fit. */
    void layoutLattice();

    /** The point of the pitch a MIDI note plays, if it has one. */
    const LatticePoint* findPointForNote (int midiNote) const;

    void releaseHeldNote();

    size_t numberOfPitches = 0;
    bool newScalePending = false;   // a load since the last computation
    mutable std::optional<std::array<std::optional<int>, 128>> pitchIndexPerNote;   // read when first needed
    std::optional<int> heldNote;                                                    // the note a click is playing

    RebuildWhenShown latticeRebuild { *this, [this] { calculateLattice(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LatticeView)
};
