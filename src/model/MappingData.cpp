#include "model/MappingData.h"

#include <algorithm>

MappingData::MappingData (juce::ValueTree mappingNode, juce::UndoManager* undoManagerToUse)
    : TreeWrapperBase (std::move (mappingNode), undoManagerToUse),
      modeEnabled (state, IDs::modeEnabled, undoManager, false)
{
}

std::vector<std::shared_ptr<KeyData>> MappingData::getKeys() const
{
    std::vector<std::shared_ptr<KeyData>> keys;
    keys.reserve ((size_t) state.getNumChildren());

    for (const auto& child : state)
        if (child.hasType (IDs::Key))
            keys.push_back (std::make_shared<KeyData> (child, undoManager));

    return keys;
}

std::vector<std::optional<int>> MappingData::getPitchPositionOfEachKey (const juce::ValueTree& scaleNode) const
{
    // Pitches sorted by uuid, then by position, so the first match of a uuid is its first pitch.
    std::vector<std::pair<juce::Uuid, int>> byUuid;
    byUuid.reserve ((size_t) scaleNode.getNumChildren());
    int position = 0;

    for (const auto& child : scaleNode)
    {
        if (! child.hasType (IDs::Pitch))
            continue;

        const auto uuid = TypedValueConverter<juce::Uuid>::fromVar (child[IDs::uuid]);

        if (! uuid.isNull())
            byUuid.emplace_back (uuid, position);

        ++position;
    }

    std::sort (byUuid.begin(), byUuid.end());

    std::vector<std::optional<int>> positions;
    positions.reserve ((size_t) state.getNumChildren());

    for (const auto& child : state)
    {
        if (! child.hasType (IDs::Key))
            continue;

        const auto wanted = TypedValueConverter<juce::Uuid>::fromVar (child[IDs::pitchUuid]);
        const auto found = std::lower_bound (byUuid.begin(), byUuid.end(), wanted,
                                             [] (const auto& entry, const juce::Uuid& uuid) { return entry.first < uuid; });

        if (! wanted.isNull() && found != byUuid.end() && found->first == wanted)
            positions.emplace_back (found->second);
        else
            positions.emplace_back (std::nullopt);
    }

    return positions;
}
