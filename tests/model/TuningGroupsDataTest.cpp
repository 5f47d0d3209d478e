/*
 * Checks how TuningGroupsData wraps a TuningGroups tree. It keeps four tuning wrappers and binds
 * them in order to the node's Tuning children, skipping children of other types. When fewer than
 * four Tuning children exist, it appends default ones. The tests also cover the undo manager each
 * wrapper receives, copying an initial tuning into every group, and an invalid node that still
 * yields four wrappers.
 */
#include "model/TuningGroupsData.h"

#include "TuningTestTrees.h"

#include <gtest/gtest.h>

using namespace tuningtest;

// The four appended defaults must not reach the undo history, so a fresh node leaves nothing to
// undo. Each wrapper still holds the caller's undo manager for later edits.
TEST (TuningGroupsData, NewNodeGetsFourDefaultTuningsWithoutUndo)
{
    juce::UndoManager undoManager;
    juce::ValueTree node (IDs::TuningGroups);
    TuningGroupsData groups (node, &undoManager, nullptr);

    ASSERT_EQ (node.getNumChildren(), 4);
    EXPECT_FALSE (undoManager.canUndo());

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_TRUE (node.getChild (i).hasType (IDs::Tuning));
        EXPECT_EQ (groups.tunings[(size_t) i]->state, node.getChild (i));
        EXPECT_EQ (groups.tunings[(size_t) i]->rootNote.get(), 69);
        EXPECT_EQ (groups.tunings[(size_t) i]->undoManager, &undoManager);
    }
}

// The Tuning children sit at indices 0 and 2, so those are wrapped first. Two more Tuning children
// are appended at 3 and 4, giving five children with the Scale left at index 1.
TEST (TuningGroupsData, OtherChildrenAreSkippedAndMissingTuningsAppended)
{
    juce::ValueTree node (IDs::TuningGroups);
    node.appendChild (juce::ValueTree (IDs::Tuning), nullptr);
    node.appendChild (juce::ValueTree (IDs::Scale), nullptr);
    node.appendChild (juce::ValueTree (IDs::Tuning), nullptr);

    TuningGroupsData groups (node, nullptr, nullptr);

    ASSERT_EQ (node.getNumChildren(), 5);
    EXPECT_TRUE (node.getChild (1).hasType (IDs::Scale));
    EXPECT_EQ (groups.tunings[0]->state, node.getChild (0));
    EXPECT_EQ (groups.tunings[1]->state, node.getChild (2));
    EXPECT_EQ (groups.tunings[2]->state, node.getChild (3));
    EXPECT_EQ (groups.tunings[3]->state, node.getChild (4));
}

// With six Tuning children nothing is appended and only the first four are wrapped. The fourth
// one's root note, 60 + 3 = 63, shows this.
TEST (TuningGroupsData, ExtraTuningsStayUnwrapped)
{
    juce::ValueTree node (IDs::TuningGroups);

    for (int i = 0; i < 6; ++i)
        node.appendChild (makeTuningTree ({ "2/1" }, 60 + i), nullptr);

    TuningGroupsData groups (node, nullptr, nullptr);

    EXPECT_EQ (node.getNumChildren(), 6);
    EXPECT_EQ (groups.tunings[3]->state, node.getChild (3));
    EXPECT_EQ (groups.tunings[3]->rootNote.get(), 63);
}

// Each group gets its own copy of the initial scale tree, not the initial tuning's node. The copy
// is not marked dirty.
TEST (TuningGroupsData, InitialTuningIsCopiedIntoEveryGroup)
{
    TuningData initial (makeTuningTree ({ "5/4", "3/2", "2/1" }, 57), nullptr);
    juce::ValueTree node (IDs::TuningGroups);
    TuningGroupsData groups (node, nullptr, &initial);

    for (const auto& group : groups.tunings)
    {
        EXPECT_EQ (group->rootNote.get(), 57);
        EXPECT_EQ (group->scale.getPitches (false).size(), 3u);
        EXPECT_FALSE (group->dirty.get());
        EXPECT_NE (group->scale.state, initial.scale.state);
    }
}

// Even without a tree to attach to, all four pointers are filled, and each reads its defaults.
TEST (TuningGroupsData, InvalidNodeGivesFourInertTunings)
{
    TuningGroupsData groups (juce::ValueTree(), nullptr, nullptr);

    for (const auto& group : groups.tunings)
    {
        ASSERT_NE (group, nullptr);
        EXPECT_FALSE (group->state.isValid());
        EXPECT_EQ (group->rootNote.get(), 69);
    }
}
