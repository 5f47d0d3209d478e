#pragma once

#include <functional>
#include <map>
#include <optional>

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include "model/RootData.h"

/**
    The colour of every MIDI note under the current tuning: the (dimmed) colour of
    the scale pitch the note plays, or fully transparent black for a note that plays
    no pitch. The map is empty while the current scale has no pitches.

    A scale load changes dozens of properties, each reported separately, so the
    colours are recomputed asynchronously: a burst of changes costs one recomputation
    and one onChange call. Readers use `colours` directly; a note missing from the map
    counts as having no colour (see hasColour()). Message thread only.
*/
class KeyColours : private RootData::CurrentTuningListener,
                   private juce::AsyncUpdater
{
public:
    explicit KeyColours (RootData& rootDataToUse);
    ~KeyColours() override;

    /** Recomputes the colours now and calls onChange (see the class comment for when). */
    void update();

    /** The note's colour, when it has one that is not fully transparent black. */
    std::optional<juce::Colour> getColour (int midiNote) const;

    /** Called after each recomputation that may have changed colours. */
    std::function<void()> onChange;

    RootData& rootData;
    std::map<int, juce::Colour> colours;

private:
    void currentTuningChanged() override;
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyColours)
};
