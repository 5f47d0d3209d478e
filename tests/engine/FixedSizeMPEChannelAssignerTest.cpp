/*
 * Checks the fixed-size MPE channel assigner against juce::MPEChannelAssigner by feeding both the
 * same random stream of note-ons, note-offs and all-notes-offs and comparing every channel they
 * return. The randomised check builds a fresh pair for each zone or channel range and each seed.
 * Hand-written cases then fix round-robin reuse, sharing when every channel is busy, the upper
 * zone's downward order, and that taking and releasing many notes makes no heap operations.
 */
#include "engine/FixedSizeMPEChannelAssigner.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // Builds the zone through a throwaway layout and reads it back; numMemberChannels goes
    // straight to the layout's setter.
    juce::MPEZoneLayout::Zone makeZone (bool upper, int numMemberChannels)
    {
        juce::MPEZoneLayout layout;

        if (upper)
        {
            layout.setUpperZone (numMemberChannels);
            return layout.getUpperZone();
        }

        layout.setLowerZone (numMemberChannels);
        return layout.getLowerZone();
    }

    /** Plays the same random stream of note-ons and note-offs into JUCE's
        assigner and ours, and checks that every answer agrees. */
    template <typename MakeAssigners>
    void expectSameChoicesAsJuce (MakeAssigners makeAssigners, int seed)
    {
        // makeAssigners returns both assigners built from the same zone or range, so they start
        // alike; the binding names JUCE's one reference and the other ours.
        auto [reference, ours] = makeAssigners();
        juce::Random random (seed);
        std::vector<int> held;

        for (int step = 0; step < 3000; ++step)
        {
            const auto action = random.nextInt (10);

            // Half of the steps add a note, and every step does when nothing is held, so a release
            // always has a held note to pick.
            if (action < 5 || held.empty())
            {
                // A narrow note range makes equal and near notes, and full channels, common.
                const auto note = 55 + random.nextInt (12);
                const auto expected = reference.findMidiChannelForNewNote (note);
                ASSERT_EQ (ours.findMidiChannelForNewNote (note), expected) << "step " << step;
                // Each held entry packs note and channel into one int as note * 32 + channel;
                // channels stay below 32, so / 32 and % 32 recover them, e.g. note 60 on channel 3
                // is 1923.
                held.push_back (note * 32 + expected);
            }
            else if (action < 9)
            {
                const auto index = random.nextInt ((int) held.size());
                const auto note = held[(size_t) index] / 32;
                // Now and then released without a channel, as JUCE allows.
                const auto channel = random.nextInt (8) == 0 ? -1 : held[(size_t) index] % 32;
                reference.noteOff (note, channel);
                ours.noteOff (note, channel);
                held.erase (held.begin() + index);
            }
            else if (random.nextInt (20) == 0)
            {
                // Only one in twenty of the remaining tenth of the steps clears everything, so
                // long runs of held notes can build up and fill the channels.
                reference.allNotesOff();
                ours.allNotesOff();
                held.clear();
            }

            // After every step, whatever it did, both are asked about a probe from the same note
            // range, which may or may not be held.
            const auto probe = 55 + random.nextInt (12);
            ASSERT_EQ (ours.findMidiChannelForExistingNote (probe), reference.findMidiChannelForExistingNote (probe))
                << "step " << step;
        }
    }
}

TEST (FixedSizeMPEChannelAssigner, ChoosesLikeJuceInEveryZoneAndRange)
{
    // A case with members builds a zone; one with zero members builds a channel range instead,
    // whose end is exclusive, so 1..17 covers channels 1 to 16.
    struct Case { const char* name; bool upper; int members; int rangeStart; int rangeEnd; };
    const Case cases[] = {
        { "lower zone 15", false, 15, 0, 0 },
        { "lower zone 3", false, 3, 0, 0 },
        { "upper zone 4", true, 4, 0, 0 },
        { "upper zone 15", true, 15, 0, 0 },
        { "range 1..16", false, 0, 1, 17 },
        { "range 5..8", false, 0, 5, 9 },
        { "range of one channel", false, 0, 9, 10 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (int seed = 1; seed <= 4; ++seed)
        {
            if (c.members > 0)
                expectSameChoicesAsJuce ([&c]
                {
                    const auto zone = makeZone (c.upper, c.members);
                    // piecewise_construct builds each assigner in place from the same zone, since
                    // neither is built from the other.
                    return std::pair<juce::MPEChannelAssigner, FixedSizeMPEChannelAssigner> (
                        std::piecewise_construct, std::forward_as_tuple (zone), std::forward_as_tuple (zone));
                }, seed);
            else
                expectSameChoicesAsJuce ([&c]
                {
                    const juce::Range<int> range (c.rangeStart, c.rangeEnd);
                    return std::pair<juce::MPEChannelAssigner, FixedSizeMPEChannelAssigner> (
                        std::piecewise_construct, std::forward_as_tuple (range), std::forward_as_tuple (range));
                }, seed);
        }
    }
}

TEST (FixedSizeMPEChannelAssigner, RoundRobinReusesTheChannelOfTheSameNoteAndSharesWhenFull)
{
    FixedSizeMPEChannelAssigner assigner (makeZone (false, 3)); // members 2, 3, 4

    EXPECT_EQ (assigner.findMidiChannelForNewNote (60), 2);
    EXPECT_EQ (assigner.findMidiChannelForNewNote (62), 3);
    assigner.noteOff (60, 2);
    EXPECT_EQ (assigner.findMidiChannelForNewNote (64), 4);
    EXPECT_EQ (assigner.findMidiChannelForNewNote (60), 2); // free, and 60 was its last note

    // All busy: the channel playing the closest different note is shared.
    EXPECT_EQ (assigner.findMidiChannelForNewNote (63), 3);
    // Channel 3 now holds 62 and 63 at once, one instance each.
    EXPECT_EQ (assigner.getNumInstances (3, 63), 1);
    EXPECT_EQ (assigner.getNumInstances (3, 62), 1);
}

TEST (FixedSizeMPEChannelAssigner, UpperZoneCountsDownFromChannel15)
{
    FixedSizeMPEChannelAssigner assigner (makeZone (true, 3)); // members 15, 14, 13

    EXPECT_EQ (assigner.findMidiChannelForNewNote (60), 15);
    EXPECT_EQ (assigner.findMidiChannelForNewNote (61), 14);
    EXPECT_EQ (assigner.findMidiChannelForNewNote (62), 13);
    assigner.noteOff (60, 15);
    // Once channel 15 is released, the next new note takes it again.
    EXPECT_EQ (assigner.findMidiChannelForNewNote (70), 15);
}

TEST (FixedSizeMPEChannelAssigner, NeverAllocatesHoweverManyNotesItHolds)
{
    // Sixteen channels for 128 notes over 40 rounds, so every channel is shared many times over.
    FixedSizeMPEChannelAssigner assigner (juce::Range<int> (1, 17));
    std::int64_t heapOperations = 0;

    {
        // Counting covers this scope only, so building the assigner above is not counted.
        kelvara::test::ScopedAllocationCounter counter;

        for (int round = 0; round < 40; ++round)
            for (int note = 0; note < 128; ++note)
                assigner.findMidiChannelForNewNote (note);

        // Releases use the one-argument noteOff, with no channel given.
        for (int note = 0; note < 128; ++note)
            assigner.noteOff (note);

        heapOperations = counter.getNumHeapOperations();
    }

    EXPECT_EQ (heapOperations, 0);
}
