#pragma once

// A root state with a chosen current tuning, for the tests of the on-screen keyboards.

#include "model/IDs.h"
#include "model/RootData.h"

#include "../../model/TuningTestTrees.h"

#include <memory>

namespace keyboardtest
{
/** Owns an undo manager and a RootData whose own (current) tuning starts as the given tree.
    The process-wide tuning groups are reset around each rig, as a fresh process has them. */
class KeyboardRig
{
public:
    explicit KeyboardRig (const juce::ValueTree& initialTuningTree)
    {
        RootData::resetSharedTuningGroupsForTesting();
        TuningData initial (initialTuningTree, nullptr);
        rootData = std::make_unique<RootData> (juce::ValueTree (IDs::Data), &undoManager, &initial);
    }

    ~KeyboardRig()
    {
        rootData.reset();
        RootData::resetSharedTuningGroupsForTesting();
    }

    TuningData& tuning() { return *rootData->currentTuning; }
    juce::ValueTree scaleNode() { return tuning().scale.state; }

    juce::UndoManager undoManager;
    std::unique_ptr<RootData> rootData;
};

/** Twelve equal steps rooted at the given note. */
inline juce::ValueTree twelveToneTuning (int rootNote = 60)
{
    return tuningtest::makeTuningTree (tuningtest::twelveEqualSteps(), rootNote);
}
} // namespace keyboardtest
