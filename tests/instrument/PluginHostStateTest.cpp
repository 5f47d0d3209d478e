/*
 * Drives the whole processor through its plug-in host to check that a hosted instrument's state
 * survives each way of leaving and returning to the slot, and that missing or damaged state is
 * handled. Before each test the fixture builds a PluginHostEditor over the host, scans the test
 * VST3 for its identifier and prepares the processor. The helpers then make menu choices, fixed
 * menu items and synth-mode changes, each as its own undo transaction, and poll with pumpUntil
 * until the asynchronous load puts the expected instance in the slot. Parameter changes go through
 * changeInstanceParameter, which renders a block so the instance takes them, and
 * savedInstrumentState reads back what a processor save stores.
 */
#include "instrument/PluginHostTestFixture.h"

#include "instrument/PluginHostEditor.h"
#include "model/FileText.h"
#include "support/DamagedStateText.h"
#include "ui/frame/FileActions.h"

/*  A hosted instrument keeps its sound whenever it leaves the slot and comes back: RETUNER
    "None" and back, a choice undone or redone, "Clear" undone, the loaded plug-in chosen again;
    a save while a load is on its way keeps what the tree names; a plug-in that was missing
    loads, with its saved state, once it is there again; a damaged state is refused. */
using namespace synthtest;
using namespace pluginhosttest;

namespace
{
    // Adds a chooser editor and the test VST3's identifier to the host fixture; SetUp fails the
    // test when the scan yields no identifier.
    class PluginHostStateTest : public PluginHostTest
    {
    protected:
        // The order matters: the base SetUp builds the processor that host() reads, the chooser is
        // built over that host, and prepare comes last so that changeInstanceParameter can render
        // blocks.
        void SetUp() override
        {
            PluginHostTest::SetUp();
            chooser = std::make_unique<PluginHostEditor> (host());
            synthIdentifier = scanForIdentifier (testSynthPathResolved());
            ASSERT_TRUE (synthIdentifier.isNotEmpty());
            prepare();
        }

        void TearDown() override
        {
            // The chooser was built over the processor's host, so it is released before the base
            // TearDown drops the processor.
            chooser = nullptr;
            PluginHostTest::TearDown();
        }

        /** A menu choice as the user makes it: a step of its own in the undo history. */
        void chooseInMenu (const juce::String& identifier)
        {
            // Opening a transaction first keeps this choice from merging with earlier edits, so
            // one undo takes back exactly this choice.
            processor->undoManager.beginNewTransaction();
            const auto types = host().knownPlugins.getTypes();
            // A known type's menu id is firstPluginMenuId plus its index in the list, so the loop
            // finds that index; an identifier not in the list makes no choice, and the caller's
            // wait then fails.
            for (int i = 0; i < types.size(); ++i)
                if (types[i].createIdentifierString() == identifier)
                    chooser->handleMenuResult (firstPluginMenuId + i, types);
        }

        /** One of the menu's fixed items ("Clear", "Simple Synth"), as a step of its own. */
        void chooseFixedItem (const juce::String& text)
        {
            processor->undoManager.beginNewTransaction();
            // The fixed items carry their own actions, so the menu is built and walked item by
            // item; every item whose text matches runs, and a text with no such item does nothing.
            const auto menu = chooser->createPluginMenu (host().knownPlugins.getTypes());
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (it.getItem().text == text && it.getItem().action != nullptr)
                    it.getItem().action();
        }

        void setSynthMode (SynthMode mode)
        {
            // The mode is written straight into the root data as a step of its own, so one undo
            // takes back only this change.
            processor->undoManager.beginNewTransaction();
            processor->rootData.synthMode = mode;
        }

        [[nodiscard]] bool waitForInstanceOf (const juce::String& identifier)
        {
            // Polls through pumpUntil so posted messages run and the load can finish; false means
            // the expected instance never appeared.
            return pumpUntil ([&] { return testplugins::isInstanceOf (host().getInstance(), identifier); });
        }

        [[nodiscard]] bool waitForEmptySlot()
        {
            // True once the slot holds no instance, which shows that the instrument really left
            // rather than being kept.
            return pumpUntil ([&] { return host().getInstance() == nullptr; });
        }

        /** The loadedPluginState a save stores now. */
        juce::String savedInstrumentState()
        {
            juce::MemoryBlock blob;
            // A save as the host would request it. A blob that does not decode, or has no such
            // attribute, gives an empty string, so an empty result does not tell those cases
            // apart.
            processor->getStateInformation (blob);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
            return xml != nullptr ? xml->getStringAttribute ("loadedPluginState") : juce::String();
        }

        static constexpr int firstPluginMenuId = 843383796;   // JUCE's id of the first known plug-in

        // The editor whose menu the tests drive; it lives from SetUp to TearDown.
        std::unique_ptr<PluginHostEditor> chooser;
        juce::String synthIdentifier;
    };
}

// Each round first moves parameter 0 to a value no earlier round used, so a sound restored from an
// older round would show up as a mismatch.
TEST_F (PluginHostStateTest, EveryWayAwayAndBackFindsTheSoundAsItWasLeft)
{
    struct Way
    {
        const char* name;
        std::function<void()> leave, comeBack;
        bool slotEmptied;
    };

    // slotEmptied is false only for choosing the loaded plug-in again, because the instance stays
    // in place; its comeBack does nothing, and the check is that the repeated choice kept the
    // state.
    const Way ways[] = {
        { "RETUNER None and back", [&] { setSynthMode (SynthMode::None); }, [&] { setSynthMode (SynthMode::RetunedMidi); }, true },
        { "Simple Synth, then undo", [&] { chooseFixedItem (PluginHostEditor::simpleSynthItemText); },
                                     [&] { processor->undoManager.undo(); }, true },
        { "Clear, then undo", [&] { chooseFixedItem (PluginHostEditor::clearItemText); },
                              [&] { processor->undoManager.undo(); }, true },
        { "the loaded plug-in chosen again", [&] { chooseInMenu (synthIdentifier); }, [] {}, false },
    };

    chooseInMenu (synthIdentifier);
    ASSERT_TRUE (waitForInstanceOf (synthIdentifier));

    // gain drops by 0.15 before each of the four rounds, giving 0.65, 0.5, 0.35 and 0.2.
    float gain = 0.8f;
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        gain -= 0.15f;
        changeInstanceParameter (0, gain);

        way.leave();
        // Waiting for the empty slot before coming back makes the return a fresh load, so the
        // check below tests restored state and not a kept instance.
        if (way.slotEmptied)
            ASSERT_TRUE (waitForEmptySlot());

        way.comeBack();
        ASSERT_TRUE (waitForInstanceOf (synthIdentifier));
        EXPECT_NEAR (instanceParameter (0), gain, 0.001f);
    }

    // After all four rounds, a save must store a non-empty state that equals the string the tree
    // holds.
    const auto saved = savedInstrumentState();
    EXPECT_TRUE (saved.isNotEmpty());
    EXPECT_EQ (saved, host().getRootData().loadedPluginState.get());
    processor->releaseResources();
}

// Each instrument is changed after it loads, and the first one again after the undo, so the redo
// and the second undo must bring each back as it was last left, not as it was first chosen.
TEST_F (PluginHostStateTest, UndoAndRedoOfAChoiceBringBackBothInstrumentsAsTheyWereLeft)
{
    ASSERT_TRUE (testplugins::amsynth().existsAsFile()) << "scripts/install-deps.sh installs it";
    const auto amsynth = scanForIdentifier (testplugins::amsynth().getFullPathName());
    ASSERT_TRUE (amsynth.isNotEmpty());

    chooseInMenu (synthIdentifier);
    ASSERT_TRUE (waitForInstanceOf (synthIdentifier));
    changeInstanceParameter (0, 0.7f);

    chooseInMenu (amsynth);
    ASSERT_TRUE (waitForInstanceOf (amsynth));
    changeInstanceParameter (0, 0.3f);

    processor->undoManager.undo();
    ASSERT_TRUE (waitForInstanceOf (synthIdentifier));
    EXPECT_NEAR (instanceParameter (0), 0.7f, 0.001f);
    changeInstanceParameter (0, 0.55f);

    // The 0.55 set just before the redo must be kept while the second instrument takes the slot;
    // the final undo checks it.
    processor->undoManager.redo();
    ASSERT_TRUE (waitForInstanceOf (amsynth));
    EXPECT_NEAR (instanceParameter (0), 0.3f, 0.01f);

    processor->undoManager.undo();
    ASSERT_TRUE (waitForInstanceOf (synthIdentifier));
    EXPECT_NEAR (instanceParameter (0), 0.55f, 0.001f);
    processor->releaseResources();
}

// The first half checks that a preset load hands the instance the exact bytes it produced at save
// time; the second half feeds damaged copies of the state and checks that nothing moves.
TEST_F (PluginHostStateTest, AnInstrumentGetsItsPresetStateByteForByteAndNothingOfADamagedCopy)
{
    ASSERT_TRUE (testplugins::amsynth().existsAsFile()) << "scripts/install-deps.sh installs it";
    const auto amsynth = scanForIdentifier (testplugins::amsynth().getFullPathName());
    ASSERT_TRUE (amsynth.isNotEmpty());

    chooseInMenu (amsynth);
    ASSERT_TRUE (waitForInstanceOf (amsynth));
    changeInstanceParameter (0, 0.3f);

    // The state is read fresh on each call, so the polling below sees the instance's latest state.
    const auto instanceState = [&]
    {
        juce::MemoryBlock state;
        host().getInstance()->getStateInformation (state);
        return state;
    };

    FileActions actions (*processor);
    const auto preset = home.getFolder().getChildFile ("amsynth.preset");
    const auto saved = instanceState();
    ASSERT_TRUE (actions.savePreset (preset).succeeded);

    changeInstanceParameter (0, 0.8f);
    // The state must differ from the saved bytes here, so the equality after the load can only
    // come from the load.
    ASSERT_NE (instanceState(), saved);

    // The preset as the program wrote it: the instrument gets every byte it gave.
    const auto loaded = actions.loadPreset (preset);
    ASSERT_TRUE (loaded.succeeded) << loaded.message;
    // The load is asynchronous, so this polls until the slot holds the amsynth identifier's
    // instance and its state equals the saved bytes.
    EXPECT_TRUE (pumpUntil ([&] { return testplugins::isInstanceOf (host().getInstance(), amsynth) && instanceState() == saved; }));
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");

    changeInstanceParameter (0, 0.6f);
    // The state, the instance pointer and the whole tree are taken before the damaged loads; every
    // damaged load must leave all three as they are.
    const auto before = instanceState();
    const auto* instanceBefore = host().getInstance();
    const auto treeBefore = processor->rootData.state.createXml()->toString();

    juce::MemoryBlock blob;
    ASSERT_TRUE (preset.loadFileAsData (blob));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);

    // Each copy changes only the loadedPluginState attribute of the real preset, so the rest of
    // the file stays readable and the refusal can only come from the state.
    for (const auto& damage : damagedstate::damagedCopiesOf (xml->getStringAttribute ("loadedPluginState")))
    {
        SCOPED_TRACE (damage.name);
        xml->setAttribute ("loadedPluginState", damage.text);
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        const auto damaged = home.getFolder().getChildFile ("damaged.preset");
        ASSERT_TRUE (damaged.replaceWithData (blob.getData(), blob.getSize()));

        const auto result = actions.loadPreset (damaged);
        EXPECT_FALSE (result.succeeded);
        EXPECT_EQ (result.message, "The instrument's state in the preset could not be read.");
        // Posted messages run before the checks, so any load the damaged preset had started would
        // already show in the slot.
        ASSERT_TRUE (frametest::runPostedMessages());
        EXPECT_EQ (host().getInstance(), instanceBefore) << "no new load";
        EXPECT_EQ (instanceState(), before);
        EXPECT_EQ (processor->rootData.state.createXml()->toString(), treeBefore);
    }

    processor->releaseResources();
}

TEST_F (PluginHostStateTest, UndoTakesBackTheChoiceEvenWhenItsLoadEndsAfterTheStepClosed)
{
    // On a busy machine the load can end after the undo step of the choice has closed (the
    // grouping timer closes it after a short pause): the undo still takes back the choice.
    ASSERT_TRUE (testplugins::amsynth().existsAsFile()) << "scripts/install-deps.sh installs it";
    const auto amsynth = scanForIdentifier (testplugins::amsynth().getFullPathName());
    ASSERT_TRUE (amsynth.isNotEmpty());

    chooseInMenu (synthIdentifier);
    ASSERT_TRUE (waitForInstanceOf (synthIdentifier));

    chooseInMenu (amsynth);
    // Closing the transaction before the load ends stands in for the grouping timer closing the
    // choice's step early; the one after the load keeps the load's own writes out of any earlier
    // step.
    processor->undoManager.beginNewTransaction();
    ASSERT_TRUE (waitForInstanceOf (amsynth));
    processor->undoManager.beginNewTransaction();

    processor->undoManager.undo();
    ASSERT_TRUE (waitForInstanceOf (synthIdentifier));
    // The tree's name must match the instance now in the slot, so the undo cannot have left the
    // second instrument's name behind.
    EXPECT_EQ (host().getRootData().loadedPluginName.get(), host().getInstance()->getName());
    processor->releaseResources();
}

TEST_F (PluginHostStateTest, ASaveWhileALoadIsOnItsWayKeepsTheStateOfTheNamedInstrument)
{
    ASSERT_TRUE (testplugins::amsynth().existsAsFile()) << "scripts/install-deps.sh installs it";
    const auto amsynth = scanForIdentifier (testplugins::amsynth().getFullPathName());

    chooseInMenu (synthIdentifier);
    ASSERT_TRUE (waitForInstanceOf (synthIdentifier));
    changeInstanceParameter (0, 0.7f);
    const auto synthState = savedInstrumentState();
    ASSERT_TRUE (synthState.isNotEmpty());

    // Chosen, not yet loaded: amsynth has no state yet, and the test VST3's is not its.
    chooseInMenu (amsynth);
    // Read straight after the choice, before any pumping, while the new instance is not yet in the
    // slot.
    EXPECT_EQ (savedInstrumentState(), "") << "the old instrument's state under the new one's name";
    ASSERT_TRUE (waitForInstanceOf (amsynth));

    // Undone, not yet loaded: the test VST3's last state, not amsynth's.
    processor->undoManager.undo();
    // synthState is the string a save stored before the second choice, so the undo must bring back
    // that exact state before its own load ends.
    EXPECT_EQ (savedInstrumentState(), synthState);
    ASSERT_TRUE (waitForInstanceOf (synthIdentifier));
    EXPECT_NEAR (instanceParameter (0), 0.7f, 0.001f);
    processor->releaseResources();
}

// The state belongs to the plug-in already in the slot, and the parameter was moved to 0.2 after
// the save; the wait passes only once it reads 0.7 again, so the state was applied and not
// skipped.
TEST_F (PluginHostStateTest, APresetOrRestoredStateIsTakenAsItIsEvenForThePluginInTheSlot)
{
    chooseInMenu (synthIdentifier);
    ASSERT_TRUE (waitForInstanceOf (synthIdentifier));
    changeInstanceParameter (0, 0.7f);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    changeInstanceParameter (0, 0.2f);

    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (pumpUntil ([&] { return host().getInstance() != nullptr && std::abs (instanceParameter (0) - 0.7f) < 0.001f; }));
    processor->releaseResources();
}

TEST_F (PluginHostStateTest, ANamedPluginThatComesBackLoadsWithItsSavedState)
{
    chooseInMenu (synthIdentifier);
    ASSERT_TRUE (waitForInstanceOf (synthIdentifier));
    changeInstanceParameter (0, 0.7f);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    // Resources are released before the processor is replaced.
    processor->releaseResources();

    // Turned off in the Plugin Manager, then the program starts again with the saved state.
    const auto type = host().knownPlugins.getTypeForIdentifierString (synthIdentifier);
    ASSERT_NE (type, nullptr);
    // Removing the type stands for turning it off in the Plugin Manager; the chooser is dropped
    // because makeProcessor replaces the processor whose host it was built over.
    host().knownPlugins.removeType (*type);
    ASSERT_TRUE (frametest::runPostedMessages());   // the list's change message
    chooser = nullptr;
    makeProcessor();
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    // The pending load is handled at once instead of left waiting, so the empty slot shows that
    // the removed plug-in was not loaded.
    host().handlePendingLoadNow();
    EXPECT_EQ (host().getInstance(), nullptr);

    // Turned on again: it loads, as it was saved.
    ASSERT_TRUE (host().scanAndAddFile (testSynthPathResolved()));
    ASSERT_TRUE (pumpUntil ([&] { return host().getInstance() != nullptr; }));
    EXPECT_NEAR (instanceParameter (0), 0.7f, 0.001f);
}

TEST_F (PluginHostStateTest, ADamagedStateGivesTheLoadErrorAndChangesNothing)
{
    // The state is set before the mode and the name, so when the load starts the damaged state is
    // already in place.
    processor->rootData.loadedPluginState = "-1.AAAA";
    processor->rootData.synthMode = SynthMode::RetunedMidi;
    processor->rootData.loadedPlugin = synthIdentifier;
    // The wait is for an error, not for an instance, since the load must fail.
    ASSERT_TRUE (pumpUntil ([&] { return ! errors.isEmpty(); }));

    EXPECT_EQ (errors[0], "Error loading VST3 plugin | We were unable to load " + synthIdentifier + ":\n\n"
                              + PluginHostProcessor::damagedStateMessage);
    EXPECT_EQ (host().getInstance(), nullptr);
    // A failed load keeps both the damaged state and the name in the tree; it clears neither.
    EXPECT_EQ (processor->rootData.loadedPluginState.get(), "-1.AAAA");
    EXPECT_EQ (processor->rootData.loadedPlugin.get(), synthIdentifier);
}
