/*
 * Tests RootNoteLearner, which passes a block's MIDI through unchanged and hands the block's first
 * note-on with nonzero velocity to the message thread. There, each armed flag of the current
 * tuning is applied once and cleared. rootNoteLearning sets the root note as an undoable change.
 * rootFreqLearning takes the note's frequency from the locked tuner's table, but only when a
 * finite one exists. LearnerRig loads a twelve-tone tuning and leaves the table empty until
 * buildTable. Its play applies the handover at once through handleAsyncUpdate, while one test
 * leaves it to the posted message.
 */
#include "engine/RootNoteLearner.h"
#include "model/IDs.h"
#include "model/Tuner.h"
#include "support/MidiTestTools.h"
#include "ui/frame/FrameTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelvara::test;

namespace
{
    /** Twelve equal steps from 0c, period 2/1, root 69 at 440 Hz. */
    juce::ValueTree twelveToneTuningTree()
    {
        // The tree has the shape TuningData reads: a Tuning with its root properties, a Scale of
        // Pitch children and an empty Mapping.
        juce::ValueTree scale (IDs::Scale);
        scale.setProperty (IDs::period, "2/1", nullptr);

        for (int step = 0; step < 12; ++step)
        {
            juce::ValueTree pitch (IDs::Pitch);
            pitch.setProperty (IDs::expression, juce::String (step * 100) + "c", nullptr);
            pitch.setProperty (IDs::uuid, juce::Uuid().toString(), nullptr);
            scale.appendChild (pitch, nullptr);
        }

        juce::ValueTree tuning (IDs::Tuning);
        tuning.setProperty (IDs::rootNote, 69, nullptr);
        tuning.setProperty (IDs::rootFrequency, 440.0, nullptr);
        tuning.appendChild (scale, nullptr);
        tuning.appendChild (juce::ValueTree (IDs::Mapping), nullptr);
        return tuning;
    }

    /** Like the processor: a new table after every change of the current tuning. */
    struct TableRebuilder : RootData::CurrentTuningListener
    {
        // Registers on construction and unregisters on destruction, so it must not outlive the
        // root state.
        TableRebuilder (RootData& r, LockedTuner& t) : rootData (r), lockedTuner (t) { rootData.addCurrentTuningListener (this); }
        ~TableRebuilder() override { rootData.removeCurrentTuningListener (this); }
        void currentTuningChanged() override { rebuild(); }
        void rebuild() { lockedTuner.replaceTuner (std::make_unique<Tuner> (rootData)); }

        RootData& rootData;
        LockedTuner& lockedTuner;
    };

    struct LearnerRig
    {
        LearnerRig()
        {
            // The source has no undo manager, and its state is copied into the root's own tuning.
            TuningData source (twelveToneTuningTree(), nullptr);
            rootData.tuning.setState (source);
        }

        // Not called by the constructor, so a test that skips it runs with no table in the locked
        // tuner.
        void buildTable() { lockedTuner.replaceTuner (std::make_unique<Tuner> (rootData)); }

        void play (const std::vector<MidiEvent>& events)
        {
            runBlock (learner, events);
            // Called directly so the learned values are in place when play returns, without a
            // message loop.
            learner.handleAsyncUpdate();
        }

        // The root's own tuning, until tuningGroupIndex selects a shared group.
        TuningData& tuning() { return *rootData.currentTuning; }

        juce::UndoManager undoManager;
        // The undo manager is declared first, so it is built before the root state that records
        // into it and destroyed after it.
        RootData rootData { juce::ValueTree (IDs::Data), &undoManager, nullptr };
        LockedTuner lockedTuner;
        RootNoteLearner learner { lockedTuner, rootData };
    };

    // twelveTone (72) is 440 times 2 to the 3/12, about 523.25 Hz.
    double twelveTone (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }
}

TEST (RootNoteLearner, HandsOverTheFirstNoteOnOfTheBlockAndPassesEverything)
{
    LearnerRig rig;
    // The sustain controller and the velocity-0 note-on are skipped, so status 0x92 with note 62
    // is chosen: channel 3.
    const std::vector<MidiEvent> in { at (0, { 0xb0, 64, 127 }), at (1, { 0x90, 50, 0 }), at (2, { 0x92, 62, 90 }), at (3, { 0x90, 64, 80 }) };
    EXPECT_EQ (runBlock (rig.learner, in), in);
    EXPECT_EQ (rig.learner.getLearnedNote(), 62);
    EXPECT_EQ (rig.learner.getLearnedChannel(), 3);
}

TEST (RootNoteLearner, ChangesNothingWhileNoLearningIsArmed)
{
    LearnerRig rig;
    rig.buildTable();
    rig.play ({ at (0, { 0x90, 60, 100 }) });
    EXPECT_EQ (rig.tuning().rootNote.get(), 69);
    EXPECT_DOUBLE_EQ (rig.tuning().rootFrequency.get(), 440.0);
}

TEST (RootNoteLearner, LearnsTheRootNoteOnceAndClearsItsFlag)
{
    LearnerRig rig;
    rig.tuning().rootNoteLearning = true;
    // Status 0x95 is a note-on on channel 6.
    rig.play ({ at (0, { 0x95, 57, 100 }) });
    EXPECT_EQ (rig.tuning().rootNote.get(), 57);
    EXPECT_FALSE (rig.tuning().rootNoteLearning.get());

    // The flag is cleared, so a later note changes nothing.
    rig.play ({ at (0, { 0x90, 40, 100 }) });
    EXPECT_EQ (rig.tuning().rootNote.get(), 57);

    rig.undoManager.undo();   // the root note is undoable
    EXPECT_EQ (rig.tuning().rootNote.get(), 69);
}

TEST (RootNoteLearner, LearnsTheFrequencyTheTableGivesTheNote)
{
    LearnerRig rig;
    rig.buildTable();
    rig.tuning().rootFreqLearning = true;
    rig.play ({ at (0, { 0x90, 72, 100 }) });
    EXPECT_NEAR (rig.tuning().rootFrequency.get(), twelveTone (72), 1e-9);
    EXPECT_FALSE (rig.tuning().rootFreqLearning.get());
    // Only the frequency flag was armed, so the root note stays 69.
    EXPECT_EQ (rig.tuning().rootNote.get(), 69);
}

TEST (RootNoteLearner, ClearsTheFrequencyFlagWithoutATableOrForAnUnmappedKey)
{
    {
        LearnerRig rig;   // no table handed over yet
        rig.tuning().rootFreqLearning = true;
        rig.play ({ at (0, { 0x90, 72, 100 }) });
        EXPECT_FALSE (rig.tuning().rootFreqLearning.get());
        EXPECT_DOUBLE_EQ (rig.tuning().rootFrequency.get(), 440.0);
    }
    {
        LearnerRig rig;
        rig.tuning().ignoreBlackKeys = true;   // black keys have no frequency then
        rig.buildTable();
        rig.tuning().rootFreqLearning = true;
        rig.play ({ at (0, { 0x90, 70, 100 }) });
        EXPECT_FALSE (rig.tuning().rootFreqLearning.get());
        EXPECT_DOUBLE_EQ (rig.tuning().rootFrequency.get(), 440.0);
    }
}

TEST (RootNoteLearner, WithBothFlagsTheNoteKeepsThePitchItHadWhenPlayed)
{
    LearnerRig rig;
    // With the table rebuilt after each tuning change, key 60 can be checked against the
    // re-anchored tuning.
    TableRebuilder rebuilder (rig.rootData, rig.lockedTuner);
    rebuilder.rebuild();
    rig.tuning().rootNoteLearning = true;
    rig.tuning().rootFreqLearning = true;

    rig.play ({ at (0, { 0x90, 72, 100 }) });

    EXPECT_EQ (rig.tuning().rootNote.get(), 72);
    EXPECT_NEAR (rig.tuning().rootFrequency.get(), twelveTone (72), 1e-9);
    EXPECT_FALSE (rig.tuning().rootNoteLearning.get());
    EXPECT_FALSE (rig.tuning().rootFreqLearning.get());

    // The whole keyboard sounds as before: the scale was re-anchored, not moved.
    auto f = rig.lockedTuner.getFrequencyForMidiNote (60, 1, 8192);
    ASSERT_TRUE (f.has_value());
    EXPECT_NEAR (*f, twelveTone (60), 1e-9);
}

TEST (RootNoteLearner, ServesTheCurrentTuning)
{
    LearnerRig rig;
    // Selects shared group 3 as the current tuning; the root's own tuning must stay at 69.
    rig.rootData.tuningGroupIndex = 3;
    auto& group = *rig.rootData.currentTuning;
    const auto previousRoot = group.rootNote.get();
    group.rootNoteLearning = true;

    rig.play ({ at (0, { 0x90, 48, 100 }) });

    EXPECT_EQ (group.rootNote.get(), 48);
    EXPECT_EQ (rig.rootData.tuning.rootNote.get(), 69);
    group.rootNote = previousRoot;   // the live groups are shared by the whole process
}

TEST (RootNoteLearner, TheMessageThreadPicksUpTheNoteByItself)
{
    LearnerRig rig;
    rig.tuning().rootNoteLearning = true;
    // Status 0x9f is a note-on on channel 16. handleAsyncUpdate is not called, so only the posted
    // message can apply the note.
    runBlock (rig.learner, { at (7, { 0x9f, 81, 1 }) });

    ASSERT_TRUE (frametest::pumpUntil ([&] { return ! rig.tuning().rootNoteLearning.get(); }));
    EXPECT_EQ (rig.tuning().rootNote.get(), 81);
}

TEST (RootNoteLearner, ABlockWithoutNoteOnsHandsNothingOver)
{
    LearnerRig rig;
    rig.tuning().rootNoteLearning = true;
    // A note-off, a velocity-0 note-on and a pitch wheel message: none is a note-on to hand over.
    runBlock (rig.learner, { at (0, { 0x80, 60, 0 }), at (1, { 0x90, 61, 0 }), at (2, { 0xe0, 0, 64 }) });
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_TRUE (rig.tuning().rootNoteLearning.get());
    EXPECT_EQ (rig.tuning().rootNote.get(), 69);
}

TEST (RootNoteLearner, AFrequencyBeyondTheNumbersIsNotLearned)
{
    // Root 69 at 1e307 Hz: from note 120 up the table's frequencies overflow to infinity.
    LearnerRig rig;
    // Key 119 is 1e307 times 2 to the 50/12, about 1.8e308, just below the largest double. Key
    // 120, at about 1.9e308, overflows.
    rig.tuning().rootFrequency = 1.0e307;
    rig.buildTable();
    ASSERT_TRUE (rig.lockedTuner.getFrequencyForMidiNote (119, 1, 8192).has_value());
    ASSERT_FALSE (rig.lockedTuner.getFrequencyForMidiNote (120, 1, 8192).has_value());

    rig.tuning().rootFreqLearning = true;
    // Key 127 has no finite frequency: the flag is cleared and the old frequency kept.
    rig.play ({ at (0, { 0x90, 127, 100 }) });
    EXPECT_FALSE (rig.tuning().rootFreqLearning.get());
    EXPECT_DOUBLE_EQ (rig.tuning().rootFrequency.get(), 1.0e307);

    // The note itself is still learned: only its frequency is unusable.
    rig.tuning().rootNoteLearning = true;
    rig.tuning().rootFreqLearning = true;
    // Key 125 is also past the overflow, so with both flags only the note is learned.
    rig.play ({ at (0, { 0x90, 125, 100 }) });
    EXPECT_EQ (rig.tuning().rootNote.get(), 125);
    EXPECT_DOUBLE_EQ (rig.tuning().rootFrequency.get(), 1.0e307);
}
