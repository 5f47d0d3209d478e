/*
 * Checks the scale editor panel: rows are sorted by value and numbered from one. Typed texts are
 * written, resorted and undoable, refused ones bring up a dialog, and rows are added or removed by
 * button or key. The period row accepts only periods above one, and the list follows tuning
 * switches and loads by reusing rows. It also covers the outline on sounding pitches, the panel
 * layout and the Scala drag-out file. The fixture fills the current tuning's scale and builds the
 * editor, and row (n) is the n-th shown row.
 */
#include "ui/views/ScaleEditorTestFixture.h"

#include <set>
#include <sys/stat.h>
#include "engine/MidiKeyboardInputState.h"
#include "model/ChangeBatch.h"
#include "model/StringParser.h"
#include "../frame/FrameTestHelpers.h"
#include <thread>

using scaletest::ScaleEditorTest;

namespace
{
    // Stored out of value order, so the shown order proves the sorting.
    const juce::StringArray threePitches { "5/4", "3/2", "1/1" };
}

//==============================================================================
TEST_F (ScaleEditorTest, RowsStandInValueOrderNumberedFromOne)
{
    setPitches (threePitches);
    createEditor();
    EXPECT_EQ (rowTexts(), std::vector<std::string> ({ "1/1", "5/4", "3/2" }));
    EXPECT_EQ (rowNumbers(), std::vector<int> ({ 1, 2, 3 }));
    // Rows are 32 pixels high on a 33-pixel stride: three rows take 33 x 2 + 32 = 98, and row 2
    // starts at 66.
    EXPECT_EQ (rows().getHeight(), 98);
    EXPECT_EQ (row (2).getBounds(), juce::Rectangle<int> (0, 66, rows().getWidth() - 2, 32));
}

TEST_F (ScaleEditorTest, PitchesWithoutAUsableValueGoLastInTheirOrder)
{
    // These never come from typing, but files and databases may hold them.
    setPitches ({ "3/2", "", "5/4", "=0/0", "1/0", "9/8", "xyz" });
    createEditor();
    // Pitches with a usable value come first, by value; the rest follow in their stored order.
    EXPECT_EQ (rowTexts(), std::vector<std::string> ({ "9/8", "5/4", "3/2", "", "=0/0", "1/0", "xyz" }));

    // Stored child 0 is 3/2. Rewriting it as 17/16 moves its row to the front at once, and the
    // numbers stay 1 to 7.
    tuning().scale.state.getChild (0).setProperty (IDs::expression, "17/16", nullptr);
    EXPECT_EQ (rowTexts(), std::vector<std::string> ({ "17/16", "9/8", "5/4", "", "=0/0", "1/0", "xyz" }));
    EXPECT_EQ (rowNumbers(), std::vector<int> ({ 1, 2, 3, 4, 5, 6, 7 }));
}

TEST_F (ScaleEditorTest, PlusAppendsAnEmptyRowLastWithItsEditorOpenAndUndoRemovesIt)
{
    setPitches (threePitches);
    showEditor();
    // Focus is put on the button first, as a real click would leave it, before the new row's
    // editor takes it.
    scale().addButton.grabKeyboardFocus();
    processor->undoManager.beginNewTransaction();
    scale().addButton.onClick();

    ASSERT_EQ (rows().rows.size(), 4u);
    EXPECT_EQ (row (3).label.getText(), "");
    // The new row is numbered 4 and has no colour, since an empty text has no value; its height
    // grows the list to 33 x 3 + 32 = 131.
    EXPECT_EQ (row (3).number, 4);
    EXPECT_FALSE (row (3).tabColour.has_value());
    EXPECT_TRUE (row (3).label.isBeingEdited());
    EXPECT_EQ (rows().getHeight(), 131);

    // Closing the current transaction first makes the undo take back only the addition.
    processor->undoManager.beginNewTransaction();
    processor->undoManager.undo();
    EXPECT_EQ (rows().rows.size(), 3u);
    EXPECT_EQ (tuning().scale.state.getNumChildren(), 3);
}

TEST_F (ScaleEditorTest, ATypedPitchIsWrittenResortedAndUndoable)
{
    setPitches (threePitches);
    showEditor();
    processor->undoManager.beginNewTransaction();
    typeIntoRow (row (0), "1.5");   // the form Number: sorts as 1.5, between 5/4 and 3/2's equal

    EXPECT_EQ (rowTexts(), std::vector<std::string> ({ "5/4", "1.5", "3/2" }));
    // Row 0 is 1/1, which is stored child 2 of 5/4, 3/2, 1/1; the typed text replaces it in place.
    EXPECT_EQ (tuning().scale.state.getChild (2).getProperty (IDs::expression).toString(), "1.5");
    EXPECT_EQ (shownDialog(), nullptr);

    processor->undoManager.beginNewTransaction();
    processor->undoManager.undo();
    EXPECT_EQ (rowTexts(), std::vector<std::string> ({ "1/1", "5/4", "3/2" }));
}

TEST_F (ScaleEditorTest, ARefusedPitchKeepsItsTextAndShowsTheDialog)
{
    // Each text cannot be read or divides by zero. Every try starts from a fresh scale and editor,
    // and the editor is removed from the desktop before it is destroyed.
    for (auto text : { "abc", "7 / 4", "3/0", "1/0", "=1/0", "=0/0" })
    {
        SCOPED_TRACE (text);
        setPitches (threePitches);
        showEditor();
        typeIntoRow (row (1), text);

        EXPECT_EQ (row (1).label.getText(), "5/4");
        EXPECT_EQ (tuning().scale.state.getChild (0).getProperty (IDs::expression).toString(), "5/4");
        EXPECT_NE (dynamic_cast<PitchInputDialog*> (shownDialog()), nullptr);
        // A refused text writes nothing, so there is nothing to undo.
        EXPECT_FALSE (processor->undoManager.canUndo());
        closeDialog();
        editor->removeFromDesktop();
        editor = nullptr;
    }
}

TEST_F (ScaleEditorTest, ReturnOnAnEmptiedRowRemovesThePitchAndOpensTheNextRow)
{
    setPitches (threePitches);
    showEditor();
    row (1).label.showEditor();
    processor->undoManager.beginNewTransaction();
    // Committing an empty text removes the pitch rather than storing an empty one.
    typeIntoRow (row (1), "");

    EXPECT_EQ (rowTexts(), std::vector<std::string> ({ "1/1", "3/2" }));
    EXPECT_EQ (tuning().scale.state.getNumChildren(), 2);
    EXPECT_EQ (shownDialog(), nullptr);
    // The row after the removed one is now row 1, and it opens its editor through the message
    // loop.
    EXPECT_TRUE (frametest::pumpUntil ([this] { return row (1).label.isBeingEdited(); }));

    processor->undoManager.beginNewTransaction();
    processor->undoManager.undo();
    EXPECT_EQ (rows().rows.size(), 3u);
}

TEST_F (ScaleEditorTest, EscapeOnAnEmptyRowRemovesIt)
{
    setPitches (threePitches);
    showEditor();
    scale().addButton.grabKeyboardFocus();
    scale().addButton.onClick();
    ASSERT_TRUE (row (3).label.isBeingEdited());

    // Escape goes through the row's key listener; on an empty new row it removes the pitch as well
    // as the row.
    pressKey (*row (3).label.getCurrentTextEditor(), juce::KeyPress (juce::KeyPress::escapeKey), &row (3).labelKeyListener);
    EXPECT_EQ (rows().rows.size(), 3u);
    EXPECT_EQ (tuning().scale.state.getNumChildren(), 3);
}

TEST_F (ScaleEditorTest, UpAndDownCommitAndMoveTheEditor)
{
    // Stored in value order, so stored child n is row n.
    setPitches ({ "9/8", "5/4", "3/2", "7/4" });
    showEditor();
    row (2).label.showEditor();
    ASSERT_TRUE (frametest::pumpUntil ([this] { return row (2).label.getCurrentTextEditor() != nullptr
                                                      && row (2).label.getCurrentTextEditor()->hasKeyboardFocus (false); }));
    // setText with notification, as typing does, before Up commits it; =3/2 has the same value as
    // 3/2, so the row keeps its place.
    row (2).label.getCurrentTextEditor()->setText ("=3/2", true);
    pressKey (*row (2).label.getCurrentTextEditor(), juce::KeyPress (juce::KeyPress::upKey), &row (2).labelKeyListener);

    // The commit may arrive through the message loop, so the wait is on the stored text of child
    // 2.
    EXPECT_TRUE (frametest::pumpUntil ([this] { return tuning().scale.state.getChild (2).getProperty (IDs::expression) == "=3/2"; }));
    EXPECT_TRUE (row (1).label.isBeingEdited());

    // Down from row 1 commits its unchanged text and moves the editor back to row 2.
    pressKey (*row (1).label.getCurrentTextEditor(), juce::KeyPress (juce::KeyPress::downKey), &row (1).labelKeyListener);
    EXPECT_TRUE (frametest::pumpUntil ([this] { return row (2).label.isBeingEdited(); }));
}

TEST_F (ScaleEditorTest, TheXRemovesThePitchAndUndoBringsItBack)
{
    setPitches (threePitches);
    showEditor();
    processor->undoManager.beginNewTransaction();
    row (1).getDeleteButton().onClick();

    EXPECT_EQ (rowTexts(), std::vector<std::string> ({ "1/1", "3/2" }));
    EXPECT_EQ (shownDialog(), nullptr);

    processor->undoManager.beginNewTransaction();
    processor->undoManager.undo();
    EXPECT_EQ (rowTexts(), std::vector<std::string> ({ "1/1", "5/4", "3/2" }));
}

TEST_F (ScaleEditorTest, TabColoursRunOnceRoundPerPeriod)
{
    setPitches ({ "3/2", "" }, "2/1");
    createEditor();
    ASSERT_TRUE (row (0).tabColour.has_value());
    // The hue is the pitch's fraction of the period: log2(1.5) is about 0.585. The empty pitch
    // gets no colour.
    EXPECT_NEAR (row (0).tabColour->getHue(), std::log (1.5) / std::log (2.0), 0.01);
    EXPECT_FALSE (row (1).tabColour.has_value());

    // After the period becomes 1/1 the colour is recomputed at once, and its hue is 0.
    tuning().scale.period = "1/1";
    EXPECT_NEAR (row (0).tabColour->getHue(), 0.0, 0.01);
}

TEST_F (ScaleEditorTest, APeriodChangeResortsTheRowsAsThePitchesAndTheKeysNowStand)
{
    // An EDO step is a fraction of the period: 7\\12 lies below 3/2 in an octave, above it in a
    // tritave.
    setPitches ({ "7\\12", "3/2", "1/1" }, "2/1");
    tuning().rootNote = 60;
    showEditor();
    // In 2/1, 7\12 is 2^(7/12), about 1.4983, so it sorts below 3/2.
    EXPECT_EQ (rowTexts(), std::vector<std::string> ({ "1/1", "7\\12", "3/2" }));

    typeAndPressReturn (scale().periodRow.label, "3/1");
    ASSERT_EQ (tuning().scale.period.get(), "3/1");
    // In 3/1, 7\12 is 3^(7/12), about 1.899, so it now sorts above 3/2.
    EXPECT_EQ (rowTexts(), std::vector<std::string> ({ "1/1", "3/2", "7\\12" }));
    EXPECT_EQ (rowNumbers(), std::vector<int> ({ 1, 2, 3 }));

    // The rows read as the keys play them: row n is the pitch of the n-th key from the root.
    const auto indexes = tuning().getScaleIndexesPerNote();

    for (int n = 0; n < 3; ++n)
    {
        // Key 60 + n must be mapped and must play the pitch shown in row n.
        ASSERT_TRUE (indexes[(size_t) (60 + n)].has_value());
        EXPECT_EQ (tuning().scale.state.getChild (*indexes[(size_t) (60 + n)]), row (n).pitch->state) << "key " << n;
    }
}

//==============================================================================
TEST_F (ScaleEditorTest, ThePeriodRowWritesOnlyPeriodsAboveOne)
{
    setPitches (threePitches);
    showEditor();
    auto& label = scale().periodRow.label;
    EXPECT_EQ (label.getText(), "2/1");

    processor->undoManager.beginNewTransaction();
    typeAndPressReturn (label, "3/2");
    EXPECT_EQ (tuning().scale.period.get(), "3/2");
    EXPECT_EQ (shownDialog(), nullptr);
    processor->undoManager.beginNewTransaction();

    // Each of these is at most one, an equal-division step, unreadable or a division by zero, so
    // each is refused.
    for (auto text : { "0c", "1/1", "0.5", "abc", "5\\12", "1/0", "=1/0", "3/0" })
    {
        SCOPED_TRACE (text);
        typeAndPressReturn (label, text);
        EXPECT_EQ (tuning().scale.period.get(), "3/2");
        EXPECT_EQ (label.getText(), "3/2");   // the stored period, never a text that was not taken
        EXPECT_NE (dynamic_cast<PeriodInputDialog*> (shownDialog()), nullptr);
        closeDialog();
    }

    // The refused texts added no undo step, so one undo takes back the accepted 3/2.
    processor->undoManager.undo();
    EXPECT_EQ (tuning().scale.period.get(), "2/1");
    EXPECT_EQ (label.getText(), "2/1");
}

TEST_F (ScaleEditorTest, FollowsASwitchOfTheCurrentTuningAndKeepsItsListOnALoad)
{
    setPitches (threePitches);
    createEditor();
    // The panel's own row list, compared by pointer below.
    auto* ownList = scale().getRows();

    TuningData loaded (juce::ValueTree (IDs::Tuning), nullptr);
    loaded.scale.period = "3/1";
    loaded.scale.addEmptyPitch()->expression = "7/4";
    // setState replaces the whole tuning in place, so the same list shows the loaded pitch and
    // period.
    tuning().setState (loaded);
    EXPECT_EQ (scale().getRows(), ownList);
    EXPECT_EQ (rowTexts(), std::vector<std::string> ({ "7/4" }));
    EXPECT_EQ (scale().periodRow.label.getText(), "3/1");

    // Switching the tuning group moves the panel to another tuning, with another row list bound to
    // it.
    root().tuningGroupIndex = 1;
    EXPECT_NE (scale().getRows(), ownList);
    EXPECT_EQ (&rows().tuning, root().currentTuning);
    EXPECT_EQ (scale().periodRow.label.getText(), root().currentTuning->scale.period.get());
}

TEST_F (ScaleEditorTest, ALoadReusesTheRowsOfThePitchesThatWent)
{
    setPitches ({ "1/1", "9/8", "5/4", "4/3", "3/2" });
    showEditor();
    // Row objects present before each load, used to count how many the load reuses.
    std::set<PitchRow*> before;

    for (auto& r : rows().rows)
        before.insert (r.get());

    // Each load replaces every pitch; the list shows the new ones, numbered, stacked and shown,
    // in rows it already had as far as they go, and holds no row beyond them.
    struct Case { std::vector<const char*> pitches; size_t reused; };
    // Five rows down to three reuses three; three up to seven reuses all three and adds four;
    // seven down to one reuses one.
    const Case cases[] = { { { "7/4", "6/5", "11/8" }, 3 },
                           { { "2/1", "1/1", "13/8", "7/6", "5/3", "9/5", "15/8" }, 3 },
                           { { "3/2" }, 1 } };

    for (const auto& c : cases)
    {
        TuningData loaded (juce::ValueTree (IDs::Tuning), nullptr);

        for (auto* text : c.pitches)
            loaded.scale.addEmptyPitch()->expression = text;

        const auto previous = rows().rows.size();
        tuning().setState (loaded);

        auto expected = std::vector<std::string> (c.pitches.begin(), c.pitches.end());
        // The expected order is by value, the same way the rows are sorted.
        std::sort (expected.begin(), expected.end(), [] (const std::string& a, const std::string& b)
                   { return getPeriodFromMathString (a) < getPeriodFromMathString (b); });
        EXPECT_EQ (rowTexts(), expected);
        ASSERT_EQ (rows().getNumChildComponents(), (int) c.pitches.size());

        size_t reused = 0;

        for (size_t i = 0; i < rows().rows.size(); ++i)
        {
            auto& r = row ((int) i);
            reused += before.count (&r);
            EXPECT_EQ (r.number, (int) i + 1);
            EXPECT_TRUE (r.isVisible());
            EXPECT_EQ (r.getParentComponent(), &rows());
            // Rows are stacked on the 33-pixel stride and are 2 pixels narrower than the list.
            EXPECT_EQ (r.getBounds(), juce::Rectangle<int> (0, 33 * (int) i, rows().getWidth() - 2, 32));
            EXPECT_EQ (r.pitch->state.getParent(), tuning().scale.state);
        }

        // A load can reuse at most as many rows as were there before it.
        EXPECT_EQ (reused, std::min (c.reused, previous)) << c.pitches.size();
        EXPECT_EQ (rows().getHeight(), PitchRows::heightForRows ((int) c.pitches.size()));

        before.clear();

        for (auto& r : rows().rows)
            before.insert (r.get());
    }

    // A reused row edits its new pitch.
    typeIntoRow (row (0), "5/4");
    EXPECT_EQ (tuning().scale.getPitches (false)[0]->expression.get(), "5/4");
}

TEST_F (ScaleEditorTest, ABatchThatKeepsAPitchKeepsItsRowAndOpenEditor)
{
    setPitches (threePitches);
    showEditor();
    auto& edited = row (1);
    edited.label.showEditor();
    ASSERT_NE (edited.label.getCurrentTextEditor(), nullptr);

    // A batch that keeps the pitch (here one that adds another) leaves its row and editor alone.
    {
        // Changes made while the batch exists are handled together when it goes out of scope.
        ChangeBatch batch;
        tuning().scale.addEmptyPitch()->expression = "7/4";
    }

    EXPECT_EQ (rowTexts(), std::vector<std::string> ({ "1/1", "5/4", "3/2", "7/4" }));
    // Same row object, still editing, because the edited pitch is kept.
    EXPECT_EQ (&row (1), &edited);
    EXPECT_NE (edited.label.getCurrentTextEditor(), nullptr);
}

TEST_F (ScaleEditorTest, RowsOfSoundingPitchesAreOutlined)
{
    setPitches ({ "1/1", "9/8", "5/4" });
    tuning().rootNote = 60;
    createEditor();
    auto& keyboardState = processor->midiKeyboardInputState->keyboardState;

    // Notes arrive on the audio thread; the rows follow once the message loop runs, with no poll.
    std::thread ([&] { keyboardState.noteOn (1, 62, 1.0f); }).join();   // the third key of the root octave
    // Key 62 with root 60 plays the third pitch, 5/4, which is row 2; pumpUntil waits for the
    // message loop to pass the note on.
    EXPECT_TRUE (frametest::pumpUntil ([this] { return row (2).isPlaying; }));
    EXPECT_FALSE (row (0).isPlaying);
    EXPECT_FALSE (row (1).isPlaying);

    std::thread ([&] { keyboardState.noteOff (1, 62, 0.0f); }).join();
    EXPECT_TRUE (frametest::pumpUntil ([this] { return ! row (2).isPlaying; }));
}

TEST_F (ScaleEditorTest, PanelLayoutKeepsTheAddButtonAndPeriodRowInView)
{
    setPitches (threePitches);
    createEditor();
    scale().setSize (190, 400);
    // At 190 by 400 the viewport is 175 wide, 8 pixels in from the left and 7 from the right, and
    // as tall as the three rows (98); the add button and period row follow right below it.
    EXPECT_EQ (scale().titleLabel.getPosition(), juce::Point<int> (3, 3));
    EXPECT_EQ (scale().minimiseButton.getBounds(), juce::Rectangle<int> (167, 3, 20, 27));
    EXPECT_EQ (scale().viewport.getBounds(), juce::Rectangle<int> (8, 39, 175, 98));
    EXPECT_EQ (scale().addButton.getBounds(), juce::Rectangle<int> (8, 139, 166, 32));
    EXPECT_EQ (scale().periodRow.getBounds(), juce::Rectangle<int> (8, 173, 166, 32));

    setPitches ({ "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15" });
    scale().setSize (190, 300);
    // With fifteen rows the list is taller than the room left, so the viewport takes the panel
    // height minus its fixed parts: 300 - 6 - 27 - 5 - 4 - 67 = 191.
    EXPECT_EQ (scale().viewport.getHeight(), 300 - 6 - 27 - 5 - 4 - 67);
    EXPECT_EQ (scale().periodRow.getBottom(), 297);   // the last row gives up a pixel to stay inside
}

//==============================================================================
TEST (ScalaDragOutFile, FileNamesAreSafeAndNeverEmpty)
{
    struct Case { juce::String title; juce::String name; };
    // Slashes, colons and other characters not allowed in file names are removed, and so are
    // control characters and surrounding spaces and dots; a title left empty or made only of dots
    // becomes Scale.scl. The length is capped at 100 characters and at 246 bytes, the 255 bytes
    // less the 9 of .scl.part. With a leading a, 1 + 81 x 3 = 244 bytes fits, where 82 characters
    // would need 247.
    const Case cases[] = {
        { "a/b:c", "abc.scl" },
        { "", "Scale.scl" },
        { "\\/:*?|<>\"", "Scale.scl" },
        { "..", "Scale.scl" },
        { "../../etc/passwd", "etcpasswd.scl" },
        { " .hidden ", "hidden.scl" },
        { juce::String ("tab\tand\nnewline"), "tabandnewline.scl" },
        { juce::String::repeatedString ("x", 300), juce::String::repeatedString ("x", 100) + ".scl" },
        // Three bytes a character: 82 whole characters fit the 246 bytes left beside ".scl.part".
        { juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\x9f\xb3"), 100),
          juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\x9f\xb3"), 82) + ".scl" },
        { "a" + juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\x9f\xb3"), 99),
          "a" + juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\x9f\xb3"), 81) + ".scl" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ScalaDragOutFile::fileNameForTitle (c.title), c.name) << c.title;
}

TEST (ScalaDragOutFile, ALongTitleOfWideCharactersIsStillWritten)
{
    // The title's file name must fit the file system's 255 bytes, with the partial file's suffix.
    ScaleData scale (juce::ValueTree (IDs::Scale), nullptr);
    scale.title = juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\x9f\xb3"), 100);
    scale.addEmptyPitch()->expression = "3/2";

    ScalaDragOutFile dragOut;
    // The checks below treat a default File as a failed write.
    const auto file = dragOut.write (scale);
    ASSERT_NE (file, juce::File());
    EXPECT_TRUE (file.existsAsFile());
    // The name must fit in 255 bytes even though the title alone is 300 bytes.
    EXPECT_LE (file.getFileName().getNumBytesAsUTF8(), 255u);
    EXPECT_TRUE (file.loadFileAsString().contains ("3/2"));
}

TEST_F (ScaleEditorTest, DragOutWritesOneScalaFilePerGestureInAPrivateFolder)
{
    setPitches ({ "1/1", "3/2" });
    tuning().scale.title = "a/b:c";
    createEditor();

    // A file of the same name in the system's temporary folder belongs to someone else.
    const auto elsewhere = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("abc.scl");
    // Its state is saved to show afterwards that the export never touched it.
    const bool elsewhereExisted = elsewhere.existsAsFile();
    const auto elsewhereText = elsewhere.loadFileAsString();

    juce::Array<juce::File> dragged;
    // Replaces the real drag start with a recorder of the files handed over.
    scale().startExternalDrag = [&] (const juce::File& f) { dragged.add (f); };

    auto& handle = scale().exportHandle;
    // One gesture, a press on the handle followed by two drag moves, must give exactly one file.
    scale().mouseDown (frametest::mouseEvent (handle, { 5, 5 }));
    scale().mouseDrag (frametest::mouseEvent (handle, { 15, 5 }, { 5, 5 }, true));
    scale().mouseDrag (frametest::mouseEvent (handle, { 25, 5 }, { 5, 5 }, true));
    ASSERT_EQ (dragged.size(), 1);

    const auto file = dragged[0];
    EXPECT_EQ (file.getFileName(), "abc.scl");
    EXPECT_NE (file.getParentDirectory(), elsewhere.getParentDirectory());
    // The file sits in its own folder directly inside the system temporary folder.
    EXPECT_EQ (file.getParentDirectory().getParentDirectory(), elsewhere.getParentDirectory());

    struct stat info {};
    ASSERT_EQ (::stat (file.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    // Scala text with CRLF line ends: a comment line with the file name, then the title as given,
    // then the count of pitches.
    EXPECT_TRUE (text.startsWith ("! abc.scl\r\na/b:c\r\n2\r\n"));
    EXPECT_EQ (text, tuning().scale.toScalaSCLFile ("abc.scl").replace ("\n", "\r\n"));
    // There is no UTF-8 byte order mark at the start.
    EXPECT_NE ((juce::uint8) bytes[0], 0xef);

    EXPECT_EQ (elsewhere.existsAsFile(), elsewhereExisted);
    EXPECT_EQ (elsewhere.loadFileAsString(), elsewhereText);

    // A new gesture writes again; drags that start elsewhere on the panel do nothing.
    scale().mouseDown (frametest::mouseEvent (handle, { 5, 5 }));
    scale().mouseDrag (frametest::mouseEvent (handle, { 15, 5 }, { 5, 5 }, true));
    // A drag begun on the title label is not an export gesture.
    scale().mouseDown (frametest::mouseEvent (scale().titleLabel, { 5, 5 }));
    scale().mouseDrag (frametest::mouseEvent (scale().titleLabel, { 15, 5 }, { 5, 5 }, true));
    EXPECT_EQ (dragged.size(), 2);

    const auto folder = file.getParentDirectory();
    // Destroying the editor removes the folder it wrote into.
    editor = nullptr;
    EXPECT_FALSE (folder.exists());   // the program's folder goes with the panel
}

TEST (ScalaDragOutFile, AFailedWriteLeavesNoFileAndReportsIt)
{
    const auto missingFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getNonexistentChildFile ("kelvara-missing", {}, false);
    // The target folder does not exist, so the write reports false instead of creating the folder.
    EXPECT_FALSE (ScalaDragOutFile::writeTextBesideThenRename (missingFolder.getChildFile ("x.scl"), "text"));
    EXPECT_FALSE (missingFolder.exists());
}

TEST_F (ScaleEditorTest, AnEditorOpenedOutOfViewIsScrolledToTheTop)
{
    juce::StringArray many;

    for (int i = 1; i <= 20; ++i)
        many.add (juce::String (i) + "\\20");

    setPitches (many);
    showEditor();
    scale().setSize (190, 300);
    // Twenty rows do not fit the 300-pixel panel, so the list scrolls.
    ASSERT_LT (scale().viewport.getViewHeight(), rows().getHeight());

    row (15).label.showEditor();   // as Down from row 15 would open it
    ASSERT_TRUE (frametest::pumpUntil ([this] { return row (15).label.getCurrentTextEditor() != nullptr
                                                      && row (15).label.getCurrentTextEditor()->hasKeyboardFocus (false); }));
    // The desktop reports focus changes asynchronously.
    const int maxScroll = rows().getHeight() - scale().viewport.getViewHeight();
    // Row 15 was out of view, so the viewport scrolls to put its top at the top, or as far down as
    // the list allows.
    EXPECT_TRUE (frametest::pumpUntil ([&] { return scale().viewport.getViewPositionY() == juce::jmin (row (15).getY(), maxScroll); }))
        << scale().viewport.getViewPositionY();

    // A row whose top is already visible is left where it is.
    const auto position = scale().viewport.getViewPositionY();
    row (16).label.showEditor();
    ASSERT_TRUE (frametest::pumpUntil ([this] { return row (16).label.getCurrentTextEditor() != nullptr
                                                      && row (16).label.getCurrentTextEditor()->hasKeyboardFocus (false); }));
    ASSERT_TRUE (frametest::runPostedMessages()) << "the focus change has been reported";
    EXPECT_EQ (scale().viewport.getViewPositionY(), position);
}
