#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <optional>
#include <vector>

/**
    What the pitch texts and uuid texts of a tuning read as, kept from one build of the frequency
    table to the next.

    The table is rebuilt after every change of the current tuning, and most changes (the root
    note, one pitch, one key) leave almost every text as it was: reading a thousand pitch texts
    and two thousand uuid texts anew each time cost more than the rest of the build together.

    Each reader remembers the texts it read last time, in order, with what they read as. A node
    that did not change hands out the very same string again, which is recognised by its address
    alone: the cache holds on to those strings, and a juce::String never changes characters that
    another string shares, so the same address means the same text. Reading walks along the last
    texts, so a few texts inserted, removed or edited cost only their own reading; a text that is
    new or far from where it was is read anew, and so is every pitch text when the period changes.

    Visiting the nodes at all is the larger part of the cost that remains: a thousand pitches take
    tens of microseconds of reference counting of nodes and texts alone. So the cache also listens
    to the scale and mapping nodes it read last, and while nothing below them changed (every
    change of a tree reaches the listeners of the nodes above it, undo included), a reader that
    is asked about the same nodes again answers as it did without visiting them. The table is
    rebuilt just as often after changes elsewhere (the root note or frequency, the bend range,
    the tuning's dirty flag) as after edits of the scale.

    The readers give exactly what ScaleData::getPitchValues and
    MappingData::getPitchPositionOfEachKey give. Message thread only, like every tree access.
*/
class TunerTextCache : private juce::ValueTree::Listener
{
public:
    TunerTextCache();
    ~TunerTextCache() override;

    /** The value of every pitch of the scale node in tree order: ScaleData::getPitchValues. */
    std::vector<double> readPitchValues (const juce::ValueTree& scaleNode);

    /** For every key of the mapping node, the position of the first pitch of the scale node that
        carries the key's uuid: MappingData::getPitchPositionOfEachKey. */
    std::vector<std::optional<int>> readPitchPositionOfEachKey (const juce::ValueTree& mappingNode,
                                                                const juce::ValueTree& scaleNode);

private:
    /** The texts of one property of a parent's children of one type, as one reader read them
        last, with what each read as. */
    template <typename Value>
    struct TextsRead
    {
        std::vector<juce::String> texts;
        std::vector<Value> values;
    };

    /** Reads the property of each child of the type, taking the value of a text that is one of
        the next few texts of the last read from there and asking readText for the others. */
    template <typename Value, typename ReadText>
    static const std::vector<Value>& readEachText (const juce::ValueTree& parent, const juce::Identifier& childType,
                                                   const juce::Identifier& property, TextsRead<Value>& last,
                                                   ReadText&& readText);

    // The nodes listened to, and a count of the changes heard below them; moving the listening
    // to another node counts as a change too. A reader that stamped its answer with the count
    // gives it again while the count stays the same and it is asked about the same nodes.
    juce::ValueTree watchedScale, watchedMapping;
    std::uint64_t changesHeard = 1;

    static constexpr std::uint64_t neverRead = 0;

    void watch (juce::ValueTree& watched, const juce::ValueTree& node);
    bool isUnchangedSince (std::uint64_t stamp) const noexcept { return stamp == changesHeard; }
    void heardChange() noexcept { ++changesHeard; }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { heardChange(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { heardChange(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { heardChange(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { heardChange(); }
    void valueTreeParentChanged (juce::ValueTree&) override { heardChange(); }
    void valueTreeRedirected (juce::ValueTree&) override { heardChange(); }

    TextsRead<double> pitchValuesRead;
    double periodOfPitchValuesRead = 0.0;
    std::uint64_t pitchValuesStamp = neverRead;

    std::vector<std::optional<int>> pitchPositionOfEachKeyRead;
    std::uint64_t pitchPositionsStamp = neverRead;

    // Each distinct uuid gets a small number, so that a build matches keys to pitches through a
    // plain array; texts that read as the same uuid (case, separators) share the number.
    // Open addressing in one array: a first build numbers two thousand uuids, and a node
    // allocated for each cost as much as reading them.
    class UuidNumbering
    {
    public:
        /** The uuid's number, a new one for a uuid not met before. */
        int getNumber (const juce::Uuid& uuid);

        /** Room for this many uuids in all without moving them again. */
        void reserve (size_t numUuidsInAll);

        size_t size() const noexcept { return numUuids; }
        void clear() noexcept;

    private:
        struct Slot
        {
            juce::uint64 halves[2];
            int number = -1; // -1: empty
        };

        std::vector<Slot> slots; // a power of two of them, at most half full
        size_t numUuids = 0;

        void rehash (size_t numSlots);
        static size_t hash (const juce::uint64 (&halves)[2]) noexcept;
    };

    static constexpr int nullUuidNumber = -1;
    TextsRead<int> pitchUuidsRead, keyUuidsRead;
    UuidNumbering uuidNumbers;

    int getUuidNumber (const juce::String& text);

    /** Whether the numbering holds so many more uuids than texts about to be read that most of
        them must be uuids of earlier scales. */
    static bool isOverfull (size_t numUuids, int numTextsToRead) noexcept;

    JUCE_DECLARE_NON_COPYABLE (TunerTextCache)
};
