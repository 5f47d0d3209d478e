#pragma once

#include "model/IDs.h"
#include "model/TreeWrapperBase.h"
#include "model/TypedValue.h"

/**
    Wrapper of one "Pitch" node of a scale: the pitch text as typed, an optional name, and a uuid
    that custom key mappings refer to.

    Wrappers are made on demand (ScaleData::getPitches) and do not listen to their node. Pitches
    get their uuid when they are created or loaded (giveMissingUuids); wrapping a node that still
    has none gives it one as well, so every pitch ever wrapped has an identity. That write is part
    of reading, not an edit: it records no undo step and does not mark the tuning dirty.
    getValue() caches the ratio per pitch text (and, for an EDO step, per period text), so a kept
    wrapper follows edits of its text and of the scale's period. Message thread only.
*/
class PitchData : public TreeWrapperBase
{
public:
    PitchData (juce::ValueTree pitchNode, juce::UndoManager* undoManagerToUse);
    ~PitchData() override = default;

    /** The frequency ratio that the pitch text denotes (an EDO step is the period raised to the
        step's fraction of it); 0 for an empty or non-numeric text. */
    double getValue();

    /** The ratio a pitch text denotes in a scale whose EDO steps divide periodOfSteps; the one
        conversion shared by the wrapper and by readers that walk the nodes themselves. */
    static double getValueOfText (const juce::String& text, double periodOfSteps);

    /** The ratio of the period that a scale node's EDO steps divide: its period text, or the
        default period for a missing or blank one. */
    static double getPeriodOfSteps (const juce::ValueTree& scaleNode);

    /** Removes the node from its scale through the undo manager; a pitch without parent is left alone. */
    void removeFromScale();

    /** Gives a "Pitch" node that lacks a uuid (or has the null one) a fresh one, without undo and
        as part of a read (see isAssigningMissingUuid): for pitches being created or loaded. Nodes
        of other types are left alone. */
    static void giveUuidIfMissing (juce::ValueTree pitchNode);

    /** giveUuidIfMissing for every child of a "Scale" node. */
    static void giveMissingUuids (juce::ValueTree scaleNode);

    /** True while a wrapper writes the uuid that a pitch lacked: tuning listeners treat that write
        as part of a read, not as a change of the tuning. */
    static bool isAssigningMissingUuid() noexcept;

    TypedValue<juce::String> name;
    TypedValue<juce::String> expression;
    TypedValue<juce::Uuid> uuid;

private:
    struct ScopedMissingUuidAssignment
    {
        ScopedMissingUuidAssignment() noexcept;
        ~ScopedMissingUuidAssignment();
        const bool wasAssigning;
    };

    juce::String cachedExpression, cachedPeriod;
    double cachedValue = 0.0;
};
