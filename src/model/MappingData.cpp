#include "model/MappingData.h"

#include <algorithm>
#include <array>
#include <cstring>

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

namespace
{
    /** Byte order of two uuids, without juce::Uuid's byte-by-byte comparison. */
    bool isBefore (const juce::Uuid& a, const juce::Uuid& b) noexcept
    {
        return std::memcmp (a.getRawData(), b.getRawData(), 16) < 0;
    }
}

juce::Uuid MappingData::readStoredUuid (const juce::var& value)
{
    static const auto hexValues = []
    {
        std::array<juce::int8, 256> table;
        table.fill (-1);

        for (int i = 0; i < 10; ++i)
            table[(size_t) ('0' + i)] = (juce::int8) i;

        for (int i = 0; i < 6; ++i)
            table[(size_t) ('a' + i)] = table[(size_t) ('A' + i)] = (juce::int8) (10 + i);

        return table;
    }();

    if (! value.isString())
        return value.isVoid() ? juce::Uuid::null() : TypedValueConverter<juce::Uuid>::fromVar (value);

    const auto text = value.toString();
    juce::uint8 bytes[16] = {};
    int nibbleIndex = 0;

    for (auto* c = text.toRawUTF8(); *c != 0 && nibbleIndex < 32; ++c)
    {
        const auto digit = hexValues[(juce::uint8) *c];

        if (digit >= 0)
        {
            bytes[nibbleIndex / 2] = (juce::uint8) (bytes[nibbleIndex / 2] | (digit << ((nibbleIndex % 2 == 0) ? 4 : 0)));
            ++nibbleIndex;
        }
    }

    return juce::Uuid (bytes);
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

        const auto uuid = readStoredUuid (child[IDs::uuid]);

        if (! uuid.isNull())
            byUuid.emplace_back (uuid, position);

        ++position;
    }

    std::sort (byUuid.begin(), byUuid.end(), [] (const auto& a, const auto& b)
    {
        return isBefore (a.first, b.first) || (a.first == b.first && a.second < b.second);
    });

    std::vector<std::optional<int>> positions;
    positions.reserve ((size_t) state.getNumChildren());

    for (const auto& child : state)
    {
        if (! child.hasType (IDs::Key))
            continue;

        const auto wanted = readStoredUuid (child[IDs::pitchUuid]);
        const auto found = std::lower_bound (byUuid.begin(), byUuid.end(), wanted,
                                             [] (const auto& entry, const juce::Uuid& uuid) { return isBefore (entry.first, uuid); });

        if (! wanted.isNull() && found != byUuid.end() && found->first == wanted)
            positions.emplace_back (found->second);
        else
            positions.emplace_back (std::nullopt);
    }

    return positions;
}
