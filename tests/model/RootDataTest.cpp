/*
 * Tests for RootData, the wrapper over the whole saved state. It builds the root's children and
 * reads defaults for absent properties, and it keeps the live tuning groups A to D shared by every
 * instance and kept apart from the root tree. Its tuningGroupIndex picks currentTuning: -1 is the
 * instance's own tuning, and any other index is clamped into the groups. Listeners hear all
 * "changed" calls before any "loaded" call, and only for the current tuning, with batches folded
 * into one. setState copies a restored state into the live one, can be called from another thread,
 * and writes the output MIDI mode last.
 */
#include "model/RootData.h"

#include "editions/Edition.h"

#include "TuningTestTrees.h"
#include "ui/frame/FrameTestHelpers.h"

#include <gtest/gtest.h>

#include <climits>

using namespace tuningtest;

namespace
{
// Records each callback as its name prefix plus "changed" or "loaded", so tests with several
// listeners can tell them apart. With an empty name the entries are bare "changed" and "loaded".
struct RecordingCurrentTuningListener : RootData::CurrentTuningListener, CallRecorder
{
    void currentTuningChanged() override { calls.push_back (name + "changed"); }
    void currentTuningLoaded() override { calls.push_back (name + "loaded"); }

    std::string name;
};

// Logs every property change on the tree it listens to, in order, so a test can check that one
// property was written exactly once, or last.
struct PropertyRecorder : juce::ValueTree::Listener
{
    std::vector<juce::Identifier> changed;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override { changed.push_back (property); }
    int count (const juce::Identifier& id) const { return (int) std::count (changed.begin(), changed.end(), id); }
};

/** Each test starts as a fresh process would: no live tuning groups yet. */
class RootDataTest : public ::testing::Test
{
protected:
    // The live groups outlive every RootData, so without a reset on both sides one test's groups
    // would leak into the next.
    void SetUp() override { RootData::resetSharedTuningGroupsForTesting(); }
    void TearDown() override { RootData::resetSharedTuningGroupsForTesting(); }

    juce::UndoManager undoManager;
};

using Calls = std::vector<std::string>;
} // namespace

//==============================================================================
TEST_F (RootDataTest, EmptyRootGetsItsThreeChildrenInOrderWithoutUndo)
{
    // The three children are added without touching the undo manager, and no property is written:
    // defaults are read, not stored. The four children of TuningGroups are groups A to D.
    juce::ValueTree root (IDs::Data);
    RootData rootData (root, &undoManager, nullptr);

    ASSERT_EQ (root.getNumChildren(), 3);
    EXPECT_TRUE (root.getChild (0).hasType (IDs::SimpleSynth));
    EXPECT_TRUE (root.getChild (1).hasType (IDs::Tuning));
    EXPECT_TRUE (root.getChild (2).hasType (IDs::TuningGroups));
    EXPECT_EQ (root.getChild (2).getNumChildren(), 4);
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (root.getNumProperties(), 0);

    EXPECT_EQ (rootData.simpleSynth.state, root.getChild (0));
    EXPECT_EQ (rootData.tuning.state, root.getChild (1));
    EXPECT_EQ (rootData.tuningGroups.state, root.getChild (2));
    EXPECT_EQ (rootData.currentTuning, &rootData.tuning);
}

TEST_F (RootDataTest, AbsentPropertiesReadTheirDefaults)
{
    RootData rootData (juce::ValueTree (IDs::Data), &undoManager, nullptr);

    // None of these properties exist in the tree, so every value here is a read default.
    EXPECT_EQ (rootData.windowSize.get(), juce::Point<int> (1100, 600));
    EXPECT_TRUE (rootData.browserExpanded.get());
    EXPECT_FALSE (rootData.scaleExpanded.get());
    EXPECT_EQ (rootData.midiKeyboardSize.get(), 1);
    EXPECT_EQ (rootData.visibleDatabase.get(), DatabaseType::Public);
    EXPECT_EQ (rootData.loadedPluginFormat.get(), "internal");
    EXPECT_EQ (rootData.loadedPluginName.get(), "Simple Synth");
    EXPECT_EQ (rootData.loadedPlugin.get(), "");
    EXPECT_EQ (rootData.inputMidiMode.get(), MidiMode::MIDI);
    EXPECT_EQ (rootData.outputMidiMode.get(), MidiMode::MPE);
    EXPECT_EQ (rootData.mpeNumMemberChannels.get(), 15);
    EXPECT_EQ (rootData.multiChannelStartChannel.get(), 1);
    EXPECT_EQ (rootData.multiChannelEndChannel.get(), 16);
    EXPECT_EQ (rootData.snapMode.get(), SnapMode::Off);
    EXPECT_TRUE (rootData.dragAsCents.get());
    EXPECT_EQ (rootData.numberOfHarmonics.get(), 12);
    EXPECT_EQ (rootData.edoCount.get(), 12);
    EXPECT_EQ (rootData.primeLimit.get(), 5);
    EXPECT_EQ (rootData.synthMode.get(), SynthMode::None);
    EXPECT_EQ (rootData.tuningGroupIndex.get(), -1);

    // MIDI and MPE each have an input range. Only output has a MultiChannel range; a MultiChannel
    // input falls back to the MIDI range, as a later test shows.
    ASSERT_EQ (rootData.inputPitchBendRanges.size(), 2u);
    ASSERT_EQ (rootData.outputPitchBendRanges.size(), 3u);
    EXPECT_EQ (rootData.inputPitchBendRanges.at (MidiMode::MIDI)->get(), 2);
    EXPECT_EQ (rootData.inputPitchBendRanges.at (MidiMode::MPE)->get(), 48);
    EXPECT_EQ (rootData.outputPitchBendRanges.at (MidiMode::MIDI)->get(), 2);
    EXPECT_EQ (rootData.outputPitchBendRanges.at (MidiMode::MPE)->get(), 48);
    EXPECT_EQ (rootData.outputPitchBendRanges.at (MidiMode::MultiChannel)->get(), 2);
    EXPECT_EQ (rootData.outputPitchBendRanges.at (MidiMode::MultiChannel)->getPropertyID(), IDs::outputPitchBendRangeMultiChannel);
}

TEST_F (RootDataTest, MidiEffectEditionDefaultsToRetunedMidi)
{
    // The edition is global, so the previous one is put back at once. The check runs after the
    // restore, which shows the synth mode default is fixed when the RootData is built.
    const auto previous = Edition::current();
    Edition::select (Edition::midiEffect());
    RootData midiEffect (juce::ValueTree (IDs::Data), nullptr, nullptr);
    Edition::select (previous);

    EXPECT_EQ (midiEffect.synthMode.get(), SynthMode::RetunedMidi);
}

TEST_F (RootDataTest, InterfacePropertiesBypassUndoAndSettingsDoNot)
{
    RootData rootData (juce::ValueTree (IDs::Data), &undoManager, nullptr);

    // These interface properties, and setOutputMidiMode, write past the undo manager, so after all
    // of them there is still nothing to undo.
    rootData.windowSize = { 1200, 700 };
    rootData.browserExpanded = false;
    rootData.scaleExpanded = true;
    rootData.radialGraphToolsExpanded = true;
    rootData.latticeLegendExpanded = true;
    rootData.midiKeyboardSize = 3;
    rootData.currentTab = 2;
    rootData.visibleDatabase = DatabaseType::User;
    rootData.pluginShown = true;
    rootData.setOutputMidiMode (MidiMode::MultiChannel);
    EXPECT_FALSE (undoManager.canUndo());

    // Each of these writes goes through the undo manager, including plain assignment to
    // outputMidiMode and the synthesizer's own properties.
    struct Case { const char* what; std::function<void()> write; };
    const Case undoable[] = {
        { "presetName", [&] { rootData.presetName = "mine"; } },
        { "loadedPlugin", [&] { rootData.loadedPlugin = "VST3-x"; } },
        { "inputMidiMode", [&] { rootData.inputMidiMode = MidiMode::MPE; } },
        { "input range", [&] { *rootData.inputPitchBendRanges.at (MidiMode::MPE) = 24; } },
        { "output range", [&] { *rootData.outputPitchBendRanges.at (MidiMode::MultiChannel) = 12; } },
        { "synthMode", [&] { rootData.synthMode = SynthMode::RetunedMidi; } },
        { "whiteKeysOnly", [&] { rootData.whiteKeysOnly = true; } },
        { "tuningGroupIndex", [&] { rootData.tuningGroupIndex = 1; } },
        { "synthesizer", [&] { rootData.simpleSynth.tone = 0.5f; } },
        { "outputMidiMode by assignment", [&] { rootData.outputMidiMode = MidiMode::MIDI; } },
    };

    for (const auto& c : undoable)
    {
        SCOPED_TRACE (c.what);
        // The history is cleared before each write, so canUndo reflects that single write only.
        undoManager.clearUndoHistory();
        c.write();
        EXPECT_TRUE (undoManager.canUndo());
    }
}

//==============================================================================
TEST_F (RootDataTest, FirstInstanceSeedsTheLiveGroupsAndLaterOnesShareThem)
{
    // The first instance seeds its own tuning and every live group from the initial tuning (root
    // note 57). The saved groups in the root tree keep their default of 69.
    TuningData initial (makeTuningTree ({ "5/4", "3/2", "2/1" }, 57), nullptr);
    RootData first (juce::ValueTree (IDs::Data), &undoManager, &initial);

    EXPECT_EQ (first.tuning.rootNote.get(), 57);
    EXPECT_EQ (first.tuning.scale.getPitches (false).size(), 3u);
    EXPECT_FALSE (first.tuning.dirty.get());

    for (const auto& group : first.sharedTuningGroups->tunings)
        EXPECT_EQ (group->rootNote.get(), 57);

    for (const auto& saved : first.tuningGroups.tunings)
        EXPECT_EQ (saved->rootNote.get(), 69); // the saved copy is not seeded

    // This group C change shows that the second instance shares the first one's live groups rather
    // than making its own.
    first.sharedTuningGroups->tunings[2]->rootNote = 40;

    TuningData otherInitial (makeTuningTree ({ "2/1" }, 80), nullptr);
    // The second instance takes its own tuning from its initial tuning (80), but it does not
    // reseed the live groups. Group A still holds 57 and group C holds 40.
    RootData second (juce::ValueTree (IDs::Data), nullptr, &otherInitial);

    EXPECT_EQ (second.tuning.rootNote.get(), 80);
    EXPECT_EQ (second.sharedTuningGroups->state, first.sharedTuningGroups->state);
    EXPECT_EQ (second.sharedTuningGroups->state.getNumChildren(), 4);
    EXPECT_EQ (second.sharedTuningGroups->tunings[0]->rootNote.get(), 57);
    EXPECT_EQ (second.sharedTuningGroups->tunings[2]->rootNote.get(), 40);

    // Writes through either instance reach the other, because both wrap the same tree.
    second.sharedTuningGroups->tunings[1]->rootFrequency = 415.0;
    EXPECT_DOUBLE_EQ (first.sharedTuningGroups->tunings[1]->rootFrequency.get(), 415.0);
}

TEST_F (RootDataTest, LiveGroupsOutliveTheInstances)
{
    {
        // This instance is destroyed at the end of the block, before the later one is built.
        RootData first (juce::ValueTree (IDs::Data), &undoManager, nullptr);
        first.sharedTuningGroups->tunings[3]->rootNote = 33;
    }

    RootData later (juce::ValueTree (IDs::Data), &undoManager, nullptr);
    EXPECT_EQ (later.sharedTuningGroups->tunings[3]->rootNote.get(), 33);
}

TEST_F (RootDataTest, LiveGroupsAreNotPartOfTheRootTree)
{
    juce::ValueTree root (IDs::Data);
    RootData rootData (root, &undoManager, nullptr);

    // The live groups have no parent, so they are never saved with the root, and they are not the
    // saved TuningGroups child.
    EXPECT_FALSE (rootData.sharedTuningGroups->state.getParent().isValid());
    EXPECT_NE (rootData.sharedTuningGroups->state, rootData.tuningGroups.state);
}

//==============================================================================
TEST_F (RootDataTest, GroupIndexSelectsTheCurrentTuningClampedToTheGroups)
{
    RootData rootData (juce::ValueTree (IDs::Data), &undoManager, nullptr);

    struct Case { int index; int group; };
    // Indexes past D, including INT_MAX, land on D. Indexes below -1, including INT_MIN, land on
    // A. Only -1 selects the instance's own tuning, and the final case switches from it back into
    // the groups.
    const Case cases[] = { { 0, 0 }, { 3, 3 }, { 7, 3 }, { -5, 0 }, { INT_MAX, 3 }, { INT_MIN, 0 }, { -1, -1 }, { 2, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        rootData.tuningGroupIndex = c.index;
        auto* expected = c.group < 0 ? &rootData.tuning : rootData.sharedTuningGroups->tunings[(size_t) c.group].get();
        EXPECT_EQ (rootData.currentTuning, expected);
    }
}

TEST_F (RootDataTest, StoredGroupIndexOutOfRangeIsClampedAtConstruction)
{
    // Any index but -1 selects a group, clamped to A..D; text reads as its leading number.
    struct Case { const char* stored; size_t group; };
    // "abc" has no leading number and reads 0, which is group A. "99999999999" lands on D.
    const Case cases[] = { { "9", 3 }, { "-30", 0 }, { "abc", 0 }, { "99999999999", 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        juce::ValueTree root (IDs::Data);
        root.setProperty (IDs::tuningGroupIndex, c.stored, nullptr);
        RootData rootData (root, nullptr, nullptr);
        ASSERT_NE (rootData.currentTuning, nullptr);
        EXPECT_EQ (rootData.currentTuning, rootData.sharedTuningGroups->tunings[c.group].get());
        // The clamped tuning must be usable right away, not merely selected.
        EXPECT_NO_THROW (rootData.currentTuning->getScaleIndexesPerNote());
    }
}

TEST_F (RootDataTest, ChangingTheGroupIndexReportsAChangeThenALoad)
{
    RootData rootData (juce::ValueTree (IDs::Data), &undoManager, nullptr);
    RecordingCurrentTuningListener a, b;
    a.name = "a:";
    b.name = "b:";
    rootData.addCurrentTuningListener (&a);
    rootData.addCurrentTuningListener (&b);

    CallRecorder shared;
    rootData.tuningGroupIndex = 3;
    EXPECT_EQ (a.calls, (Calls { "a:changed", "a:loaded" }));
    EXPECT_EQ (b.calls, (Calls { "b:changed", "b:loaded" }));

    // Group D stays current, yet the change of the stored index is reported.
    a.clear();
    // Index 4 clamps to D, which is already current. The stored index still changed, so listeners
    // still hear a change and a load.
    rootData.tuningGroupIndex = 4;
    EXPECT_EQ (a.calls, (Calls { "a:changed", "a:loaded" }));
    EXPECT_EQ (rootData.currentTuning, rootData.sharedTuningGroups->tunings[3].get());

    a.clear();
    // Writing the same stored value again changes no property, so no listener is called.
    rootData.tuningGroupIndex = 4;
    EXPECT_TRUE (a.calls.empty());
}

TEST_F (RootDataTest, AllListenersHearTheChangeBeforeAnyHearsTheLoad)
{
    RootData rootData (juce::ValueTree (IDs::Data), &undoManager, nullptr);
    Calls order;

    struct SharedLog : RootData::CurrentTuningListener
    {
        SharedLog (Calls& l, std::string n) : log (l), name (std::move (n)) {}
        void currentTuningChanged() override { log.push_back (name + "changed"); }
        void currentTuningLoaded() override { log.push_back (name + "loaded"); }
        Calls& log;
        std::string name;
    };

    SharedLog a (order, "a:"), b (order, "b:");
    rootData.addCurrentTuningListener (&a);
    rootData.addCurrentTuningListener (&b);

    rootData.tuningGroupIndex = 0;
    // Every listener hears "changed" before any listener hears "loaded".
    EXPECT_EQ (order, (Calls { "a:changed", "b:changed", "a:loaded", "b:loaded" }));
}

TEST_F (RootDataTest, OnlyTheCurrentTuningIsFollowed)
{
    RootData rootData (juce::ValueTree (IDs::Data), &undoManager, nullptr);
    RecordingCurrentTuningListener listener;
    rootData.addCurrentTuningListener (&listener);

    // Neither live group B nor saved group A is current while the index is -1, so listeners hear
    // nothing.
    rootData.sharedTuningGroups->tunings[1]->rootNote = 50;
    rootData.tuningGroups.tunings[0]->rootNote = 50;
    EXPECT_TRUE (listener.calls.empty());

    rootData.tuning.rootNote = 50; // clean tuning: the change, then dirty turning true
    // Two calls result: one for the root note, one for the dirty flag that the edit sets on a
    // clean tuning.
    EXPECT_EQ (listener.calls, (Calls { "changed", "changed" }));

    rootData.tuningGroupIndex = 1;
    listener.clear();
    rootData.tuning.rootNote = 51;
    // Once group B is current, edits to the instance's own tuning are silent.
    EXPECT_TRUE (listener.calls.empty());

    rootData.sharedTuningGroups->tunings[1]->rootFrequency = 300.0;
    // Group B was already made dirty by its earlier root note edit, so only the change itself is
    // reported.
    EXPECT_EQ (listener.calls, (Calls { "changed" })); // already dirty
}

TEST_F (RootDataTest, LoadingTheCurrentTuningReportsOneChangeThenOneLoad)
{
    RootData rootData (juce::ValueTree (IDs::Data), &undoManager, nullptr);
    RecordingCurrentTuningListener listener;
    rootData.addCurrentTuningListener (&listener);

    // Each copied property and pitch is a change of the tree; listeners hear of them as one.
    TuningData loaded (makeTuningTree ({ "9/8", "2/1" }, 62), nullptr);
    // setState copies many properties and pitches, each a tree change, yet listeners hear exactly
    // one change and one load.
    rootData.currentTuning->setState (loaded);
    EXPECT_EQ (listener.calls, (Calls { "changed", "loaded" }));
}

TEST_F (RootDataTest, ChangesInsideABatchReachListenersOnceWhenTheOutermostBatchEnds)
{
    RootData rootData (juce::ValueTree (IDs::Data), &undoManager, nullptr);
    RecordingCurrentTuningListener listener;
    rootData.addCurrentTuningListener (&listener);

    {
        // Changes made inside nested batches are held until the outermost batch ends. The inner
        // batch ending does not pass them on.
        const ChangeBatch outer;
        rootData.currentTuning->rootNote = 50;

        {
            const ChangeBatch inner;
            rootData.currentTuning->rootFrequency = 300.0;
            rootData.currentTuning->scale.addEmptyPitch();
        }

        EXPECT_TRUE (listener.calls.empty());
        // A change to a group that is not current adds nothing to what the batch reports.
        rootData.sharedTuningGroups->tunings[0]->rootNote = 40;   // not the current tuning
    }

    EXPECT_EQ (listener.calls, (Calls { "changed" }));

    // A batch that leaves the current tuning alone tells nothing.
    listener.clear();
    {
        const ChangeBatch batch;
        rootData.sharedTuningGroups->tunings[0]->rootNote = 41;
    }
    EXPECT_TRUE (listener.calls.empty());
}

TEST_F (RootDataTest, UndoingAGroupSwitchSwitchesBack)
{
    RootData rootData (juce::ValueTree (IDs::Data), &undoManager, nullptr);
    RecordingCurrentTuningListener listener;
    rootData.addCurrentTuningListener (&listener);

    // Opening a transaction makes the switch its own undo step. Undo returns to index -1 and is
    // reported just like a forward switch.
    undoManager.beginNewTransaction();
    rootData.tuningGroupIndex = 2;
    listener.clear();

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (rootData.currentTuning, &rootData.tuning);
    EXPECT_EQ (listener.calls, (Calls { "changed", "loaded" }));
}

TEST_F (RootDataTest, UndoInTheCurrentTuningUndoesItsDirtyFlag)
{
    RootData rootData (juce::ValueTree (IDs::Data), &undoManager, nullptr);
    // Group A is selected before the transaction, so the undo below takes back only the pitch.
    rootData.tuningGroupIndex = 0;
    auto& group = *rootData.currentTuning;

    undoManager.beginNewTransaction();
    group.scale.addEmptyPitch();
    ASSERT_TRUE (group.dirty.get());

    // The dirty flag was set in the same transaction as the pitch, so one undo clears both.
    ASSERT_TRUE (undoManager.undo());
    EXPECT_FALSE (group.dirty.get());
    EXPECT_EQ (group.scale.getPitches (false).size(), 0u);
}

//==============================================================================
TEST_F (RootDataTest, ListenerRegistrationIgnoresDuplicatesAndNull)
{
    RootData rootData (juce::ValueTree (IDs::Data), &undoManager, nullptr);
    RecordingCurrentTuningListener listener;

    // A null listener is ignored, and a duplicate is registered once, so one switch gives one
    // change and one load.
    rootData.addCurrentTuningListener (nullptr);
    rootData.addCurrentTuningListener (&listener);
    rootData.addCurrentTuningListener (&listener);
    rootData.tuningGroupIndex = 1;
    EXPECT_EQ (listener.calls, (Calls { "changed", "loaded" }));

    // Removing twice, or removing null, does no harm. After removal the listener hears nothing
    // more, so it keeps its two calls.
    rootData.removeCurrentTuningListener (&listener);
    rootData.removeCurrentTuningListener (&listener);
    rootData.removeCurrentTuningListener (nullptr);
    rootData.tuningGroupIndex = 2;
    EXPECT_EQ (listener.calls.size(), 2u);
}

TEST_F (RootDataTest, ListenerMayRemoveItselfWhileBeingCalled)
{
    RootData rootData (juce::ValueTree (IDs::Data), &undoManager, nullptr);

    struct OneShot : RootData::CurrentTuningListener
    {
        explicit OneShot (RootData& r) : root (r) {}
        // The listener removes itself from inside the callback. Iteration must survive this and
        // still reach the next listener.
        void currentTuningChanged() override { ++changes; root.removeCurrentTuningListener (this); }
        RootData& root;
        int changes = 0;
    };

    OneShot oneShot (rootData);
    RecordingCurrentTuningListener after;
    rootData.addCurrentTuningListener (&oneShot);
    rootData.addCurrentTuningListener (&after);

    rootData.tuningGroupIndex = 1;
    rootData.tuningGroupIndex = 2;

    EXPECT_EQ (oneShot.changes, 1);
    // The listener after the one that removed itself hears both switches, so removal during a call
    // does not skip it.
    EXPECT_EQ (after.count ("changed"), 2);
}

//==============================================================================
TEST_F (RootDataTest, OutputMidiModeFollowsAnMpeInput)
{
    struct Case { MidiMode input; juce::var storedOutput; MidiMode expected; };
    // An MPE input always gives MPE output, whatever is stored. Otherwise the stored number is
    // used and clamped into the modes: 9 gives MultiChannel, -2 gives MIDI, and an absent value
    // gives the default MPE.
    const Case cases[] = {
        { MidiMode::MPE, 0, MidiMode::MPE },
        { MidiMode::MPE, 2, MidiMode::MPE },
        { MidiMode::MIDI, 9, MidiMode::MultiChannel },
        { MidiMode::MIDI, -2, MidiMode::MIDI },
        { MidiMode::MIDI, {}, MidiMode::MPE },
        { MidiMode::MultiChannel, 0, MidiMode::MIDI },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.input);
        juce::ValueTree root (IDs::Data);
        RootData rootData (root, nullptr, nullptr);
        rootData.inputMidiMode = c.input;

        // The stored output is written straight into the tree after construction, as a restored
        // file would hold it, not through the setter.
        if (! c.storedOutput.isVoid())
            root.setProperty (IDs::outputMidiMode, c.storedOutput, nullptr);

        EXPECT_EQ (rootData.getOutputMidiMode(), c.expected);
    }
}

TEST_F (RootDataTest, SetOutputMidiModeBypassesUndoAndNotifiesOnlyChanges)
{
    juce::ValueTree root (IDs::Data);
    RootData rootData (root, &undoManager, nullptr);
    PropertyRecorder recorder;
    root.addListener (&recorder);

    // The repeated call with the same mode writes no second property change, and neither call
    // leaves anything to undo.
    rootData.setOutputMidiMode (MidiMode::MIDI);
    rootData.setOutputMidiMode (MidiMode::MIDI);

    EXPECT_EQ (rootData.getOutputMidiMode(), MidiMode::MIDI);
    EXPECT_EQ (recorder.count (IDs::outputMidiMode), 1);
    EXPECT_FALSE (undoManager.canUndo());
    root.removeListener (&recorder);
}

TEST_F (RootDataTest, PitchBendRangeOfAMultichannelInputFallsBackToMidi)
{
    RootData rootData (juce::ValueTree (IDs::Data), nullptr, nullptr);
    *rootData.inputPitchBendRanges.at (MidiMode::MIDI) = 7;

    // A MultiChannel input has no range of its own, so it reads the MIDI input range, here 7.
    EXPECT_EQ (rootData.getInputPitchBendRange (MidiMode::MultiChannel).get(), 7);
    EXPECT_EQ (rootData.getInputPitchBendRange (MidiMode::MPE).get(), 48);
    EXPECT_EQ (rootData.getOutputPitchBendRange (MidiMode::MultiChannel).getPropertyID(), IDs::outputPitchBendRangeMultiChannel);
}

TEST_F (RootDataTest, StoredMultichannelInputModeUsesTheMidiInputRange)
{
    // The system sets only MIDI or MPE input, but a restored state may hold 2.
    juce::ValueTree root (IDs::Data);
    // A raw 2 is stored, which reads as MultiChannel input; the MIDI and MPE ranges are set apart
    // so the one used can be told.
    root.setProperty (IDs::inputMidiMode, 2, nullptr);
    root.setProperty (IDs::inputPitchBendRangeMIDI, 12, nullptr);
    root.setProperty (IDs::inputPitchBendRangeMPE, 24, nullptr);
    RootData rootData (root, nullptr, nullptr);

    ASSERT_EQ (rootData.inputMidiMode.get(), MidiMode::MultiChannel);
    EXPECT_EQ (rootData.getInputPitchBendRange (rootData.inputMidiMode.get()).getPropertyID(), IDs::inputPitchBendRangeMIDI);
    EXPECT_EQ (rootData.getInputPitchBendRange (rootData.inputMidiMode.get()).get(), 12);
    EXPECT_EQ (rootData.getOutputMidiMode(), MidiMode::MPE);   // input 2 is no MPE input: the stored output default
}

TEST_F (RootDataTest, PitchBendRangesReadFromAFileAreClampedToNinetySixSemitones)
{
    // Ranges read from a file are clamped to 0..96: 500 and 97 become 96, -12 becomes 0, and 96
    // and 0 are kept.
    struct Case { bool input; MidiMode mode; const juce::Identifier& property; const char* stored; int expected; };
    const Case cases[] = {
        { true,  MidiMode::MIDI,         IDs::inputPitchBendRangeMIDI,          "500", 96 },
        { true,  MidiMode::MPE,          IDs::inputPitchBendRangeMPE,           "-12", 0 },
        { false, MidiMode::MIDI,         IDs::outputPitchBendRangeMIDI,         "96",  96 },
        { false, MidiMode::MPE,          IDs::outputPitchBendRangeMPE,          "97",  96 },
        { false, MidiMode::MultiChannel, IDs::outputPitchBendRangeMultiChannel, "0",   0 },
    };

    // The values go in as XML attributes, so they arrive as text, as they would from a file.
    auto xml = juce::parseXML ("<Data/>");

    for (const auto& c : cases)
        xml->setAttribute (c.property, c.stored);

    RootData fromFile (juce::ValueTree::fromXml (*xml), nullptr, nullptr);

    juce::ValueTree liveRoot (IDs::Data);
    RootData live (liveRoot, &undoManager, nullptr);
    // Restoring copies the clamped values into the live state.
    live.setState (fromFile);

    for (auto* rootData : { &fromFile, &live })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (rootData == &live ? "restored " : "file ") + c.property.toString());
            auto& range = c.input ? rootData->getInputPitchBendRange (c.mode) : rootData->getOutputPitchBendRange (c.mode);
            ASSERT_EQ (range.getPropertyID(), c.property);
            EXPECT_EQ (range.get(), c.expected);
        }
    }

    // The live tree itself holds 96, not the stored 500.
    EXPECT_EQ ((int) liveRoot[IDs::inputPitchBendRangeMIDI], 96);   // the live state holds the clamped value
}

//==============================================================================
namespace
{
/** A saved state as a restore would read it: a tree with every kind of value set. */
juce::ValueTree makeRestoredTree()
{
    // The saved state is built without an undo manager, so none of these writes is recorded.
    juce::ValueTree root (IDs::Data);
    RootData saved (root, nullptr, nullptr);

    saved.windowSize = { 1300, 800 };
    saved.browserExpanded = false;
    saved.currentTab = 3;
    saved.visibleDatabase = DatabaseType::User;
    saved.latticeLegendExpanded = true;
    saved.midiKeyboardSize = 0;
    saved.presetName = "Restored";
    saved.loadedPluginFormat = "VST3";
    saved.loadedPluginName = "Organ";
    saved.inputMidiMode = MidiMode::MIDI;
    *saved.inputPitchBendRanges.at (MidiMode::MPE) = 24;
    *saved.outputPitchBendRanges.at (MidiMode::MultiChannel) = 12;
    saved.multiChannelEndChannel = 8;
    saved.synthMode = SynthMode::RetunedMidi;
    saved.edoCount = 31;
    saved.simpleSynth.volume = 0.25f;
    saved.simpleSynth.shape = SynthShape::Square;
    saved.tuning.rootNote = 48;
    saved.setOutputMidiMode (MidiMode::MultiChannel);

    // The saved groups get root notes 60 to 63, so later tests can tell which group was copied
    // where.
    for (int i = 0; i < 4; ++i)
        saved.tuningGroups.tunings[(size_t) i]->setState (TuningData (makeTuningTree ({ "2/1" }, 60 + i), nullptr));

    return root;
}
} // namespace

TEST_F (RootDataTest, SetStateCopiesTheRestoredStateButKeepsTheKeyboardAndLegend)
{
    juce::ValueTree liveRoot (IDs::Data);
    RootData live (liveRoot, &undoManager, nullptr);
    // These live values are set before the restore. The keyboard size and the legend survive it,
    // but showHarmonics does not.
    live.midiKeyboardSize = 2;
    live.latticeLegendExpanded = false;
    live.showHarmonics = true;

    RootData restored (makeRestoredTree(), nullptr, nullptr);
    live.setState (restored);

    EXPECT_EQ (live.windowSize.get(), juce::Point<int> (1300, 800));
    EXPECT_FALSE (live.browserExpanded.get());
    EXPECT_EQ (live.currentTab.get(), 3);
    EXPECT_EQ (live.visibleDatabase.get(), DatabaseType::User);
    EXPECT_EQ (live.presetName.get(), "Restored");
    EXPECT_EQ (live.loadedPluginFormat.get(), "VST3");
    EXPECT_EQ (live.loadedPluginName.get(), "Organ");
    EXPECT_EQ (live.inputPitchBendRanges.at (MidiMode::MPE)->get(), 24);
    EXPECT_EQ (live.outputPitchBendRanges.at (MidiMode::MultiChannel)->get(), 12);
    EXPECT_EQ (live.multiChannelEndChannel.get(), 8);
    EXPECT_EQ (live.synthMode.get(), SynthMode::RetunedMidi);
    EXPECT_EQ (live.edoCount.get(), 31);
    // A property absent from the restored state replaces the live value with its default rather
    // than keeping it.
    EXPECT_FALSE (live.showHarmonics.get()); // absent in the restored state: its default
    EXPECT_FLOAT_EQ (live.simpleSynth.volume.get(), 0.25f);
    EXPECT_EQ (live.simpleSynth.shape.get(), SynthShape::Square);
    EXPECT_EQ (live.tuning.rootNote.get(), 48);
    EXPECT_EQ (live.getOutputMidiMode(), MidiMode::MultiChannel);

    EXPECT_EQ (live.midiKeyboardSize.get(), 2);
    EXPECT_FALSE (live.latticeLegendExpanded.get());
}

TEST_F (RootDataTest, SetStateCopiesTheSavedGroupsIntoSavedAndLiveGroups)
{
    RootData live (juce::ValueTree (IDs::Data), &undoManager, nullptr);
    RootData restored (makeRestoredTree(), nullptr, nullptr);
    live.setState (restored);

    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        // Each saved group is copied both into the saved groups and into the live groups.
        EXPECT_EQ (live.tuningGroups.tunings[(size_t) i]->rootNote.get(), 60 + i);
        EXPECT_EQ (live.sharedTuningGroups->tunings[(size_t) i]->rootNote.get(), 60 + i);
    }
}

TEST_F (RootDataTest, SetStateWritesOutputMidiModeWithUndoAndLast)
{
    juce::ValueTree liveRoot (IDs::Data);
    RootData live (liveRoot, &undoManager, nullptr);
    PropertyRecorder recorder;
    liveRoot.addListener (&recorder);

    RootData restored (makeRestoredTree(), nullptr, nullptr);
    live.setState (restored);

    ASSERT_FALSE (recorder.changed.empty());
    // The output MIDI mode is the last property setState writes.
    EXPECT_EQ (recorder.changed.back(), IDs::outputMidiMode);

    undoManager.clearUndoHistory();
    // setOutputMidiMode leaves nothing to undo, but the same property written by setState goes
    // through the undo manager.
    live.setOutputMidiMode (MidiMode::MIDI);
    EXPECT_FALSE (undoManager.canUndo());
    live.setState (restored);
    EXPECT_TRUE (undoManager.canUndo());

    liveRoot.removeListener (&recorder);
}

TEST_F (RootDataTest, SetStateAnnouncesAnUnchangedPluginSoItIsLoadedAgain)
{
    juce::ValueTree liveRoot (IDs::Data);
    RootData live (liveRoot, &undoManager, nullptr);
    live.loadedPlugin = "VST3-Organ-1234";

    auto restoredTree = makeRestoredTree();
    restoredTree.setProperty (IDs::loadedPlugin, "VST3-Organ-1234", nullptr);
    RootData restored (restoredTree, nullptr, nullptr);

    PropertyRecorder recorder;
    liveRoot.addListener (&recorder);
    undoManager.clearUndoHistory();
    live.setState (restored);

    // Even when the plugin is unchanged, exactly one change of loadedPlugin is announced, so
    // listeners load it again.
    EXPECT_EQ (recorder.count (IDs::loadedPlugin), 1);
    EXPECT_EQ (live.loadedPlugin.get(), "VST3-Organ-1234");

    // The wrapper shares the tree it was built on, so editing restoredTree changes what restored
    // holds.
    restoredTree.setProperty (IDs::loadedPlugin, "VST3-Piano-99", nullptr);
    recorder.changed.clear();
    live.setState (restored);
    EXPECT_EQ (recorder.count (IDs::loadedPlugin), 1);
    EXPECT_EQ (live.loadedPlugin.get(), "VST3-Piano-99");

    liveRoot.removeListener (&recorder);
}

TEST_F (RootDataTest, SetStateSelectsTheRestoredGroupBeforeCopyingIt)
{
    RootData live (juce::ValueTree (IDs::Data), &undoManager, nullptr);
    RecordingCurrentTuningListener listener;
    live.addCurrentTuningListener (&listener);

    auto restoredTree = makeRestoredTree();
    restoredTree.setProperty (IDs::tuningGroupIndex, 2, nullptr);
    RootData restored (restoredTree, nullptr, nullptr);
    live.setState (restored);

    // The restored index 2 selects group C, which then holds the restored group C, with root note
    // 62.
    EXPECT_EQ (live.currentTuning, live.sharedTuningGroups->tunings[2].get());
    EXPECT_EQ (live.currentTuning->rootNote.get(), 62);

    // The switch and the copy into group C are one restore: one change, then one load, both
    // told when group C already holds the restored tuning.
    EXPECT_EQ (listener.calls, (Calls { "changed", "loaded" }));
}

TEST_F (RootDataTest, SetStateFromAnotherThreadWaitsForTheMessageThread)
{
    RootData live (juce::ValueTree (IDs::Data), &undoManager, nullptr);
    RootData restored (makeRestoredTree(), nullptr, nullptr);

    std::atomic<bool> done { false };
    // setState runs on another thread while this thread pumps the message loop until it finishes.
    // That shows the restore waits for work done on the message thread.
    std::thread restorer ([&] { live.setState (restored); done = true; });

    EXPECT_TRUE (frametest::pumpUntil ([&] { return done.load(); }));

    // The thread is joined only after pumping, since setState cannot finish while nothing runs the
    // message loop.
    restorer.join();
    EXPECT_EQ (live.tuning.rootNote.get(), 48);
}

TEST_F (RootDataTest, InvalidRootTreeGivesDefaultsWithoutCrashing)
{
    // On an invalid tree, writes have no effect. The index stays -1, the output mode reads its
    // default MPE, and the live groups are still valid.
    RootData rootData (juce::ValueTree(), &undoManager, nullptr);
    rootData.tuningGroupIndex = 2;
    rootData.setOutputMidiMode (MidiMode::MIDI);

    EXPECT_EQ (rootData.tuningGroupIndex.get(), -1);
    EXPECT_EQ (rootData.currentTuning, &rootData.tuning);
    EXPECT_FALSE (rootData.tuning.state.isValid());
    EXPECT_EQ (rootData.getOutputMidiMode(), MidiMode::MPE);
    EXPECT_TRUE (rootData.sharedTuningGroups->state.isValid());
}
