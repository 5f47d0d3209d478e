#include "model/TunerTextCache.h"

#include "model/IDs.h"
#include "model/MappingData.h"
#include "model/PitchData.h"

#include <cstring>

namespace
{
    /** The same bits: a period that did not change, NaN included, gives the same values again. */
    bool isSameDouble (double a, double b) noexcept
    {
        return std::memcmp (&a, &b, sizeof (double)) == 0;
    }

    /** How far reading looks ahead among the last texts: a text found there is the one read last
        time, after a few removed, replaced or inserted ones. */
    constexpr size_t textsLookedAhead = 8;

    /** Beyond this many uuids per text read, the numbering mostly holds uuids of earlier scales. */
    constexpr int uuidsPerTextRead = 2;
    constexpr int spareUuids = 64;
}

size_t TunerTextCache::UuidNumbering::hash (const juce::uint64 (&halves)[2]) noexcept
{
    // Both halves count, without juce::Uuid::hash()'s multiplication per byte.
    return (size_t) (halves[0] ^ (halves[1] * 0x9e3779b97f4a7c15ull));
}

int TunerTextCache::UuidNumbering::getNumber (const juce::Uuid& uuid)
{
    reserve (numUuids + 1);

    juce::uint64 halves[2];
    std::memcpy (halves, uuid.getRawData(), sizeof (halves));
    const auto mask = slots.size() - 1;

    for (auto index = hash (halves) & mask;; index = (index + 1) & mask)
    {
        auto& slot = slots[index];

        if (slot.number < 0)
        {
            std::memcpy (slot.halves, halves, sizeof (halves));
            slot.number = (int) numUuids++;
            return slot.number;
        }

        if (slot.halves[0] == halves[0] && slot.halves[1] == halves[1])
            return slot.number;
    }
}

void TunerTextCache::UuidNumbering::reserve (size_t numUuidsInAll)
{
    auto numSlots = juce::jmax ((size_t) 64, slots.size());

    while (numSlots < 2 * numUuidsInAll)
        numSlots *= 2;

    if (numSlots != slots.size())
        rehash (numSlots);
}

void TunerTextCache::UuidNumbering::rehash (size_t numSlots)
{
    auto old = std::move (slots);
    slots.assign (numSlots, Slot {});
    const auto mask = numSlots - 1;

    for (const auto& slot : old)
    {
        if (slot.number < 0)
            continue;

        auto index = hash (slot.halves) & mask;

        while (slots[index].number >= 0)
            index = (index + 1) & mask;

        slots[index] = slot;
    }
}

void TunerTextCache::UuidNumbering::clear() noexcept
{
    slots.clear();
    numUuids = 0;
}

TunerTextCache::TunerTextCache() = default;

TunerTextCache::~TunerTextCache()
{
    watchedScale.removeListener (this);
    watchedMapping.removeListener (this);
}

void TunerTextCache::watch (juce::ValueTree& watched, const juce::ValueTree& node)
{
    if (watched == node)
        return;

    watched.removeListener (this);
    watched = node;
    watched.addListener (this);
    heardChange(); // what was read from the node listened to before is no longer followed
}

bool TunerTextCache::isOverfull (size_t numUuids, int numTextsToRead) noexcept
{
    return numUuids > (size_t) (uuidsPerTextRead * numTextsToRead + spareUuids);
}

template <typename Value, typename ReadText>
const std::vector<Value>& TunerTextCache::readEachText (const juce::ValueTree& parent, const juce::Identifier& childType,
                                                        const juce::Identifier& property, TextsRead<Value>& last,
                                                        ReadText&& readText)
{
    TextsRead<Value> read;
    read.texts.reserve ((size_t) parent.getNumChildren());
    read.values.reserve ((size_t) parent.getNumChildren());

    size_t nextOfLast = 0; // the first of the last texts not yet met again

    for (const auto& child : parent)
    {
        if (! child.hasType (childType))
            continue;

        // Every stored value is read as its text, as the wrappers read it.
        auto text = child[property].toString();
        auto found = nextOfLast;
        const auto end = juce::jmin (last.texts.size(), nextOfLast + textsLookedAhead);

        while (found < end && text.getCharPointer() != last.texts[found].getCharPointer())
            ++found;

        if (found < end)
        {
            read.values.push_back (last.values[found]);
            nextOfLast = found + 1;
        }
        else
        {
            read.values.push_back (readText (text));
        }

        read.texts.push_back (std::move (text));
    }

    last = std::move (read);
    return last.values;
}

//==============================================================================
std::vector<double> TunerTextCache::readPitchValues (const juce::ValueTree& scaleNode)
{
    watch (watchedScale, scaleNode);

    if (isUnchangedSince (pitchValuesStamp))
        return pitchValuesRead.values;

    const auto periodOfSteps = PitchData::getPeriodOfSteps (scaleNode);

    if (! isSameDouble (periodOfSteps, periodOfPitchValuesRead))
    {
        pitchValuesRead = {};
        periodOfPitchValuesRead = periodOfSteps;
    }

    const auto& values = readEachText (scaleNode, IDs::Pitch, IDs::expression, pitchValuesRead, [periodOfSteps] (const juce::String& text)
    {
        return PitchData::getValueOfText (text, periodOfSteps);
    });

    pitchValuesStamp = changesHeard; // reading changes nothing, so nothing was heard meanwhile
    return values;
}

//==============================================================================
std::vector<std::optional<int>> TunerTextCache::readPitchPositionOfEachKey (const juce::ValueTree& mappingNode,
                                                                            const juce::ValueTree& scaleNode)
{
    watch (watchedScale, scaleNode);
    watch (watchedMapping, mappingNode);

    if (isUnchangedSince (pitchPositionsStamp))
        return pitchPositionOfEachKeyRead;

    // The numbers that the last texts read as belong to the numbering.
    if (isOverfull (uuidNumbers.size(), scaleNode.getNumChildren() + mappingNode.getNumChildren()))
    {
        uuidNumbers.clear();
        pitchUuidsRead = {};
        keyUuidsRead = {};
    }

    uuidNumbers.reserve (uuidNumbers.size() + (size_t) (scaleNode.getNumChildren() + mappingNode.getNumChildren()));

    const auto readNumber = [this] (const juce::String& text) { return getUuidNumber (text); };
    const auto& numberOfPitch = readEachText (scaleNode, IDs::Pitch, IDs::uuid, pitchUuidsRead, readNumber);
    const auto& numberOfKey = readEachText (mappingNode, IDs::Key, IDs::pitchUuid, keyUuidsRead, readNumber);

    // Filled from the last pitch to the first, so that a uuid carried by several pitches ends up
    // with its first one. Keys may have brought numbers of their own: the table covers them too.
    std::vector<int> firstPitchOfNumber (uuidNumbers.size(), -1);

    for (auto position = (int) numberOfPitch.size(); --position >= 0;)
        if (const auto number = numberOfPitch[(size_t) position]; number != nullUuidNumber)
            firstPitchOfNumber[(size_t) number] = position;

    std::vector<std::optional<int>> positions;
    positions.reserve (numberOfKey.size());

    for (const auto number : numberOfKey)
    {
        if (number != nullUuidNumber && firstPitchOfNumber[(size_t) number] >= 0)
            positions.emplace_back (firstPitchOfNumber[(size_t) number]);
        else
            positions.emplace_back (std::nullopt);
    }

    pitchPositionOfEachKeyRead = positions;
    pitchPositionsStamp = changesHeard;
    return positions;
}

int TunerTextCache::getUuidNumber (const juce::String& text)
{
    // Whatever a uuid property holds reads as its text (a missing one as the empty text, which is
    // the null uuid), so the text decides the uuid.
    const auto uuid = MappingData::readStoredUuid (text);

    // The null uuid refers to no pitch, even when a pitch carries it.
    if (uuid.isNull())
        return nullUuidNumber;

    return uuidNumbers.getNumber (uuid);
}
