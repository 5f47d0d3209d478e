#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "model/IDs.h"
#include "model/TuningData.h"

/** Turns on a custom mapping of twelve keys, key k playing pitch k of the scale, except the
    listed keys (0..11), which are left unmapped. Writes without undo. */
inline void mapTwelveKeysWithGaps (TuningData& tuning, const std::vector<int>& unmappedKeys)
{
    auto mapping = tuning.mapping.state;
    mapping.removeAllChildren (nullptr);
    tuning.mapping.modeEnabled = true;

    for (int key = 0; key < 12; ++key)
    {
        const auto unmapped = std::find (unmappedKeys.begin(), unmappedKeys.end(), key) != unmappedKeys.end();
        const auto uuid = unmapped ? juce::Uuid::null()
                                   : juce::Uuid (tuning.scale.state.getChild (key)[IDs::uuid].toString());
        juce::ValueTree keyNode (IDs::Key);
        keyNode.setProperty (IDs::pitchUuid, uuid.toString(), nullptr);
        mapping.appendChild (keyNode, nullptr);
    }
}

/** Turns on a custom mapping whose keys play the given pitches of the scale, in key order.
    Writes without undo. */
inline void mapKeysToPitches (TuningData& tuning, std::initializer_list<int> pitchIndexes)
{
    auto mapping = tuning.mapping.state;
    mapping.removeAllChildren (nullptr);

    for (int index : pitchIndexes)
    {
        juce::ValueTree keyNode (IDs::Key);
        keyNode.setProperty (IDs::pitchUuid, tuning.scale.state.getChild (index)[IDs::uuid].toString(), nullptr);
        mapping.appendChild (keyNode, nullptr);
    }

    tuning.mapping.modeEnabled = true;
}
