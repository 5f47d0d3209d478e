/*
 * Tests TuningData, the wrapper over a Tuning tree. They cover six things: creating the Scale and
 * Mapping children, defaults on an invalid node, the dirty flag and listener reports every change
 * brings, undo of that flag, setState copying a whole tuning as one undo step, and mapping MIDI
 * notes to stored pitch positions in automatic and custom mode. Each test builds its own tree with
 * the tuningtest helpers and reads results only through the wrapper's getters or the tree itself.
 * Tests that register a listener remove it before the listener leaves scope.
 */
#include "model/TuningData.h"

#include "TuningTestTrees.h"

#include <gtest/gtest.h>

using namespace tuningtest;

namespace
{
// Keeps each callback's name in order, so a test can compare the exact sequence or count one kind
// with the recorder's count.
struct RecordingTuningListener : TuningData::TuningListener, CallRecorder
{
    void tuningChanged() override { calls.push_back ("changed"); }
    void tuningLoaded() override { calls.push_back ("loaded"); }
};

/** The index each note plays, or -1, for a compact comparison. */
int indexOf (const std::array<std::optional<int>, 128>& indexes, int note)
{
    // An unmapped note becomes -1, so "plays pitch 3" and "plays nothing" compare in one
    // EXPECT_EQ; note must lie in 0..127.
    return indexes[(size_t) note].value_or (-1);
}

int countMapped (const std::array<std::optional<int>, 128>& indexes)
{
    // 128 means every MIDI note plays some pitch, 0 means none does.
    return (int) std::count_if (indexes.begin(), indexes.end(), [] (const auto& entry) { return entry.has_value(); });
}
} // namespace

//==============================================================================
TEST (TuningData, EmptyTuningNodeGetsScaleThenMappingWithoutUndoAndReadsDefaults)
{
    juce::UndoManager undoManager;
    juce::ValueTree node (IDs::Tuning);
    // The undo manager is given, yet the children the constructor adds must not land in its
    // history.
    TuningData tuning (node, &undoManager);

    ASSERT_EQ (node.getNumChildren(), 2);
    EXPECT_TRUE (node.getChild (0).hasType (IDs::Scale));
    EXPECT_TRUE (node.getChild (1).hasType (IDs::Mapping));
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (tuning.scale.state, node.getChild (0));
    EXPECT_EQ (tuning.mapping.state, node.getChild (1));

    // Defaults of a fresh node: root A4 at 69 and 440 Hz, clean, no learning, automatic mapping.
    EXPECT_FALSE (tuning.dirty.get());
    EXPECT_EQ (tuning.rootNote.get(), 69);
    EXPECT_DOUBLE_EQ (tuning.rootFrequency.get(), 440.0);
    EXPECT_FALSE (tuning.rootNoteLearning.get());
    EXPECT_FALSE (tuning.rootFreqLearning.get());
    EXPECT_FALSE (tuning.ignoreBlackKeys.get());
    EXPECT_FALSE (tuning.mapping.modeEnabled.get());
}

TEST (TuningData, ExistingChildrenAreWrappedNotDuplicated)
{
    // makeTuningTree already holds a Scale and a Mapping, so the wrapper must reuse them and the
    // count stays at two.
    auto node = makeTuningTree ({ "3/2" });
    TuningData tuning (node, nullptr);

    EXPECT_EQ (node.getNumChildren(), 2);
    EXPECT_EQ (tuning.scale.getPitches (false).size(), 1u);
}

TEST (TuningData, InvalidNodeGivesDefaultsAndIgnoresWrites)
{
    juce::UndoManager undoManager;
    // An invalid tree: writes are dropped and every read falls back to its default.
    TuningData tuning (juce::ValueTree(), &undoManager);

    tuning.rootNote = 50;
    tuning.rootNoteLearning = true;

    EXPECT_EQ (tuning.rootNote.get(), 69);
    EXPECT_FALSE (tuning.scale.state.isValid());
    EXPECT_EQ (countMapped (tuning.getScaleIndexesPerNote()), 0);
    // With nothing mapped the root octave is just the default root, 69.
    EXPECT_EQ (tuning.getRootOctaveNotes(), juce::Array<int> ({ 69 }));

    TuningData source (makeTuningTree ({ "3/2" }), nullptr);
    // Copying into an invalid node must record no undo step.
    tuning.setState (source);
    EXPECT_FALSE (undoManager.canUndo());
}

//==============================================================================
TEST (TuningData, FirstChangeOfACleanTuningReportsTwiceThenOnce)
{
    juce::UndoManager undoManager;
    TuningData tuning (makeTuningTree ({ "3/2", "2/1" }), &undoManager);
    RecordingTuningListener listener;
    tuning.tuningListeners.add (&listener);

    tuning.rootFrequency = 432.0;
    // On a clean tuning the frequency write reports once, and the dirty flag turning true reports
    // a second time.
    EXPECT_EQ (listener.calls, (std::vector<std::string> { "changed", "changed" })); // the change, then dirty
    EXPECT_TRUE (tuning.dirty.get());

    listener.clear();
    // Dirty is already true, so only the root note change itself reports.
    tuning.rootNote = 60;
    EXPECT_EQ (listener.calls, (std::vector<std::string> { "changed" }));

    // Unregistered before the listener is destroyed at the end of the test.
    tuning.tuningListeners.remove (&listener);
}

TEST (TuningData, EveryKindOfChangeBelowTheTuningMarksItDirty)
{
    struct Case
    {
        const char* what;
        // Changes go through the wrapper or straight onto the tree with the undo manager; either
        // way the tuning must notice them.
        std::function<void (TuningData&, juce::UndoManager&)> change;
    };

    const Case cases[] = {
        { "pitch text", [] (TuningData& t, juce::UndoManager& um) { t.scale.state.getChild (0).setProperty (IDs::expression, "5/4", &um); } },
        { "scale period", [] (TuningData& t, juce::UndoManager&) { t.scale.period = "3/1"; } },
        { "pitch added", [] (TuningData& t, juce::UndoManager&) { t.scale.addEmptyPitch(); } },
        { "pitch removed", [] (TuningData& t, juce::UndoManager& um) { t.scale.state.removeChild (0, &um); } },
        { "pitches reordered", [] (TuningData& t, juce::UndoManager& um) { t.scale.state.moveChild (0, 1, &um); } },
        { "key added", [] (TuningData& t, juce::UndoManager& um) { t.mapping.state.appendChild (juce::ValueTree (IDs::Key), &um); } },
        { "mapping mode", [] (TuningData& t, juce::UndoManager&) { t.mapping.modeEnabled = true; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::UndoManager undoManager;
        TuningData tuning (makeTuningTree ({ "3/2", "2/1" }), &undoManager);
        RecordingTuningListener listener;
        tuning.tuningListeners.add (&listener);

        c.change (tuning, undoManager);

        EXPECT_TRUE (tuning.dirty.get());
        // At least the change and the dirty flag report; some changes report more than once.
        EXPECT_GE (listener.count ("changed"), 2);
        // Even changes written through wrappers without this manager leave the dirty flag write
        // undoable.
        EXPECT_TRUE (undoManager.canUndo()); // at least the dirty flag is undoable
        tuning.tuningListeners.remove (&listener);
    }
}

TEST (TuningData, WaitingToLearnTheRootIsReportedButIsNoEdit)
{
    // Both flags only mean "waiting for MIDI to set the root", so they are reported but are not
    // edits.
    for (const auto& flag : { IDs::rootNoteLearning, IDs::rootFreqLearning })
    {
        SCOPED_TRACE (flag.toString());
        juce::UndoManager undoManager;
        TuningData tuning (makeTuningTree ({ "3/2", "2/1" }), &undoManager);
        RecordingTuningListener listener;
        tuning.tuningListeners.add (&listener);

        for (const bool learning : { true, false })
        {
            // Written straight on the tree without undo, first true then false.
            tuning.state.setProperty (flag, learning, nullptr);
            EXPECT_FALSE (tuning.dirty.get());
            EXPECT_FALSE (undoManager.canUndo());
        }

        // One report per write, two in all, while dirty stays false.
        EXPECT_EQ (listener.count ("changed"), 2);
        tuning.tuningListeners.remove (&listener);
    }
}

TEST (TuningData, WritingDirtyReportsOnceAndWritesNothingElse)
{
    juce::UndoManager undoManager;
    TuningData tuning (makeTuningTree ({ "2/1" }), &undoManager);
    RecordingTuningListener listener;
    tuning.tuningListeners.add (&listener);

    // Setting dirty reports once and does not set off a second report of its own.
    tuning.dirty = true;
    EXPECT_EQ (listener.calls, (std::vector<std::string> { "changed" }));

    listener.clear();
    tuning.dirty = false;
    EXPECT_EQ (listener.calls, (std::vector<std::string> { "changed" }));
    EXPECT_FALSE (tuning.dirty.get());

    tuning.tuningListeners.remove (&listener);
}

TEST (TuningData, UndoingAChangeAlsoUndoesTheDirtyFlagAndRedoRestoresBoth)
{
    juce::UndoManager undoManager;
    TuningData tuning (makeTuningTree ({ "3/2", "2/1" }), &undoManager);

    // A new transaction puts the root note change and the dirty flag write into one undo step.
    undoManager.beginNewTransaction();
    tuning.rootNote = 60;
    ASSERT_TRUE (tuning.dirty.get());

    // One undo reverts both: 60 back to 69, dirty back to false, nothing left to undo.
    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (tuning.rootNote.get(), 69);
    EXPECT_FALSE (tuning.dirty.get());
    EXPECT_FALSE (undoManager.canUndo());

    ASSERT_TRUE (undoManager.redo());
    EXPECT_EQ (tuning.rootNote.get(), 60);
    EXPECT_TRUE (tuning.dirty.get());
}

TEST (TuningData, UndoOfALaterChangeKeepsTheEarlierDirtyFlag)
{
    juce::UndoManager undoManager;
    TuningData tuning (makeTuningTree ({ "3/2", "2/1" }), &undoManager);

    // Two transactions: dirty is set in the first, so undoing the second keeps it.
    undoManager.beginNewTransaction();
    tuning.rootNote = 60;
    undoManager.beginNewTransaction();
    tuning.rootFrequency = 261.6;

    ASSERT_TRUE (undoManager.undo());
    EXPECT_DOUBLE_EQ (tuning.rootFrequency.get(), 440.0);
    EXPECT_TRUE (tuning.dirty.get());
}

TEST (TuningData, WithoutUndoManagerChangesStillMarkDirty)
{
    // Without an undo manager the flag is still written.
    TuningData tuning (makeTuningTree ({ "2/1" }), nullptr);
    tuning.ignoreBlackKeys = true;
    EXPECT_TRUE (tuning.dirty.get());
}

//==============================================================================
TEST (TuningData, SetStateCopiesEverythingAndReportsOneLoadAtTheEnd)
{
    juce::UndoManager undoManager;
    // The second argument is the root note; 62 here must give way to the source's 57.
    auto targetNode = makeTuningTree ({ "9/8", "5/4", "2/1" }, 62);
    TuningData target (targetNode, &undoManager);
    // The learning flags are set on the target to check that setState removes them instead of
    // keeping or copying them.
    target.rootNoteLearning = true;
    target.rootFreqLearning = true;
    addKey (targetNode, uuidOfPitch (targetNode, 0));

    auto sourceNode = makeTuningTree ({ "3/2", "2/1" }, 57);
    TuningData source (sourceNode, nullptr);
    source.rootFrequency = 220.0;
    source.ignoreBlackKeys = true;
    source.scale.period = "3/1";
    source.mapping.modeEnabled = true;
    addKey (sourceNode, uuidOfPitch (sourceNode, 1));
    addKey (sourceNode, uuidOfPitch (sourceNode, 0));
    // Cleared after the source's own edits, so the test can tell the copied flag from the one the
    // copy's writes would set.
    source.dirty = false;

    RecordingTuningListener listener;
    target.tuningListeners.add (&listener);
    undoManager.beginNewTransaction();
    target.setState (source);

    EXPECT_EQ (target.rootNote.get(), 57);
    EXPECT_DOUBLE_EQ (target.rootFrequency.get(), 220.0);
    EXPECT_TRUE (target.ignoreBlackKeys.get());
    // Learning is transient state: the copy leaves neither flag on the target node.
    EXPECT_FALSE (targetNode.hasProperty (IDs::rootNoteLearning));
    EXPECT_FALSE (targetNode.hasProperty (IDs::rootFreqLearning));
    EXPECT_EQ (target.scale.period.get(), "3/1");
    EXPECT_TRUE (target.mapping.modeEnabled.get());
    EXPECT_FALSE (target.dirty.get()); // the source's flag, although the copy itself made changes

    ASSERT_EQ (target.scale.getPitches (false).size(), 2u);
    EXPECT_EQ (target.scale.getPitches (false)[0]->expression.get(), "3/2");
    EXPECT_EQ (target.scale.getPitches (false)[0]->uuid.get(), uuidOfPitch (sourceNode, 0));

    const auto keys = target.mapping.getKeys();
    ASSERT_EQ (keys.size(), 2u);
    EXPECT_EQ (keys[0]->pitchUuid.get(), uuidOfPitch (sourceNode, 1));
    EXPECT_EQ (keys[1]->pitchUuid.get(), uuidOfPitch (sourceNode, 0));
    // Keys are new nodes with the same uuids, so later edits of the source cannot reach the
    // target.
    EXPECT_NE (keys[0]->state, sourceNode.getChildWithName (IDs::Mapping).getChild (0)); // a copy, not the source's node

    ASSERT_FALSE (listener.calls.empty());
    // Exactly one load, sent after every change report; the per-property copies give more than
    // five changes.
    EXPECT_EQ (listener.count ("loaded"), 1);
    EXPECT_EQ (listener.calls.back(), "loaded");
    EXPECT_GT (listener.count ("changed"), 5);

    target.tuningListeners.remove (&listener);
}

TEST (TuningData, SetStateFromADirtySourceLeavesTheTargetDirty)
{
    TuningData target (makeTuningTree ({ "2/1" }), nullptr);
    TuningData source (makeTuningTree ({ "2/1" }), nullptr);
    source.dirty = true;

    target.setState (source);
    EXPECT_TRUE (target.dirty.get());
}

TEST (TuningData, SetStateIsOneUndoStepThatRestoresTheFormerTuning)
{
    juce::UndoManager undoManager;
    auto targetNode = makeTuningTree ({ "9/8", "5/4", "2/1" }, 62);
    TuningData target (targetNode, &undoManager);
    addKey (targetNode, uuidOfPitch (targetNode, 2));
    // Snapshot of the whole target, keys included, to compare after the undo.
    const auto before = targetNode.createCopy();

    TuningData source (makeTuningTree ({ "3/2" }, 50), nullptr);
    undoManager.beginNewTransaction();
    target.setState (source);
    // A single undo must take back the whole copy, because it ran inside one transaction.
    ASSERT_TRUE (undoManager.undo());

    // The scale's database id is written without undo, so it keeps the copied (empty) id.
    targetNode.getChildWithName (IDs::Scale).removeProperty (IDs::id, nullptr);
    EXPECT_TRUE (targetNode.isEquivalentTo (before)) << targetNode.toXmlString();
}

TEST (TuningData, SetStateFromAnAbsentPropertyCopiesItsDefault)
{
    TuningData target (makeTuningTree ({ "2/1" }, 60), nullptr);
    target.rootFrequency = 300.0;
    // A bare Tuning node; its wrapper gives it empty children, so the copy yields no pitches and
    // the default 69 and 440.
    TuningData source (juce::ValueTree (IDs::Tuning), nullptr);

    target.setState (source);

    EXPECT_EQ (target.rootNote.get(), 69);
    EXPECT_DOUBLE_EQ (target.rootFrequency.get(), 440.0);
    EXPECT_EQ (target.scale.getPitches (false).size(), 0u);
}

TEST (TuningData, SetStateFromItselfKeepsItsPitchesAndKeys)
{
    auto node = makeTuningTree ({ "9/8", "2/1" });
    addKey (node, uuidOfPitch (node, 0));
    TuningData tuning (node, nullptr);
    TuningData sameNode (node, nullptr);
    RecordingTuningListener listener;
    tuning.tuningListeners.add (&listener);

    // Copying from itself, and from another wrapper of the same node, must keep both pitches and
    // the key, and each still reports a load.
    tuning.setState (tuning);
    tuning.setState (sameNode);

    EXPECT_EQ (tuning.scale.getPitches (false).size(), 2u);
    EXPECT_EQ (tuning.mapping.getKeys().size(), 1u);
    EXPECT_EQ (listener.count ("loaded"), 2);
    tuning.tuningListeners.remove (&listener);
}

//==============================================================================
TEST (TuningData, RootNoteSnapping)
{
    // With white keys only, a black root moves up to the next white key (61 to 62, 70 to 71), and
    // any root is clamped to 0..127: 200 to 127, -4 and -11 to 0.
    struct Case { int rootNote; bool ignoreBlackKeys; int snapped; };
    const Case cases[] = {
        { 61, true, 62 }, { 61, false, 61 }, { 60, true, 60 }, { 200, false, 127 }, { 200, true, 127 },
        { -4, true, 0 },  { -11, true, 0 },  { 127, true, 127 }, { 70, true, 71 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rootNote) + (c.ignoreBlackKeys ? " ignoring black keys" : ""));
        TuningData tuning (juce::ValueTree (IDs::Tuning), nullptr);
        tuning.rootNote = c.rootNote;
        tuning.ignoreBlackKeys = c.ignoreBlackKeys;
        EXPECT_EQ (tuning.getRootNoteSnapped(), c.snapped);
    }
}

TEST (TuningData, ScaleWithoutPitchesMapsNoNote)
{
    // An empty scale maps no note in either mode, even when a key exists.
    TuningData automatic (makeTuningTree ({}), nullptr);
    EXPECT_EQ (countMapped (automatic.getScaleIndexesPerNote()), 0);

    auto customNode = makeTuningTree ({});
    addKey (customNode, juce::Uuid());
    TuningData custom (customNode, nullptr);
    custom.mapping.modeEnabled = true;
    EXPECT_EQ (countMapped (custom.getScaleIndexesPerNote()), 0);
}

TEST (TuningData, AutomaticMappingPlaysPitchesByValueFromTheRoot)
{
    // Stored from the highest pitch down, so stored position = 11 - sorted position.
    auto texts = twelveEqualSteps();
    // Highest first, so sorted position 0 (the lowest pitch) is stored at 11.
    std::reverse (texts.begin(), texts.end());
    TuningData tuning (makeTuningTree (texts, 60), nullptr);

    const auto indexes = tuning.getScaleIndexesPerNote();

    struct Case { int note; int sortedPitch; };
    // Root 60 plays sorted 0 and 61 sorted 1; 59 wraps to sorted 11, 72 is one period up, back at
    // 0. Note 0 is 60 below the root, 60 % 12 = 0, so sorted 0; note 127 is 67 above, 67 % 12 = 7.
    for (const auto& c : { Case { 60, 0 }, Case { 61, 1 }, Case { 59, 11 }, Case { 72, 0 }, Case { 0, 0 }, Case { 127, 7 } })
    {
        SCOPED_TRACE (c.note);
        EXPECT_EQ (indexOf (indexes, c.note), 11 - c.sortedPitch);
    }

    EXPECT_EQ (countMapped (indexes), 128);
}

TEST (TuningData, AutomaticMappingOnWhiteKeysSkipsBlackKeys)
{
    TuningData tuning (makeTuningTree (twelveEqualSteps(), 60), nullptr);
    tuning.ignoreBlackKeys = true;

    const auto indexes = tuning.getScaleIndexesPerNote();

    struct Case { int note; int pitch; };
    // Root 60 is white: pitches follow the white keys 60, 62, 64, 65; the white key 59 just below
    // plays the last pitch, 11; black keys 61 and 70 play none.
    for (const auto& c : { Case { 60, 0 }, Case { 62, 1 }, Case { 64, 2 }, Case { 65, 3 }, Case { 59, 11 }, Case { 61, -1 }, Case { 70, -1 } })
    {
        SCOPED_TRACE (c.note);
        EXPECT_EQ (indexOf (indexes, c.note), c.pitch);
    }

    // Ten full octaves in 0..119 give 70 white keys, and 120..127 add C, D, E, F and G, so 75.
    EXPECT_EQ (countMapped (indexes), 75); // the white keys of 0..127
}

TEST (TuningData, BlackRootOnWhiteKeysStartsAtTheNextWhiteKey)
{
    // Root 61 is black, so pitch 0 starts at 62; with three pitches, 64 plays 1 and the white key
    // 60 below plays the last, 2.
    TuningData tuning (makeTuningTree ({ "9/8", "5/4", "2/1" }, 61), nullptr);
    tuning.ignoreBlackKeys = true;

    const auto indexes = tuning.getScaleIndexesPerNote();
    EXPECT_EQ (indexOf (indexes, 62), 0);
    EXPECT_EQ (indexOf (indexes, 64), 1);
    EXPECT_EQ (indexOf (indexes, 60), 2);
}

TEST (TuningData, CustomMappingPlaysTheKeysInTurnFromTheRoot)
{
    auto node = makeTuningTree ({ "9/8", "5/4", "3/2", "2/1" }, 60);
    // Keys in turn: pitch 2, pitch 0, then a uuid no pitch carries.
    addKey (node, uuidOfPitch (node, 2));
    addKey (node, uuidOfPitch (node, 0));
    addKey (node, juce::Uuid()); // plays no pitch
    TuningData tuning (node, nullptr);
    tuning.mapping.modeEnabled = true;

    const auto indexes = tuning.getScaleIndexesPerNote();

    struct Case { int note; int pitch; };
    // Three keys cycle: 60 key 0 plays 2, 61 key 1 plays 0, 62 key 2 plays none, 63 wraps to key
    // 0; below the root, 59 is key 2 and 58 key 1.
    for (const auto& c : { Case { 60, 2 }, Case { 61, 0 }, Case { 62, -1 }, Case { 63, 2 }, Case { 59, -1 }, Case { 58, 0 } })
    {
        SCOPED_TRACE (c.note);
        EXPECT_EQ (indexOf (indexes, c.note), c.pitch);
    }
}

TEST (TuningData, CustomMappingWithoutKeysMapsNoNote)
{
    TuningData tuning (makeTuningTree ({ "3/2", "2/1" }), nullptr);
    tuning.mapping.modeEnabled = true;
    EXPECT_EQ (countMapped (tuning.getScaleIndexesPerNote()), 0);
}

TEST (TuningData, CustomKeyPlaysTheFirstPitchWithItsUuid)
{
    // Two pitches share one uuid; the key must play the first, at stored position 1 (5/4), not 2.
    const juce::Uuid shared;
    juce::ValueTree node (IDs::Tuning);
    TuningData tuning (node, nullptr);
    tuning.scale.state.appendChild (makePitch ("9/8", juce::Uuid()), nullptr);
    tuning.scale.state.appendChild (makePitch ("5/4", shared), nullptr);
    tuning.scale.state.appendChild (makePitch ("3/2", shared), nullptr);
    addKey (node, shared);
    tuning.mapping.modeEnabled = true;
    tuning.rootNote = 60;

    EXPECT_EQ (indexOf (tuning.getScaleIndexesPerNote(), 60), 1);
}

TEST (TuningData, RootOctaveNotesAndRange)
{
    struct Case
    {
        const char* what;
        int rootNote;
        int pitchCount;
        bool ignoreBlackKeys;
        juce::Array<int> notes;
        // The range ends one past the last root octave note, capped at 127.
        juce::Range<int> range;
    };

    // Examples: 60 plus 12 pitches ends at 72; white keys 60, 62, 64, 65 end at 66; root 66 snaps
    // to 67 and ends at 70; 125 and 127 run past 127 in the notes but the range stops there; no
    // pitches counts as one note.
    const Case cases[] = {
        { "near the top", 125, 5, false, { 125, 126, 127, 128, 129 }, { 125, 127 } },
        { "twelve from 60", 60, 12, false, { 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71 }, { 60, 72 } },
        { "white keys", 60, 4, true, { 60, 62, 64, 65 }, { 60, 66 } },
        { "black root on white keys", 66, 2, true, { 67, 69 }, { 67, 70 } },
        { "no pitches counts one", 60, 0, false, { 60 }, { 60, 61 } },
        { "root at 127", 127, 3, false, { 127, 128, 129 }, { 127, 127 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Only the count of pitches matters here, so every text is the same.
        std::vector<juce::String> texts ((size_t) c.pitchCount, "3/2");
        TuningData tuning (makeTuningTree (texts, c.rootNote), nullptr);
        tuning.ignoreBlackKeys = c.ignoreBlackKeys;

        EXPECT_EQ (tuning.getRootOctaveNotes(), c.notes);
        EXPECT_EQ (tuning.getRootOctaveRange(), c.range);
    }
}

TEST (TuningData, RootOctaveOfACustomMappingCountsKeysNotPitches)
{
    auto node = makeTuningTree ({ "9/8", "5/4", "3/2", "2/1" }, 60);
    addKey (node, uuidOfPitch (node, 0));
    addKey (node, uuidOfPitch (node, 1));
    TuningData tuning (node, nullptr);
    tuning.mapping.modeEnabled = true;

    // Two keys give two notes, 60 and 61, though the scale has four pitches.
    EXPECT_EQ (tuning.getRootOctaveNotes(), juce::Array<int> ({ 60, 61 }));
    EXPECT_EQ (tuning.getRootOctaveRange(), juce::Range<int> (60, 62));
}

TEST (TuningData, ListenersAreCalledInRegistrationOrder)
{
    TuningData tuning (makeTuningTree ({ "2/1" }), nullptr);
    // Dirty is already true, so the root note write gives each listener exactly one changed call.
    tuning.dirty = true;
    std::vector<std::string> order;

    struct Named : TuningData::TuningListener
    {
        Named (std::vector<std::string>& l, std::string n) : log (l), name (std::move (n)) {}
        void tuningChanged() override { log.push_back (name); }
        void tuningLoaded() override {}
        std::vector<std::string>& log;
        std::string name;
    };

    Named first (order, "first"), second (order, "second"), third (order, "third");
    tuning.tuningListeners.add (&first);
    tuning.tuningListeners.add (&second);
    tuning.tuningListeners.add (&third);

    tuning.rootNote = 1;
    EXPECT_EQ (order, (std::vector<std::string> { "first", "second", "third" }));

    tuning.tuningListeners.remove (&first);
    tuning.tuningListeners.remove (&second);
    tuning.tuningListeners.remove (&third);
}

//==============================================================================
namespace
{
/** A tuning tree as an old or hand-edited file holds it: pitches without "uuid". */
juce::ValueTree makeTuningTreeWithoutUuids (const std::vector<juce::String>& pitchTexts)
{
    // Strips the uuid from every pitch below the Scale node.
    auto tree = makeTuningTree (pitchTexts);

    for (auto pitch : tree.getChildWithName (IDs::Scale))
        pitch.removeProperty (IDs::uuid, nullptr);

    return tree;
}
} // namespace

TEST (TuningData, LoadingGivesPitchesWithoutUuidOneWithoutUndoOrDirt)
{
    juce::UndoManager undoManager;
    auto tree = makeTuningTreeWithoutUuids ({ "9/8", "3/2", "2/1" });
    TuningData tuning (tree, &undoManager);

    // Construction fills in uuids, 32 hex characters each as juce::Uuid::toString gives them.
    for (const auto& pitch : tree.getChildWithName (IDs::Scale))
        EXPECT_EQ (pitch[IDs::uuid].toString().length(), 32);

    // Each pitch gets its own uuid, and filling them in is neither undoable nor an edit.
    EXPECT_NE (uuidOfPitch (tree, 0), uuidOfPitch (tree, 1));
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_FALSE (tuning.dirty.get());
}

TEST (TuningData, ReadingAPitchThatLacksAUuidRecordsNoUndoStepAndLeavesTheTuningClean)
{
    // A pitch node appended behind the wrappers' backs, then read the way the frequency table,
    // the note names and the views read a tuning.
    juce::UndoManager undoManager;
    auto tree = makeTuningTree ({ "9/8", "2/1" });
    TuningData tuning (tree, &undoManager);
    // Appended straight onto the tree; dirty and history are then reset so only what the reads do
    // is seen.
    tree.getChildWithName (IDs::Scale).appendChild (juce::ValueTree (IDs::Pitch).setProperty (IDs::expression, "3/2", nullptr), nullptr);
    tuning.dirty.setValue (false, nullptr);
    undoManager.clearUndoHistory();

    RecordingTuningListener listener;
    tuning.tuningListeners.add (&listener);

    // The three reads must give the new pitch a uuid yet record no undo action, no dirt and no
    // report.
    const auto indexes = tuning.getScaleIndexesPerNote();
    const auto sorted = tuning.scale.getPitches (true);
    const auto colours = tuning.scale.getPitchColours (false, true);

    // Default root 69 plays the lowest pitch, 9/8, stored first.
    EXPECT_EQ (indexOf (indexes, 69), 0);
    EXPECT_EQ (sorted.size(), 3u);
    EXPECT_FALSE (uuidOfPitch (tree, 2).isNull());
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (undoManager.getNumActionsInCurrentTransaction(), 0);
    EXPECT_FALSE (tuning.dirty.get());
    EXPECT_TRUE (listener.calls.empty());

    // The identity it got is kept: later reads write nothing and a real edit still counts.
    const auto given = uuidOfPitch (tree, 2);
    // A second read returns the same uuid the first one wrote.
    EXPECT_EQ (tuning.scale.getPitches (false)[2]->uuid.get(), given);

    // A real edit after those reads still marks dirty and is undoable.
    tuning.rootNote = 60;
    EXPECT_TRUE (tuning.dirty.get());
    EXPECT_TRUE (undoManager.canUndo());

    tuning.tuningListeners.remove (&listener);
}

TEST (TuningData, SetStateFromATuningWithoutUuidsGivesTheCopiesUuidsAsOneLoad)
{
    juce::UndoManager undoManager;
    auto tree = makeTuningTree ({ "9/8" });
    TuningData tuning (tree, &undoManager);
    RecordingTuningListener listener;
    tuning.tuningListeners.add (&listener);

    // The source wrapper would fill them in itself; copy from a bare scale node to see the copy do it.
    auto source = makeTuningTreeWithoutUuids ({ "5/4", "3/2" });
    undoManager.beginNewTransaction();
    // Only the scale is copied here, inside its own transaction.
    tuning.scale.setState (ScaleData (source.getChildWithName (IDs::Scale), nullptr));

    EXPECT_FALSE (uuidOfPitch (tree, 0).isNull());
    EXPECT_FALSE (uuidOfPitch (tree, 1).isNull());
    // Uuids go onto the copies in the target; the bare source node is left without them.
    EXPECT_FALSE (source.getChildWithName (IDs::Scale).getChild (0).hasProperty (IDs::uuid));   // the source is only read
    // Copying only the scale sends change reports and no load.
    EXPECT_EQ (std::count (listener.calls.begin(), listener.calls.end(), "changed"), (long) listener.calls.size());

    // One undo removes the copied pitches, uuids included, and brings back the single 9/8.
    undoManager.undo();
    ASSERT_EQ (tree.getChildWithName (IDs::Scale).getNumChildren(), 1);
    EXPECT_EQ (tree.getChildWithName (IDs::Scale).getChild (0)[IDs::expression].toString(), "9/8");

    tuning.tuningListeners.remove (&listener);
}

TEST (TuningData, UnusablePitchesPlayAfterTheUsableOnes)
{
    // An empty (new) pitch, a 0 and a broken expression must not take the root's place.
    TuningData tuning (makeTuningTree ({ "", "3/2", "=0/0", "9/8", "0", "1/0" }, 60), nullptr);
    // Usable pitches 3/2 (stored 1) and 9/8 (stored 3) sort first as 9/8, 3/2, and the others come
    // after them.
    const auto indexes = tuning.getScaleIndexesPerNote();
    EXPECT_EQ (indexOf (indexes, 60), 3);   // 9/8
    EXPECT_EQ (indexOf (indexes, 61), 1);   // 3/2
}
