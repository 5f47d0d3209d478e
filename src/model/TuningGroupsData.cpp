/*
 * Binds each of the four groups to its own "Tuning" child of the groups node, taking the first
 * four in order and appending any missing ones without undo, then optionally copies one tuning
 * into all four.
 */
#include "model/TuningGroupsData.h"

#include "model/IDs.h"

TuningGroupsData::TuningGroupsData (juce::ValueTree tuningGroupsNode,
                                    juce::UndoManager* undoManagerToUse,
                                    const TuningData* initialTuning)
    : TreeWrapperBase (std::move (tuningGroupsNode), undoManagerToUse)
{
    int nextChild = 0;

    for (auto& group : tunings)
    {
        juce::ValueTree groupNode;

        while (! groupNode.isValid() && nextChild < state.getNumChildren())
        {
            auto child = state.getChild (nextChild++);

            if (child.hasType (IDs::Tuning))
                groupNode = child;
        }

        if (! groupNode.isValid() && state.isValid())
        {
            groupNode = juce::ValueTree (IDs::Tuning);
            state.appendChild (groupNode, nullptr);
            // Jumping past the end keeps the next group from finding the node just appended and
            // sharing it.
            nextChild = state.getNumChildren();
        }

        group = std::make_unique<TuningData> (groupNode, undoManager);
    }

    if (initialTuning != nullptr)
        for (auto& group : tunings)
            group->setState (*initialTuning);
}
