/*
 * Tests KeyColours, which holds a colour per MIDI note for the active tuning of a RootData,
 * against a separate recomputation from the tuning's pitch colours and its note-to-scale-index
 * mapping. The cases cover a twelve-tone scale, notes that play no pitch, an empty scale, and a
 * burst of changes that must give one deferred recomputation. They also cover clearing the scale,
 * switching tuning groups, and destroying the object while a recomputation is pending. Deferred
 * work is observed through onChange counts and frametest::runPostedMessages.
 */
#include "ui/frame/KeyColours.h"

#include "FrameTestHelpers.h"
#include "KeyboardTestRig.h"

#include <gtest/gtest.h>

using namespace keyboardtest;

namespace
{
/** What update() is meant to produce: the dimmed stored-order pitch colour of the pitch each
    note plays, transparent black for a note that plays none. */
std::map<int, juce::Colour> expectedColours (TuningData& tuning)
{
    const auto pitchColours = tuning.scale.getPitchColours (false, true);
    // Holds an optional scale index for each note. An empty entry means the note plays nothing and
    // maps to transparent black, whose ARGB value is 0.
    const auto indexes = tuning.getScaleIndexesPerNote();
    std::map<int, juce::Colour> expected;

    for (int note = 0; note < 128; ++note)
        expected[note] = indexes[(size_t) note] ? pitchColours[(size_t) *indexes[(size_t) note]]
                                                : juce::Colours::transparentBlack;
    return expected;
}

void expectColoursMatchTuning (const KeyColours& keyColours, TuningData& tuning)
{
    const auto expected = expectedColours (tuning);
    // An ASSERT in this void helper returns only from the helper, so a wrong size skips the
    // per-note checks rather than indexing past the map.
    ASSERT_EQ (keyColours.colours.size(), 128u);

    for (int note = 0; note < 128; ++note)
    {
        SCOPED_TRACE ("note " + std::to_string (note));
        // Compares packed ARGB values so that a mismatch prints as a number.
        EXPECT_EQ (keyColours.colours.at (note).getARGB(), expected.at (note).getARGB());
    }
}
} // namespace

TEST (KeyColours, ColoursEveryNoteByThePitchItPlays)
{
    KeyboardRig rig (twelveToneTuning (60));
    KeyColours keyColours (*rig.rootData);

    expectColoursMatchTuning (keyColours, rig.tuning());

    // Twelve distinct pitches: the colours repeat by octave and differ within one.
    EXPECT_EQ (keyColours.colours.at (60), keyColours.colours.at (72));
    // Notes 60 and 72 are an octave apart and play the same pitch of twelve, while 61 plays the
    // next pitch.
    EXPECT_NE (keyColours.colours.at (60), keyColours.colours.at (61));
    EXPECT_TRUE (keyColours.getColour (60).has_value());
}

TEST (KeyColours, UnplayedNotesAreTransparentBlackAndHaveNoColour)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::ValueTree&)> prepare;
        std::vector<int> unplayedNotes;
    };

    const Case cases[] = {
        { "black keys ignored",
          [] (juce::ValueTree& tuning) { tuning.setProperty (IDs::ignoreBlackKeys, true, nullptr); },
          { 61, 63, 66, 68, 70 } },
        { "custom mapping with a key that names no pitch",
          [] (juce::ValueTree& tuning)
          {
              // Four mapping keys, with key 2 naming no pitch. As the expected notes show, the
              // mapping repeats every four notes from the root, so notes where (note − 60) mod 4
              // is 2 (62, 66, 70) play nothing.
              for (int i = 0; i < 4; ++i)
                  tuningtest::addKey (tuning, i == 2 ? juce::Uuid::null() : tuningtest::uuidOfPitch (tuning, i));
              tuning.getChildWithName (IDs::Mapping).setProperty (IDs::modeEnabled, true, nullptr);
          },
          { 62, 66, 70 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto tree = twelveToneTuning (60);
        c.prepare (tree);
        KeyboardRig rig (tree);
        KeyColours keyColours (*rig.rootData);

        expectColoursMatchTuning (keyColours, rig.tuning());

        for (auto note : c.unplayedNotes)
        {
            SCOPED_TRACE (note);
            EXPECT_EQ (keyColours.colours.at (note).getARGB(), 0u);
            EXPECT_FALSE (keyColours.getColour (note).has_value());
        }

        EXPECT_TRUE (keyColours.getColour (60).has_value());
    }
}

TEST (KeyColours, ScaleWithoutPitchesHasNoColours)
{
    KeyboardRig rig (tuningtest::makeTuningTree ({}, 60));
    KeyColours keyColours (*rig.rootData);
    int changes = 0;
    keyColours.onChange = [&] { ++changes; };

    EXPECT_TRUE (keyColours.colours.empty());
    EXPECT_FALSE (keyColours.getColour (60).has_value());

    // With nothing stored and nothing to store, update must not call onChange.
    keyColours.update();
    EXPECT_EQ (changes, 0) << "nothing to clear, nothing to report";
}

TEST (KeyColours, RecomputesOnceAfterABurstOfChanges)
{
    KeyboardRig rig (twelveToneTuning (60));
    KeyColours keyColours (*rig.rootData);
    int changes = 0;
    keyColours.onChange = [&] { ++changes; };
    const auto before = keyColours.colours;

    // A burst: the root moves and two pitches change.
    rig.tuning().rootNote = 62;
    rig.scaleNode().getChild (0).setProperty (IDs::expression, "50c", nullptr);
    rig.scaleNode().getChild (1).setProperty (IDs::expression, "150c", nullptr);

    EXPECT_EQ (keyColours.colours, before) << "recomputation waits for the message loop";
    EXPECT_EQ (changes, 0);

    ASSERT_TRUE (frametest::runPostedMessages());

    EXPECT_EQ (changes, 1);
    expectColoursMatchTuning (keyColours, rig.tuning());
    // The root moved from 60 to 62, so note 60 now plays a different pitch and colour.
    EXPECT_NE (keyColours.colours.at (60), before.at (60));
}

TEST (KeyColours, ClearsWhenTheLastPitchGoesAndFollowsAGroupSwitch)
{
    KeyboardRig rig (twelveToneTuning (60));
    KeyColours keyColours (*rig.rootData);
    int changes = 0;
    keyColours.onChange = [&] { ++changes; };

    // Removing every pitch must empty the map and report once.
    rig.scaleNode().removeAllChildren (nullptr);
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_TRUE (keyColours.colours.empty());
    EXPECT_EQ (changes, 1);

    // The groups kept the initial twelve-tone tuning; switching to one colours the keys again.
    rig.rootData->tuningGroupIndex = 1;
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_EQ (changes, 2);
    expectColoursMatchTuning (keyColours, rig.tuning());
}

TEST (KeyColours, PendingRecomputationDiesWithTheObject)
{
    KeyboardRig rig (twelveToneTuning (60));
    bool called = false;

    {
        KeyColours keyColours (*rig.rootData);
        keyColours.onChange = [&] { called = true; };
        // Queues a recomputation that is still pending when the scope ends and the object is
        // destroyed.
        rig.tuning().rootNote = 61;
    }

    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_FALSE (called);
    // A change after destruction must not reach a listener that belonged to the destroyed object.
    // The message pumping that follows gives anything posted a chance to run.
    rig.tuning().rootNote = 62;   // no listener left behind to call
    ASSERT_TRUE (frametest::runPostedMessages());
}
