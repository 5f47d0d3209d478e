/*
 * Tests for the tuning table tab. TableTab::makeRows turns the current tuning into one row of
 * formatted text per MIDI note, and the tab shows those rows in cells. Once the message loop runs,
 * the tab rebuilds the rows after the tuning changes. While a colour cell is held, the tab sounds
 * that cell's note through the synthesizer. The fixture builds a tab over the processor on demand,
 * and the tests compare rows with expected strings, drive cells and the keyboard state directly,
 * then render a block or paint a row to check the outcome.
 */
#include "PlayingViewTest.h"

#include "engine/MidiKeyboardInputState.h"
#include "support/AllocationCounter.h"
#include "ui/views/ColourCell.h"
#include "ui/views/TableTab.h"

using frametest::mouseEvent;
using frametest::pumpUntil;

namespace
{
    class TableTabTest : public viewtest::PlayingViewTest
    {
    protected:
        // Each call replaces the previous tab, so a test holds at most one, reachable through the
        // tab member.
        TableTab& makeTab (int width = 500, int height = 400)
        {
            tab = std::make_unique<TableTab> (*processor);
            tab->setSize (width, height);
            return *tab;
        }

        // The tab is built over the processor, so it is destroyed before the base fixture's
        // teardown runs.
        void TearDown() override
        {
            tab = nullptr;
            PlayingViewTest::TearDown();
        }

        std::vector<TableTab::Row> rows() { return TableTab::makeRows (root()); }

        juce::MidiKeyboardState& keyboardState() { return processor->midiKeyboardInputState->keyboardState; }

        std::unique_ptr<TableTab> tab;
    };

    // Every field but the note is the exact text a cell shows; an empty string means the cell is
    // blank.
    struct ExpectedRow { int note; const char* name; const char* frequency; const char* cents; const char* expression; const char* ratio; };

    void expectRow (const TableTab::Row& row, const ExpectedRow& expected)
    {
        // Labels each failure with its note, since several rows are checked in one loop.
        SCOPED_TRACE (expected.note);
        EXPECT_EQ (row.note, expected.note);
        EXPECT_EQ (row.name, expected.name);
        EXPECT_EQ (row.frequency, expected.frequency);
        EXPECT_EQ (row.cents, expected.cents);
        EXPECT_EQ (row.expression, expected.expression);
        EXPECT_EQ (row.ratio, expected.ratio);
    }
}

//==============================================================================
TEST_F (TableTabTest, RowsShowEveryNoteOfTheTuning)
{
    // The root is note 69, so note 0 lies 69 keys below it, that is five periods and nine steps (5
    // × 12 + 9). It therefore lands on degree 3 (300c) of the period six below, at −6900 cents.
    setScale ({ "0c", "100c", "200c", "300c", "400c", "500c", "600c", "700c", "800c", "900c", "1000c", "1100c" }, 69);
    tuning().rootFrequency = 440.0;

    const auto table = rows();
    ASSERT_EQ (table.size(), 128u);

    // Note 57 lies exactly one period below the root, which gives 220 Hz, −1200 cents and a ratio
    // of 0.500.
    const ExpectedRow expected[] = {
        { 0, "C-2", "8.176", "-6900.0", "300c", "0.019" },
        { 57, "A2", "220.000", "-1200.0", "0c", "0.500" },
        { 60, "C3", "261.626", "-900.0", "300c", "0.595" },
        { 69, "A3", "440.000", "0.0", "0c", "1.000" },
        { 70, "A#3", "466.164", "100.0", "100c", "1.059" },
        { 81, "A4", "880.000", "1200.0", "0c", "2.000" },
        { 127, "G8", "12543.854", "5800.0", "1000c", "28.509" },
    };

    for (const auto& row : expected)
        expectRow (table[(size_t) row.note], row);
}

TEST_F (TableTabTest, RowsFindThePitchesOfAnyStoredOrder)
{
    // The pitches are stored out of order. Rows sort them by value from note 60: 1/1, 350c, 5/4,
    // 4/3, 3/2, then 1/1 again at 65 in the next period.
    setScale ({ "3/2", "350c", "5/4", "1/1", "4/3" });
    const auto colours = tuning().scale.getPitchColours (false, true);
    const auto table = rows();

    // 261.626 × 2^(350/1200) gives 320.244 Hz for note 61. Note 59 is the 3/2 of the period below,
    // so its ratio is 0.750 and it sits at −498.0 cents.
    const ExpectedRow expected[] = {
        { 60, "C3", "261.626", "0.0", "1/1", "1.000" },
        { 61, "C#3", "320.244", "350.0", "350c", "1.224" },
        { 62, "D3", "327.032", "386.3", "5/4", "1.250" },
        { 63, "D#3", "348.834", "498.0", "4/3", "1.333" },
        { 64, "E3", "392.438", "702.0", "3/2", "1.500" },
        { 65, "F3", "523.251", "1200.0", "1/1", "2.000" },
        { 59, "B2", "196.219", "-498.0", "3/2", "0.750" },
    };

    for (const auto& row : expected)
        expectRow (table[(size_t) row.note], row);

    // The colours are indexed by stored position: "1/1" is stored fourth and plays on note 60,
    // while "3/2" is stored first and plays on note 64.
    EXPECT_EQ (table[60].colour, colours[3]);
    EXPECT_EQ (table[64].colour, colours[0]);
}

TEST_F (TableTabTest, NotesOutsideTheMappingHaveOnlyNumberAndName)
{
    setScale ({ "1/1", "9/8", "5/4", "4/3", "3/2", "5/3", "15/8", "2/1", "17/16", "19/16", "21/16", "23/16" });
    // Key 62 still gets 5/4, the pitch it would have had without the gap.
    mapTwelveKeysWithGaps (tuning(), { 1 });   // the key after the root plays nothing

    const auto table = rows();
    ASSERT_EQ (table.size(), 128u);
    expectRow (table[61], { 61, "C#3", "", "", "", "" });
    // An unmapped key gets a fully transparent colour, so its colour cell shows nothing.
    EXPECT_EQ (table[61].colour, juce::Colour (0x00000000));
    EXPECT_EQ (table[62].expression, "5/4");
}

TEST_F (TableTabTest, ARootFrequencyBelowOneHertzCountsAsOne)
{
    setScale ({ "1/1", "3/2" });
    tuning().rootFrequency = 0.25;

    const auto table = rows();
    // The frequency stays 0.25 Hz, but cents and ratio are taken against 1 Hz: 1200 × log2(0.25 /
    // 1) = −2400.
    expectRow (table[60], { 60, "C3", "0.250", "-2400.0", "1/1", "0.250" });
}

TEST_F (TableTabTest, APitchWithoutUsableRatioShowsNoNumbers)
{
    setScale ({ "1/1", "", "3/2" });
    const auto table = rows();

    // The empty pitch sorts last and sounds nothing; its key shows its text (empty) and no
    // frequency rather than 0 Hz at minus infinite cents.
    expectRow (table[62], { 62, "D3", "", "", "", "" });
    // With the empty pitch moved after 3/2, the 3/2 takes key 61.
    expectRow (table[61], { 61, "C#3", "392.438", "702.0", "3/2", "1.500" });
}

TEST_F (TableTabTest, AnEmptyScaleHasNoRows)
{
    // An empty scale yields no rows at all, not 128 blank ones.
    setScale ({});
    EXPECT_TRUE (rows().empty());

    makeTab();
    EXPECT_EQ (tab->getNumRows(), 0);
}

TEST_F (TableTabTest, CellsShowTheRowAndReuseTheirComponents)
{
    setScale ({ "1/1", "3/2" });
    makeTab();
    ASSERT_EQ (tab->getNumRows(), 128);

    // Given no existing component, the call creates a new one that the caller owns, which is why
    // it is held in a unique_ptr.
    std::unique_ptr<juce::Component> colourCell (tab->refreshComponentForCell (60, TableTab::colourColumn, false, nullptr));
    auto* cell = dynamic_cast<ColourCell*> (colourCell.get());
    ASSERT_NE (cell, nullptr);
    EXPECT_EQ (cell->note, 60);
    EXPECT_EQ (cell->colour, tab->rows[60].colour);

    const char* texts[] = { "", "61", "C#3", "392.438", "702.0", "3/2", "1.500" };
    // This relies on the column ids from midiColumn to ratioColumn being consecutive, with texts
    // indexed by column − 1.
    for (int column = TableTab::midiColumn; column <= TableTab::ratioColumn; ++column)
    {
        std::unique_ptr<juce::Component> component (tab->refreshComponentForCell (61, column, false, nullptr));
        auto* editor = dynamic_cast<juce::TextEditor*> (component.get());
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (editor->isReadOnly());
        EXPECT_EQ (editor->getText(), texts[column - 1]);

        // The same editor serves another row; a colour cell is no editor and is replaced.
        EXPECT_EQ (tab->refreshComponentForCell (0, column, false, editor), editor);
    }

    // The same colour cell is returned and retargeted to the new row's note.
    EXPECT_EQ (tab->refreshComponentForCell (1, TableTab::colourColumn, false, cell), cell);
    EXPECT_EQ (cell->note, 1);
}

TEST_F (TableTabTest, AnotherTuningRebuildsTheRowsOnceTheLoopTurns)
{
    setScale ({ "1/1", "3/2" });
    makeTab();
    ASSERT_EQ (tab->rows[61].expression, "3/2");

    // The edits go straight to the scale, so the tab's rows keep their old text until the message
    // loop turns.
    tuning().scale.getPitches (false)[1]->expression = "5/4";
    // The added 7/4 sorts after 5/4, so it shows up on note 62 once the rows are rebuilt.
    tuning().scale.addEmptyPitch()->expression = "7/4";
    EXPECT_EQ (tab->rows[61].expression, "3/2");

    ASSERT_TRUE (pumpUntil ([this] { return tab->rows[61].expression == "5/4"; }));
    EXPECT_EQ (tab->rows[62].expression, "7/4");

    setScale ({});
    ASSERT_TRUE (pumpUntil ([this] { return tab->getNumRows() == 0; }));
}

TEST_F (TableTabTest, PressingAColourCellSoundsItsNoteThroughTheSynthesizer)
{
    setScale ({ "3/2", "350c", "5/4", "1/1", "4/3" });
    makeTab();

    std::unique_ptr<juce::Component> component (tab->refreshComponentForCell (64, TableTab::colourColumn, false, nullptr));
    auto& cell = dynamic_cast<ColourCell&> (*component);

    // The press turns the note on in the keyboard state on channel 1. The rendered block then
    // holds it at 3/2 above middleC, because 3/2 is the fifth sorted pitch and lands on note 64.
    cell.mouseDown (mouseEvent (cell, { 5, 5 }));
    EXPECT_TRUE (keyboardState().isNoteOn (1, 64));
    renderBlock();
    const auto held = heldNotes();
    ASSERT_EQ (held.size(), 1u);
    EXPECT_EQ (held[0].note, 64);
    EXPECT_NEAR (held[0].frequency, middleC * 1.5, 0.01);

    cell.mouseUp (mouseEvent (cell, { 5, 5 }));
    EXPECT_FALSE (keyboardState().isNoteOn (1, 64));
    renderBlock();
    EXPECT_TRUE (heldNotes().empty());
}

TEST_F (TableTabTest, ACellReusedForAnotherRowEndsTheNoteItWasPlaying)
{
    setScale ({ "1/1", "3/2" });
    makeTab();

    std::unique_ptr<juce::Component> component (tab->refreshComponentForCell (60, TableTab::colourColumn, false, nullptr));
    auto& cell = dynamic_cast<ColourCell&> (*component);
    cell.mouseDown (mouseEvent (cell, { 5, 5 }));
    // Retargeting the cell while it is held must end the held note 60 and must not leave 90
    // sounding when the button is released.
    tab->refreshComponentForCell (90, TableTab::colourColumn, false, &cell);   // scrolled while held
    cell.mouseUp (mouseEvent (cell, { 5, 5 }));

    EXPECT_FALSE (keyboardState().isNoteOn (1, 60));
    EXPECT_FALSE (keyboardState().isNoteOn (1, 90));
}

TEST_F (TableTabTest, NotesFromTheAudioThreadOnlyRaiseAFlagForTheRepaint)
{
    setScale ({ "1/1", "3/2" });
    makeTab();
    ASSERT_TRUE (frametest::runPostedMessages()) << "the tab's first update has run";

    // As the input state does on the audio thread: an incoming note through the keyboard state.
    juce::MidiBuffer incoming;
    incoming.addEvent (juce::MidiMessage::noteOn (3, 61, (juce::uint8) 100), 0);
    // Feeding the note through the keyboard state on the audio thread must not allocate or free
    // heap memory.
    const auto operations = kelvara::test::heapOperationsOnAudioThread ([&]
    {
        keyboardState().processNextMidiBuffer (incoming, 0, 512, false);
    });
    EXPECT_EQ (operations, 0);
    // 0xffff is a mask over all sixteen channels, so the note counts as on whichever channel it
    // arrived on.
    EXPECT_TRUE (keyboardState().isNoteOnForChannels (0xffff, 61));

    // The row of the sounding note is outlined in its colour; others are not.
    const auto outlined = [this] (int row)
    {
        // A transparent 300 × 22 row image; the pixel at (1, 11) sits on the outline's left edge,
        // halfway down the row.
        juce::Image image (juce::Image::ARGB, 300, 22, true);
        juce::Graphics g (image);
        tab->paintRowBackground (g, row, 300, 22, false);
        return image.getPixelAt (1, 11);
    };
    EXPECT_GT (outlined (61).getAlpha(), 60);   // the left edge of the outline, anti-aliased
    EXPECT_EQ (outlined (60).getAlpha(), 0);
    EXPECT_TRUE (frametest::near (outlined (61).withAlpha ((juce::uint8) 255), tab->rows[61].colour, 8));

    // Releases the note so that it does not outlast the test.
    keyboardState().allNotesOff (0);
}
