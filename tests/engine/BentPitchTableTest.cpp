/*
    The bent-pitch table against the frequency table's own lookups: exact answers to the last bit
    where the wheel rests on a key, estimates within the tolerance between keys, and no pitch
    exactly where a lookup answers nothing; and the retuner's bends from it against the bends
    computed from lookups, also where the bends fall on half steps and only a lookup can decide.
*/

#include "RetunerTestRig.h"

#include "engine/BentPitchTable.h"

using namespace retunertest;

namespace
{
    enum class TableKind { shiftedTwelve, nineteenEqual, justWithGaps, blackKeysIgnored, tinyPeriod };

    class BentPitchTableTest : public RetunerTest
    {
    protected:
        void shapeTable (TableKind kind, int inputBendRange)
        {
            // Each table starts from a fresh state, without the last one's mapping or keys.
            TearDown();
            rootTree = juce::ValueTree (IDs::Data);
            SetUp();

            root().getInputPitchBendRange (root().inputMidiMode.get()) = inputBendRange;

            switch (kind)
            {
                case TableKind::shiftedTwelve:
                    setTwelveEqualSteps();
                    setRoot (69, et (440.0, 0.37));
                    break;

                case TableKind::nineteenEqual:
                {
                    std::vector<juce::String> steps;
                    for (int i = 0; i < 19; ++i)
                        steps.push_back (juce::String (i) + "\\19");
                    setPitches (steps);
                    setRoot (60, 261.6255653005986);
                    break;
                }

                case TableKind::justWithGaps:
                    setPitches ({ "1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "9/5", "15/8" });
                    setRoot (60, 250.0);
                    mapTwelveKeysWithGaps (tuning(), { 1, 6, 10 });
                    break;

                case TableKind::blackKeysIgnored:
                    setPitches ({ "1/1", "9/8", "5/4", "4/3", "3/2", "5/3", "15/8" });
                    setRoot (62, 290.0);
                    tuning().ignoreBlackKeys = true;
                    break;

                case TableKind::tinyPeriod:
                    // Periods so small that the far keys fall to no usable frequency at all.
                    setPitches ({ "1/1", "1.0000001" });
                    tuning().scale.period = "1e-170";
                    setRoot (64, 300.0);
                    break;
            }

            rebuildTuner();
        }

        static std::vector<int> someWheelValues()
        {
            std::vector<int> values { 0, 1, 8191, 8192, 8193, 16382, 16383 };

            for (int value = 3; value < 16384; value += 61)
                values.push_back (value);

            return values;
        }
    };
}

TEST_F (BentPitchTableTest, AgreesWithTheLookupForEveryNoteAndWheel)
{
    using Kind = BentPitchTable::Pitch::Kind;

    for (const auto kind : { TableKind::shiftedTwelve, TableKind::nineteenEqual, TableKind::justWithGaps,
                             TableKind::blackKeysIgnored, TableKind::tinyPeriod })
    {
        for (const auto inputBendRange : { 0, 2, 13, 96 })
        {
            SCOPED_TRACE ("table " + std::to_string ((int) kind) + ", input range " + std::to_string (inputBendRange));
            shapeTable (kind, inputBendRange);

            BentPitchTable table (lockedTuner);
            table.refresh();
            int numExact = 0, numEstimates = 0, numNone = 0, numUnknown = 0;

            for (int note = 0; note < 128; ++note)
            {
                for (const auto wheelValue : someWheelValues())
                {
                    const auto pitch = table.getPitch (note, table.locateWheel (wheelValue));
                    const auto frequency = lockedTuner.getFrequencyForMidiNote (note, 1, wheelValue);

                    if (pitch.kind == Kind::unknown)
                    {
                        ++numUnknown;
                        continue;
                    }

                    if (pitch.kind == Kind::none)
                    {
                        ++numNone;
                        ASSERT_FALSE (frequency.has_value()) << "note " << note << ", wheel " << wheelValue;
                        continue;
                    }

                    ASSERT_TRUE (frequency.has_value()) << "note " << note << ", wheel " << wheelValue;
                    const auto lookedUp = BentPitchTable::noteNumberOfFrequency (*frequency);

                    if (pitch.kind == Kind::exact)
                    {
                        ++numExact;
                        ASSERT_EQ (pitch.note, lookedUp) << "note " << note << ", wheel " << wheelValue;
                    }
                    else
                    {
                        ++numEstimates;
                        ASSERT_NEAR (pitch.note, lookedUp, BentPitchTable::tolerance) << "note " << note << ", wheel " << wheelValue;
                    }
                }
            }

            if (kind == TableKind::tinyPeriod)
            {
                // Pitches thousands of semitones away are left to the lookup.
                EXPECT_GT (numUnknown, inputBendRange > 0 ? 1000 : -1);
            }
            else
            {
                // The table answers by itself nearly everywhere; a lookup is for its edges.
                EXPECT_GT (numExact, 100);
                EXPECT_GE (numEstimates + numNone, inputBendRange > 0 ? 10000 : 0);
                EXPECT_LT (numUnknown, 100);
            }
        }
    }
}

TEST_F (BentPitchTableTest, FollowsANewTableFromTheNextRefreshOn)
{
    BentPitchTable table (lockedTuner);
    EXPECT_EQ (table.getUnbentPitch (69).kind, BentPitchTable::Pitch::Kind::none);
    EXPECT_TRUE (std::isnan (table.estimateBetweenKeys (69, table.locateWheel (9000))));

    table.refresh();
    const auto before = table.getUnbentPitch (69);
    ASSERT_EQ (before.kind, BentPitchTable::Pitch::Kind::exact);
    EXPECT_DOUBLE_EQ (before.note, 69.0);

    setShiftedTwelveTone (50.0);
    table.refresh();
    EXPECT_DOUBLE_EQ (table.getUnbentPitch (69).note, 69.5);

    lockedTuner.replaceTuner (nullptr);
    table.refresh();
    EXPECT_EQ (table.getUnbentPitch (69).kind, BentPitchTable::Pitch::Kind::none);
}

TEST_F (BentPitchTableTest, EveryWheelValueBendsAsTheLookupDoes)
{
    // Twelve equal steps shifted by half a bend step of the output range: between keys most
    // bends fall within a hair of a half step, where only a lookup can decide the rounding.
    struct Case
    {
        double shiftInSteps;
        int outputRange;
        int inputRange;
    };

    for (const auto& c : { Case { 0.5, 2, 2 }, Case { 0.5, 1, 2 }, Case { 0.25, 48, 12 }, Case { 0.0, 24, 96 }, Case { 0.5, 96, 1 } })
    {
        SCOPED_TRACE ("shift " + std::to_string (c.shiftInSteps) + ", output range " + std::to_string (c.outputRange));
        root().getInputPitchBendRange (MidiMode::MIDI) = c.inputRange;
        setOutputMode (MidiMode::MIDI);
        setOutputRange (MidiMode::MIDI, c.outputRange);
        setShiftedTwelveTone (100.0 * c.shiftInSteps * c.outputRange / 8192.0);
        makeRetuner();

        for (const auto note : { 40, 69, 101 })
        {
            const auto noteOn = play (on (1, note));
            ASSERT_EQ (noteOn.size(), 3u);
            const auto sentNote = std::stoi (noteOn[1].substr (noteOn[1].find (' ', 3) + 1));

            for (int value = note % 3; value < 16384; value += 3)
            {
                const auto out = play (wheel (1, value));
                const auto expected = retuner().getPitchBendInterpolated (1, note, sentNote);

                if (expected < 0 || expected > 16383)
                {
                    ASSERT_TRUE (out.empty()) << "wheel " << value;
                    continue;
                }

                ASSERT_EQ (out, Lines { "pb 1 " + std::to_string (expected) }) << "wheel " << value;
            }

            play (off (1, note));
        }
    }
}

// The table locates a wheel for the input range it copied: it must give the tuner's own answer
// to the last bit, for every wheel value and every input range, or estimates would leave the
// lookup's lines. The tuner takes the keys below with a floor of its own (std::floor costs many
// instructions where processors lack a rounding instruction): a fraction in [0, 1) shows it is
// floor's.
TEST_F (BentPitchTableTest, LocatesEveryWheelValueAsTheTunerDoes)
{
    for (const auto inputBendRange : { 0, 1, 2, 7, 12, 13, 24, 48, 96, 127 })
    {
        SCOPED_TRACE ("input range " + std::to_string (inputBendRange));
        shapeTable (TableKind::shiftedTwelve, inputBendRange);

        BentPitchTable table (lockedTuner);
        table.refresh();
        const auto tunersRange = lockedTuner.read ([] (const Tuner* tuner, std::uint32_t) { return tuner->getInputBendRange(); });

        for (int value = -3; value <= 16386; ++value)
        {
            const auto located = table.locateWheel (value);
            const auto expected = Tuner::getBendInKeys (tunersRange, value);
            ASSERT_EQ (located.below, expected.below) << "wheel " << value;
            ASSERT_EQ (located.fraction, expected.fraction) << "wheel " << value;
            ASSERT_GE (expected.fraction, 0.0) << "wheel " << value;
            ASSERT_LT (expected.fraction, 1.0) << "wheel " << value;
        }
    }
}
