/*
 * Exercises the main audio processor: its starting scale, its data folder under XDG_CONFIG_HOME,
 * its buses, note names through tunings and custom mappings, when it notifies the host, when it
 * rebuilds its tuner, its synth mode branches, and saving and restoring its state blob. A second
 * fixture installs an MTS-ESP test double whose recorded calls show what is published as master,
 * how a rival master is met through a modal box, and that every way of replacing the tuning
 * republishes once and sounds at once. Each fixture owns a temporary home and a fresh processor,
 * so every test starts from the processor's defaults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/KelvaraStudioAudioProcessor.h"
#include "engine/MtsEspLibrary.h"
#include "instrument/SynthProcessor.h"
#include "model/IDs.h"
#include "model/Tuner.h"
#include "support/CustomMapping.h"
#include "support/MtsDouble.h"
#include "support/TemporaryHome.h"
#include "ui/frame/FrameTestHelpers.h"
#include "support/StudioEdition.h"

namespace
{
    // Makes the current tuning an equal division of the octave with the given root note.
    void setEqualDivision (TuningData& tuning, int divisions, int rootNote, juce::UndoManager* undoManager)
    {
        // Children are removed through the undo manager passed in, so the change is undoable on a
        // processor's tuning and plain when nullptr is passed for a detached one.
        auto scaleNode = tuning.scale.state;
        scaleNode.removeAllChildren (undoManager);

        // Each step is written as step\divisions, e.g. step 7 of 12 is "7\12".
        for (int step = 0; step < divisions; ++step)
            tuning.scale.addEmptyPitch()->expression = juce::String (step) + "\\" + juce::String (divisions);

        tuning.scale.period = "2/1";
        // Mapping mode and black-key skipping are switched off, so keys run one to one over the
        // steps from rootNote.
        tuning.mapping.modeEnabled = false;
        tuning.ignoreBlackKeys = false;
        tuning.rootNote = rootNote;
    }

    struct HostDisplayCounter : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        // Counts every change report the processor sends, whatever its details.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++calls; }
        int calls = 0;
    };

    class ProcessorTest : public ::testing::Test
    {
    protected:
        TemporaryHome home;
        // Declared after home, so the processor is built once the temporary home exists and
        // destroyed before it.
        std::unique_ptr<KelvaraStudioAudioProcessor> processor = std::make_unique<KelvaraStudioAudioProcessor>();
        RootData& root = processor->rootData;

        juce::String nameOf (int note) const { return processor->getNameForMidiNoteNumber (note, 1).value_or ("<none>"); }
    };
}

TEST_F (ProcessorTest, StartsWithTheThirdPublicScaleInTitleOrder)
{
    // The default is the third entry the public database lists with no filter, expected here to be
    // twelve-tone equal temperament.
    const auto scales = processor->publicDatabase.getScales ({});
    ASSERT_GE (scales.size(), 3u);

    EXPECT_EQ (root.tuning.scale.title.get(), juce::String (scales[2].title));
    EXPECT_EQ (root.tuning.scale.id.get(), juce::String (scales[2].id));
    EXPECT_EQ (root.tuning.scale.title.get(), "12-tone Equal Temperament");
    EXPECT_GT (root.tuning.scale.getPitches (false).size(), 0u);
}

TEST (ProcessorDataFolder, FollowsXdgConfigHomeAndKeepsTheUsersLibrary)
{
    TemporaryHome home;

    {
        KelvaraStudioAudioProcessor first;
        // The first processor's folder lies under the temporary home's .config.
        EXPECT_EQ (first.appDataFolder, home.getFolder().getChildFile (".config/Tessary Audio/Kelvara Studio"));
        // One scale is put into the user library, which the second processor must still list after
        // the folder has moved.
        ASSERT_TRUE (first.userDatabase.addScale (*first.rootData.currentTuning).has_value());
    }

    const auto elsewhere = home.getFolder().getChildFile ("config elsewhere");
    ::setenv ("XDG_CONFIG_HOME", elsewhere.getFullPathName().toRawUTF8(), 1);

    // Built after the variable is set, so it takes the new location.
    KelvaraStudioAudioProcessor second;
    EXPECT_EQ (second.appDataFolder, elsewhere.getChildFile ("Tessary Audio/Kelvara Studio"));
    EXPECT_EQ (second.userDatabase.getScales ({}).size(), 1u) << "the library made before is adopted";

    // A relative path is no valid XDG setting: ~/.config is used.
    ::setenv ("XDG_CONFIG_HOME", "relative/config", 1);
    // The static lookup is asked again after the change, without building a processor.
    EXPECT_EQ (KelvaraStudioAudioProcessor::getDefaultAppDataFolder(),
               home.getFolder().getChildFile (".config/Tessary Audio/Kelvara Studio"));
}

TEST_F (ProcessorTest, HasNoAudioInputAndAStereoOutput)
{
    EXPECT_EQ (processor->getBusCount (true), 0);
    ASSERT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getChannelCountOfBus (false, 0), 2);
    // The property is written into the tree as false, not merely read as a default.
    EXPECT_FALSE (root.filterMidiControlMessages.get());
    EXPECT_TRUE (root.filterMidiControlMessages.isPresent());
    EXPECT_FALSE (processor->undoManager.canUndo()) << "a new processor offers nothing to undo";
}

TEST_F (ProcessorTest, NamesNotesByPeriodAndPitchText)
{
    setEqualDivision (*root.currentTuning, 12, 60, &processor->undoManager);

    // Note numbers outside 0..127 get no name at all, rather than an empty one.
    EXPECT_FALSE (processor->getNameForMidiNoteNumber (-1, 1).has_value());
    EXPECT_FALSE (processor->getNameForMidiNoteNumber (128, 1).has_value());

    // Names read period | pitch: 59 is step 11 of period -1, and note 0 is five octaves below root
    // 60, so period -5.
    EXPECT_EQ (nameOf (60), "0 | 0\\12");
    EXPECT_EQ (nameOf (59), "-1 | 11\\12");
    EXPECT_EQ (nameOf (72), "1 | 0\\12");
    EXPECT_EQ (nameOf (0), "-5 | 0\\12");
}

TEST_F (ProcessorTest, WithBlackKeysIgnoredOnlyWhiteKeysAreNamedCountingWhiteKeySteps)
{
    auto& tuning = *root.currentTuning;
    setEqualDivision (tuning, 7, 60, &processor->undoManager);
    tuning.ignoreBlackKeys = true;

    // A black key gets an empty name, not a missing one.
    EXPECT_EQ (nameOf (61), "");
    EXPECT_EQ (nameOf (60), "0 | 0\\7");
    EXPECT_EQ (nameOf (62), "0 | 1\\7");
    // White keys count steps from the root: 60, 62, ... 71 are steps 0 to 6 of seven, so 72 starts
    // period 1.
    EXPECT_EQ (nameOf (71), "0 | 6\\7");
    EXPECT_EQ (nameOf (72), "1 | 0\\7");
    EXPECT_EQ (nameOf (59), "-1 | 6\\7");
}

TEST_F (ProcessorTest, ACustomMappingNamesEachNoteAfterThePitchItPlays)
{
    auto& tuning = *root.currentTuning;
    setEqualDivision (tuning, 3, 60, &processor->undoManager);

    // Keys play the pitches in reverse order.
    mapKeysToPitches (tuning, { 2, 1, 0 });

    // Key positions 0, 1 and 2 play pitches 2, 1 and 0, so key 60 is named after the third pitch.
    EXPECT_EQ (nameOf (60), "0 | 2\\3");
    EXPECT_EQ (nameOf (61), "0 | 1\\3");
    EXPECT_EQ (nameOf (62), "0 | 0\\3");
}

TEST_F (ProcessorTest, ACustomMappingCountsPeriodsByItsKeys)
{
    auto& tuning = *root.currentTuning;
    setEqualDivision (tuning, 3, 60, &processor->undoManager);

    // Five keys per cycle over a scale of three pitches.
    mapKeysToPitches (tuning, { 0, 1, 2, 0, 1 });

    // Five keys per period: 63 and 64 are positions 3 and 4, 65 = 60 + 5 starts period 1, and 59
    // is position 4 of period -1, which plays pitch 1.
    EXPECT_EQ (nameOf (63), "0 | 0\\3");
    EXPECT_EQ (nameOf (64), "0 | 1\\3");
    EXPECT_EQ (nameOf (65), "1 | 0\\3");
    EXPECT_EQ (nameOf (59), "-1 | 1\\3");
}

TEST_F (ProcessorTest, AScaleWithoutPitchesHasNoNames)
{
    // Removed through the undo manager, leaving the scale with no pitches.
    root.currentTuning->scale.state.removeAllChildren (&processor->undoManager);

    // Every one of the 128 notes is then named empty, not only the root.
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ (nameOf (note), "") << note;
}

TEST_F (ProcessorTest, TellsTheHostOnlyWhenANameChanged)
{
    setEqualDivision (*root.currentTuning, 12, 60, &processor->undoManager);
    // The instrument stage's start-up load tells the host once that its parameters changed;
    // it runs on the first message loop, before what this test counts.
    ASSERT_TRUE (frametest::runPostedMessages());

    // Registered only after the start-up messages have run, so their notice is not counted.
    HostDisplayCounter counter;
    processor->addListener (&counter);

    // A new root frequency leaves every name as it was, so even after the posted messages run no
    // notice is sent.
    root.currentTuning->rootFrequency = 300.0;   // frequencies change, names don't
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_EQ (counter.calls, 0);

    root.currentTuning->rootNote = 62;
    // The notice can come through the message loop, so messages are pumped until one is counted.
    EXPECT_TRUE (frametest::pumpUntil ([&] { return counter.calls >= 1; }));

    // Removed before the local counter is destroyed at the end of the test.
    processor->removeListener (&counter);
}

TEST_F (ProcessorTest, RebuildsTheTunerOnlyForTheBendRangeOfTheCurrentInputMode)
{
    root.inputMidiMode = MidiMode::MIDI;
    // Tuners are compared by address to tell whether a new one was built.
    const Tuner* before = processor->lockedTuner.tuner.get();

    *root.inputPitchBendRanges[MidiMode::MPE] = 24;
    // The MPE range is not the current mode's, so changing it keeps the same tuner.
    EXPECT_EQ (processor->lockedTuner.tuner.get(), before);

    *root.inputPitchBendRanges[MidiMode::MIDI] = 12;
    EXPECT_NE (processor->lockedTuner.tuner.get(), before);

    root.inputMidiMode = MidiMode::MPE;
    const Tuner* inMpe = processor->lockedTuner.tuner.get();
    *root.inputPitchBendRanges[MidiMode::MPE] = 12;
    EXPECT_NE (processor->lockedTuner.tuner.get(), inMpe);

    // A stored multichannel input mode reads the MIDI range.
    root.state.setProperty (IDs::inputMidiMode, 2, nullptr);
    // The mode is stored as a raw 2 in the tree, past the typed property; the tuner then follows
    // the MIDI range.
    const Tuner* inMultichannel = processor->lockedTuner.tuner.get();
    *root.inputPitchBendRanges[MidiMode::MIDI] = 7;
    EXPECT_NE (processor->lockedTuner.tuner.get(), inMultichannel);
}

TEST_F (ProcessorTest, SynthModeSwitchesTheInstrumentBranches)
{
    auto* synth = synthProcessorOf (*processor);
    ASSERT_NE (synth, nullptr);

    // builtInBypassed is checked against node 0 and pluginBranchBypassed against node 1; in each
    // case exactly one of them is bypassed.
    struct Case { SynthMode mode; bool builtInBypassed; bool pluginBranchBypassed; };
    // The sequence returns to None, so switching back must undo the bypass too.
    const Case cases[] = { { SynthMode::None, false, true },
                           { SynthMode::RetunedMidi, true, false },
                           { SynthMode::None, false, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.mode);
        root.synthMode = c.mode;
        EXPECT_EQ (synth->getNode (0)->isBypassed(), c.builtInBypassed);
        EXPECT_EQ (synth->getNode (1)->isBypassed(), c.pluginBranchBypassed);
    }
}

TEST_F (ProcessorTest, AStateBlobRestoresTheTreeWithTheGroupsAndClearsUndo)
{
    root.currentTuning->scale.title = "Saved title";
    // Set on the shared groups; after the restore both sharedTuningGroups and tuningGroups must
    // read 50.
    root.sharedTuningGroups->tunings[2]->rootNote = 50;
    root.midiKeyboardSize = 3;

    juce::MemoryBlock blob;
    processor->getStateInformation (blob);

    // The container: magic, length, text, NUL.
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // Four magic bytes, four length bytes, the text and one NUL make length + 9: a 100-byte text
    // gives a 109-byte blob with its NUL at offset 108.
    EXPECT_EQ (blob.getSize(), (size_t) length + 9);
    EXPECT_EQ (bytes[8 + length], 0);
    // The text must start with the XML declaration followed by a space and the Data root.
    EXPECT_TRUE (juce::String::fromUTF8 ((const char*) bytes + 8, (int) length).startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Data"));

    // Changed after saving, so the restore shows by bringing the saved values back.
    root.currentTuning->scale.title = "Changed";
    root.sharedTuningGroups->tunings[2]->rootNote = 40;

    processor->setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (root.tuning.scale.title.get(), "Saved title");
    EXPECT_EQ (root.sharedTuningGroups->tunings[2]->rootNote.get(), 50);
    EXPECT_EQ (root.tuningGroups.tunings[2]->rootNote.get(), 50);
    // The restore clears the history, so the edits made after saving cannot be undone.
    EXPECT_FALSE (processor->undoManager.canUndo());
}

TEST_F (ProcessorTest, SavingAddsNoUndoStepAndMarksNothingDirty)
{
    // Each edit is followed by clearing the history, so the test starts with nothing to undo and
    // the group not dirty.
    root.sharedTuningGroups->tunings[1]->rootNote = 61;
    processor->undoManager.clearUndoHistory();
    root.sharedTuningGroups->tunings[1]->dirty = false;
    processor->undoManager.clearUndoHistory();

    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    // Two saves in a row must still leave nothing to undo and nothing dirty.
    processor->getStateInformation (blob);

    EXPECT_FALSE (processor->undoManager.canUndo());
    EXPECT_FALSE (root.sharedTuningGroups->tunings[1]->dirty.get());
    EXPECT_FALSE (root.tuningGroups.tunings[1]->dirty.get());
}

TEST_F (ProcessorTest, OnlyACompleteStateOfThisProgramIsRestored)
{
    root.currentTuning->scale.title = "Kept";

    juce::MemoryBlock good;
    processor->getStateInformation (good);

    // Half of a good blob, cut off partway.
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);

    juce::MemoryBlock foreign;
    // A well-formed JUCE XML blob, but its root is a Tuning element, not this program's state.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Tuning"), foreign);

    EXPECT_FALSE (processor->restoreState (truncated.getData(), (int) truncated.getSize()));
    EXPECT_FALSE (processor->restoreState (foreign.getData(), (int) foreign.getSize()));
    EXPECT_EQ (root.tuning.scale.title.get(), "Kept");
    // Both failed restores leave the title edit, and its undo step, in place.
    EXPECT_TRUE (processor->undoManager.canUndo());

    EXPECT_TRUE (processor->restoreState (good.getData(), (int) good.getSize()));
}

TEST_F (ProcessorTest, DataThatIsNoStateBlobChangesNothing)
{
    root.currentTuning->scale.title = "Kept";
    ASSERT_TRUE (processor->undoManager.canUndo());

    const juce::String notABlob ("this is not a state blob at all");
    juce::MemoryBlock zeroLength;
    // Fifteen bytes: four header bytes, a length field of zero, then text that the length does not
    // cover.
    zeroLength.append ("VC2!\0\0\0\0<Data/>", 15);

    processor->setStateInformation (notABlob.toRawUTF8(), (int) notABlob.getNumBytesAsUTF8());
    processor->setStateInformation (zeroLength.getData(), (int) zeroLength.getSize());
    // A null pointer with zero size is passed as well.
    processor->setStateInformation (nullptr, 0);

    EXPECT_EQ (root.tuning.scale.title.get(), "Kept");
    EXPECT_TRUE (processor->undoManager.canUndo());
}

TEST_F (ProcessorTest, SavingWithoutAHostedInstrumentKeepsTheRestoredPluginState)
{
    // The plug-in state must survive a save followed by a restore of that save.
    root.loadedPluginState = "someSavedState";

    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    processor->setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (root.loadedPluginState.get(), "someSavedState");
}

//==============================================================================
namespace
{
    class MtsMasterTest : public ProcessorTest
    {
    protected:
        void SetUp() override
        {
            // The double must be found at the fixture path; reset clears what earlier tests left
            // in it.
            ASSERT_TRUE (controls.isReady());
            controls.reset();
            // The processor was already built by ProcessorTest's member initialiser, so this
            // library instance is installed after its construction.
            MtsEspLibrary::setInstanceForTesting (&library);
        }

        void TearDown() override
        {
            // Any box still open is closed and its posted messages run, so nothing modal outlives
            // the test.
            while (auto* modal = juce::Component::getCurrentlyModalComponent())
                modal->exitModalState (0);
            EXPECT_TRUE (frametest::runPostedMessages());
            // The processor is destroyed while the test library is still installed, so its
            // deregistration reaches the double.
            processor = nullptr;
            MtsEspLibrary::setInstanceForTesting (nullptr);
        }

        /** Answers the box once it is open; returns when its answer has been acted on. */
        void answerTheOpenBox (int result)
        {
            // The box may open from a posted message, so messages are pumped until a modal
            // component exists.
            ASSERT_TRUE (frametest::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
            // result is the box's answer: the tests below pass 0 to cancel and 1 to accept.
            juce::Component::getCurrentlyModalComponent()->exitModalState (result);
            ASSERT_TRUE (frametest::runPostedMessages());
        }

        int countCalls (const juce::String& prefix) const
        {
            int n = 0;
            // Matching is by prefix, so "SetNoteTuning" counts every note's call whatever its
            // arguments.
            for (const auto& call : controls.calls())
                n += call.startsWith (prefix) ? 1 : 0;
            return n;
        }

        // Members are initialised in order: the path first, then the controls and the library that
        // both take it.
        const juce::String path = mtsdouble::fixturePath ("full");
        mtsdouble::DoubleControls controls { path };
        MtsEspLibrary library { juce::StringArray { path } };
    };
}

TEST_F (MtsMasterTest, BecomingMasterPublishesEveryNoteAndTheScaleName)
{
    setEqualDivision (*root.currentTuning, 12, 60, &processor->undoManager);
    root.currentTuning->scale.title = "Twelve";
    // Calls made while setting up the tuning are dropped, so only those from becoming master are
    // counted.
    controls.reset();

    root.synthMode = SynthMode::MtsEspMaster;

    EXPECT_TRUE (processor->isMtsEspMaster());
    const auto calls = controls.calls();
    ASSERT_GE (calls.size(), 2);
    EXPECT_EQ (countCalls ("RegisterMaster"), 1);
    EXPECT_EQ (countCalls ("ClearNoteFilter"), 1);
    // One tuning per MIDI note, 0 to 127.
    EXPECT_EQ (countCalls ("SetNoteTuning"), 128);
    // Root 60 sits at about 261.63 Hz; the frequency's formatting is given slack by also accepting
    // a single call starting with 261.6.
    EXPECT_TRUE (calls.contains ("SetNoteTuning 261.625565 60") || countCalls ("SetNoteTuning 261.6") == 1);
    // The scale name is the last call, after every note.
    EXPECT_EQ (calls[calls.size() - 1], "SetScaleName Twelve");

    controls.reset();
    root.synthMode = SynthMode::RetunedMidi;
    EXPECT_FALSE (processor->isMtsEspMaster());
    // Leaving master mode makes only the deregistration call.
    EXPECT_EQ (controls.calls(), juce::StringArray { "DeregisterMaster" });
}

TEST_F (MtsMasterTest, UnmappedNotesAreFilteredAndEveryChangeRepublishes)
{
    root.currentTuning->scale.state.removeAllChildren (&processor->undoManager);
    root.currentTuning->scale.title = "Empty";
    root.synthMode = SynthMode::MtsEspMaster;

    // With no pitches, all 128 notes are filtered and none is given a tuning.
    EXPECT_EQ (countCalls ("FilterNote 1"), 128);
    EXPECT_EQ (countCalls ("SetNoteTuning"), 0);

    controls.reset();
    setEqualDivision (*root.currentTuning, 12, 60, &processor->undoManager);
    // Checked as at least one, since setEqualDivision makes several edits in a row.
    EXPECT_GE (countCalls ("ClearNoteFilter"), 1);
    EXPECT_GE (countCalls ("SetScaleName"), 1);
}

TEST_F (MtsMasterTest, AnotherMasterWithIpcAsksAndCancelMeansNone)
{
    controls.setCanRegister (false);
    // Registration is refused, as if another master held it, while IPC is reported present, which
    // leads to a question box.
    controls.setHasIpc (true);

    root.synthMode = SynthMode::MtsEspMaster;
    // Not master yet while the box waits for an answer.
    EXPECT_FALSE (processor->isMtsEspMaster());

    answerTheOpenBox (0);

    // Cancel turns synthMode to None.
    EXPECT_EQ (root.synthMode.get(), SynthMode::None);
    EXPECT_FALSE (processor->isMtsEspMaster());
}

TEST_F (MtsMasterTest, AnotherMasterWithIpcAndOkReinitialisesAndRegisters)
{
    controls.setCanRegister (false);
    controls.setHasIpc (true);

    root.synthMode = SynthMode::MtsEspMaster;
    answerTheOpenBox (1);

    EXPECT_TRUE (processor->isMtsEspMaster());
    EXPECT_EQ (root.synthMode.get(), SynthMode::MtsEspMaster);
    const auto calls = controls.calls();
    // Reinitialize must be recorded before RegisterMaster.
    EXPECT_LT (calls.indexOf ("Reinitialize"), calls.indexOf ("RegisterMaster"));
}

TEST_F (MtsMasterTest, AnotherMasterWithoutIpcFallsBackToRetunedMidiAtOnce)
{
    controls.setCanRegister (false);
    controls.setHasIpc (false);

    root.synthMode = SynthMode::MtsEspMaster;
    // The fallback is waited for through the message loop.
    EXPECT_TRUE (frametest::pumpUntil ([&] { return root.synthMode.get() == SynthMode::RetunedMidi; }));
    EXPECT_FALSE (processor->isMtsEspMaster());
}

TEST_F (MtsMasterTest, AFallbackDuringAnUndoIsNotLost)
{
    root.synthMode = SynthMode::MtsEspMaster;
    // The transactions keep the two mode changes apart, so one undo returns to master mode alone.
    processor->undoManager.beginNewTransaction();
    root.synthMode = SynthMode::None;
    processor->undoManager.beginNewTransaction();

    // Another master has appeared meanwhile; undoing back to master mode must fall back.
    controls.setCanRegister (false);
    // The rival appears after master mode was left, so only the undo meets it.
    controls.setHasIpc (false);
    ASSERT_TRUE (processor->undoManager.undo());
    EXPECT_TRUE (frametest::pumpUntil ([&] { return root.synthMode.get() == SynthMode::RetunedMidi; }));
    EXPECT_FALSE (processor->isMtsEspMaster());
}

TEST_F (MtsMasterTest, RepeatingTheModeWhileMasterKeepsTheRegistration)
{
    root.synthMode = SynthMode::MtsEspMaster;
    ASSERT_TRUE (processor->isMtsEspMaster());

    // A restored state notifies the same value again; we must not see ourselves as a rival.
    controls.setCanRegister (false);
    // Restoring the processor's own blob sets the same synthMode again while registration would
    // now be refused.
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    processor->setStateInformation (blob.getData(), (int) blob.getSize());
    ASSERT_TRUE (frametest::runPostedMessages());

    EXPECT_TRUE (processor->isMtsEspMaster());
    // No box was opened, and the mode stays as it was.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (root.synthMode.get(), SynthMode::MtsEspMaster);
}

TEST_F (MtsMasterTest, DestroyingTheProcessorDeregisters)
{
    root.synthMode = SynthMode::MtsEspMaster;
    controls.reset();

    // Destroying the processor with the test library still installed.
    processor = nullptr;

    EXPECT_EQ (controls.calls(), juce::StringArray { "DeregisterMaster" });
}

//==============================================================================
namespace
{
    /** A detached tuning of the given number of equal steps with the given title, as the library
        gives one to load. */
    std::unique_ptr<TuningData> makeEqualDivisionTuning (int divisions, const juce::String& title)
    {
        // A tree with no undo manager and no processor, as a tuning the library hands out to load.
        auto tuning = std::make_unique<TuningData> (juce::ValueTree (IDs::Tuning), nullptr);
        setEqualDivision (*tuning, divisions, 60, nullptr);
        tuning->scale.title = title;
        return tuning;
    }

    // Cents from a to b are 1200 * log2 (b / a), e.g. 440 to 880 gives 1200.
    double centsBetween (double a, double b) { return 1200.0 * std::log2 (b / a); }
}

// Loading a tuning reports every property and child it copies; the table, the names and the
// publication must still be rebuilt once per load, yet before the load returns.
TEST_F (MtsMasterTest, EachWayOfReplacingTheTuningPublishesOnceAndIsInUseAtOnce)
{
    setEqualDivision (*root.currentTuning, 12, 60, &processor->undoManager);
    root.synthMode = SynthMode::MtsEspMaster;
    ASSERT_TRUE (processor->isMtsEspMaster());

    const auto big = makeEqualDivisionTuning (100, "Hundred");
    const auto small = makeEqualDivisionTuning (12, "Twelve");

    // Two states are saved, one with twelve steps and one with a hundred; ending on twelve and
    // clearing history makes the first case start from twelve with nothing to undo.
    juce::MemoryBlock smallState, bigState;
    root.currentTuning->setState (*small);
    processor->getStateInformation (smallState);
    root.currentTuning->setState (*big);
    processor->getStateInformation (bigState);
    root.currentTuning->setState (*small);
    processor->undoManager.clearUndoHistory();

    struct Case
    {
        const char* name;
        std::function<void()> replace;
        int divisionsAfter;
    };

    auto& undoManager = processor->undoManager;

    // The cases run in order and each depends on the last: undo and redo act on the load, which
    // beginNewTransaction closes as one step, and the restores switch the size back and forth.
    const Case cases[] = {
        { "load", [&] { root.currentTuning->setState (*big); undoManager.beginNewTransaction(); }, 100 },
        { "undo of the load", [&] { ASSERT_TRUE (undoManager.undo()); }, 12 },
        { "redo of the load", [&] { ASSERT_TRUE (undoManager.redo()); }, 100 },
        { "state restore", [&] { processor->setStateInformation (smallState.getData(), (int) smallState.getSize()); }, 12 },
        { "Scala import", [&]
          {
              // Scala text with a title, a count of 100, and steps 12.0, 24.0, ... 1200.0 cents,
              // so 100 equal steps whose last is the octave.
              const auto scale = ScaleData::fromScalaSCLFile ("! x.scl\nHundred\n100\n" + [] {
                  juce::StringArray lines;
                  for (int step = 1; step <= 100; ++step)
                      lines.add (juce::String (step * 12) + ".0");
                  return lines.joinIntoString ("\n");
              }(), "Hundred");
              // Only the scale is replaced here, not the whole tuning.
              root.currentTuning->scale.setState (*scale);
          }, 100 },
        { "state restore of a big scale", [&] { processor->setStateInformation (bigState.getData(), (int) bigState.getSize()); }, 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared for each case, so counts cover that replacement alone.
        controls.reset();

        c.replace();

        // Each replacement publishes exactly once, however many properties and children it copied.
        EXPECT_EQ (countCalls ("ClearNoteFilter"), 1);
        EXPECT_EQ (countCalls ("SetNoteTuning"), 128);
        EXPECT_EQ (countCalls ("SetScaleName"), 1);

        // Without any message in between, the new table sounds: one step above the root.
        const auto atRoot = processor->lockedTuner.getFrequencyForMidiNote (60, 1, 8192);
        const auto stepUp = processor->lockedTuner.getFrequencyForMidiNote (61, 1, 8192);
        ASSERT_TRUE (atRoot.has_value() && stepUp.has_value());
        // Wheel 8192 is the centre, so the two frequencies are unbent; twelve steps put 100 cents
        // between 60 and 61, a hundred steps put 12.
        EXPECT_NEAR (centsBetween (*atRoot, *stepUp), 1200.0 / c.divisionsAfter, 1.0e-6);
        // The name of 61 uses the second pitch's expression of whichever scale is now loaded.
        EXPECT_EQ (nameOf (61), "0 | " + root.currentTuning->scale.getPitches (false)[1]->expression.get());
    }
}

TEST_F (MtsMasterTest, ASingleEditPublishesAndSoundsBeforeTheNextBlock)
{
    setEqualDivision (*root.currentTuning, 12, 60, &processor->undoManager);
    root.synthMode = SynthMode::MtsEspMaster;
    controls.reset();

    // One pitch's expression changes in a single edit, and everything below is checked without
    // running the message loop.
    root.currentTuning->scale.getPitches (false)[1]->expression = "150c";

    EXPECT_EQ (countCalls ("ClearNoteFilter"), 1);
    const auto atRoot = processor->lockedTuner.getFrequencyForMidiNote (60, 1, 8192);
    const auto stepUp = processor->lockedTuner.getFrequencyForMidiNote (61, 1, 8192);
    ASSERT_TRUE (atRoot.has_value() && stepUp.has_value());
    // The edited step now lies 150 cents above the root.
    EXPECT_NEAR (centsBetween (*atRoot, *stepUp), 150.0, 1.0e-6);
    EXPECT_EQ (nameOf (61), "0 | 150c");
}
