#pragma once

#include <array>
#include <optional>

#include "model/MappingData.h"
#include "model/ScaleData.h"
#include "model/TreeWrapperBase.h"
#include "model/TypedValue.h"

class TunerTextCache;

/**
    One "Tuning" node: a scale, a key mapping, the root that anchors the scale on
    the MIDI keyboard, two transient learning flags and a dirty flag.

    The wrapper listens to its whole subtree. Every change below it is reported to
    the tuning listeners and marks the tuning dirty through the undo manager, so
    undoing a change also undoes the dirty flag it raised; the learning flags, which
    only wait for a played note, are reported but mark nothing. setState() copies
    another tuning in as one "load". The mapping queries (which pitch each MIDI
    note plays, where the root sits) are what the frequency table, the keyboards
    and the views build on.

    Over a new empty "Tuning" tree every property reads its default; the "Scale"
    and "Mapping" children are created (without undo) when missing. Over an
    invalid tree nothing is created, reads give defaults and writes do nothing.
    Message thread only.
*/
class TuningData : public TreeWrapperBase,
                   private juce::ValueTree::Listener
{
public:
    /** Told of every change inside the tuning, and once at the end of setState(). */
    class TuningListener
    {
    public:
        virtual ~TuningListener() = default;
        virtual void tuningChanged() = 0;
        virtual void tuningLoaded() = 0;
    };

    TuningData (juce::ValueTree tuningNode, juce::UndoManager* undoManagerToUse);
    ~TuningData() override;

    /** Copies another tuning into this one through this tuning's undo manager,
        then calls tuningLoaded() once. The learning flags are removed and the
        dirty flag ends as the source's. */
    void setState (const TuningData& other);

    /** For every MIDI note, the position (in stored order) of the pitch it plays,
        or nothing for an unmapped note. A caller that asks after every change may pass the
        text cache it keeps, so that only the texts that changed are read again. */
    std::array<std::optional<int>, 128> getScaleIndexesPerNote (TunerTextCache* textCache = nullptr) const;

    /** The root note moved off a black key when black keys are ignored, limited to 0..127. */
    int getRootNoteSnapped() const;

    /** The notes of the first period from the snapped root upwards, one per pitch
        (automatic mapping) or per key (custom mapping), at least one. Not limited to 127. */
    juce::Array<int> getRootOctaveNotes() const;

    /** From the first root-octave note to one past the last, capped at 127. */
    juce::Range<int> getRootOctaveRange() const;

    static bool isBlackKey (int midiNote) noexcept;

    /** What the tuning can tell by itself about being unsaved: it was changed since it was loaded
        or saved, or it is stored in no library (no row id: new, imported, or its row was deleted).
        The " *" marks ask StoredTuningCheck, which compares the tuning with its row (an undo past
        a Save clears the dirty flag while the row holds other content) and falls back on this
        only while the row cannot be read. */
    bool isUnsaved() const;

    /** Counts the changes reported to the tuning listeners: a reader that derived something
        from the tuning and noted the count knows whether it may be out of date. */
    juce::uint64 getChangeCount() const noexcept { return changeCount; }

    /** While one lives, changes of any tuning are reported to its listeners but leave its dirty
        flag as it is: for texts that the tuning's library row already holds (a renamed row), so
        that a saved tuning stays saved and an edited one keeps its mark. Message thread only. */
    struct ScopedChangeAlreadySaved : private juce::ScopedValueSetter<bool>
    {
        ScopedChangeAlreadySaved() : juce::ScopedValueSetter<bool> (changeAlreadySaved, true) {}
    };

    TypedValue<bool> dirty;
    TypedValue<int> rootNote;
    TypedValue<bool> rootNoteLearning;
    TypedValue<double> rootFrequency;
    TypedValue<bool> rootFreqLearning;
    TypedValue<bool> ignoreBlackKeys;
    ScaleData scale;
    MappingData mapping;
    juce::ListenerList<TuningListener> tuningListeners;

private:
    static inline bool changeAlreadySaved = false;   // message thread only, like every tree access
    juce::uint64 changeCount = 0;

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    void reportChange();
    void markDirty();
    void copyMappingFrom (const TuningData& other);

    /** The root note in the units the mapping walk counts in: keys, or white keys only. */
    int getRootStepIndex() const;

    /** How many keys make up one period: the custom keys or the scale's pitches. */
    int getPeriodKeyCount() const;

    /** The next key of the walk over the keyboard: one up, or two when that would be a skipped black key. */
    int nextMappedNote (int midiNote) const;

    JUCE_DECLARE_NON_COPYABLE (TuningData)
};
