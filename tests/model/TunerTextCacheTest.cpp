#include "model/TunerTextCache.h"

#include "model/IDs.h"
#include "model/MappingData.h"
#include "model/RootData.h"
#include "model/ScaleData.h"
#include "model/Tuner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace
{
    /** Bit for bit: NaN equals NaN of the same bits, 0 differs from -0. */
    bool haveSameBits (const std::vector<double>& a, const std::vector<double>& b)
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0;
    }

    bool haveSameBits (std::optional<double> a, std::optional<double> b)
    {
        return a.has_value() == b.has_value() && (! a.has_value() || std::memcmp (&*a, &*b, sizeof (double)) == 0);
    }

    // Every form, texts that are no pitch at all, and texts that are equal in content but not
    // in case or separators.
    const juce::StringArray pitchTexts { "3/2", "701.955c", "7\\12", "=2^(1/3)", "1.25", "", "abc", "1/0", "0/0",
                                         "=1/0", "=(1", "-5/4", "0", "12\\0", "5\\12c", "2/1/3", "1e400", "1,5",
                                         " 3/2", "=2^3*(5/4)", "100c", "0\\12", "\\", "c" };

    const juce::StringArray periodTexts { "2/1", "3/1", "1200c", "", " ", "0", "=1/0", "abc", "1.5" };

    /** A detached scale and custom mapping, edited at random, read through one cache and through
        the readers without a cache after every edit. */
    class TunerTextCacheTest : public ::testing::Test
    {
    protected:
        juce::ValueTree scale { IDs::Scale };
        juce::ValueTree mapping { IDs::Mapping };
        TunerTextCache cache;
        juce::Random random { 20261216 };

        juce::ValueTree addPitch (const juce::String& text, int index = -1)
        {
            juce::ValueTree pitch (IDs::Pitch);
            pitch.setProperty (IDs::expression, text, nullptr);
            pitch.setProperty (IDs::uuid, juce::Uuid().toString(), nullptr);
            scale.addChild (pitch, index, nullptr);
            return pitch;
        }

        juce::ValueTree addKey (const juce::var& pitchUuid, int index = -1)
        {
            juce::ValueTree key (IDs::Key);
            key.setProperty (IDs::pitchUuid, pitchUuid, nullptr);
            mapping.addChild (key, index, nullptr);
            return key;
        }

        juce::String uuidOfPitch (int index) { return scale.getChild (index)[IDs::uuid].toString(); }

        void expectSameAsWithoutCache()
        {
            const auto expectedValues = ScaleData (scale, nullptr).getPitchValues();
            const auto expectedPositions = MappingData (mapping, nullptr).getPitchPositionOfEachKey (scale);

            EXPECT_TRUE (haveSameBits (cache.readPitchValues (scale), expectedValues));
            EXPECT_EQ (cache.readPitchPositionOfEachKey (mapping, scale), expectedPositions);
        }

        int randomIndexOf (const juce::ValueTree& parent) { return random.nextInt (juce::jmax (1, parent.getNumChildren())); }

        /** One edit of the kind a user, an undo or a load makes. */
        void editAtRandom()
        {
            // Edits below need a pitch and a key to work on.
            if (scale.getNumChildren() < 2)
                addPitch (pitchTexts[random.nextInt (pitchTexts.size())]);

            if (mapping.getNumChildren() == 0)
                addKey (uuidOfPitch (0));

            const auto pitchIndex = randomIndexOf (scale);
            auto pitch = scale.getChild (pitchIndex);
            auto key = mapping.getChild (randomIndexOf (mapping));

            switch (random.nextInt (14))
            {
                case 0:  pitch.setProperty (IDs::expression, pitchTexts[random.nextInt (pitchTexts.size())], nullptr); break;
                case 1:  addPitch (pitchTexts[random.nextInt (pitchTexts.size())], randomIndexOf (scale)); break;
                case 2:  scale.removeChild (pitch, nullptr); break;
                case 3:  scale.moveChild (pitchIndex, randomIndexOf (scale), nullptr); break;
                case 4:  scale.setProperty (IDs::period, periodTexts[random.nextInt (periodTexts.size())], nullptr); break;
                case 5:  key.setProperty (IDs::pitchUuid, uuidOfPitch (randomIndexOf (scale)), nullptr); break;
                case 6:  key.setProperty (IDs::pitchUuid, uuidOfPitch (randomIndexOf (scale)).toUpperCase(), nullptr); break;
                case 7:  key.setProperty (IDs::pitchUuid, juce::Uuid().toDashedString(), nullptr); break;
                case 8:  key.setProperty (IDs::pitchUuid, juce::Uuid::null().toString(), nullptr); break;
                case 9:  key.removeProperty (IDs::pitchUuid, nullptr); break;
                case 10: addKey (uuidOfPitch (randomIndexOf (scale)), randomIndexOf (mapping)); break;
                case 11: mapping.removeChild (key, nullptr); break;
                case 12: pitch.setProperty (IDs::uuid, uuidOfPitch (randomIndexOf (scale)), nullptr); break; // a duplicate
                default: scale.appendChild (juce::ValueTree (IDs::Key), nullptr); break;                     // not a pitch
            }
        }
    };
}

TEST_F (TunerTextCacheTest, ReadsWhatTheReadersWithoutCacheReadAtEveryEdit)
{
    for (const auto& text : pitchTexts)
        addPitch (text);

    for (int i = 0; i < pitchTexts.size(); i += 2)
        addKey (uuidOfPitch (i));

    expectSameAsWithoutCache();

    for (int step = 0; step < 400 && ! HasFailure(); ++step)
    {
        editAtRandom();
        expectSameAsWithoutCache();
        expectSameAsWithoutCache(); // the second read takes everything from the first
    }
}

TEST_F (TunerTextCacheTest, ReadsEveryOddStoredValueAsTheWrappersDo)
{
    auto first = addPitch ("3/2");
    auto second = addPitch ("5/4");
    auto third = addPitch ("7\\12");
    first.setProperty (IDs::expression, 2, nullptr);        // a number instead of a text
    second.removeProperty (IDs::expression, nullptr);       // no text at all
    third.setProperty (IDs::uuid, 12345, nullptr);          // a number instead of a uuid text
    scale.removeProperty (IDs::period, nullptr);            // the default period

    addKey (12345);
    addKey ("12345");
    addKey (uuidOfPitch (1).replace ("-", "").toUpperCase());
    addKey ({});
    addKey ("not a uuid");
    mapping.appendChild (juce::ValueTree (IDs::Pitch), nullptr); // not a key

    expectSameAsWithoutCache();
    expectSameAsWithoutCache();
}

TEST_F (TunerTextCacheTest, AKeyPlaysTheFirstPitchOfItsUuidAndTheNullUuidPlaysNone)
{
    addPitch ("1/1");
    addPitch ("9/8");
    addPitch ("5/4");
    scale.getChild (2).setProperty (IDs::uuid, uuidOfPitch (1), nullptr);
    scale.getChild (0).setProperty (IDs::uuid, juce::Uuid::null().toString(), nullptr);

    addKey (uuidOfPitch (2));
    addKey (juce::Uuid::null().toString());
    addKey ("");

    const std::vector<std::optional<int>> expected { 1, std::nullopt, std::nullopt };
    EXPECT_EQ (cache.readPitchPositionOfEachKey (mapping, scale), expected);

    // The first of the two is removed: the other one plays now, read from the last texts.
    scale.removeChild (1, nullptr);
    const std::vector<std::optional<int>> afterRemoval { 1, std::nullopt, std::nullopt };
    EXPECT_EQ (cache.readPitchPositionOfEachKey (mapping, scale), afterRemoval);
}

TEST_F (TunerTextCacheTest, StaysRightWhileManyNewUuidsComeAndGo)
{
    for (int i = 0; i < 12; ++i)
        addPitch (juce::String (i * 100) + "c");

    for (int i = 12; --i >= 0;)
        addKey (uuidOfPitch (i));

    // Half the pitches get new uuids each round, and their keys follow every other round, so
    // the cache forgets its numbering on the way while the other texts stay as they were.
    for (int round = 0; round < 60 && ! HasFailure(); ++round)
    {
        for (int i = round % 2; i < 12; i += 2)
        {
            const auto uuid = juce::Uuid().toString();
            scale.getChild (i).setProperty (IDs::uuid, uuid, nullptr);

            if (round % 4 < 2)
                mapping.getChild (11 - i).setProperty (IDs::pitchUuid, uuid, nullptr);
        }

        expectSameAsWithoutCache();
    }
}

TEST_F (TunerTextCacheTest, MatchesThousandsOfKeysAsTheReaderWithoutCache)
{
    // Enough uuids to make the numbering grow several times on a first read, with duplicates,
    // keys in other cases and separators, and keys whose uuid no pitch carries.
    for (int i = 0; i < 1500; ++i)
        addPitch (juce::String (i) + "\\1500");

    for (int i = 0; i < 300; ++i)
        scale.getChild (random.nextInt (1500)).setProperty (IDs::uuid, uuidOfPitch (random.nextInt (1500)), nullptr);

    for (int i = 0; i < 2000; ++i)
    {
        const auto uuid = uuidOfPitch (random.nextInt (1500));

        switch (random.nextInt (4))
        {
            case 0:  addKey (uuid.toUpperCase()); break;
            case 1:  addKey (juce::Uuid().toString()); break;
            default: addKey (uuid); break;
        }
    }

    expectSameAsWithoutCache();
    expectSameAsWithoutCache();
}

TEST_F (TunerTextCacheTest, FollowsUndoRedoAndWholeCopiesOfTheNodes)
{
    // A read of nodes that nothing changed below answers as the last read did: undo, redo and
    // a copy of another scale into the node must all count as changes.
    juce::UndoManager undoManager;

    for (const auto& text : { "1/1", "9/8", "5/4", "4/3" })
        addPitch (text);

    for (int i = 4; --i >= 0;)
        addKey (uuidOfPitch (i));

    juce::ValueTree otherScale (IDs::Scale);
    otherScale.setProperty (IDs::period, "3/1", nullptr);
    otherScale.appendChild (juce::ValueTree (IDs::Pitch).setProperty (IDs::expression, "7/4", nullptr)
                                                        .setProperty (IDs::uuid, uuidOfPitch (2), nullptr),
                            nullptr);

    const std::function<void()> edits[] = {
        [&] { scale.getChild (1).setProperty (IDs::expression, "10/9", &undoManager); },
        [&] { scale.setProperty (IDs::period, "1200.5c", &undoManager); },
        [&] { mapping.getChild (0).setProperty (IDs::pitchUuid, uuidOfPitch (1), &undoManager); },
        [&] { scale.moveChild (0, 3, &undoManager); },
        [&] { scale.removeChild (2, &undoManager); },
        [&] { scale.copyPropertiesAndChildrenFrom (otherScale, &undoManager); },
    };

    expectSameAsWithoutCache();

    for (const auto& edit : edits)
    {
        undoManager.beginNewTransaction();
        edit();
        expectSameAsWithoutCache();
    }

    while (undoManager.canUndo() && ! HasFailure())
    {
        undoManager.undo();
        expectSameAsWithoutCache();
    }

    while (undoManager.canRedo() && ! HasFailure())
    {
        undoManager.redo();
        expectSameAsWithoutCache();
    }
}

TEST_F (TunerTextCacheTest, NodesReadAgainAfterOthersAreReadAfresh)
{
    // The cache follows only the nodes it read last: what changes in others meanwhile goes
    // unheard, so going back to them must read them again.
    for (const auto& text : { "1/1", "9/8", "5/4" })
        addPitch (text);

    for (int i = 0; i < 3; ++i)
        addKey (uuidOfPitch (i));

    expectSameAsWithoutCache();

    const auto firstScale = scale, firstMapping = mapping;
    scale = juce::ValueTree (IDs::Scale);
    mapping = juce::ValueTree (IDs::Mapping);
    addPitch ("3/2");
    addKey (uuidOfPitch (0));
    expectSameAsWithoutCache();

    // Edits of the first nodes while the others are followed.
    firstScale.getChild (0).setProperty (IDs::expression, "16/15", nullptr);
    firstMapping.getChild (2).setProperty (IDs::pitchUuid, firstScale.getChild (0)[IDs::uuid], nullptr);
    scale = firstScale;
    mapping = firstMapping;
    expectSameAsWithoutCache();

    // Only another scale is read for a moment, while the mapping stays followed; then a pitch
    // that a key plays loses its uuid.
    EXPECT_TRUE (cache.readPitchValues (juce::ValueTree (IDs::Scale)).empty());
    scale.getChild (1).setProperty (IDs::uuid, juce::Uuid().toString(), nullptr);
    expectSameAsWithoutCache();
}

TEST_F (TunerTextCacheTest, TunerAndNotePitchesAreTheSameWithAndWithoutCache)
{
    juce::ValueTree rootTree (IDs::Data);
    RootData::resetSharedTuningGroupsForTesting();

    {
        RootData root (rootTree, nullptr, nullptr);
        scale = root.currentTuning->scale.state;
        mapping = root.currentTuning->mapping.state;
        scale.removeAllChildren (nullptr);
        mapping.removeAllChildren (nullptr);

        for (const auto& text : pitchTexts)
            addPitch (text);

        for (int i = pitchTexts.size(); --i >= 0;)
            addKey (uuidOfPitch (i));

        for (int step = 0; step < 60 && ! HasFailure(); ++step)
        {
            root.currentTuning->mapping.modeEnabled = step % 3 != 0;
            const Tuner withCache (root, cache);
            const Tuner withoutCache (root);

            for (int note = 0; note < 128; ++note)
                for (const auto bend : { 0, 5000, 8192, 16383 })
                    EXPECT_TRUE (haveSameBits (withCache.getFrequencyForMidiNote (note, 1, bend),
                                               withoutCache.getFrequencyForMidiNote (note, 1, bend)))
                        << "note " << note << ", bend " << bend << ", step " << step;

            EXPECT_EQ (root.currentTuning->getScaleIndexesPerNote (&cache), root.currentTuning->getScaleIndexesPerNote());

            editAtRandom();
        }
    }

    RootData::resetSharedTuningGroupsForTesting();
}
