#pragma once

#include "model/KeyData.h"

#include <memory>
#include <vector>

/**
    Wrapper of a tuning's "Mapping" node. modeEnabled false is the automatic mapping (the scale's
    pitches in order of value, laid out from the root note); true is the custom mapping, one "Key"
    child per key in order. Message thread only.
*/
class MappingData : public TreeWrapperBase
{
public:
    MappingData (juce::ValueTree mappingNode, juce::UndoManager* undoManagerToUse);
    ~MappingData() override = default;

    /** A new wrapper, with this mapping's undo manager, for every "Key" child in child order;
        children of other types are skipped. */
    std::vector<std::shared_ptr<KeyData>> getKeys() const;

    TypedValue<bool> modeEnabled;
};
