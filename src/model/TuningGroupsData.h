#pragma once

#include <array>
#include <memory>

#include "model/TuningData.h"

/**
    One "TuningGroups" node seen as exactly four tunings, the groups A to D.

    The first four "Tuning" children are wrapped in order (other children are
    skipped); missing ones are appended without undo. Extra children stay in the
    node untouched. With an initial tuning, all four groups start as copies of it.
*/
class TuningGroupsData : public TreeWrapperBase
{
public:
    static constexpr int numGroups = 4;

    TuningGroupsData (juce::ValueTree tuningGroupsNode,
                      juce::UndoManager* undoManagerToUse,
                      const TuningData* initialTuning);

    std::array<std::unique_ptr<TuningData>, numGroups> tunings;

private:
    JUCE_DECLARE_NON_COPYABLE (TuningGroupsData)
};
