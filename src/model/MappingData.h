#pragma once

#include "model/KeyData.h"

#include <memory>
#include <optional>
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

    /** For every "Key" child in child order, the position among the "Pitch" children of the
        scale node of the first pitch whose uuid is the key's pitchUuid, or nothing when none is
        (a null uuid refers to no pitch). Read straight from the nodes, without wrappers, in
        n log n: the frequency table and the note names ask after every change of the tuning. */
    std::vector<std::optional<int>> getPitchPositionOfEachKey (const juce::ValueTree& scaleNode) const;

    /** A stored uuid (a key's pitchUuid, a pitch's uuid), read as TypedValueConverter<juce::Uuid>
        reads it (hexadecimal digits in order, anything else skipped, missing bytes zero; a missing
        property is the null uuid) but straight from the text's UTF-8 bytes: a table of a thousand
        keys reads two thousand uuids at every rebuild. */
    static juce::Uuid readStoredUuid (const juce::var& storedUuid);

    /** A uuid stored as this text: readStoredUuid for a property that holds the text. */
    static juce::Uuid readStoredUuid (const juce::String& storedText) noexcept;

    TypedValue<bool> modeEnabled;
};
