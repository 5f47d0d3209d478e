#include "model/TuningData.h"

#include "model/ChangeBatch.h"
#include "model/IDs.h"
#include "model/ListenerCalls.h"
#include "model/TunerTextCache.h"

namespace
{
    constexpr int blackKeyMask = 0x54A;
    constexpr int whiteKeyIndexOfPitchClass[12] = { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };

    int positiveModulo (int value, int divisor) noexcept
    {
        const auto remainder = value % divisor;
        return remainder < 0 ? remainder + divisor : remainder;
    }
}

TuningData::TuningData (juce::ValueTree tuningNode, juce::UndoManager* undoManagerToUse)
    : TreeWrapperBase (std::move (tuningNode), undoManagerToUse),
      dirty (state, IDs::dirty, undoManager, false),
      rootNote (state, IDs::rootNote, undoManager, 69),
      rootNoteLearning (state, IDs::rootNoteLearning, nullptr, false),
      rootFrequency (state, IDs::rootFrequency, undoManager, 440.0),
      rootFreqLearning (state, IDs::rootFreqLearning, nullptr, false),
      ignoreBlackKeys (state, IDs::ignoreBlackKeys, undoManager, false),
      // Created without undo: undoing must never leave a tuning without its scale or mapping.
      scale (state.getOrCreateChildWithName (IDs::Scale, nullptr), undoManager),
      mapping (state.getOrCreateChildWithName (IDs::Mapping, nullptr), undoManager)
{
    // A loaded tree (file, database, state blob) may hold pitches without identity; give it to
    // them now, before listening, so that no later read has to write it.
    PitchData::giveMissingUuids (scale.state);
    state.addListener (this);
}

TuningData::~TuningData()
{
    state.removeListener (this);
}

bool TuningData::isBlackKey (int midiNote) noexcept
{
    return midiNote >= 0 && ((blackKeyMask >> (midiNote % 12)) & 1) != 0;
}

//==============================================================================
void TuningData::reportChange()
{
    ++changeCount;
    callInRegistrationOrder (tuningListeners, [] (TuningListener& l) { l.tuningChanged(); });
}

void TuningData::markDirty()
{
    if (changeAlreadySaved)
        return;

    // While the undo manager replays a transaction, the dirty flag is restored by
    // that same transaction; writing it here would be refused by the undo manager
    // anyway and would leave an undone tuning marked dirty without it.
    if (undoManager != nullptr && undoManager->isPerformingUndoRedo())
        return;

    dirty = true;
}

void TuningData::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // A pitch receiving the uuid it lacked is being read, not edited.
    if (property == IDs::uuid && PitchData::isAssigningMissingUuid())
        return;

    reportChange();

    // Waiting for a note to learn the root from is no edit: only the learned root is.
    if (node == state && (property == IDs::dirty || property == IDs::rootNoteLearning || property == IDs::rootFreqLearning))
        return;

    markDirty();
}

void TuningData::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    reportChange();
    markDirty();
}

void TuningData::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    reportChange();
    markDirty();
}

void TuningData::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    reportChange();
    markDirty();
}

//==============================================================================
void TuningData::setState (const TuningData& other)
{
    // Copying a tuning onto its own node would first clear the pitches and keys it
    // is about to copy; the content is already equal, so only the load is reported.
    // A wrapper over an invalid node has nothing to copy into. The copy is one batch,
    // so what derives from the tuning is rebuilt once, before the load is reported.
    if (state.isValid() && other.state != state)
    {
        const ChangeBatch batch;
        rootNote = other.rootNote.get();
        state.removeProperty (IDs::rootNoteLearning, nullptr);
        rootFrequency = other.rootFrequency.get();
        state.removeProperty (IDs::rootFreqLearning, nullptr);
        ignoreBlackKeys = other.ignoreBlackKeys.get();
        scale.setState (other.scale);
        copyMappingFrom (other);
        dirty = other.dirty.get();
    }

    callInRegistrationOrder (tuningListeners, [] (TuningListener& l) { l.tuningLoaded(); });
}

void TuningData::copyMappingFrom (const TuningData& other)
{
    mapping.modeEnabled = other.mapping.modeEnabled.get();

    auto& mappingNode = mapping.state;

    if (! mappingNode.isValid())
        return;

    for (auto i = mappingNode.getNumChildren(); --i >= 0;)
        mappingNode.removeChild (i, undoManager);

    for (const auto& key : other.mapping.state)
        mappingNode.appendChild (key.createCopy(), undoManager);
}

bool TuningData::isUnsaved() const
{
    return dirty.get() || scale.id.get().isEmpty();
}

//==============================================================================
int TuningData::getRootNoteSnapped() const
{
    auto root = rootNote.get();

    if (ignoreBlackKeys.get() && isBlackKey (root))
        ++root;

    return juce::jlimit (0, 127, root);
}

int TuningData::getRootStepIndex() const
{
    const auto root = getRootNoteSnapped();

    if (! ignoreBlackKeys.get())
        return root;

    return 7 * (root / 12) + whiteKeyIndexOfPitchClass[root % 12];
}

int TuningData::nextMappedNote (int midiNote) const
{
    return (ignoreBlackKeys.get() && isBlackKey (midiNote + 1)) ? midiNote + 2 : midiNote + 1;
}

std::array<std::optional<int>, 128> TuningData::getScaleIndexesPerNote (TunerTextCache* textCache) const
{
    std::array<std::optional<int>, 128> indexes {};

    // Read from the nodes, in n log n: this runs after every change of the current tuning, and
    // wrappers per pitch with a search of the list per pitch grew with the square of its size.
    const auto values = textCache != nullptr ? textCache->readPitchValues (scale.state) : scale.getPitchValues();

    if (values.empty())
        return indexes;

    // What the k-th visited key from note 0 plays, for k measured from the root.
    std::vector<std::optional<int>> pitchOfStep;

    if (mapping.modeEnabled.get())
    {
        pitchOfStep = textCache != nullptr ? textCache->readPitchPositionOfEachKey (mapping.state, scale.state)
                                           : mapping.getPitchPositionOfEachKey (scale.state);
    }
    else
    {
        for (auto position : ScaleData::getOrderByValue (values))
            pitchOfStep.emplace_back (position);
    }

    if (pitchOfStep.empty())
        return indexes;

    const auto period = (int) pitchOfStep.size();
    const auto rootStep = getRootStepIndex();
    int visitedBefore = 0;

    for (int note = 0; note < 128; note = nextMappedNote (note))
        indexes[(size_t) note] = pitchOfStep[(size_t) positiveModulo (visitedBefore++ - rootStep, period)];

    return indexes;
}

int TuningData::getPeriodKeyCount() const
{
    const auto& node = mapping.modeEnabled.get() ? mapping.state : scale.state;
    const auto& type = mapping.modeEnabled.get() ? IDs::Key : IDs::Pitch;
    int count = 0;

    for (const auto& child : node)
        if (child.hasType (type))
            ++count;

    return juce::jmax (1, count);
}

juce::Array<int> TuningData::getRootOctaveNotes() const
{
    juce::Array<int> notes;
    auto note = getRootNoteSnapped();

    for (int i = getPeriodKeyCount(); --i >= 0;)
    {
        notes.add (note);
        note = nextMappedNote (note);
    }

    return notes;
}

juce::Range<int> TuningData::getRootOctaveRange() const
{
    const auto notes = getRootOctaveNotes();

    if (notes.isEmpty())
        return {};

    const auto start = notes.getFirst();
    const auto end = juce::jmax (start, juce::jmin (notes.getLast() + 1, 127));
    return { start, end };
}
