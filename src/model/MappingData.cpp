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
    if (! value.isString())
        return value.isVoid() ? juce::Uuid::null() : TypedValueConverter<juce::Uuid>::fromVar (value);

    return readStoredUuid (value.toString());
}

juce::Uuid MappingData::readStoredUuid (const juce::String& text) noexcept
{
    // -1 for a byte that is no hexadecimal digit. A character beyond ASCII is a run of bytes
    // from 0x80 up, none of them a digit, so reading bytes skips what reading characters skips.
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

    const auto* utf8 = text.toRawUTF8();

    // The form every uuid is stored in: 32 digits, read in pairs.
    if (std::strlen (utf8) == 32)
    {
        juce::uint8 bytes[16];
        int allDigits = 0;

        for (size_t i = 0; i < 16; ++i)
        {
            const auto high = hexValues[(juce::uint8) utf8[2 * i]];
            const auto low = hexValues[(juce::uint8) utf8[2 * i + 1]];
            allDigits |= high | low; // negative once one of them is no digit
            bytes[i] = (juce::uint8) (((high & 0x0f) << 4) | (low & 0x0f));
        }

        if (allDigits >= 0)
            return juce::Uuid (bytes);
    }

    // Every byte's value is written at the next free place, which only moves on for a digit: no
    // branch per byte on the way through the 32 or 36 characters of a stored uuid.
    juce::int8 nibbles[33];
    int numNibbles = 0;

    for (auto* c = utf8; *c != 0 && numNibbles < 32; ++c)
    {
        const auto digit = hexValues[(juce::uint8) *c];
        nibbles[numNibbles] = digit;
        numNibbles += digit >= 0 ? 1 : 0;
    }

    juce::uint8 bytes[16] = {};

    for (int i = 0; i + 1 < numNibbles; i += 2)
        bytes[i / 2] = (juce::uint8) ((nibbles[i] << 4) | nibbles[i + 1]);

    if (numNibbles % 2 != 0)
        bytes[numNibbles / 2] = (juce::uint8) (nibbles[numNibbles - 1] << 4);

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
