#include "RetunerTestRig.h"

#include <atomic>
#include <thread>

using namespace retunertest;

namespace
{
    using LockedTunerTest = RetunerTest;
}

TEST_F (LockedTunerTest, ALookupBeforeTheFirstTableFails)
{
    LockedTuner empty;

    EXPECT_FALSE (empty.hasTuner());
    EXPECT_FALSE (empty.getFrequencyForMidiNote (69, 1, centre).has_value());

    empty.replaceTuner (std::make_unique<Tuner> (root()));
    EXPECT_TRUE (empty.hasTuner());
    EXPECT_DOUBLE_EQ (*empty.getFrequencyForMidiNote (69, 1, centre), 440.0);
}

// While the message thread keeps replacing the table, every lookup on another
// thread answers from one whole table, old or new: never a freed one, never a mixture.
TEST_F (LockedTunerTest, LookupsDuringReplacementsSeeOneWholeTable)
{
    std::atomic<bool> done { false };
    std::atomic<int> lookups { 0 }, strangeAnswers { 0 };

    std::thread reader ([&]
    {
        while (! done.load() || lookups.load() < 1000)
        {
            const auto low = lockedTuner.getFrequencyForMidiNote (57, 1, centre);
            const auto frequency = low.value_or (0.0);

            if (frequency != 220.0 && frequency != 110.0)
                ++strangeAnswers;

            ++lookups;
        }
    });

    for (int i = 0; i < 300; ++i)
    {
        setRoot (69, i % 2 == 0 ? 220.0 : 440.0);
        rebuildTuner();
    }

    done = true;
    reader.join();

    EXPECT_EQ (strangeAnswers.load(), 0);
    EXPECT_GE (lookups.load(), 1000);
}
