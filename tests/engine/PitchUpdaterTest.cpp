/*
 * Checks that the pitch updater leaves a block untouched until the current tuning changes, and
 * then appends one pitch-wheel message per channel at the block's last sample. Each resent wheel
 * carries the last value seen on that channel, or the centre 8192 if none was seen. Each test
 * builds a fresh root model through UpdaterWithRoot, edits tuning fields on it directly, and
 * compares what runBlock returns.
 */
#include "engine/PitchUpdater.h"
#include "model/IDs.h"
#include "support/MidiTestTools.h"

#include <gtest/gtest.h>

using namespace kelvara::test;

namespace
{
    struct UpdaterWithRoot
    {
        juce::UndoManager undoManager;
        RootData rootData { juce::ValueTree (IDs::Data), &undoManager, nullptr };
        // Declared after rootData so that it is built from a finished model, since members are
        // initialised in declaration order.
        PitchUpdater updater { rootData };
    };

    std::vector<MidiEvent> wheelsAt (int position, const std::array<int, 16>& values)
    {
        std::vector<MidiEvent> events;
        for (int ch = 0; ch < 16; ++ch)
            events.push_back (at (position, { 0xe0 | ch, values[(size_t) ch] & 0x7f, values[(size_t) ch] >> 7 }));
        return events;
    }

    std::array<int, 16> centred()
    {
        std::array<int, 16> values;
        values.fill (8192);
        return values;
    }
}

TEST (PitchUpdater, AddsNothingWithoutATuningChange)
{
    UpdaterWithRoot u;
    const std::vector<MidiEvent> in { at (0, { 0x90, 60, 100 }), at (3, { 0xe1, 0, 70 }) };
    EXPECT_EQ (runBlock (u.updater, in), in);
}

TEST (PitchUpdater, ResendsTheLastWheelOfEveryChannelAtTheLastSampleAfterATuningChange)
{
    UpdaterWithRoot u;
    runBlock (u.updater, { at (0, { 0xe2, 0x05, 0x50 }), at (1, { 0xef, 0x7f, 0x7f }), at (2, { 0xe2, 0x01, 0x02 }) });

    u.rootData.currentTuning->rootNote = 61;

    auto expected = centred();
    // This gives 257, which replaces the 0x50 * 128 + 0x05 = 10245 sent on the same channel at
    // sample 0.
    expected[2] = 0x02 * 128 + 0x01;   // the last wheel of channel 3 wins
    expected[15] = 16383;
    // A 128-sample block, so its last sample is 127.
    EXPECT_EQ (runBlock (u.updater, {}, 128), wheelsAt (127, expected));
}

TEST (PitchUpdater, CountsWheelsOfTheBlockThatCarriesTheUpdate)
{
    UpdaterWithRoot u;
    u.rootData.currentTuning->rootFrequency = 450.0;
    auto expected = centred();
    expected[0] = 0;
    const std::vector<MidiEvent> in { at (5, { 0xe0, 0, 0 }) };
    auto wanted = in;
    const auto wheels = wheelsAt (63, expected);
    wanted.insert (wanted.end(), wheels.begin(), wheels.end());
    // The input wheel at sample 5 already sets channel 1 to 0 when the resend at sample 63 is
    // built.
    EXPECT_EQ (runBlock (u.updater, in, 64), wanted);
}

TEST (PitchUpdater, SendsOneSetForSeveralChangesAndNoneAfterwards)
{
    UpdaterWithRoot u;
    u.rootData.currentTuning->rootNote = 50;
    u.rootData.currentTuning->rootNote = 51;
    u.rootData.tuningGroupIndex = 2;   // switching tunings is a change too
    // Three changes give a single set of 16 messages, one per channel.
    EXPECT_EQ (runBlock (u.updater, {}).size(), 16u);
    EXPECT_TRUE (runBlock (u.updater, {}).empty());
}

TEST (PitchUpdater, IgnoresChangesOfTuningsThatAreNotCurrent)
{
    UpdaterWithRoot u;
    u.rootData.tuningGroups.tunings[1]->rootNote = 40;   // the saved copy of group B
    EXPECT_TRUE (runBlock (u.updater, {}).empty());
}
