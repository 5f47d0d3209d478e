/*
 * Checks how a Tuner, built from a RootData's current tuning, answers the frequency of a MIDI note
 * under a pitch-bend wheel value. The fixture resets the process-wide tuning groups and builds a
 * fresh RootData on its own tree. Its helpers shape that tuning's scale, root, custom key mapping
 * and input bend range before each Tuner is constructed. The Tuner is a snapshot taken at
 * construction, so every test shapes the state first and builds the Tuner last. Cases cover equal
 * and just scales, automatic and custom mappings, ignored black keys, interpolated unmapped keys,
 * broken input, exact unbent answers, allocation-free lookup and real Scala files.
 */
#include "model/Tuner.h"

#include "model/IDs.h"
#include "model/RootData.h"
#include "model/ScalaFile.h"
#include "support/AllocationCounter.h"
#include "support/ScalaTestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace
{
    // Wheel value at rest in the 0..16383 range; the tests treat values below it as bending down
    // and values above it as bending up.
    constexpr int centre = 8192;

    /** A root state whose own tuning the tests shape; the tuning is the current one. */
    class TunerTest : public ::testing::Test
    {
    protected:
        // The live tuning groups are process-wide: each test starts and leaves them fresh.
        void SetUp() override
        {
            // Reset before building the RootData so it starts from empty shared groups, whatever
            // an earlier test left behind.
            RootData::resetSharedTuningGroupsForTesting();
            rootDataHolder = std::make_unique<RootData> (rootTree, nullptr, nullptr);
        }

        void TearDown() override
        {
            // The RootData is destroyed before the shared groups are reset, so the reset leaves
            // nothing from this test for the next one.
            rootDataHolder = nullptr;
            RootData::resetSharedTuningGroupsForTesting();
        }

        // Declared before rootDataHolder, so the tree exists when SetUp hands it to the RootData
        // constructor.
        juce::ValueTree rootTree { IDs::Data };
        std::unique_ptr<RootData> rootDataHolder;

        RootData& root() { return *rootDataHolder; }
        // Follows currentTuning rather than the root's own tuning, so the helpers shape whichever
        // tuning group the Tuner will read.
        TuningData& tuning() { return *root().currentTuning; }
        juce::ValueTree scaleNode() { return tuning().scale.state; }
        juce::ValueTree mappingNode() { return tuning().mapping.state; }

        // Replaces every pitch and sets the period before adding the new pitches; expressions are
        // stored as raw text, so broken ones reach the Tuner unchanged.
        void setPitches (const std::vector<juce::String>& texts, const juce::String& period = "2/1")
        {
            scaleNode().removeAllChildren (nullptr);
            tuning().scale.period = period;

            for (const auto& text : texts)
                tuning().scale.addEmptyPitch()->expression = text;
        }

        // Note and frequency are stored as given, without checks, which lets the tests feed roots
        // of 0, negative or NaN frequency.
        void setRoot (int note, double frequency)
        {
            tuning().rootNote = note;
            tuning().rootFrequency = frequency;
        }

        /** The twelve equal steps 0c .. 1100c. */
        void setTwelveEqualSteps()
        {
            // Produces "0c", "100c" .. "1100c", so with the default 2/1 period each key is one
            // equal-tempered semitone.
            std::vector<juce::String> texts;
            for (int i = 0; i < 12; ++i)
                texts.push_back (juce::String (i * 100) + "c");

            setPitches (texts);
        }

        // Reads the uuid property of the index-th scale child, so it is only valid after
        // setPitches has created that child.
        juce::Uuid uuidOfPitch (int index)
        {
            return juce::Uuid (scaleNode().getChild (index)[IDs::uuid].toString());
        }

        /** Turns the custom mapping on with one key per entry: the stored pitch it plays, or none. */
        void setCustomKeys (const std::vector<std::optional<int>>& pitchPerKey)
        {
            // Key i of the period plays pitchPerKey[i]; the mapping's period length equals the
            // vector's size.
            mappingNode().removeAllChildren (nullptr);
            tuning().mapping.modeEnabled = true;

            for (const auto& pitch : pitchPerKey)
            {
                juce::ValueTree key (IDs::Key);
                // An empty optional stores the null Uuid's text, which the tests expect to leave
                // the key unmapped.
                key.setProperty (IDs::pitchUuid, (pitch.has_value() ? uuidOfPitch (*pitch) : juce::Uuid()).toString(), nullptr);
                mappingNode().appendChild (key, nullptr);
            }
        }

        void setInputBendRange (int keys)
        {
            // Only the MIDI mode's range is written; BendRangeFollowsTheInputMode shows every mode
            // except 1 reads this range.
            root().getInputPitchBendRange (MidiMode::MIDI) = keys;
        }

        // Equal-tempered helper: et (440, 12) = 440 * 2^1 = 880, et (440, -69) reaches note 0 from
        // note 69.
        static double et (double frequency, double semitones) { return frequency * std::pow (2.0, semitones / 12.0); }
    };

    /** Every answer of a table is empty or a real frequency above 0 Hz. */
    void expectOnlySoundFrequencies (const Tuner& tuner)
    {
        // Bends cover both ends, the values around rest and the quarter points; any answer given
        // must be finite and positive.
        for (int note = 0; note < 128; ++note)
            for (int bend : { 0, 1, 4096, 8191, 8192, 8193, 12288, 16383 })
                if (const auto frequency = tuner.getFrequencyForMidiNote (note, 1, bend))
                {
                    SCOPED_TRACE (juce::String (note) + " bend " + juce::String (bend));
                    EXPECT_TRUE (std::isfinite (*frequency));
                    EXPECT_GT (*frequency, 0.0);
                }
    }
}

// With root 69 at 440 Hz each note is one 100c step, so note 81 is one 2/1 period up (880) and
// note 57 one down (220).
TEST_F (TunerTest, TwelveEqualStepsFromA440)
{
    setTwelveEqualSteps();
    setRoot (69, 440.0);
    const Tuner tuner (root());

    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (69, 1, centre), 440.0);
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (81, 1, centre), 880.0);
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (57, 1, centre), 220.0);
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (70, 1, centre), et (440.0, 1));
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (0, 1, centre), et (440.0, -69));
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (127, 1, centre), et (440.0, 58));
}

TEST_F (TunerTest, DefaultStateAnswersEveryNote)
{
    setTwelveEqualSteps();
    const Tuner tuner (root());

    // Only the pitches are set, so this relies on the RootData's stored root note and frequency.
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (69, 1, centre), 440.0); // root 69 at 440 Hz by default
}

TEST_F (TunerTest, ChannelDoesNotMatter)
{
    setTwelveEqualSteps();
    const Tuner tuner (root());

    // Channels 0, 16 and 99 are included, so the answer is expected not to depend on the channel,
    // whatever its range.
    for (int channel : { 0, 1, 9, 16, 99 })
        EXPECT_EQ (tuner.getFrequencyForMidiNote (72, channel, 9000), tuner.getFrequencyForMidiNote (72, 1, 9000));
}

TEST_F (TunerTest, AutomaticMappingPlaysPitchesInOrderOfValue)
{
    // Stored out of order as 5/4, 1/1, 9/8 with period 3/2; the automatic mapping plays them
    // sorted by value.
    setPitches ({ "5/4", "1/1", "9/8" }, "3/2");
    setRoot (60, 100.0);
    const Tuner tuner (root());

    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (60, 1, centre), 100.0);
    // Key 1 is 9/8: 100 * 1.125 = 112.5; note 63 wraps to the next period, 100 * 1.5 = 150.
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (61, 1, centre), 112.5);
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (62, 1, centre), 125.0);
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (63, 1, centre), 150.0);
    // Note 59 is the last key of the period below: 100 * 5/4 / 1.5.
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (59, 1, centre), 125.0 / 1.5);
}

TEST_F (TunerTest, PitchBendCountsKeysAndReachesTheRangeExactly)
{
    setTwelveEqualSteps();
    setRoot (69, 440.0);
    const Tuner tuner (root());

    const auto at = [&] (int bend) { return *tuner.getFrequencyForMidiNote (69, 1, bend); };

    // The default MIDI range is 2 keys: the full wheel 16383 reaches note 71 and 0 reaches note 67
    // exactly.
    EXPECT_EQ (at (16383), *tuner.getFrequencyForMidiNote (71, 1, centre));
    EXPECT_EQ (at (0), *tuner.getFrequencyForMidiNote (67, 1, centre));
    // (4096 - 8192) / 8192 * 2 = -1 key, so this equals note 68 bit for bit.
    EXPECT_EQ (at (4096), *tuner.getFrequencyForMidiNote (68, 1, centre)); // h = -1 exactly
    EXPECT_EQ (at (centre), 440.0);

    // The upper half is divided by 8191: 12288 is slightly more than one key up.
    const auto h = 2.0 * 4096.0 / 8191.0;
    // (12288 - 8192) / 8191 * 2 = 8192/8191, just over one key, because the upper half spans 8191
    // steps and the lower 8192.
    EXPECT_GT (h, 1.0);
    EXPECT_NEAR (at (12288), et (440.0, h), 1e-9);
    // 8191 is one step below rest: -1 / 8192 * 2 = -2/8192 of a key.
    EXPECT_NEAR (at (8191), et (440.0, -2.0 / 8192.0), 1e-9);

    // Values outside the wheel are held to its ends.
    EXPECT_EQ (*tuner.getFrequencyForMidiNote (69, 1, 20000), at (16383));
    // 20000 and -5 lie outside 0..16383 and must give the same frequencies as 16383 and 0.
    EXPECT_EQ (*tuner.getFrequencyForMidiNote (69, 1, -5), at (0));
}

TEST_F (TunerTest, BendRangeFollowsTheInputMode)
{
    setTwelveEqualSteps();
    setRoot (69, 440.0);

    struct Case
    {
        int mode;
        double expectedTop;
    };

    // MIDI: 2 keys, MPE: 48 keys; a stored multichannel input mode falls back to MIDI's range.
    const Case cases[] = { { 0, et (440.0, 2) }, { 1, et (440.0, 48) }, { 2, et (440.0, 2) }, { 7, et (440.0, 2) } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        // The mode is written straight to the tree, and a new Tuner is built after it so that it
        // reads the new mode.
        rootTree.setProperty (IDs::inputMidiMode, c.mode, nullptr);
        const Tuner tuner (root());
        EXPECT_NEAR (*tuner.getFrequencyForMidiNote (69, 1, 16383), c.expectedTop, 1e-9);
    }
}

TEST_F (TunerTest, BlackKeysIgnoredCountsWhiteKeys)
{
    setTwelveEqualSteps();
    setRoot (60, 440.0);
    tuning().ignoreBlackKeys = true;
    const Tuner tuner (root());

    // Notes 1 and 126 are C# and F#, checking that black keys at both ends of the range are
    // silent, not only near the root.
    for (int black : { 61, 63, 66, 68, 70, 1, 127 - 1 })
        EXPECT_FALSE (tuner.getFrequencyForMidiNote (black, 1, centre).has_value()) << black;

    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (60, 1, centre), 440.0);
    // Only white keys count: 62 is one key above root 60 and 72 is seven, so they play 1 and 7
    // steps of 100c.
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (62, 1, centre), et (440.0, 1));
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (72, 1, centre), et (440.0, 7));
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (59, 1, centre), et (440.0, -1));
    // Counting down works the same way: 59 is one white key below the root, 48 seven.
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (48, 1, centre), et (440.0, -7));
}

TEST_F (TunerTest, BlackRootIsSnappedUpWhenBlackKeysAreIgnored)
{
    setTwelveEqualSteps();
    setRoot (61, 440.0);
    tuning().ignoreBlackKeys = true;
    const Tuner tuner (root());

    // Root 61 is black, so the root moves up to the white key 62, which plays the root frequency.
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (62, 1, centre), 440.0);
}

TEST_F (TunerTest, UnmappedCustomKeysAreInterpolatedButSilent)
{
    // Keys {0, none, 1, none}: four keys per period, with pitch a on key 0 and pitch b on key 2.
    const double a = 9.0 / 8.0, b = 3.0 / 2.0, period = 2.0;
    setPitches ({ "9/8", "3/2" });
    setRoot (60, 100.0);
    setCustomKeys ({ 0, std::nullopt, 1, std::nullopt });
    const Tuner tuner (root());

    // Note 60 is key 0 and plays a (112.5 Hz); note 64 is key 0 of the next period, 2 * 100 * a =
    // 225 Hz.
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (60, 1, centre), 100.0 * a);
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (62, 1, centre), 100.0 * b);
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (64, 1, centre), 200.0 * a);
    // Unmapped keys answer nothing when played, though the Tuner still gives them a position for
    // bends.
    EXPECT_FALSE (tuner.getFrequencyForMidiNote (61, 1, centre).has_value());
    EXPECT_FALSE (tuner.getFrequencyForMidiNote (63, 1, centre).has_value());

    // Bending down one key from a mapped key reaches the interpolated ratio of an unmapped one.
    EXPECT_NEAR (*tuner.getFrequencyForMidiNote (62, 1, 4096), 100.0 * std::sqrt (a * b), 1e-9);
    // Key 3 sits between b and the next period's a: sqrt(b * a * 2); from note 60 the same key is
    // one period lower.
    EXPECT_NEAR (*tuner.getFrequencyForMidiNote (64, 1, 4096), 100.0 * std::sqrt (b * a * period), 1e-9);
    EXPECT_NEAR (*tuner.getFrequencyForMidiNote (60, 1, 4096), 100.0 * std::sqrt (b * a * period) / period, 1e-9);

    // With a range of one key, the full upward bend from key 0 lands on key 1, and half-way up
    // the bend is still on the geometric path from a to the square root of a·b.
    setInputBendRange (1);
    // A new Tuner is needed, since the first one kept the 2-key range.
    const Tuner oneKeyRange (root());
    EXPECT_NEAR (*oneKeyRange.getFrequencyForMidiNote (60, 1, 16383), 100.0 * std::sqrt (a * b), 1e-9);
    const auto h = 2048.0 / 8191.0;
    // centre + 2048 is h = 2048/8191 of a key: the answer is a^(1-h) * sqrt(a*b)^h.
    EXPECT_NEAR (*oneKeyRange.getFrequencyForMidiNote (60, 1, centre + 2048), 100.0 * std::pow (a, 1.0 - h) * std::pow (std::sqrt (a * b), h), 1e-9);
}

TEST_F (TunerTest, RunOfUnmappedKeysWrapsIntoTheNextPeriod)
{
    setPitches ({ "5/4" }, "3/1");
    setRoot (60, 100.0);
    // Only key 1 is mapped, to 5/4, with period 3/1: the run of keys 2, 3 and 0 splits the way
    // from 125 Hz to 375 Hz into four equal ratios of 3^(1/4).
    setCustomKeys ({ std::nullopt, 0, std::nullopt, std::nullopt });
    setInputBendRange (3);
    const Tuner tuner (root());

    // Key 1 is the only mapped one; keys 2, 3 and 0 divide the way to the next period's key 1.
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (61, 1, centre), 125.0);
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (65, 1, centre), 375.0);
    // With a 3-key range, wheel 0 moves note 65 (key 1, next period) down 3 keys to key 2 of the
    // first period: 125 * 3^(1/4).
    EXPECT_NEAR (*tuner.getFrequencyForMidiNote (65, 1, 0), 125.0 * std::pow (3.0, 1.0 / 4.0), 1e-9); // key 2
    // From note 61 the same bend reaches key 2 of the period below, a factor 3 lower.
    EXPECT_NEAR (*tuner.getFrequencyForMidiNote (61, 1, 0), 125.0 * std::pow (3.0, 1.0 / 4.0) / 3.0, 1e-9); // key 2, a period lower

    for (int note : { 60, 62, 63, 64, 66 })
        EXPECT_FALSE (tuner.getFrequencyForMidiNote (note, 1, centre).has_value()) << note;
}

TEST_F (TunerTest, KeysOfAPeriodAreGeometricStepsAboveTheOnlyMappedKey)
{
    setPitches ({ "1/1" }, "2/1");
    setRoot (60, 100.0);
    setCustomKeys ({ 0, std::nullopt, std::nullopt, std::nullopt });
    setInputBendRange (4);
    const Tuner tuner (root());

    // From note 64 (key 0, one period up) bending down by k keys gives 200 * 2^(-k/4).
    for (int k = 1; k <= 4; ++k)
    {
        SCOPED_TRACE (k);
        // With a range of 4 keys, one key is 8192 / 4 = 2048 wheel steps; k = 4 lands on note 60
        // at 100 Hz.
        EXPECT_NEAR (*tuner.getFrequencyForMidiNote (64, 1, centre - k * 2048), 200.0 * std::pow (2.0, -k / 4.0), 1e-9);
    }
}

TEST_F (TunerTest, NothingMappedAnswersNothing)
{
    struct Case
    {
        const char* name;
        // Each case shapes a state in which no key ends up with a usable pitch.
        std::function<void()> setUp;
    };

    const Case cases[] = {
        { "empty scale", [this] { setPitches ({}); } },
        { "custom mapping without keys", [this] { setPitches ({ "1/1" }); setCustomKeys ({}); } },
        { "keys pointing at no pitch", [this] { setPitches ({ "1/1" }); setCustomKeys ({ std::nullopt, std::nullopt }); } },
        { "keys but no pitches", [this] { setPitches ({ "1/1" }); setCustomKeys ({ 0 }); setPitches ({}); } },
        { "only unusable pitches", [this] { setPitches ({ "", "0", "=(1", "-3/2", "1/0" }); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Reset before each case so the custom mapping of one case cannot leak into the next.
        tuning().mapping.modeEnabled = false;
        mappingNode().removeAllChildren (nullptr);
        c.setUp();
        const Tuner tuner (root());

        for (int note = 0; note < 128; ++note)
            for (int bend : { 0, centre, 16383 })
                EXPECT_FALSE (tuner.getFrequencyForMidiNote (note, 1, bend).has_value()) << note;
    }
}

TEST_F (TunerTest, PitchesWithoutAUsableRatioAreUnmapped)
{
    // Sorted by value the zero, negative and broken pitches would sit among the keys; each one
    // must answer nothing instead of 0 Hz, a negative frequency or NaN.
    for (const auto* bad : { "", "0", "0/5", "-3/2", "=(1", "1/0", "=-1" })
    {
        SCOPED_TRACE (bad);
        // The bad pitch is third of five, so each period of five keys is expected to hold one
        // silent key.
        setPitches ({ "1/1", "9/8", bad, "5/4", "4/3" });
        setRoot (60, 100.0);
        const Tuner tuner (root());

        int answered = 0;
        for (int note = 55; note < 70; ++note)
            if (tuner.getFrequencyForMidiNote (note, 1, centre).has_value())
                ++answered;

        // Notes 55..59, 60..64 and 65..69 are three periods; 3 * 4 = 12 answered.
        EXPECT_EQ (answered, 12); // 15 notes over 3 cycles of 5 keys, one silent key per cycle
        expectOnlySoundFrequencies (tuner);
    }
}

TEST_F (TunerTest, CustomKeyOnAnUnusablePitchIsUnmapped)
{
    // Key 1 points at the pitch "0", which is expected to be treated as unmapped.
    setPitches ({ "1/1", "0", "3/2" });
    setRoot (60, 100.0);
    setCustomKeys ({ 0, 1, 2 });
    const Tuner tuner (root());

    EXPECT_FALSE (tuner.getFrequencyForMidiNote (61, 1, centre).has_value());
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (62, 1, centre), 150.0);
    // Bending note 62 down one key reaches key 1, interpolated between 1/1 and 3/2: 100 *
    // sqrt(1.5).
    EXPECT_NEAR (*tuner.getFrequencyForMidiNote (62, 1, 4096), 100.0 * std::sqrt (1.5), 1e-9);
}

TEST_F (TunerTest, BrokenPeriodOrRootFrequencyNeverGivesAnUnsoundFrequency)
{
    struct Case
    {
        const char* period;
        double rootFrequency;
    };

    // Bad periods (unreadable, zero, negative, unison, overflowing) and bad root frequencies (0,
    // negative, NaN); each must give only sound answers or none.
    const Case cases[] = { { "xyz", 440.0 }, { "0", 440.0 }, { "-2", 440.0 }, { "=(1", 440.0 }, { "1/0", 440.0 },
                           { "1/1", 440.0 }, { "2/1", 0.0 }, { "2/1", -440.0 }, { "2/1", std::nan ("") },
                           { "=10^400", 440.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.period) + " at " + juce::String (c.rootFrequency));
        std::vector<juce::String> texts { "1/1", "9/8", "5/4" };
        setPitches (texts, c.period);
        setRoot (60, c.rootFrequency);
        setCustomKeys ({ 0, std::nullopt, 1, 2 });
        const Tuner tuner (root());
        expectOnlySoundFrequencies (tuner);
        // Resets the custom-mapping flag at the end of each case.
        tuning().mapping.modeEnabled = false;
    }
}

TEST_F (TunerTest, BrokenPeriodStillPlaysTheFirstPeriod)
{
    // Within the first period the pitches still play, since they are multiplied by the root only.
    setPitches ({ "1/1", "9/8", "5/4" }, "xyz"); // reads as the plain number 0
    setRoot (60, 100.0);
    const Tuner tuner (root());

    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (60, 1, centre), 100.0);
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (62, 1, centre), 125.0);
    // Note 63 would be 100 * 0 * 1/1 = 0 Hz, so it must answer nothing.
    EXPECT_FALSE (tuner.getFrequencyForMidiNote (63, 1, centre).has_value()); // period 0: 0 Hz
    // Note 59 would divide by the period 0, giving an infinite frequency, so it must answer
    // nothing too.
    EXPECT_FALSE (tuner.getFrequencyForMidiNote (59, 1, centre).has_value()); // period 0: infinite
}

TEST_F (TunerTest, ABlankPeriodIsTheDefaultPeriodForStepsTableAndColours)
{
    // A period stored as blank text: the steps of an equal division already read it as 2/1;
    // the table and the key colours must read it the same way, not as a period of 0.
    for (const juce::String blank : { "", "   " })
    {
        SCOPED_TRACE ("period \"" + blank + "\"");
        // Each pitch is one third of the period, so a period read as 2/1 gives 100 * 2^(1/3) for
        // note 61, 200 for 63 and 50 for 57.
        setPitches ({ "0\\3", "1\\3", "2\\3" }, blank);
        setRoot (60, 100.0);
        const Tuner tuner (root());

        EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (61, 1, centre), 100.0 * std::cbrt (2.0));
        EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (63, 1, centre), 200.0);
        EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (57, 1, centre), 50.0);

        EXPECT_DOUBLE_EQ (tuning().scale.getPeriodRatio(), 2.0);
        // The key colours read the same blank period; a period of 0 would lose pitches from this
        // list.
        const auto normalised = tuning().scale.getNormalisedPitchValues (false);
        ASSERT_EQ (normalised.size(), 3u) << "the key colours need a place in the period for every pitch";
        EXPECT_NEAR (normalised[1], 1.0f / 3.0f, 1e-6f);
    }
}

TEST_F (TunerTest, KeyRatiosAreThePitchValuesOfEveryForm)
{
    // The table converts pitch texts itself; it must agree with the pitch wrapper on every form.
    const std::vector<juce::String> texts { "9/8", "386.314c", "7\\12", "=2^(1/3)", "1.4", "11\\13", " 5/3 ", "3/2c" };

    for (const auto* period : { "2/1", "3", "1200c", "=3/2*2", "  " })
    {
        SCOPED_TRACE (period);
        setPitches (texts, period);
        setRoot (60, 100.0);
        const Tuner tuner (root());

        std::vector<double> values;
        // The i-th returned pitch is expected to be the one note 60 + i plays under the automatic
        // mapping, so its value times 100 must match.
        for (const auto& pitch : tuning().scale.getPitches (true))
            values.push_back (pitch->getValue());

        for (int i = 0; i < (int) values.size(); ++i)
            EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (60 + i, 1, centre), 100.0 * values[(size_t) i]) << i;
    }
}

TEST_F (TunerTest, CustomKeyPlaysTheFirstPitchWithItsUuidAndANullUuidPlaysNone)
{
    setPitches ({ "9/8", "5/4", "4/3" });
    setRoot (60, 100.0);
    // Keys {1, 0, 2}: before the damage, key 0 plays 5/4, key 1 plays 9/8 and key 2 plays 4/3.
    setCustomKeys ({ 1, 0, 2 });

    // The third pitch takes the first one's uuid; the second loses its uuid to damage.
    scaleNode().getChild (2).setProperty (IDs::uuid, uuidOfPitch (0).toString(), nullptr);
    scaleNode().getChild (1).setProperty (IDs::uuid, "zzz", nullptr);
    mappingNode().getChild (2).setProperty (IDs::pitchUuid, uuidOfPitch (0).toString(), nullptr);
    // Key 0 loses its pitch uuid entirely, so it must be unmapped rather than matched to some
    // pitch.
    mappingNode().getChild (0).removeProperty (IDs::pitchUuid, nullptr);

    const Tuner tuner (root());
    EXPECT_FALSE (tuner.getFrequencyForMidiNote (60, 1, centre).has_value());
    // Note 61 is key 1, pointing at the first pitch: 100 * 9/8 = 112.5.
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (61, 1, centre), 112.5);
    // Key 2 now names a uuid shared by pitches 0 and 2; the first, 9/8, wins, so it also plays
    // 112.5 rather than 4/3.
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (62, 1, centre), 112.5);
}

TEST_F (TunerTest, BuildingLeavesTheTreeAndTheUndoHistoryAlone)
{
    juce::UndoManager undoManager;
    juce::ValueTree tree { IDs::Data };
    // A separate RootData with an UndoManager, so any change made while building would show up as
    // undo history.
    RootData rootWithUndo (tree, &undoManager, nullptr);
    auto& ownTuning = *rootWithUndo.currentTuning;
    ownTuning.scale.state.removeAllChildren (nullptr);

    // Pitches straight from a file: one without a uuid, under a custom mapping.
    ownTuning.scale.state.appendChild (juce::ValueTree (IDs::Pitch, { { IDs::expression, "9/8" } }), nullptr);
    ownTuning.mapping.state.appendChild (juce::ValueTree (IDs::Key), nullptr);
    tree.setProperty (IDs::inputMidiMode, 0, nullptr);
    // Clears what setting up the tree recorded, so only what the Tuner does is measured.
    undoManager.clearUndoHistory();

    for (bool custom : { false, true })
    {
        ownTuning.mapping.state.setProperty (IDs::modeEnabled, custom, nullptr);
        const auto before = tree.createCopy();
        const Tuner tuner (rootWithUndo);
        // Checked for both the automatic and the custom mapping: building must neither add a uuid
        // to the pitch nor change anything else.
        EXPECT_TRUE (tree.isEquivalentTo (before)) << custom;
        EXPECT_FALSE (undoManager.canUndo()) << custom;
    }
}

TEST_F (TunerTest, FollowsTheCurrentTuningGroup)
{
    setTwelveEqualSteps();
    // Group index 2 makes currentTuning a group other than the root's own tuning, which the next
    // assertion checks.
    root().tuningGroupIndex = 2;

    auto& group = *root().currentTuning;
    ASSERT_NE (&group, &root().tuning);
    group.scale.state.removeAllChildren (nullptr);
    group.scale.addEmptyPitch()->expression = juce::String ("1/1");
    group.scale.period = juce::String ("3/1");
    group.rootNote = 50;
    group.rootFrequency = 100.0;

    const Tuner tuner (root());
    // Note 51 is one key above root 50; with the single pitch 1/1 and period 3/1 it plays 100 * 3
    // = 300 Hz.
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (51, 1, centre), 300.0);
    // Points the root back at its own tuning before the fixture tears it down.
    root().tuningGroupIndex = -1;
}

TEST_F (TunerTest, IsASnapshot)
{
    setTwelveEqualSteps();
    setRoot (69, 440.0);
    const Tuner tuner (root());

    setRoot (60, 261.0);
    tuning().scale.period = juce::String ("3/1");
    tuning().ignoreBlackKeys = true;
    setPitches ({ "1/1" });

    // Every later change is ignored: the Tuner still answers from the 12-step tuning with root 69
    // at 440 Hz.
    EXPECT_DOUBLE_EQ (*tuner.getFrequencyForMidiNote (70, 1, centre), et (440.0, 1));
}

TEST_F (TunerTest, UnbentAnswersAreTheComputedOnesToTheLastBit)
{
    // The wheel at rest is answered from what the constructor kept; it must be exactly what the
    // table's own arithmetic gives for the note's key position, and what a wheel that moves no
    // note (a bend range of 0) gives, bit for bit, over tunings that reach every branch.
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
    };

    // Builds "0\\n" .. "(n-1)\\n", the n equal divisions of the period.
    const auto equalSteps = [] (int steps)
    {
        std::vector<juce::String> texts;
        for (int i = 0; i < steps; ++i)
            texts.push_back (juce::String (i) + "\\" + juce::String (steps));
        return texts;
    };

    const std::vector<juce::String> just12 { "1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "9/5", "15/8" };

    const Case cases[] = {
        { "12-note just scale, 69 at 440 Hz", [&] { setPitches (just12); setRoot (69, 440.0); } },
        { "1000 equal steps", [&] { setPitches (equalSteps (1000)); setRoot (69, 440.0); } },
        { "one pitch: a power per note", [&] { setPitches ({ "1/1" }); setRoot (69, 440.0); } },
        { "one pitch, period 3/1, root 0", [&] { setPitches ({ "1/1" }, "3/1"); setRoot (0, 8.25); } },
        { "odd root and frequency", [&] { setPitches (just12, "1200.3c"); setRoot (127, 3001.7); } },
        { "unsorted pitches, odd period", [&] { setPitches ({ "5/4", "7/4", "1/1", "=3^(1/2)", "11\\13" }, "=3/2*2"); setRoot (3, 7.77); } },
        { "black keys ignored, black root", [&] { setPitches (just12); setRoot (61, 261.6); tuning().ignoreBlackKeys = true; } },
        { "custom mapping with unmapped keys",
          [&] { setPitches ({ "9/8", "3/2", "5/4" }); setRoot (60, 100.0); setCustomKeys ({ 0, std::nullopt, 2, 1, std::nullopt, 0 }); } },
        { "custom mapping, black keys ignored",
          [&] { setPitches (just12); setRoot (50, 123.4); tuning().ignoreBlackKeys = true; setCustomKeys ({ 3, 1, std::nullopt, 7 }); } },
        { "zero, negative and broken pitches", [&] { setPitches ({ "1/1", "0", "-3/2", "", "=(1", "1/0", "4/3" }); setRoot (64, 330.0); } },
        { "period read as 0", [&] { setPitches ({ "1/1", "9/8", "5/4" }, "xyz"); setRoot (60, 100.0); } },
        { "negative period", [&] { setPitches ({ "1/1", "9/8", "5/4" }, "-2"); setRoot (60, 100.0); } },
        { "infinite period", [&] { setPitches ({ "1/1", "9/8", "5/4" }, "=10^400"); setRoot (60, 100.0); } },
        { "unison period", [&] { setPitches ({ "1/1", "9/8", "5/4" }, "1/1"); setRoot (60, 100.0); } },
        { "root frequency 0", [&] { setPitches (just12); setRoot (69, 0.0); } },
        { "negative root frequency", [&] { setPitches (just12); setRoot (69, -440.0); } },
        { "frequencies down to underflow", [&] { setPitches ({ "1/1" }, "8/1"); setRoot (127, 1.0e-290); } },
        { "empty scale", [&] { setPitches ({}); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tuning().mapping.modeEnabled = false;
        tuning().ignoreBlackKeys = false;
        mappingNode().removeAllChildren (nullptr);
        c.setUp();

        // Two Tuners from one state: a 2-key range, and a range of 0 under which no wheel value
        // moves any note.
        setInputBendRange (2);
        const Tuner tuner (root());
        setInputBendRange (0);
        const Tuner wheelMovesNothing (root());

        for (int note = 0; note < 128; ++note)
        {
            SCOPED_TRACE (note);
            std::optional<double> computed;

            // The answer the table's own arithmetic gives: the note's key position, then the
            // frequency there, kept only if it is usable.
            if (const auto position = tuner.getKeyPositionOfNote (note))
                if (const auto frequency = tuner.getFrequencyAtPosition (*position); Tuner::isUsableFrequency (frequency))
                    computed = frequency;

            const auto unbent = tuner.getFrequencyForMidiNote (note, 1, centre);
            ASSERT_EQ (unbent.has_value(), computed.has_value());

            for (int wheel : { 0, 8191, 8193, 16383 })
                EXPECT_EQ (wheelMovesNothing.getFrequencyForMidiNote (note, 1, wheel), unbent) << "wheel " << wheel;

            if (unbent.has_value())
            {
                // Exact equality is asked for, not a tolerance: the kept answer must be bit for
                // bit the computed one.
                EXPECT_EQ (*unbent, *computed); // a frequency above 0: equal means the same bits
            }
        }
    }
}

TEST_F (TunerTest, AWheelOneStepOffCentreStillBends)
{
    // Only the wheel exactly at rest is answered from the kept notes; one step either side bends
    // by the geometric path between the two keys around the bent position.
    setPitches ({ "1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "9/5", "15/8" });
    setRoot (69, 440.0);
    const Tuner tuner (root());

    for (int note : { 0, 68, 69, 70, 127 })
    {
        SCOPED_TRACE (note);
        const auto unbent = *tuner.getFrequencyForMidiNote (note, 1, centre);
        const auto position = *tuner.getKeyPositionOfNote (note);

        for (int wheel : { centre - 1, centre + 1 })
        {
            SCOPED_TRACE (wheel);
            // Recomputes the bend the way the lookup is expected to: the whole keys below the bent
            // position, then a fraction toward the next key up.
            const auto bend = Tuner::getBendInKeys (tuner.getInputBendRange(), wheel);
            const auto lower = position + bend.below;
            // Frequency at the lower key times the key step raised to the fraction, the geometric
            // path between the two keys.
            const auto expected = tuner.getFrequencyAtPosition (lower) * std::pow (tuner.getKeyStepAbove (lower), bend.fraction);
            const auto bent = *tuner.getFrequencyForMidiNote (note, 1, wheel);

            EXPECT_EQ (bent, expected);
            // One wheel step must already move the answer, and in the direction of the wheel.
            EXPECT_NE (bent, unbent);
            EXPECT_EQ (bent > unbent, wheel > centre);
        }
    }
}

TEST_F (TunerTest, LookupAllocatesNothing)
{
    setPitches ({ "1/1", "9/8", "5/4", "4/3", "3/2" });
    setCustomKeys ({ 0, 1, std::nullopt, 2, 3, 4, std::nullopt });
    tuning().ignoreBlackKeys = true;
    const Tuner tuner (root());

    std::int64_t heapOperations = 0;
    double sum = 0.0;
    {
        // Counts every heap operation made inside this scope while the lookups run.
        kelvara::test::ScopedAllocationCounter counter;

        for (int note = 0; note < 128; ++note)
            for (int bend = 0; bend <= 16383; bend += 511)
                sum += tuner.getFrequencyForMidiNote (note, 1, bend).value_or (0.0);

        heapOperations = counter.getNumHeapOperations();
    }

    EXPECT_EQ (heapOperations, 0);
    // A positive sum shows that some lookups answered, so a count of 0 is not from a table that
    // answers nothing.
    EXPECT_GT (sum, 0.0);
}

TEST_F (TunerTest, RealScalaFilesGiveOnlySoundFrequencies)
{
    const auto folder = scalatestdata::folder();
    ASSERT_TRUE (folder.isDirectory()) << "the Scala test data is missing: " << folder.getFullPathName();

    int checked = 0;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*.scl"))
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        const auto scale = ScaleData::fromScalaSCLFile (ScalaFile::decodeText (bytes.getData(), bytes.getSize()), "t");

        // Files the parser rejects are skipped, and they are not counted toward the total below.
        if (scale == nullptr)
            continue;

        SCOPED_TRACE (file.getFileName());
        tuning().mapping.modeEnabled = false;
        // Only the scale is replaced; the root note and frequency stay as the RootData left them.
        tuning().scale.setState (*scale);
        const Tuner tuner (root());

        // The root plays the lowest pitch: the unison, unless the file has pitches below it.
        const auto atRoot = tuner.getFrequencyForMidiNote (tuning().rootNote.get(), 1, centre);
        ASSERT_TRUE (atRoot.has_value());
        // The root plays the lowest pitch, so its frequency can be at most the root frequency,
        // assumed to be 440 Hz here.
        EXPECT_LE (*atRoot, 440.0);
        expectOnlySoundFrequencies (tuner);
        ++checked;
    }

    // Guards against the test passing with almost no files read.
    EXPECT_GT (checked, 20);
}
