/*
 * Tests for PitchData, the wrapper over a Pitch node, and for the MappingData and KeyData
 * wrappers. The PitchData tests cover the uuid a pitch gets when it is wrapped, which must leave
 * no undo step. They also cover the value read from the expression text under the parent scale's
 * period, read anew on every call, and removal and typed writes going through the undo manager.
 * The mapping tests check that only Key children become keys and that wrappers start from
 * defaults.
 */
#include "model/MappingData.h"
#include "model/PitchData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Builds a Scale with one Pitch child holding the given expression and a fresh uuid. A void period
// leaves the property absent, so the scale's default period applies.
juce::ValueTree makeScaleWithPitch (const juce::String& pitchText, const juce::var& period)
{
    juce::ValueTree scale (IDs::Scale);

    if (! period.isVoid())
        scale.setProperty (IDs::period, period, nullptr);

    scale.appendChild (juce::ValueTree (IDs::Pitch).setProperty (IDs::expression, pitchText, nullptr)
                                                    .setProperty (IDs::uuid, juce::Uuid().toString(), nullptr),
                       nullptr);
    return scale;
}
} // namespace

// Wrapping a node that has no uuid writes one into the node. The tests check this adds no action
// to the open transaction and leaves nothing to undo.
TEST (PitchData, WrappingANodeWithoutUuidGivesItOneWithoutAnUndoStep)
{
    // Wrapping is reading: it must not leave anything to undo.
    juce::UndoManager undoManager;
    juce::ValueTree node (IDs::Pitch);

    undoManager.beginNewTransaction();
    const PitchData first (node, &undoManager);
    EXPECT_FALSE (first.uuid.get().isNull());
    EXPECT_EQ (undoManager.getNumActionsInCurrentTransaction(), 0);
    EXPECT_FALSE (undoManager.canUndo());

    // The uuid is stored in the node itself, so a second wrapper over the same node reads the same
    // one back rather than making another.
    const auto written = node[IDs::uuid].toString();
    const PitchData second (node, &undoManager);
    EXPECT_EQ (node[IDs::uuid].toString(), written);
    EXPECT_EQ (first.uuid.get(), second.uuid.get());
}

// The four children are a Pitch with a uuid to keep, one with none, one with an all-zero uuid, and
// a Key. Only the Pitch children are handed uuids.
TEST (PitchData, GiveMissingUuidsFillsOnlyPitchesWithoutOne)
{
    juce::ValueTree scale (IDs::Scale);
    const auto kept = juce::Uuid().toString();
    scale.appendChild (juce::ValueTree (IDs::Pitch).setProperty (IDs::uuid, kept, nullptr), nullptr);
    scale.appendChild (juce::ValueTree (IDs::Pitch), nullptr);
    scale.appendChild (juce::ValueTree (IDs::Pitch).setProperty (IDs::uuid, juce::String::repeatedString ("0", 32), nullptr), nullptr);
    scale.appendChild (juce::ValueTree (IDs::Key), nullptr);

    PitchData::giveMissingUuids (scale);

    EXPECT_EQ (scale.getChild (0)[IDs::uuid].toString(), kept);
    // A new uuid is written in the 32-character stored form.
    EXPECT_EQ (scale.getChild (1)[IDs::uuid].toString().length(), 32);
    EXPECT_FALSE (PitchData (scale.getChild (2), nullptr).uuid.get().isNull());
    // The two filled pitches get distinct uuids.
    EXPECT_NE (scale.getChild (1)[IDs::uuid], scale.getChild (2)[IDs::uuid]);
    EXPECT_FALSE (scale.getChild (3).hasProperty (IDs::uuid));
    // The flag is off again once giveMissingUuids returns.
    EXPECT_FALSE (PitchData::isAssigningMissingUuid());
}

TEST (PitchData, AnAllZeroUuidIsReplaced)
{
    juce::ValueTree node (IDs::Pitch);
    node.setProperty (IDs::uuid, juce::String::repeatedString ("0", 32), nullptr);
    const PitchData pitch (node, nullptr);
    EXPECT_FALSE (pitch.uuid.get().isNull());
}

TEST (PitchData, ValueFollowsTheTextAndTheScalesPeriod)
{
    struct Case { const char* text; juce::var period; double expected; };
    // Cents and ratios ignore the period, so "1200c" gives 2 even under 3/1. Backslash steps
    // divide the period: 7\12 under 3/1 gives 3^(7/12), and 13\13 under "=3" gives the whole
    // period, 3. An empty text gives 0, and a leading "=" is accepted.
    const Case cases[] = {
        { "",        "2/1",    0.0 },
        { "3/2",     "2/1",    1.5 },
        { "1.5",     "2/1",    1.5 },
        { "1200c",   "3/1",    2.0 },
        { "=3/2",    "2/1",    1.5 },
        { "7\\12",   "2/1",    std::pow (2.0, 7.0 / 12.0) },
        { "7\\12",   "3/1",    std::pow (3.0, 7.0 / 12.0) },
        { "7\\12",   "1200c",  std::pow (2.0, 7.0 / 12.0) },
        { "13\\13",  "=3",     3.0 },
        { "7\\12",   {},       std::pow (2.0, 7.0 / 12.0) },   // no period property: the scale's default 2/1
        { "7\\12",   " ",      std::pow (2.0, 7.0 / 12.0) },   // a blank period from a damaged file likewise
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + " under " + c.period.toString());
        auto scale = makeScaleWithPitch (c.text, c.period);
        // The wrapper sits over a child of the scale, so the period comes from that parent.
        PitchData pitch (scale.getChild (0), nullptr);
        EXPECT_NEAR (pitch.getValue(), c.expected, 1e-12);
    }
}

TEST (PitchData, PitchWithoutScaleUsesTheDefaultPeriod)
{
    // A pitch with no parent scale uses the default period 2/1, so 12\12 is one whole 2/1, giving
    // 2.
    juce::ValueTree node (IDs::Pitch);
    node.setProperty (IDs::expression, "12\\12", nullptr);
    PitchData pitch (node, nullptr);
    EXPECT_NEAR (pitch.getValue(), 2.0, 1e-12);
}

TEST (PitchData, AKeptWrapperFollowsTheTextAndThePeriodOfAnEdoStep)
{
    // The same wrapper object is kept across changes. Its value must follow later period changes,
    // so the period is not fixed when the wrapper is built.
    auto scale = makeScaleWithPitch ("7\\12", "2/1");
    PitchData pitch (scale.getChild (0), nullptr);
    ASSERT_NEAR (pitch.getValue(), std::pow (2.0, 7.0 / 12.0), 1e-12);

    // Lists that keep their wrappers (the scale editor's rows) sort by these values.
    scale.setProperty (IDs::period, "3/1", nullptr);
    EXPECT_NEAR (pitch.getValue(), std::pow (3.0, 7.0 / 12.0), 1e-12);
    EXPECT_NEAR (PitchData (scale.getChild (0), nullptr).getValue(), std::pow (3.0, 7.0 / 12.0), 1e-12);

    // Removing the period property falls back to the default 2/1.
    scale.removeProperty (IDs::period, nullptr);   // the default period, 2/1
    EXPECT_NEAR (pitch.getValue(), std::pow (2.0, 7.0 / 12.0), 1e-12);
    scale.setProperty (IDs::period, "3/1", nullptr);

    // Assigning the expression writes to the node, and the value follows: 12\12 under 3/1 gives 3.
    pitch.expression = "12\\12";
    EXPECT_NEAR (pitch.getValue(), 3.0, 1e-12);
}

TEST (PitchData, RemoveFromScaleIsUndoableAndIgnoresAPitchWithoutParent)
{
    juce::UndoManager undoManager;
    auto scale = makeScaleWithPitch ("3/2", "2/1");
    // The wrapper holds the undo manager, so the removal is recorded in the transaction begun
    // below.
    PitchData pitch (scale.getChild (0), &undoManager);

    undoManager.beginNewTransaction();
    pitch.removeFromScale();
    EXPECT_EQ (scale.getNumChildren(), 0);
    EXPECT_FALSE (pitch.state.getParent().isValid());

    // A pitch without a parent is left alone, so the count stays at the single removal.
    pitch.removeFromScale();   // now detached: nothing happens
    EXPECT_EQ (undoManager.getNumActionsInCurrentTransaction(), 1);

    // Undo puts back the very same node, not a copy, at index 0.
    undoManager.undo();
    EXPECT_EQ (scale.getNumChildren(), 1);
    EXPECT_EQ (scale.getChild (0), pitch.state);
}

TEST (PitchData, TypedValuesWriteThroughTheUndoManager)
{
    juce::UndoManager undoManager;
    juce::ValueTree node (IDs::Pitch);
    PitchData pitch (node, &undoManager);

    // Both writes fall in one transaction. One undo takes back both and leaves the properties
    // absent rather than empty.
    undoManager.beginNewTransaction();
    pitch.expression = "5/4";
    pitch.name = "third";
    undoManager.undo();
    EXPECT_FALSE (node.hasProperty (IDs::expression));
    EXPECT_FALSE (node.hasProperty (IDs::name));
}

//==============================================================================
TEST (MappingData, GetKeysListsOnlyKeyChildrenInOrder)
{
    // A Pitch child sits between the two keys to show that getKeys skips it and keeps the order of
    // the Key children.
    juce::ValueTree mapping (IDs::Mapping);
    mapping.appendChild (juce::ValueTree (IDs::Key).setProperty (IDs::name, "first", nullptr), nullptr);
    mapping.appendChild (juce::ValueTree (IDs::Pitch), nullptr);
    mapping.appendChild (juce::ValueTree (IDs::Key).setProperty (IDs::name, "second", nullptr), nullptr);

    juce::UndoManager undoManager;
    const MappingData data (mapping, &undoManager);
    const auto keys = data.getKeys();

    ASSERT_EQ (keys.size(), 2u);
    EXPECT_EQ (keys[0]->name.get(), "first");
    EXPECT_EQ (keys[1]->name.get(), "second");
    // Each key wrapper carries the mapping's undo manager, so edits made through it are undoable.
    EXPECT_EQ (keys[1]->undoManager, &undoManager);
}

TEST (MappingData, ModeEnabledDefaultsToAutomaticAndIsUndoable)
{
    juce::UndoManager undoManager;
    juce::ValueTree mapping (IDs::Mapping);
    MappingData data (mapping, &undoManager);
    // An absent property reads false.
    EXPECT_FALSE (data.modeEnabled.get());

    undoManager.beginNewTransaction();
    data.modeEnabled = true;
    EXPECT_TRUE (data.modeEnabled.get());
    undoManager.undo();
    EXPECT_FALSE (data.modeEnabled.get());
}

TEST (KeyData, DefaultsAndUndoableWrites)
{
    juce::UndoManager undoManager;
    juce::ValueTree node (IDs::Key);
    KeyData key (node, &undoManager);
    // A fresh key reads an empty name and a null pitch uuid. Unlike a PitchData, wrapping it
    // writes no uuid property.
    EXPECT_TRUE (key.name.get().isEmpty());
    EXPECT_TRUE (key.pitchUuid.get().isNull());
    EXPECT_FALSE (node.hasProperty (IDs::pitchUuid));   // a key gets no uuid of its own

    const juce::Uuid target;
    undoManager.beginNewTransaction();
    key.pitchUuid = target;
    EXPECT_EQ (key.pitchUuid.get(), target);
    undoManager.undo();
    EXPECT_TRUE (key.pitchUuid.get().isNull());
}
