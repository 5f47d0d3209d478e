/*
 * Exercises the scale editor's Mapping tab through the ScaleEditorTest fixture. Each test sets
 * pitches and tuning properties, creates the editor, and lets posted messages run with update().
 * It then checks the tuning's values, the tab's tiles and keyboard keys, and what the processor's
 * tuner plays. SetUp selects the Mapping tab so its keyboard is built where it can be seen.
 * Helpers type into text sliders, press the doubling control, list key texts and drop pitch rows
 * on keys. Several tests check that each setting is one undoable edit and that learning adds none.
 */
#include "ui/views/ScaleEditorTestFixture.h"

using scaletest::ScaleEditorTest;

namespace
{
    class MappingTabTest : public ScaleEditorTest
    {
    protected:
        // The value of root().currentTab that shows the Mapping tab. SetUp selects it, and tests
        // switch away from it and back.
        static constexpr int mappingTabIndex = 4;

        /** The tab's keyboard follows the tuning where it can be seen: these tests look at the
            Mapping tab shown. */
        void SetUp() override
        {
            ScaleEditorTest::SetUp();
            root().currentTab = mappingTabIndex;
        }

        // Null when the tab has no keyboard, as with a tuning without pitches, so tests assert on
        // it before dereferencing.
        MappingTab::Keyboard* keyboard() { return mappingTab().keyboard.get(); }

        /** Lets the tab's asynchronous update run (and what it posts in turn). */
        [[nodiscard]] bool update() { return frametest::runPostedMessages(); }

        /** Types into a text slider and commits it; the slider's notification is asynchronous. */
        void typeInto (TextSlider& field, const juce::String& text)
        {
            // Opens the slider's text editor, replaces its text without a change message, and
            // presses Return to commit. A failed assertion returns from this helper only, so the
            // caller goes on with the old value.
            field.showEditor();
            ASSERT_NE (field.getCurrentTextEditor(), nullptr);
            field.getCurrentTextEditor()->setText (text, false);
            field.getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            // Return and the slider's notification are both asynchronous.
            ASSERT_TRUE (frametest::runPostedMessages());
        }

        void clickMultiplyDivide (bool up)
        {
            // Sets the control to 3 for the up button and 1 for the down one, synchronously. The
            // control is expected to settle back at 2, so a repeated press is still a change of
            // value.
            mappingTab().rootFrequencySetting.multiplyDivideSlider.setValue (up ? 3.0 : 1.0, juce::sendNotificationSync);
        }

        std::vector<std::pair<int, juce::String>> keyTexts()
        {
            std::vector<std::pair<int, juce::String>> texts;
            auto* k = keyboard();

            // Pairs each slot's MIDI note, the range start plus its index, with the key's text, or
            // "-" where the slot holds no key. With root 60 and twelve pitches, slot 7 gives (67,
            // "3/2").
            for (size_t i = 0; i < k->keys.size(); ++i)
                texts.emplace_back (k->getRangeStart() + (int) i, k->keys[i] != nullptr ? k->keys[i]->text : "-");

            return texts;
        }

        void dropRowOnKey (PitchRow& source, MappingTab::Keyboard::Key& key)
        {
            // The drag source is the row component itself, which the key reads; the description
            // var is only an empty string. Interest, enter and drop are called in the order a drag
            // delivers them.
            juce::DragAndDropTarget::SourceDetails details (juce::var (juce::String()), &source, { 5, 5 });
            ASSERT_TRUE (key.isInterestedInDragSource (details));
            key.itemDragEnter (details);
            key.itemDropped (details);
        }

        std::optional<double> frequencyOf (int note)
        {
            // Channel 1 with pitch wheel 8192, the centre of the 14-bit range, so the frequency
            // carries no bend.
            return processor->lockedTuner.getFrequencyForMidiNote (note, 1, 8192);
        }
    };

    // Twelve ratios in rising order. With the root on note 60, pitch index i lands on note 60 + i.
    const juce::StringArray twelve { "1/1", "16/15", "9/8", "6/5", "5/4", "4/3", "45/32", "3/2", "8/5", "5/3", "9/5", "15/8" };
}

//==============================================================================
TEST_F (MappingTabTest, RootNoteNamesAndNumbersAreReadAndWritten)
{
    // Octaves are numbered so that note 60 is C3: octave = note / 12 - 2, and the name comes from
    // note % 12. So 63 gives 5 - 2 = 3 with index 3, D#3, and 127 gives 10 - 2 = 8 with index 7,
    // G8.
    EXPECT_EQ (MappingTab::rootNoteText (63), "D#3");
    EXPECT_EQ (MappingTab::rootNoteText (60), "C3");
    EXPECT_EQ (MappingTab::rootNoteText (0), "C-2");
    EXPECT_EQ (MappingTab::rootNoteText (127), "G8");

    struct Case { const char* text; int note; };
    const Case cases[] = { { "d#3", 63 }, { "EB3", 63 }, { "63", 63 }, { "C-2", 0 }, { "x5", 0 }, { "200", 127 }, { "A3", 69 } };

    setPitches (twelve);
    createEditor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Resetting to 50 before each case makes every case a change. Names are read in any letter
        // case and with flats, plain numbers are taken as notes, 200 is held to 127, and "x5"
        // yields 0. The last case leaves the root at 69, which the check after the loop relies on.
        tuning().rootNote = 50;
        ASSERT_TRUE (update());
        typeInto (mappingTab().rootNoteSetting.rootNoteSlider, c.text);
        EXPECT_EQ (tuning().rootNote.get(), c.note);
    }

    // A text that names no note and holds no number keeps the root.
    typeInto (mappingTab().rootNoteSetting.rootNoteSlider, "nonsense");
    // The text that cannot be read keeps root 69, and the field is rewritten with that note's
    // name.
    EXPECT_EQ (tuning().rootNote.get(), 69);
    EXPECT_EQ (mappingTab().rootNoteSetting.rootNoteSlider.getText(), "A3");
}

TEST_F (MappingTabTest, WithBlackKeysIgnoredTheRootSnapsToTheWhiteKeyAbove)
{
    setPitches (twelve);
    tuning().ignoreBlackKeys = true;
    createEditor();

    // D#3 is note 63, a black key, so the root moves up to 64, E3.
    typeInto (mappingTab().rootNoteSetting.rootNoteSlider, "D#3");
    EXPECT_EQ (tuning().rootNote.get(), 64);

    // A root already on a black key is kept as stored, while the field shows the white key above
    // it.
    tuning().rootNote = 63;   // as a loaded tuning may hold it
    ASSERT_TRUE (update());
    EXPECT_EQ (tuning().rootNote.get(), 63);
    EXPECT_EQ (mappingTab().rootNoteSetting.rootNoteSlider.getText(), "E3");
    // The toggle is on when black keys are used, so it reads off here, and clicking it clears
    // ignoreBlackKeys.
    EXPECT_FALSE (mappingTab().blackKeysSetting.blackKeysToggle.getToggleState());

    mappingTab().blackKeysSetting.blackKeysToggle.onClick();
    EXPECT_FALSE (tuning().ignoreBlackKeys.get());
}

TEST_F (MappingTabTest, DoublingAndHalvingStayWithinWhatTheFieldShows)
{
    // Doubling and halving are held to 20 to 20000 Hz: 15000 doubled stops at 20000, 30 halved
    // stops at 20, and 20000 doubled stays put.
    struct Case { double from; bool up; double to; };
    const Case cases[] = {
        { 440.0, true, 880.0 }, { 440.0, false, 220.0 },
        { 15000.0, true, 20000.0 }, { 30.0, false, 20.0 }, { 20000.0, true, 20000.0 },
    };

    setPitches (twelve);
    createEditor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + (c.up ? " x2" : " /2"));
        tuning().rootFrequency = c.from;
        ASSERT_TRUE (update());
        // Each click gets its own transaction, so the undo below takes back just that click.
        processor->undoManager.beginNewTransaction();
        clickMultiplyDivide (c.up);
        ASSERT_TRUE (update());

        EXPECT_DOUBLE_EQ (tuning().rootFrequency.get(), c.to);
        EXPECT_EQ (mappingTab().rootFrequencySetting.multiplyDivideSlider.getValue(), 2.0);
        // The frequency field shows the result with two decimals, e.g. "880.00".
        EXPECT_EQ (mappingTab().rootFrequencySetting.rootFrequencySlider.getText(), juce::String (c.to, 2));

        // Undo is checked only where the value moved; at 20000, doubling leaves the frequency as
        // it was.
        if (c.from != c.to)
        {
            processor->undoManager.beginNewTransaction();
            processor->undoManager.undo();
            EXPECT_DOUBLE_EQ (tuning().rootFrequency.get(), c.from);
        }
    }
}

TEST_F (MappingTabTest, TheMultiplyDivideButtonsReadTimesTwoAndDivideByTwo)
{
    setPitches (twelve);
    createEditor();
    auto& control = mappingTab().rootFrequencySetting.multiplyDivideSlider;
    // A fixed size makes the two buttons lay themselves out, so their x positions can be read.
    control.setSize (50, 22);
    juce::StringArray texts;

    for (auto* child : control.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            texts.add (button->getButtonText() + "@" + juce::String (button->getX()));

    // Each entry is the button's text, "@" and its x. Sorting makes the result independent of
    // child order. The second check wants a text ending in "2@0", a button at the control's left
    // edge.
    texts.sort (true);
    EXPECT_EQ (texts.size(), 2);
    EXPECT_TRUE (texts.joinIntoString (" ").contains (juce::String (juce::CharPointer_UTF8 ("\xc3\x97" "2"))));
    EXPECT_TRUE (texts.joinIntoString (" ").contains (juce::String (juce::CharPointer_UTF8 ("\xc3\xb7" "2@0"))));
}

TEST_F (MappingTabTest, LearningARootFromAPlayedNote)
{
    setPitches (twelve);
    tuning().rootNote = 60;
    createEditor();
    auto& tile = mappingTab().rootNoteSetting;

    processor->undoManager.beginNewTransaction();
    // Learning is switched on without any undo action. While it waits, the tile swaps the note
    // field for the hint and the button reads "Waiting".
    tile.learnButton.onClick();
    ASSERT_TRUE (update());
    EXPECT_TRUE (tuning().rootNoteLearning.get());
    EXPECT_FALSE (processor->undoManager.canUndo());
    EXPECT_FALSE (tile.rootNoteSlider.isVisible());
    EXPECT_TRUE (tile.learnHint.isVisible());
    EXPECT_EQ (tile.learnButton.getButtonText(), "Waiting");
    EXPECT_TRUE (tile.learnButton.getToggleState());

    // No inputs and two outputs at 48 kHz in 512-sample blocks. A note-on for 65 at the block's
    // first sample is what learning should pick up.
    processor->setPlayConfigDetails (0, 2, 48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 65, (juce::uint8) 100), 0);
    processor->processBlock (audio, midi);

    // The learning flag is cleared some time after processBlock, so messages are pumped until it
    // is. The learned root 65 then reads F3 (65 / 12 - 2 = 3, 65 % 12 = 5).
    EXPECT_TRUE (frametest::pumpUntil ([&] { return ! tuning().rootNoteLearning.get(); }));
    ASSERT_TRUE (update());
    EXPECT_EQ (tuning().rootNote.get(), 65);
    EXPECT_TRUE (tile.rootNoteSlider.isVisible());
    EXPECT_EQ (tile.rootNoteSlider.getText(), "F3");
    EXPECT_EQ (tile.learnButton.getButtonText(), "Learn");

    // A second click on "Waiting" cancels.
    auto& frequencyTile = mappingTab().rootFrequencySetting;
    frequencyTile.learnButton.onClick();
    ASSERT_TRUE (update());
    EXPECT_FALSE (frequencyTile.multiplyDivideSlider.isVisible());
    frequencyTile.learnButton.onClick();
    ASSERT_TRUE (update());
    EXPECT_FALSE (tuning().rootFreqLearning.get());
    EXPECT_TRUE (frequencyTile.multiplyDivideSlider.isVisible());
    // Pairs with the prepareToPlay above.
    processor->releaseResources();
}

TEST_F (MappingTabTest, LearningAndCancellingLeavesASavedTuningSaved)
{
    // Each case picks one learn button from the tab, so the same learn and cancel steps run for
    // both.
    struct Case { const char* name; juce::TextButton& (*button) (MappingTab&); };
    const Case cases[] = {
        { "root note",      [] (MappingTab& t) -> juce::TextButton& { return t.rootNoteSetting.learnButton; } },
        { "root frequency", [] (MappingTab& t) -> juce::TextButton& { return t.rootFrequencySetting.learnButton; } },
    };

    setPitches (twelve);
    // Storing the tuning in the user database, then writing its id and database back, makes the
    // current tuning a saved one.
    tuning().scale.title.setValue ("Stored", nullptr);
    const auto id = processor->userDatabase.addScale (tuning());
    ASSERT_TRUE (id.has_value());
    tuning().scale.id.setValue (juce::String (*id), nullptr);
    tuning().scale.database.setValue (DatabaseType::User, nullptr);
    createEditor();
    ASSERT_TRUE (update());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts clean and with no undo history, so any dirty flag or undo action seen
        // later comes from the clicks alone.
        tuning().dirty.setValue (false, nullptr);
        processor->undoManager.clearUndoHistory();
        auto& learn = c.button (mappingTab());

        for (const auto* step : { "learn", "cancel" })
        {
            SCOPED_TRACE (step);
            // The first click starts learning and the second cancels it. After each, the tuning is
            // still clean, nothing can be undone, and the menu bar keeps the stored title.
            learn.onClick();
            ASSERT_TRUE (update());
            EXPECT_FALSE (tuning().dirty.get());
            EXPECT_FALSE (processor->undoManager.canUndo());
            EXPECT_EQ (main().menuBar.tuningNameLabel.getText(), "Stored");
        }

        EXPECT_EQ (learn.getButtonText(), "Learn");
    }
}

//==============================================================================
TEST_F (MappingTabTest, CustomMappingKeysFollowNotesInScale)
{
    setPitches ({ "1/1", "9/8", "5/4", "4/3", "3/2", "5/3", "15/8" });
    createEditor();
    auto& notesInScale = mappingTab().notesInScaleSetting.notesInScaleSlider;
    EXPECT_EQ (notesInScale.getValue(), 7.0);
    EXPECT_FALSE (notesInScale.isEnabled());   // Auto mode counts the pitches

    mappingTab().mappingModeSetting.mappingModeToggle.onChange (false);   // "Custom"
    ASSERT_TRUE (update());
    ASSERT_TRUE (tuning().mapping.modeEnabled.get());
    // Switching to Custom writes one mapping key per pitch, with key i pointing at pitch i's uuid.
    auto keys = tuning().mapping.getKeys();
    const auto pitches = tuning().scale.getPitches (false);
    ASSERT_EQ (keys.size(), 7u);

    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ (keys[i]->pitchUuid.get(), pitches[i]->uuid.get());

    EXPECT_TRUE (notesInScale.isEnabled());
    // Raising the count to 9 appends keys whose pitch uuid is null. Lowering it to 5 leaves 5
    // keys, and after the update the keyboard shows one key for each.
    notesInScale.setValue (9.0, juce::sendNotificationSync);
    keys = tuning().mapping.getKeys();
    ASSERT_EQ (keys.size(), 9u);
    EXPECT_TRUE (keys[8]->pitchUuid.get().isNull());

    notesInScale.setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (tuning().mapping.getKeys().size(), 5u);
    ASSERT_TRUE (update());
    EXPECT_EQ (keyboard()->keys.size(), 5u);   // one key per mapping key, 60 to 64
}

TEST_F (MappingTabTest, DroppingARowOnAKeyMapsItsPitchAndTheTunerPlaysIt)
{
    setPitches ({ "1/1", "9/8", "5/4", "3/2" });
    // Root 60 at 200 Hz in Custom mode: note 61 plays the second pitch, 9/8, so 200 × 9/8 = 225
    // Hz.
    tuning().rootNote = 60;
    tuning().rootFrequency = 200.0;
    tuning().mapping.modeEnabled = true;
    createEditor();
    ASSERT_TRUE (update());
    ASSERT_NE (keyboard(), nullptr);
    ASSERT_EQ (keyboard()->keys.size(), 4u);
    EXPECT_NEAR (*frequencyOf (61), 225.0, 1e-6);

    auto& key = *keyboard()->keys[1];
    auto& threeHalves = row (3);
    ASSERT_EQ (threeHalves.label.getText(), "3/2");

    processor->undoManager.beginNewTransaction();
    juce::DragAndDropTarget::SourceDetails details (juce::var (juce::String()), &threeHalves, { 5, 5 });
    // Entering with a row highlights the key. dropRowOnKey then enters again and drops, which
    // removes the highlight.
    key.itemDragEnter (details);
    EXPECT_TRUE (key.highlighted);
    dropRowOnKey (threeHalves, key);
    EXPECT_FALSE (key.highlighted);

    EXPECT_EQ (tuning().mapping.getKeys()[1]->pitchUuid.get(), threeHalves.pitch->uuid.get());
    EXPECT_EQ (key.text, "3/2");
    EXPECT_NEAR (*frequencyOf (61), 300.0, 1e-6);   // what the synthesizer and the retuner now play
    // The note name is read after its "| " separator, where the mapped pitch's text stands.
    EXPECT_EQ (processor->getNameForMidiNoteNumber (61, 1).value_or (juce::String()).fromFirstOccurrenceOf ("| ", false, false), "3/2");

    processor->undoManager.beginNewTransaction();
    // Undo takes back the drop, and note 61 plays 225 Hz again.
    processor->undoManager.undo();
    EXPECT_NEAR (*frequencyOf (61), 225.0, 1e-6);
}

TEST_F (MappingTabTest, InAutoModeADropChangesNothing)
{
    setPitches ({ "1/1", "9/8", "5/4" });
    tuning().rootNote = 60;
    createEditor();
    ASSERT_TRUE (update());
    auto& key = *keyboard()->keys[0];
    // A copy of the whole tuning tree to compare against, so any change made by the drop would
    // show.
    const auto before = tuning().state.createCopy();

    juce::DragAndDropTarget::SourceDetails details (juce::var (juce::String()), &row (2), { 5, 5 });
    // In Auto mode a row neither highlights the key nor changes the tuning when dropped.
    key.itemDragEnter (details);
    EXPECT_FALSE (key.highlighted);
    key.itemDropped (details);
    EXPECT_TRUE (tuning().state.isEquivalentTo (before));

    // Any component other than a pitch row is refused as a source.
    juce::DragAndDropTarget::SourceDetails notARow (juce::var (juce::String()), &scale().addButton, { 5, 5 });
    EXPECT_FALSE (key.isInterestedInDragSource (notARow));
    ASSERT_TRUE (frametest::runPostedMessages());

    // Deletes every alert window among the top-level windows. Counting the index down keeps the
    // indices still to visit valid as windows are removed.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            delete alert;
}

TEST_F (MappingTabTest, KeysLieOnTheRootOctave)
{
    setPitches (twelve);
    tuning().rootNote = 60;
    createEditor();
    ASSERT_TRUE (update());
    // Twelve pitches from root 60 fill notes 60 to 71, one pitch per key.
    auto texts = keyTexts();
    ASSERT_EQ (texts.size(), 12u);
    EXPECT_EQ (texts.front(), std::make_pair (60, juce::String ("1/1")));
    EXPECT_EQ (texts[7], std::make_pair (67, juce::String ("3/2")));

    setPitches ({ "1/1", "9/8", "5/4", "4/3", "3/2", "5/3", "15/8" });
    // Seven pitches with black keys ignored still span twelve slots. Black-key slots such as 61
    // hold no key, and the pitches sit on white keys: 9/8 on 62 and 15/8 on 71.
    tuning().ignoreBlackKeys = true;
    ASSERT_TRUE (update());
    texts = keyTexts();
    ASSERT_EQ (texts.size(), 12u);
    EXPECT_EQ (texts[1].second, "-");
    EXPECT_EQ (texts[2].second, "9/8");
    EXPECT_EQ (texts[11].second, "15/8");

    tuning().ignoreBlackKeys = false;
    setPitches (twelve);
    // Root 120 puts the octave at 120 to 131, past MIDI's top note, 127.
    tuning().rootNote = 120;
    ASSERT_TRUE (update());
    ASSERT_EQ (keyboard()->keys.size(), 12u);
    keyboard()->setSize (1000, 120);
    EXPECT_EQ (keyboard()->keys[11]->getBounds(), keyboard()->keys[7]->getBounds());   // 131 and 127 share key 127

    // Editing a pitch's text changes the key at once.
    tuning().scale.state.getChild (0).setProperty (IDs::expression, "2/1", nullptr);
    EXPECT_EQ (keyboard()->keys[0]->text, "2/1");   // the key's pitch, now reading 2/1
    ASSERT_TRUE (update());
    EXPECT_EQ (keyboard()->keys[0]->text, "16/15");   // the rebuilt keyboard: 16/15 is now the lowest
}

TEST_F (MappingTabTest, WhiteKeysOnlyRebuildsTheKeyboardAndOtherRootPropertiesDoNot)
{
    setPitches (twelve);
    createEditor();
    ASSERT_TRUE (update());
    // A SafePointer turns null when the keyboard it watches is deleted, which tells a rebuilt
    // keyboard from a kept one.
    juce::Component::SafePointer<juce::Component> first (keyboard());

    // Changing the tab alone keeps the same keyboard.
    root().currentTab = 2;
    ASSERT_TRUE (update());
    EXPECT_EQ (first.getComponent(), keyboard());

    // Flipping whiteKeysOnly leads to a new keyboard once the tab is shown again.
    root().whiteKeysOnly = ! root().whiteKeysOnly.get();
    ASSERT_TRUE (update());
    root().currentTab = mappingTabIndex;   // the keys are rebuilt where they can be seen
    EXPECT_EQ (first.getComponent(), nullptr);   // deleted and replaced
    EXPECT_NE (keyboard(), nullptr);
}

TEST_F (MappingTabTest, TilesFormOneBarAboveTheKeyboard)
{
    setPitches (twelve);
    createEditor();
    ASSERT_TRUE (update());
    auto& tab = mappingTab();
    // At 1000 × 300 the tab keeps 15 pixels on each side. The keyboard is 1000 - 2 × 15 = 970
    // wide, and the tiles end at 15 + 970 = 985.
    tab.setSize (1000, 300);
    EXPECT_EQ (tab.rootNoteSetting.getBounds(), juce::Rectangle<int> (15, 20, 194, 70));
    EXPECT_EQ (tab.mappingModeSetting.getRight(), 985);
    EXPECT_EQ (tab.keyboard->getBounds(), juce::Rectangle<int> (15, 130, 970, 120));
    EXPECT_EQ (tab.rootNoteSetting.titleLabel.getBounds(), juce::Rectangle<int> (8, 7, 177, 30));
    EXPECT_EQ (tab.rootNoteSetting.rootNoteSlider.getBounds(), juce::Rectangle<int> (8, 38, 50, 22));
    EXPECT_EQ (tab.rootNoteSetting.backgroundArea, juce::Rectangle<int> (0, 0, 193, 70));
}

TEST_F (MappingTabTest, EachSettingIsOneUndoableEditAndLearningIsNone)
{
    struct Case { const char* name; std::function<void (MappingTab&)> edit; };
    const Case cases[] = {
        { "black keys",     [] (MappingTab& t) { t.blackKeysSetting.blackKeysToggle.onClick(); } },
        { "mapping mode",   [] (MappingTab& t) { t.mappingModeSetting.mappingModeToggle.onChange (false); } },
        { "root note",      [] (MappingTab& t) { t.rootNoteSetting.rootNoteSlider.slider.setValue (72.0, juce::sendNotificationSync); } },
        { "root frequency", [] (MappingTab& t) { t.rootFrequencySetting.rootFrequencySlider.slider.setValue (300.0, juce::sendNotificationSync); } },
    };

    setPitches (twelve);
    createEditor();
    ASSERT_TRUE (update());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each edit must change the tuning tree, and one undo must restore it exactly. The new
        // transactions keep each edit and its undo apart from the other cases.
        const auto before = tuning().state.createCopy();
        processor->undoManager.beginNewTransaction();
        c.edit (mappingTab());
        EXPECT_FALSE (tuning().state.isEquivalentTo (before));

        processor->undoManager.beginNewTransaction();
        processor->undoManager.undo();
        ASSERT_TRUE (update());
        EXPECT_TRUE (tuning().state.isEquivalentTo (before));
    }

    // Both learn buttons switch learning on, yet the open transaction holds no action.
    processor->undoManager.beginNewTransaction();
    mappingTab().rootFrequencySetting.learnButton.onClick();
    mappingTab().rootNoteSetting.learnButton.onClick();
    EXPECT_TRUE (tuning().rootFreqLearning.get());
    EXPECT_TRUE (tuning().rootNoteLearning.get());
    EXPECT_EQ (processor->undoManager.getNumActionsInCurrentTransaction(), 0);
}

TEST_F (MappingTabTest, ATuningWithoutPitchesShowsTheEmptyStateAndItsOwnSwitches)
{
    setPitches ({ "1/1", "9/8", "5/4" });
    tuning().mapping.modeEnabled = true;
    tuning().ignoreBlackKeys = true;
    createEditor();
    ASSERT_TRUE (update());
    ASSERT_NE (keyboard(), nullptr);
    // Custom mode shows as the toggle's left side not selected, and ignored black keys show as an
    // unchecked toggle.
    EXPECT_FALSE (mappingTab().mappingModeSetting.mappingModeToggle.leftSelected);
    EXPECT_FALSE (mappingTab().blackKeysSetting.blackKeysToggle.getToggleState());

    // "New", "Empty": every default, no pitches (and Auto mode, black keys used).
    main().centre.browser.resetCurrentTuning();
    ASSERT_TRUE (update());
    EXPECT_EQ (keyboard(), nullptr) << "the previous scale's keys would still edit its mapping";
    EXPECT_TRUE (mappingTab().mappingModeSetting.mappingModeToggle.leftSelected);
    EXPECT_TRUE (mappingTab().blackKeysSetting.blackKeysToggle.getToggleState());
    EXPECT_EQ (mappingTab().notesInScaleSetting.notesInScaleSlider.getValue(), 0.0);

    // Pitches again: the keyboard comes back.
    tuning().scale.addEmptyPitch()->expression = "3/2";
    // A single pitch is enough for the keyboard to be built again.
    ASSERT_TRUE (update());
    EXPECT_NE (keyboard(), nullptr);
}

TEST_F (MappingTabTest, AMenuChoiceNeverWritesAKeyOfATuningThatIsNoLongerCurrent)
{
    setPitches ({ "1/1", "9/8", "5/4" });
    tuning().mapping.modeEnabled = true;
    createEditor();
    ASSERT_TRUE (update());
    ASSERT_NE (keyboard(), nullptr);
    // keyData is the mapping key the menu would write to. The own tuning's XML is kept to check
    // against, and its pitches are passed as the menu's list.
    auto& key = *keyboard()->keys[0];
    ASSERT_NE (key.keyData, nullptr);
    const auto ownTuning = tuning().state.toXmlString();
    const auto pitches = tuning().scale.getPitches (false);

    // The menu was opened on the own tuning; before the choice, group A became current.
    root().tuningGroupIndex = 0;
    // Group index 0 makes a group's tuning current instead of the own tuning. The choice must then
    // leave the own tuning's XML unchanged.
    ASSERT_NE (root().currentTuning, &root().tuning);
    MappingTab::Keyboard::Key::applyMenuChoice (root(), *key.keyData, pitches, 1);   // "Unmap"
    EXPECT_EQ (root().tuning.state.toXmlString(), ownTuning);

    // On the tuning it belongs to, the same choice unmaps the key.
    root().tuningGroupIndex = -1;
    // With index -1 the own tuning is current again, and choice 1 clears the key's pitch uuid.
    MappingTab::Keyboard::Key::applyMenuChoice (root(), *key.keyData, pitches, 1);
    EXPECT_TRUE (tuning().mapping.getKeys()[0]->pitchUuid.get().isNull());
}

TEST_F (MappingTabTest, AHiddenTabWritesTheMappingAtOnceAndShowsTheNewKeysWhenShown)
{
    setPitches ({ "1/1", "9/8", "5/4" });
    tuning().rootNote = 60;
    tuning().mapping.modeEnabled = true;
    // Tab 0 keeps the Mapping tab hidden while the tuning changes.
    root().currentTab = 0;
    createEditor();
    ASSERT_TRUE (update());
    ASSERT_FALSE (mappingTab().isVisible());

    // A new scale arrives while another tab is shown: a custom mapping without keys gets its
    // keys at once, one per pitch, though nobody looks at the keyboard.
    auto newScale = std::make_unique<TuningData> (juce::ValueTree (IDs::Tuning), nullptr);
    // A copy of the tuning with its pitches and mapping keys removed, then given five new pitches,
    // so the custom mapping arrives with no keys.
    newScale->setState (tuning());
    newScale->scale.state.removeAllChildren (nullptr);
    newScale->mapping.state.removeAllChildren (nullptr);

    for (const auto* text : { "1/1", "16/15", "6/5", "4/3", "3/2" })
        newScale->scale.addEmptyPitch()->expression.setValue (text, nullptr);

    // Loading it into the current tuning must fill the mapping with one key per pitch, in pitch
    // order, and set the note count to 5 while the tab is still hidden.
    tuning().setState (*newScale);
    ASSERT_TRUE (update());

    const auto keys = tuning().mapping.getKeys();
    const auto pitches = tuning().scale.getPitches (false);
    ASSERT_EQ (keys.size(), 5u);

    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ (keys[i]->pitchUuid.get(), pitches[i]->uuid.get());

    EXPECT_EQ (mappingTab().notesInScaleSetting.notesInScaleSlider.getValue(), 5.0);

    // Shown, the tab's keyboard is the new scale's, with no message loop needed in between.
    root().currentTab = mappingTabIndex;
    // Showing the tab builds the keyboard at once, placed at the tab's keyboard area, and key 1
    // holds the second pitch, 16/15.
    ASSERT_TRUE (mappingTab().isVisible());
    ASSERT_NE (keyboard(), nullptr);
    ASSERT_EQ (keyboard()->keys.size(), 5u);
    EXPECT_EQ (keyboard()->keys[1]->text, "16/15");
    EXPECT_EQ (keyboard()->getBounds(), mappingTab().getKeyboardArea());
}
