/*
 * Tests FixedSizeMPENoteTable, which keys notes by MIDI channel 1 to 16 and note number 0 to 127.
 * Storing a key again replaces the note, removing twice is harmless, and keys outside those ranges
 * are ignored. Iteration tolerates removing the note being visited. note() builds a note with
 * 7-bit velocity 100, centred pitch bend and timbre, and minimum pressure.
 */
#include "instrument/FixedSizeMPENoteTable.h"

#include <gtest/gtest.h>

namespace
{
    juce::MPENote note (int channel, int number)
    {
        return juce::MPENote (channel, number, juce::MPEValue::from7BitInt (100), juce::MPEValue::centreValue(),
                              juce::MPEValue::minValue(), juce::MPEValue::centreValue());
    }
}

TEST (FixedSizeMPENoteTable, StoresFindsAndRemovesNotesByChannelAndNumber)
{
    FixedSizeMPENoteTable table;
    EXPECT_EQ (table.find (1, 60), nullptr);

    table.store (note (1, 60));
    table.store (note (16, 127));
    // The table still counts two notes afterwards.
    table.store (note (1, 60)); // a second store replaces, it does not count twice

    EXPECT_EQ (table.size(), 2);
    EXPECT_EQ (table.sizeOnChannel (1), 1);
    EXPECT_EQ (table.sizeOnChannel (16), 1);
    ASSERT_NE (table.find (16, 127), nullptr);
    EXPECT_EQ (table.find (16, 127)->initialNote, 127);
    EXPECT_EQ (table.find (2, 60), nullptr);

    table.remove (1, 60);
    // Removing a key that is already gone changes nothing.
    table.remove (1, 60);
    EXPECT_EQ (table.size(), 1);
    EXPECT_EQ (table.find (1, 60), nullptr);
}

TEST (FixedSizeMPENoteTable, IgnoresWhatLiesOutsideTheSixteenChannelsAnd128Notes)
{
    FixedSizeMPENoteTable table;
    // The expected size of zero shows that storing a default-made note adds nothing.
    table.store (juce::MPENote());

    // Each pair lies just past one edge: channels 0 and 17, notes -1 and 128. find returns null
    // for each, and remove leaves the table as it was.
    for (const auto& [channel, number] : { std::pair { 0, 60 }, { 17, 60 }, { 1, -1 }, { 1, 128 } })
    {
        EXPECT_EQ (table.find (channel, number), nullptr);
        table.remove (channel, number);
    }

    EXPECT_EQ (table.size(), 0);
    EXPECT_EQ (table.sizeOnChannel (0), 0);
}

TEST (FixedSizeMPENoteTable, IterationMayRemoveTheVisitedNote)
{
    FixedSizeMPENoteTable table;
    // Fills every note number on channel 3, plus one note on channel 4 that iterating channel 3
    // must not touch.
    for (int n = 0; n < 128; ++n)
        table.store (note (3, n));
    table.store (note (4, 10));

    int visited = 0;
    // Removing each note while it is visited must still visit all 128, with none skipped.
    table.forEachOnChannel (3, [&] (juce::MPENote& n)
    {
        ++visited;
        table.remove (n.midiChannel, n.initialNote);
    });

    EXPECT_EQ (visited, 128);
    EXPECT_EQ (table.size(), 1);

    std::vector<int> channels;
    // A walk over all channels then finds only the note on channel 4.
    table.forEach ([&] (juce::MPENote& n) { channels.push_back (n.midiChannel); });
    EXPECT_EQ (channels, (std::vector<int> { 4 }));
}
