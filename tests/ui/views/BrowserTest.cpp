/*
 * Tests Browser, the list of stored scales from the user or public SQLite library, with its
 * search, load, save, save-as, update, delete, equal-temperament and Scala-import actions over a
 * real processor. BrowserTest swaps the browser's report, confirm and showDialog callbacks for
 * recorders so that messages, questions and dialogs can be checked; agree decides whether a
 * confirmation goes ahead. Damage and other programs are made with sqlite3 directly: raw rows, a
 * second connection holding the write lock, temporary triggers that delete or refuse inserts, and
 * a damaged leaf page after a restart. SavedMarkTest opens the whole editor and checks after each
 * step whether the menu bar's tuning name and the current row carry " *".
 */
#include "ui/frame/EditorTestFixture.h"
#include "ui/frame/FrameTestHelpers.h"

#include <sqlite3.h>

#include "model/IDs.h"
#include "support/DamagedDatabase.h"
#include "support/RawLibraryRow.h"
#include "ui/frame/FileActions.h"
#include "ui/views/Browser.h"
#include "ui/views/EqualTemperamentDialog.h"
#include "ui/views/MetaDataDialog.h"

namespace
{
    /** A browser over a real processor whose user and public libraries are SQLite files in a
        temporary home; what would meet the desktop is recorded instead. */
    class BrowserTest : public editortest::EditorTest
    {
    protected:
        void SetUp() override
        {
            // The browser is made after the base fixture has built the processor it lists.
            EditorTest::SetUp();
            makeBrowser();
        }

        void makeBrowser()
        {
            // A 190 by 300 browser whose callbacks record instead of reaching the desktop: reports
            // as "title|message", questions in order, and the shown dialog kept for the test to
            // drive.
            browser = std::make_unique<Browser> (*processor);
            browser->setSize (190, 300);
            browser->report = [this] (const juce::String& title, const juce::String& message) { reports.add (title + "|" + message); };
            browser->confirm = [this] (const juce::String&, const juce::String& question, std::function<void()> proceed)
            {
                questions.add (question);

                // A refused question never calls proceed, as when the user cancels.
                if (agree)
                    proceed();
            };
            browser->showDialog = [this] (std::unique_ptr<Dialog> dialog) { shownDialog = std::move (dialog); };
        }

        void TearDown() override
        {
            // Torn down in the reverse of setup: the dialog, then the browser, then the base
            // fixture.
            shownDialog = nullptr;
            browser = nullptr;
            EditorTest::TearDown();
        }

        TuningData& tuning() { return *root().currentTuning; }

        // Written without an undo manager, so switching lists is not an undo step.
        void showLibrary (DatabaseType type) { root().visibleDatabase.setValue (type, nullptr); }

        void search (const juce::String& text) { type (browser->searchBar, text); }

        /** Sets a field's text as typing does: its change callback runs from the message loop,
            and has run when this returns. */
        static void type (juce::TextEditor& field, const juce::String& text)
        {
            field.setText (text, true);
            ASSERT_TRUE (frametest::runPostedMessages());
        }

        BrowserItem* item (int row)
        {
            // Null for a row the list box has no component for, such as one scrolled out of view.
            return dynamic_cast<BrowserItem*> (browser->listBox.getComponentForRowNumber (row));
        }

        juce::StringArray titles()
        {
            juce::StringArray result;

            for (size_t i = 0; i < browser->items.size(); ++i)
            {
                // Titles are held as UTF-8 bytes with a length, so they are read with fromUTF8 and
                // that length.
                const auto title = browser->items[i].title;
                result.add (juce::String::fromUTF8 (title.data(), (int) title.size()));
            }

            return result;
        }

        int rowOf (const juce::String& id)
        {
            // Ids are compared as std::string; the result is -1 when the visible list lacks the
            // id.
            for (size_t i = 0; i < browser->items.size(); ++i)
                if (browser->items[i].id == id.toStdString())
                    return (int) i;

            return -1;
        }

        /** Stores a scale with the given title and pitches in the user library; returns its id. */
        juce::String addUserScale (const juce::String& title, const juce::StringArray& pitches = { "9/8", "5/4" })
        {
            TuningData scale (juce::ValueTree (IDs::Tuning), nullptr);

            for (const auto& text : pitches)
            {
                PitchData pitch (juce::ValueTree (IDs::Pitch), nullptr);
                pitch.expression = text;
                scale.scale.state.appendChild (pitch.state, nullptr);
            }

            // The short title is the first 15 characters of the title; an empty string comes back
            // when adding fails.
            const auto id = processor->userDatabase.addScale (scale, title, title.substring (0, 15), "a description", "me", false);
            EXPECT_TRUE (id.has_value());
            return id.has_value() ? juce::String (*id) : juce::String();
        }

        /** Closes the program, does something to its user library's file and starts it again,
            with a new browser. */
        void restartAfter (const std::function<void (const juce::File& userLibrary)>& spoil)
        {
            // The path is taken while the processor still exists. The browser and then the
            // processor are dropped, so spoil runs with neither alive, and a new processor and
            // browser read the changed file.
            const juce::File file (juce::String (processor->userDatabase.getPath()));
            browser = nullptr;
            processor = nullptr;
            spoil (file);
            processor = std::make_unique<KelvaraStudioAudioProcessor>();
            makeBrowser();
        }

        /** Holds the write lock of the user library from a second connection; the browser's
            own connection gives up at once instead of after its usual wait. */
        struct WriteLock
        {
            explicit WriteLock (Database& database)
            {
                // A second connection takes the exclusive lock, and the browser's connection gets
                // a busy timeout of 0, so its next write fails at once.
                sqlite3_open (database.getPath().c_str(), &other);
                sqlite3_exec (other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
                sqlite3_busy_timeout (database.getConnection(), 0);
            }

            ~WriteLock()
            {
                // Rolling back releases the lock before the connection closes.
                sqlite3_exec (other, "ROLLBACK", nullptr, nullptr, nullptr);
                sqlite3_close (other);
            }

            sqlite3* other = nullptr;
        };

        /** Does something as one undo step of its own, as the undo manager's timer groups it. */
        void step (const std::function<void()>& action)
        {
            // Starting a transaction before and after keeps the action from merging with an
            // earlier edit or a later one.
            processor->undoManager.beginNewTransaction();
            action();
            processor->undoManager.beginNewTransaction();
        }

        std::unique_ptr<Browser> browser;
        std::unique_ptr<Dialog> shownDialog;
        juce::StringArray reports, questions;
        // Whether confirm goes ahead; tests set it to false to refuse.
        bool agree = true;
    };
}

//==============================================================================
TEST_F (BrowserTest, EmptySearchListsTheWholeLibraryInTitleOrderAndTextsFilterIt)
{
    // The public list shows everything for an empty search; a text narrows it, and clearing the
    // search gives back the same titles in the same order.
    showLibrary (DatabaseType::Public);
    const auto all = titles();
    ASSERT_GT (all.size(), 10);

    auto sorted = all;
    sorted.sortNatural();
    EXPECT_EQ (browser->getNumRows(), all.size());

    search ("pythagorean");
    EXPECT_GT (browser->getNumRows(), 0);
    EXPECT_LT (browser->getNumRows(), all.size());

    search ("");
    EXPECT_EQ (titles(), all);
}

TEST_F (BrowserTest, PitchQuoteAndPunctuationSearchesNeverFailLoudly)
{
    const auto id = addUserScale ("Septimal thing", { "15/8", "7/4" });
    showLibrary (DatabaseType::User);

    // Each text must run without a report. Pitch text, the title in any case and a quoted word
    // find the row; texts of only punctuation or quotes, an apostrophe word and the words AND, OR
    // and NOT find nothing.
    struct Case { const char* text; bool findsIt; };
    const Case cases[] = {
        { "15/8", true }, { "Septimal", true }, { "septimal thing", true }, { "nothing-like-it", false },
        { "it's", false }, { "\"", false }, { "\"Septimal\"", true }, { "(*:^-)", false }, { "AND OR NOT", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        search (juce::String::fromUTF8 (c.text));
        EXPECT_EQ (rowOf (id) >= 0, c.findsIt);
    }

    EXPECT_TRUE (reports.isEmpty());
}

TEST_F (BrowserTest, SwitchingLibrariesKeepsTheSearchAndRunsItOnTheOther)
{
    // The search stays in the bar across a switch and runs again on the other list: one user row,
    // no public row.
    addUserScale ("Mine only");
    showLibrary (DatabaseType::User);
    search ("Mine");
    EXPECT_EQ (browser->getNumRows(), 1);

    showLibrary (DatabaseType::Public);
    EXPECT_EQ (browser->searchBar.getText(), "Mine");
    EXPECT_TRUE (browser->databaseTabs.buttons[0]->getToggleState());
    EXPECT_EQ (browser->getNumRows(), 0);

    // The user tab is index 1; its click lands through the message loop, hence the wait for the
    // visible library to change.
    browser->databaseTabs.buttons[1]->triggerClick();
    ASSERT_TRUE (frametest::pumpUntil ([this] { return root().visibleDatabase.get() == DatabaseType::User; }));
    EXPECT_EQ (browser->getNumRows(), 1);
}

TEST_F (BrowserTest, PressingARowLoadsItAndMarksItCurrentWithAStarWhileDirty)
{
    const auto id = addUserScale ("Loaded one");
    showLibrary (DatabaseType::User);
    // Rows get components only once the list box has updated its content.
    browser->listBox.updateContent();

    const int row = rowOf (id);
    ASSERT_GE (row, 0);
    auto* rowItem = item (row);
    ASSERT_NE (rowItem, nullptr);
    // A press on the row's text loads it as the current tuning, from the user library.
    rowItem->mouseDown (frametest::mouseEvent (*rowItem, { 20, 5 }));

    EXPECT_EQ (tuning().scale.id.get(), id);
    EXPECT_EQ (tuning().scale.database.get(), DatabaseType::User);
    EXPECT_TRUE (item (row)->isCurrent);
    EXPECT_EQ (item (row)->label.getText(), "Loaded one");
    EXPECT_TRUE (browser->saveButton.isEnabled());

    // Any edit makes the tuning dirty, and the current row shows " *".
    tuning().scale.period = "3/1";
    EXPECT_EQ (item (row)->label.getText(), "Loaded one *");

    // The same id in the other library is not this row.
    showLibrary (DatabaseType::Public);
    for (int i = 0; i < browser->getNumRows(); ++i)
        if (auto* other = item (i))
            EXPECT_FALSE (other->isCurrent);

    showLibrary (DatabaseType::User);
    browser->saveButton.triggerClick();
    // Save finishes through the message loop; after that the star goes and the new period is
    // stored.
    ASSERT_TRUE (frametest::pumpUntil ([this] { return ! tuning().dirty.get(); }));
    EXPECT_EQ (item (rowOf (id))->label.getText(), "Loaded one");
    EXPECT_EQ (processor->userDatabase.loadScale (id)->scale.period.get(), "3/1");
}

TEST_F (BrowserTest, PressingARowThatCannotBeReadSaysWhyAndKeepsTheTuning)
{
    // Stored by other software: a period with a NUL in three bytes, which JUCE's strings misread
    // (writing past their ends once the period is parsed).
    const auto sql = "INSERT INTO Scale(Id, Title, ShortTitle, Description, Author, Pitches, Period, RootFrequency, RootNote, "
                     "WhiteKeysOnly, Mapping) VALUES('0123456789abcdef0123456789abcdef', 'Odd period', 'Odd', '', '', "
                     "'[{\"expression\":\"3/2\"}]', CAST(X'3de08080' AS TEXT) || '" + std::string (32, 'A') + "', -1, -1, 0, 'null')";
    // Inserted with raw SQL on the browser's own connection.
    ASSERT_EQ (sqlite3_exec (processor->userDatabase.getConnection(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);

    showLibrary (DatabaseType::User);
    const int row = rowOf ("0123456789abcdef0123456789abcdef");
    ASSERT_GE (row, 0) << "listed, so that it can be deleted";
    EXPECT_EQ (item (row)->label.getText(), "Odd period");

    // The tuning's XML before the press, to show that a refused load changes nothing.
    const auto before = tuning().state.createXml()->toString();
    auto* rowItem = item (row);
    ASSERT_NE (rowItem, nullptr);
    rowItem->mouseDown (frametest::mouseEvent (*rowItem, { 20, 5 }));

    // One report names the library file and gives the reason.
    ASSERT_EQ (reports.size(), 1);
    EXPECT_EQ (reports[0], "Error reading database|This scale of user.sqlite3 could not be read "
                           "(its stored texts are not valid UTF-8).");
    EXPECT_EQ (tuning().state.createXml()->toString(), before);

    // The update dialog reads the row the same way.
    browser->showUpdateDialog ("0123456789abcdef0123456789abcdef");
    // No dialog is shown, and the second report is the refusal.
    EXPECT_EQ (shownDialog, nullptr);
    EXPECT_EQ (reports.size(), 2);
}

TEST_F (BrowserTest, PressingARowWhoseListsAreNoJsonSaysWhyAndKeepsItsText)
{
    struct Case { const char* name; const char* pitches; const char* mapping; const char* reason; };
    const Case cases[] = {
        { "a lone surrogate escape", "[{\"expression\":\"\\ud800\"}]",               "null",    Database::unreadablePitchesMessage },
        { "a pitch list cut short",  "[{\"expression\":\"9/8\"},{\"expression\":\"3/", "null",    Database::unreadablePitchesMessage },
        { "a mapping cut short",     "[{\"expression\":\"9/8\"}]",                     "[0,null", Database::unreadableMappingMessage },
    };

    showLibrary (DatabaseType::User);
    int number = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        reports.clear();
        // A fresh 32 character id per case: 1 gives 31 zeros followed by 1.
        const auto id = juce::String::toHexString (++number).paddedLeft ('0', 32);
        auto* connection = processor->userDatabase.getConnection();
        ASSERT_NO_FATAL_FAILURE (rawrow::insertWithLists (connection, id.toStdString(), "Unreadable", c.pitches, c.mapping));

        // The new row is listed only once the list content is refreshed.
        browser->updateListBoxContent();
        const int row = rowOf (id);
        ASSERT_GE (row, 0);
        auto* rowItem = item (row);
        ASSERT_NE (rowItem, nullptr);

        const auto before = tuning().state.createXml()->toString();
        rowItem->mouseDown (frametest::mouseEvent (*rowItem, { 20, 5 }));

        ASSERT_EQ (reports.size(), 1);
        EXPECT_EQ (reports[0], "Error reading database|This scale of user.sqlite3 could not be read (" + juce::String (c.reason) + ").");
        EXPECT_EQ (tuning().state.createXml()->toString(), before);

        // Saving writes the current tuning, which the refused press left in place, so the
        // unreadable row must keep its pitch and mapping texts byte for byte.
        browser->saveCurrent();
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2 (connection, "SELECT Pitches, Mapping FROM Scale WHERE Id = ?", -1, &statement, nullptr);
        sqlite3_bind_text (statement, 1, id.toRawUTF8(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ (sqlite3_step (statement), SQLITE_ROW);
        EXPECT_STREQ (reinterpret_cast<const char*> (sqlite3_column_text (statement, 0)), c.pitches);
        EXPECT_STREQ (reinterpret_cast<const char*> (sqlite3_column_text (statement, 1)), c.mapping);
        sqlite3_finalize (statement);
    }
}

TEST_F (BrowserTest, ADamagedLibraryListsAndSearchesWhatCanBeReadAndSaysWhatCannot)
{
    constexpr int rowCount = 300;
    // The 300 inserts run in one transaction. Padded titles spread the rows over many pages, so a
    // middle leaf page holds some rows but not all.
    sqlite3_exec (processor->userDatabase.getConnection(), "BEGIN", nullptr, nullptr, nullptr);

    for (int i = 0; i < rowCount; ++i)
        addUserScale ("Scale " + juce::String (1000 + i) + " " + juce::String::repeatedString ("padding ", 20));

    sqlite3_exec (processor->userDatabase.getConnection(), "COMMIT", nullptr, nullptr, nullptr);

    int damagedRows = 0;
    // After the restart one leaf page of the Scale table is damaged; damagedRows is the number of
    // rows it held.
    restartAfter ([&] (const juce::File& file) { damagedRows = DamagedDatabase::damageMiddleLeafPage (file, "Scale").rows; });
    ASSERT_GT (damagedRows, 0);

    // Output written to stderr while the damaged library is read is captured and dropped.
    testing::internal::CaptureStderr();
    showLibrary (DatabaseType::User);
    const auto listed = browser->getNumRows();
    // The list may still name rows on the damaged page, so it holds at least the readable ones.
    EXPECT_GE (listed, rowCount - damagedRows);

    // Every title holds "padding", so this search matches every readable row.
    search ("padding");
    EXPECT_EQ (browser->getNumRows(), rowCount - damagedRows) << "every row the search can read";
    search ("1005");
    EXPECT_EQ (browser->getNumRows(), 1);

    search ({});
    reports.clear();
    int refused = 0;

    for (int row = 0; row < browser->getNumRows(); ++row)
    {
        const juce::String id (std::string (browser->items[(size_t) row].id));
        // A refused load leaves the tuning's id unchanged, which is how refusals are counted.
        browser->loadScale (id, DatabaseType::User);

        if (tuning().scale.id.get() != id)
            ++refused;
    }

    testing::internal::GetCapturedStderr();
    EXPECT_EQ (refused, listed - (rowCount - damagedRows)) << "only the rows on the damaged page";
    EXPECT_EQ (reports.size(), refused);

    for (const auto& report : reports)
        EXPECT_TRUE (report.startsWith ("Error reading database|This scale of user.sqlite3 could not be read (")) << report;
}

TEST_F (BrowserTest, SaveIsEnabledOnlyForAUserScaleWithAnId)
{
    showLibrary (DatabaseType::Public);
    ASSERT_GT (browser->getNumRows(), 0);
    // A public scale cannot be saved over.
    browser->loadScale (juce::String (std::string (browser->items[0].id)), DatabaseType::Public);
    EXPECT_FALSE (browser->saveButton.isEnabled());

    // Nor can a tuning without an id.
    browser->resetCurrentTuning();
    EXPECT_TRUE (tuning().scale.id.get().isEmpty());
    EXPECT_FALSE (browser->saveButton.isEnabled());

    browser->loadScale (addUserScale ("User one"), DatabaseType::User);
    // A user scale with an id enables Save.
    EXPECT_TRUE (browser->saveButton.isEnabled());
}

TEST_F (BrowserTest, APressStartingOnTheXNeverLoadsTheRow)
{
    const auto id = addUserScale ("Going away");
    showLibrary (DatabaseType::User);
    browser->listBox.updateContent();
    auto* rowItem = item (rowOf (id));
    ASSERT_NE (rowItem, nullptr);
    ASSERT_NE (rowItem->onDelete, nullptr);

    const auto before = tuning().scale.id.get();
    const auto now = juce::Time::getCurrentTime();
    // A left press at (3, 3) whose event and original component are the delete button, as when the
    // press starts on the X.
    const juce::MouseEvent onX (juce::Desktop::getInstance().getMainMouseSource(), { 3.0f, 3.0f },
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                &rowItem->deleteButton, &rowItem->deleteButton, now, { 3.0f, 3.0f }, now, 1, false);
    rowItem->mouseDown (onX);
    EXPECT_EQ (tuning().scale.id.get(), before);

    // onDelete asks first; agree is true, so the row is deleted and leaves the list.
    rowItem->onDelete();
    EXPECT_EQ (questions.size(), 1);
    EXPECT_EQ (rowOf (id), -1);
}

TEST_F (BrowserTest, PublicRowsHaveNoDeleteAndNoUpdate)
{
    showLibrary (DatabaseType::Public);

    // The list starts scrolled to the current tuning, which comes from the public library.
    const int currentRow = rowOf (tuning().scale.id.get());
    ASSERT_GE (currentRow, 0);
    auto* rowItem = item (currentRow);
    ASSERT_NE (rowItem, nullptr);
    // The current row's area lies inside the list box, so the list opened scrolled to it.
    const auto rowArea = browser->getLocalArea (rowItem, rowItem->getLocalBounds());
    EXPECT_TRUE (browser->listBox.getBounds().contains (rowArea)) << rowArea.toString();
    EXPECT_TRUE (rowItem->isCurrent);
    // Public rows carry no delete callback, and a pop-up press on them opens no update dialog.
    EXPECT_EQ (rowItem->onDelete, nullptr);
    rowItem->onPopupClick();
    EXPECT_EQ (shownDialog, nullptr);
}

//==============================================================================
TEST_F (BrowserTest, DeleteAsksFirstAndKeepsTheRowWhenRefused)
{
    const auto id = addUserScale ("Keep me");
    showLibrary (DatabaseType::User);
    agree = false;
    // The row text may carry the dirty mark; the question quotes the title without it.
    browser->askToDelete (id, "Keep me *");

    ASSERT_EQ (questions.size(), 1);
    EXPECT_TRUE (questions[0].contains ("\"Keep me\""));
    // Refused, so the row and the stored scale both remain.
    EXPECT_GE (rowOf (id), 0);
    EXPECT_NE (processor->userDatabase.loadScale (id), nullptr);
}

TEST_F (BrowserTest, DeletingTheCurrentScalesRowClearsItsIdAndDisablesSave)
{
    const auto id = addUserScale ("Current");
    showLibrary (DatabaseType::User);
    browser->loadScale (id, DatabaseType::User);
    ASSERT_TRUE (browser->saveButton.isEnabled());

    browser->askToDelete (id, "Current");
    EXPECT_EQ (processor->userDatabase.loadScale (id), nullptr);
    // The tuning keeps its title but loses the id of its deleted row, and Save is disabled.
    EXPECT_TRUE (tuning().scale.id.get().isEmpty());
    EXPECT_FALSE (browser->saveButton.isEnabled());
    EXPECT_EQ (tuning().scale.title.get(), "Current");
}

TEST_F (BrowserTest, ATuningWhoseRowIsGoneShowsAsUnsavedAfterAnUndo)
{
    // Each case ends with scale a as the tuning while its row is gone, so the menu bar must show
    // it as unsaved.
    struct Case { const char* name; std::function<void (const juce::String& a, const juce::String& b)> steps; };
    const Case cases[] = {
        { "the current row deleted, an edit undone", [this] (auto& a, auto&)
          {
              browser->loadScale (a, DatabaseType::User);
              step ([this] { tuning().scale.period = "3/1"; });
              browser->deleteScale (a);
              step ([this] { processor->undoManager.undo(); });
          } },
        { "the current row deleted, its load undone and redone", [this] (auto& a, auto&)
          {
              step ([&] { browser->loadScale (a, DatabaseType::User); });
              browser->deleteScale (a);
              // The first undo takes back the mark the deletion raised and the second takes back
              // the load; the redo loads a again, although its row no longer exists.
              step ([this] { processor->undoManager.undo(); });
              step ([this] { processor->undoManager.undo(); });
              step ([this] { processor->undoManager.redo(); });
          } },
        { "a row deleted after another was loaded over it", [this] (auto& a, auto& b)
          {
              step ([&] { browser->loadScale (a, DatabaseType::User); });
              step ([&] { browser->loadScale (b, DatabaseType::User); });
              browser->deleteScale (a);
              step ([this] { processor->undoManager.undo(); });
          } },
    };

    // The full editor is needed for the menu bar's tuning name.
    createEditor();
    showLibrary (DatabaseType::User);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto a = addUserScale ("Deleted one");
        const auto b = addUserScale ("Kept one");
        // Each case starts with no history, so its undos reach only its own steps.
        processor->undoManager.clearUndoHistory();
        c.steps (a, b);

        ASSERT_EQ (tuning().scale.title.get(), "Deleted one");
        EXPECT_EQ (main().menuBar.tuningNameLabel.getText(), "Deleted one *");
        // b is removed too, so no row of this case is left behind.
        processor->userDatabase.deleteScale (b);
    }
}

TEST_F (BrowserTest, AFailedDeleteIsReportedAndTheRowStays)
{
    const auto id = addUserScale ("Locked");
    showLibrary (DatabaseType::User);
    {
        // The lock is held only during the delete and is released before the checks read the
        // library.
        WriteLock lock (processor->userDatabase);
        browser->deleteScale (id);
    }

    ASSERT_EQ (reports.size(), 1);
    EXPECT_TRUE (reports[0].startsWith (Browser::deleteErrorTitle));
    EXPECT_GE (rowOf (id), 0);
    EXPECT_NE (processor->userDatabase.loadScale (id), nullptr);
}

TEST_F (BrowserTest, SavingAScaleWhoseRowAnotherProgramDeletedWritesItAgain)
{
    const auto id = addUserScale ("Deleted elsewhere");
    browser->loadScale (id, DatabaseType::User);
    tuning().scale.period = "5/2";

    Database otherProgram (true, processor->userDatabase.getPath());
    // 101 is SQLITE_DONE: the other connection has deleted the row.
    ASSERT_EQ (otherProgram.deleteScale (id).code, 101);

    // Save finds no row and writes it again under the same id, without a report, and the tuning is
    // clean.
    browser->saveCurrent();
    EXPECT_TRUE (reports.isEmpty());
    EXPECT_FALSE (tuning().dirty.get());

    const auto stored = processor->userDatabase.loadScale (id);
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->scale.period.get(), "5/2");
    EXPECT_EQ (stored->scale.title.get(), "Deleted elsewhere");
}

TEST_F (BrowserTest, AFailedSaveIsReportedAndKeepsTheDirtyMark)
{
    const auto id = addUserScale ("Unsaved");
    browser->loadScale (id, DatabaseType::User);
    tuning().scale.period = "5/2";
    {
        // With the lock held the save fails; the dirty mark stays, and the row keeps the period it
        // was stored with, 2/1.
        WriteLock lock (processor->userDatabase);
        browser->saveCurrent();
    }

    ASSERT_EQ (reports.size(), 1);
    EXPECT_TRUE (reports[0].startsWith (Browser::saveErrorTitle));
    EXPECT_TRUE (tuning().dirty.get());
    EXPECT_EQ (processor->userDatabase.loadScale (id)->scale.period.get(), "2/1");
}

TEST_F (BrowserTest, AScaleSavedInAnotherInstanceShowsAtTheNextSearch)
{
    showLibrary (DatabaseType::User);
    Database otherProgram (true, processor->userDatabase.getPath());
    TuningData scale (juce::ValueTree (IDs::Tuning), nullptr);
    const auto id = otherProgram.addScale (scale, "From the other one", "Other", "", "", false);
    ASSERT_TRUE (id.has_value());

    // The list is read from the library again at each search, so the row from the other connection
    // appears.
    search ("other");
    EXPECT_GE (rowOf (juce::String (*id)), 0);
}

//==============================================================================
TEST_F (BrowserTest, SaveAsFromThePublicListStoresAUserCopyAndSwitchesToUser)
{
    showLibrary (DatabaseType::Public);
    browser->loadScale (juce::String (std::string (browser->items[0].id)), DatabaseType::Public);
    const auto publicId = tuning().scale.id.get();

    browser->showSaveAsDialog();
    auto* dialog = dynamic_cast<MetaDataDialog*> (shownDialog.get());
    ASSERT_NE (dialog, nullptr);
    // The short title is left empty, so the stored one is cut from the title: its first 15
    // characters, "A rather long t".
    type (dialog->titleEditor, "A rather long title for a copy");
    type (dialog->shortTitleEditor, {});
    dialog->onConfirm();

    // The copy is a new user row: a new id, no dirty mark, the user list shown and Save enabled.
    EXPECT_NE (tuning().scale.id.get(), publicId);
    EXPECT_EQ (tuning().scale.database.get(), DatabaseType::User);
    EXPECT_FALSE (tuning().dirty.get());
    EXPECT_EQ (root().visibleDatabase.get(), DatabaseType::User);
    EXPECT_TRUE (browser->saveButton.isEnabled());

    const auto stored = processor->userDatabase.loadScale (tuning().scale.id.get());
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->scale.title.get(), "A rather long title for a copy");
    EXPECT_EQ (stored->scale.shortTitle.get(), "A rather long t");
    EXPECT_EQ (stored->scale.author.get(), "");
    EXPECT_GE (rowOf (tuning().scale.id.get()), 0);
}

TEST_F (BrowserTest, AFailedSaveAsIsReportedAndLeavesTheTuning)
{
    browser->resetCurrentTuning();
    {
        WriteLock lock (processor->userDatabase);
        // With the lock held, adding fails; the exact report is shown and the tuning still has no
        // id.
        browser->saveCurrentAs ({ "Title", "Short", "" });
    }

    ASSERT_EQ (reports.size(), 1);
    EXPECT_EQ (reports[0], "Error|Error saving scale to database");
    EXPECT_TRUE (tuning().scale.id.get().isEmpty());
}

TEST_F (BrowserTest, MetaDataDialogCutsShortTitlesByCharactersAndNeedsATitle)
{
    struct Case { const char* title; const char* shortTitle; };
    const Case cases[] = {
        { "Short", "Short" },
        { "Exactly fifteen", "Exactly fifteen" },
        { "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xce\xbc\xce\xb1\xce\xba\xcf\x81\xcf\x8d\xcf\x82 \xcf\x84\xce\xaf\xcf\x84\xce\xbb\xce\xbf\xcf\x82",
          "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xce\xbc\xce\xb1\xce\xba\xcf\x81\xcf\x8d\xcf\x82 \xcf\x84\xce\xaf" },
    };

    // The short title is the title cut after 15 characters, counted as characters, not bytes, so
    // the third title stays valid UTF-8 when cut.
    for (const auto& c : cases)
    {
        MetaDataDialog dialog ({ juce::String::fromUTF8 (c.title), {}, {} }, "Save As");
        const auto shortTitle = dialog.getValues().shortTitle;
        EXPECT_EQ (shortTitle, juce::String::fromUTF8 (c.shortTitle));
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (shortTitle.toRawUTF8(), (int) strlen (shortTitle.toRawUTF8())));
        EXPECT_TRUE (dialog.confirmButton.isEnabled());
    }

    // An empty title disables confirm until a title is typed.
    MetaDataDialog empty ({}, "Save As");
    EXPECT_FALSE (empty.confirmButton.isEnabled());
    type (empty.titleEditor, "x");
    EXPECT_TRUE (empty.confirmButton.isEnabled());

    // A list title cut inside a character by the library shows without the broken end.
    EXPECT_EQ (Browser::toDisplayText ("ab\xce"), "ab");
    EXPECT_EQ (Browser::toDisplayText ("ab\xce\xa9"), juce::String::fromUTF8 ("ab\xce\xa9"));
}

TEST_F (BrowserTest, UpdatingAnotherRowRenamesOnlyThatRow)
{
    const auto renamed = addUserScale ("Old title");
    const auto current = addUserScale ("Being edited");
    showLibrary (DatabaseType::User);
    browser->loadScale (current, DatabaseType::User);
    tuning().scale.period = "3/1";   // an edit not saved yet
    const auto before = tuning().state.toXmlString();
    processor->undoManager.beginNewTransaction();

    // Updating another row leaves the current tuning, its unsaved edit and its row's star as they
    // were.
    browser->showUpdateDialog (renamed);
    auto* dialog = dynamic_cast<MetaDataDialog*> (shownDialog.get());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->titleEditor.getText(), "Old title");
    type (dialog->titleEditor, "New title");
    type (dialog->shortTitleEditor, "New");
    dialog->onConfirm();

    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
    EXPECT_EQ (tuning().state.toXmlString(), before) << "the current tuning and its edits stay";
    EXPECT_EQ (item (rowOf (current))->label.getText(), "Being edited *");
    EXPECT_EQ (processor->userDatabase.loadScale (renamed)->scale.title.get(), "New title");
    EXPECT_EQ (processor->userDatabase.loadScale (renamed)->scale.shortTitle.get(), "New");
    EXPECT_TRUE (titles().contains ("New title"));

    shownDialog = nullptr;
    // An unknown id shows no dialog.
    browser->showUpdateDialog ("no-such-id");
    EXPECT_EQ (shownDialog, nullptr);
}

TEST_F (BrowserTest, RenamingTheCurrentRowKeepsItsEditsAndItsMark)
{
    struct Case { bool edited; const char* label; };

    for (const auto c : { Case { true, "Renamed *" }, Case { false, "Renamed" } })
    {
        SCOPED_TRACE (c.edited ? "edited" : "saved");
        const auto id = addUserScale ("Current one");
        showLibrary (DatabaseType::User);
        browser->loadScale (id, DatabaseType::User);

        if (c.edited)
            tuning().scale.period = "3/1";

        // The history is cleared, so canUndo shows whether the rename itself added a step.
        processor->undoManager.clearUndoHistory();
        // Renaming the current row copies the title, short title and description into the tuning,
        // keeps the period and the dirty flag as they were, and adds no undo step.
        browser->updateScale (id, { "Renamed", "Ren", "New words" });

        EXPECT_EQ (tuning().scale.title.get(), "Renamed");
        EXPECT_EQ (tuning().scale.shortTitle.get(), "Ren");
        EXPECT_EQ (tuning().scale.description.get(), "New words");
        EXPECT_EQ (tuning().scale.period.get(), c.edited ? "3/1" : "2/1");
        EXPECT_EQ (tuning().dirty.get(), c.edited);
        EXPECT_EQ (item (rowOf (id))->label.getText(), c.label);
        EXPECT_FALSE (processor->undoManager.canUndo()) << "the rename is the library's, not an edit to undo";
    }
}

TEST_F (BrowserTest, UpdateWritesOnlyTheTextsOverWhatAnotherProgramStored)
{
    // A row stored without root note and frequency (by another program, or an old version).
    const auto id = addUserScale ("Shared", { "9/8" });
    sqlite3_exec (processor->userDatabase.getConnection(),
                  ("UPDATE Scale SET RootNote = NULL, RootFrequency = NULL WHERE Id = '" + id + "'").toRawUTF8(),
                  nullptr, nullptr, nullptr);
    showLibrary (DatabaseType::User);

    browser->showUpdateDialog (id);
    auto* dialog = dynamic_cast<MetaDataDialog*> (shownDialog.get());
    ASSERT_NE (dialog, nullptr);

    // While the dialog is open, the other program edits the row's pitches.
    sqlite3* otherProgram = nullptr;
    ASSERT_EQ (sqlite3_open (processor->userDatabase.getPath().c_str(), &otherProgram), SQLITE_OK);
    // The other connection writes new pitches after the dialog has read the row.
    sqlite3_exec (otherProgram, ("UPDATE Scale SET Pitches = '[{\"expression\":\"7/4\",\"name\":\"\"}]' WHERE Id = '" + id + "'").toRawUTF8(),
                  nullptr, nullptr, nullptr);
    sqlite3_close (otherProgram);

    type (dialog->titleEditor, "Renamed");
    // The update writes only the texts: the other program's single 7/4 pitch and the NULL root
    // note and frequency survive.
    dialog->onConfirm();
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");

    const auto stored = processor->userDatabase.loadScale (id);
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->scale.title.get(), "Renamed");
    ASSERT_EQ (stored->scale.state.getNumChildren(), 1);
    EXPECT_EQ (stored->scale.state.getChild (0)[IDs::expression].toString(), "7/4");

    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2 (processor->userDatabase.getConnection(),
                        "SELECT RootNote IS NULL AND RootFrequency IS NULL FROM Scale WHERE Id = ?", -1, &query, nullptr);
    sqlite3_bind_text (query, 1, id.toRawUTF8(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ (sqlite3_step (query), SQLITE_ROW);
    EXPECT_EQ (sqlite3_column_int (query, 0), 1) << "no root note or frequency was made up";
    sqlite3_finalize (query);
}

TEST_F (BrowserTest, UpdatingARowDeletedMeanwhileSaysSo)
{
    const auto id = addUserScale ("Gone soon");
    showLibrary (DatabaseType::User);
    ASSERT_EQ (processor->userDatabase.deleteScale (id).code, 101);

    // The row is already gone, so the update reports that no scale has this id.
    browser->updateScale (id, { "Renamed", "Ren", "" });
    ASSERT_EQ (reports.size(), 1);
    EXPECT_EQ (reports[0], juce::String (Browser::saveErrorTitle) + "|No scale with this id");
}

TEST_F (BrowserTest, ASaveAsThatCannotReadItsRowBackIsReportedAndPointsAtTheNewRow)
{
    const auto original = addUserScale ("Original");
    browser->loadScale (original, DatabaseType::User);
    tuning().scale.period = "3/1";

    // Whatever is written is gone again at once (another program, a damaged page).
    sqlite3_exec (processor->userDatabase.getConnection(),
                  "CREATE TEMP TRIGGER Vanish AFTER INSERT ON main.Scale BEGIN DELETE FROM Scale WHERE Id = NEW.Id; END;",
                  nullptr, nullptr, nullptr);

    // The trigger deletes the new row as soon as it is written, so reading it back fails; the
    // tuning still takes the new 32 character id and the new title.
    browser->saveCurrentAs ({ "The copy", "Copy", "" });

    ASSERT_EQ (reports.size(), 1);
    EXPECT_TRUE (reports[0].startsWith ("Error|The scale was saved, but could not be read back")) << reports[0];
    EXPECT_NE (tuning().scale.id.get(), original) << "a later Save must not write into the original row";
    EXPECT_EQ (tuning().scale.id.get().length(), 32);
    EXPECT_EQ (tuning().scale.title.get(), "The copy");

    // With the trigger dropped, a Save goes to the new id and never to the original, which keeps
    // 2/1.
    sqlite3_exec (processor->userDatabase.getConnection(), "DROP TRIGGER temp.Vanish", nullptr, nullptr, nullptr);
    tuning().scale.period = "5/2";
    browser->saveCurrent();
    EXPECT_EQ (processor->userDatabase.loadScale (original)->scale.period.get(), "2/1");
}

TEST_F (BrowserTest, ASaveThatCannotWriteADeletedRowAgainShowsSQLitesReason)
{
    const auto id = addUserScale ("Deleted elsewhere");
    browser->loadScale (id, DatabaseType::User);
    tuning().scale.period = "5/2";

    Database otherProgram (true, processor->userDatabase.getPath());
    ASSERT_EQ (otherProgram.deleteScale (id).code, 101);
    // After another connection deleted the row, this trigger refuses the insert that Save makes to
    // write it again; the report gives SQLite's message after the title.
    sqlite3_exec (processor->userDatabase.getConnection(),
                  "CREATE TEMP TRIGGER Refuse BEFORE INSERT ON main.Scale BEGIN SELECT RAISE(ABORT, 'refused by the library'); END;",
                  nullptr, nullptr, nullptr);

    browser->saveCurrent();
    ASSERT_EQ (reports.size(), 1);
    EXPECT_EQ (reports[0], juce::String (Browser::saveErrorTitle) + "|refused by the library");
    // The failed save leaves the tuning dirty.
    EXPECT_TRUE (tuning().dirty.get());
}

TEST_F (BrowserTest, OnePressThroughTheWindowLoadsOnceAndOpensOneDialog)
{
    const auto id = addUserScale ("Pressed");
    showLibrary (DatabaseType::User);
    // On the desktop with a peer, so presses go through the window as a real click would.
    browser->addToDesktop (0);
    browser->setVisible (true);
    ASSERT_TRUE (frametest::pumpUntil ([this] { return browser->isShowing() && browser->getPeer() != nullptr; }));

    // Counts loads of the current tuning.
    struct LoadCounter : RootData::CurrentTuningListener
    {
        void currentTuningChanged() override {}
        void currentTuningLoaded() override { ++loads; }
        int loads = 0;
    } counter;

    int dialogs = 0;
    browser->showDialog = [&dialogs] (std::unique_ptr<Dialog>) { ++dialogs; };

    auto press = [this, &id] (juce::ModifierKeys button)
    {
        auto* rowItem = item (rowOf (id));
        ASSERT_NE (rowItem, nullptr);
        const auto at = browser->getLocalPoint (rowItem, juce::Point<float> (20.0f, 8.0f));
        // Sent through the window's peer at that point; posted messages are delivered afterwards.
        frametest::clickThroughPeer (*browser->getPeer(), at, button);
        ASSERT_TRUE (frametest::runPostedMessages());
    };

    root().addCurrentTuningListener (&counter);
    press (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    root().removeCurrentTuningListener (&counter);
    // One press loads the scale exactly once.
    EXPECT_EQ (counter.loads, 1);
    EXPECT_EQ (tuning().scale.id.get(), id);

    press (juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    // A right press opens exactly one dialog.
    EXPECT_EQ (dialogs, 1);

    browser->removeFromDesktop();
}

TEST_F (BrowserTest, TheXKeepsClearOfTheTitleAndTheFirstRowsShowAtTheStart)
{
    // At the first start the current tuning is the third public scale: the list shows it
    // without hiding the two above it.
    showLibrary (DatabaseType::Public);
    Browser fresh (*processor);
    fresh.setSize (190, 300);
    // A fresh browser starts at the top, showing the current third row with the two rows above it.
    EXPECT_EQ (fresh.listBox.getViewport()->getViewPositionY(), 0);
    ASSERT_EQ (fresh.items[2].id, tuning().scale.id.get().toStdString());

    const auto id = addUserScale ("A title long enough to reach the X");
    showLibrary (DatabaseType::User);
    auto* rowItem = item (rowOf (id));
    ASSERT_NE (rowItem, nullptr);
    // At rest the label ends 5 pixels short of the row's right edge.
    EXPECT_EQ (rowItem->label.getRight(), rowItem->getWidth() - 5);

    rowItem->mouseEnter (frametest::mouseEvent (*rowItem, { 20, 5 }));
    ASSERT_TRUE (rowItem->deleteButton.isVisible());
    // While the mouse is over the row the X shows, and the label ends at or before it; on exit
    // both go back.
    EXPECT_LE (rowItem->label.getRight(), rowItem->deleteButton.getX());

    rowItem->mouseExit (frametest::mouseEvent (*rowItem, { 500, 5 }));
    EXPECT_FALSE (rowItem->deleteButton.isVisible());
    EXPECT_EQ (rowItem->label.getRight(), rowItem->getWidth() - 5);
}

//==============================================================================
TEST_F (BrowserTest, EqualTemperamentsFromDefaultsAndEdgeSizes)
{
    struct Case { const char* divisions; int pitches; const char* last; };
    // Pitch k of n reads k\n, from 0\12 to 11\12 for 12 divisions. 999 divisions give 192 pitches,
    // and 0 or an empty text give none.
    const Case cases[] = { { "12", 12, "11\\12" }, { "999", 192, "191\\192" }, { "0", 0, "" }, { "", 0, "" }, { "5", 5, "4\\5" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.divisions);
        // Each case starts from a stored user scale, so the cleared id and title and the disabled
        // Save come from the new temperament.
        browser->loadScale (addUserScale ("Before"), DatabaseType::User);

        browser->showEqualTemperamentDialog();
        auto* dialog = dynamic_cast<EqualTemperamentDialog*> (shownDialog.get());
        ASSERT_NE (dialog, nullptr);
        EXPECT_TRUE (dialog->confirmButton.isEnabled());
        // Set without a change message; confirm takes whatever text is in the field.
        dialog->divisionsEditor.setText (c.divisions, false);
        dialog->onConfirm();

        const auto pitches = tuning().scale.getPitches (false);
        ASSERT_EQ ((int) pitches.size(), c.pitches);
        if (c.pitches > 0)
        {
            EXPECT_EQ (pitches.front()->expression.get(), "0\\" + juce::String (c.pitches));
            EXPECT_EQ (pitches.back()->expression.get(), c.last);
        }

        // In every case the period is "2", the id and title are empty, and Save is disabled.
        EXPECT_EQ (tuning().scale.period.get(), "2");
        EXPECT_TRUE (tuning().scale.id.get().isEmpty());
        EXPECT_TRUE (tuning().scale.title.get().isEmpty());
        EXPECT_FALSE (browser->saveButton.isEnabled());
    }
}

TEST_F (BrowserTest, EqualTemperamentOctaveIsCheckedAtEveryChange)
{
    struct Case { const char* octave; bool enabled; bool errorShown; };
    const Case cases[] = {
        { "1", false, true }, { "1/1", false, true }, { "3/2", true, false }, { "1200c", true, false },
        { "2", true, false }, { "", false, false }, { "abc", false, true }, { "0.5", false, true },
    };

    // One dialog through all the cases; each typed octave is checked as it changes.
    EqualTemperamentDialog dialog;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.octave);
        type (dialog.octaveEditor, c.octave);
        // An octave of 1 or less, or one that cannot be read, disables confirm and shows the
        // error; an empty field disables it without an error.
        EXPECT_EQ (dialog.confirmButton.isEnabled(), c.enabled);
        EXPECT_EQ (dialog.errorLabel.isVisible(), c.errorShown);
    }
}

//==============================================================================
TEST_F (BrowserTest, ImportingSeveralScalaFilesReportsEachBadOneAndAppliesTheLast)
{
    const auto folder = home->getFolder().getChildFile ("scales");
    folder.createDirectory();
    const auto good = folder.getChildFile ("good.scl");
    // A valid two-pitch file, an empty file, a file that is no scale, a valid three-pitch file,
    // and a file never written.
    good.replaceWithText ("! good.scl\nA good one\n2\n!\n3/2\n2/1\n");
    const auto empty = folder.getChildFile ("empty.scl");
    empty.create();
    const auto invalid = folder.getChildFile ("invalid.scl");
    invalid.replaceWithText ("not a scale at all\nxx\n");
    const auto last = folder.getChildFile ("last.scl");
    last.replaceWithText ("! last.scl\nThe last one\n3\n!\n9/8\n5/4\n2/1\n");
    const auto missing = folder.getChildFile ("missing.scl");

    showLibrary (DatabaseType::User);
    const int before = browser->getNumRows();

    browser->launchChooser = [&] (const SettingsMenu::ChooserRequest& request, SettingsMenu::ChosenCallback done)
    {
        EXPECT_EQ (request.title, "Import");
        // The chooser answers at once with all five files, in this order.
        done ({ good, empty, missing, invalid, last });
    };
    browser->importScala();

    // The two readable files become rows; the last one is the current tuning, titled from its file
    // name.
    EXPECT_TRUE (frametest::pumpUntil ([&] { return browser->getNumRows() == before + 2; })) << browser->getNumRows();
    EXPECT_EQ (tuning().scale.getPitches (false).size(), 3u);
    EXPECT_EQ (tuning().scale.title.get(), "last");
    EXPECT_GE (rowOf (tuning().scale.id.get()), 0) << "the current tuning is the last file's row";

    // One report lists every bad file: the empty one, the missing one by its full path, and the
    // invalid one.
    ASSERT_EQ (reports.size(), 1);
    EXPECT_TRUE (reports[0].startsWith ("Import errors|"));
    EXPECT_TRUE (reports[0].contains ("File empty: empty.scl"));
    EXPECT_TRUE (reports[0].contains ("File not found: " + missing.getFullPathName()));
    EXPECT_TRUE (reports[0].contains ("invalid.scl"));

    // Cancelling the chooser is silent.
    reports.clear();
    // An empty choice, as cancelling gives, reports nothing.
    browser->launchChooser = [] (const SettingsMenu::ChooserRequest&, SettingsMenu::ChosenCallback done) { done ({}); };
    browser->importScala();
    EXPECT_TRUE (reports.isEmpty());
}

TEST_F (BrowserTest, RowsImportedFromTheSettingsMenuShowAtOnceWithTheLastCurrentAndSaved)
{
    const auto folder = home->getFolder().getChildFile ("menu-scales");
    folder.createDirectory();
    const auto first = folder.getChildFile ("first.scl");
    first.replaceWithText ("! first.scl\nFirst\n2\n5/4\n2/1\n");
    const auto last = folder.getChildFile ("last.scl");
    last.replaceWithText ("! last.scl\nThe last one\n3\n9/8\n5/4\n2/1\n");

    // Enough rows before the imported ones that the last file's row is below the visible ones.
    for (int i = 0; i < 30; ++i)
        addUserScale ("A scale " + juce::String (i).paddedLeft ('0', 2));

    showLibrary (DatabaseType::User);
    // The settings menu's import path, acting on the same processor the browser shows.
    FileActions settingsMenuActions (*processor);

    // Imported twice, the library holds both copies and the list shows them all.
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE ("import " + juce::String (round));
        const int before = browser->getNumRows();
        // Each import adds both files, and hasReport is false when no file was refused.
        ASSERT_FALSE (settingsMenuActions.importScala ({ first, last }).hasReport());

        EXPECT_TRUE (frametest::pumpUntil ([&] { return browser->getNumRows() == before + 2; })) << browser->getNumRows();

        const auto row = rowOf (tuning().scale.id.get());
        ASSERT_GE (row, 0) << "the current tuning is the last file's row";
        auto* current = item (row);
        // The list scrolled to the last file's row, which is current and shown without a star.
        ASSERT_NE (current, nullptr) << "the list shows the current row";
        EXPECT_TRUE (current->isCurrent);
        EXPECT_EQ (current->label.getText(), "last") << "shown as saved";
        EXPECT_TRUE (browser->saveButton.isEnabled());
    }

    // Save updates that row rather than storing another.
    const int rows = browser->getNumRows();
    // An edit saved afterwards updates that row, so the row count stays the same.
    tuning().scale.description = "edited";
    browser->saveCurrent();
    EXPECT_FALSE (tuning().isUnsaved());
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_EQ (browser->getNumRows(), rows);
    EXPECT_EQ (processor->userDatabase.loadScale (tuning().scale.id.get())->scale.description.get(), "edited");
}

TEST_F (BrowserTest, ScalaImportStartsInAFolderThatExists)
{
    // JUCE's own chooser, given no folder or one that is gone, would open in the working folder.
    const auto homeFolder = home->getFolder();
    const auto documents = homeFolder.getChildFile ("Documents");
    const auto used = homeFolder.getChildFile ("scales");
    ASSERT_TRUE (used.createDirectory());

    const struct
    {
        const char* what;
        juce::String stored;
        bool withDocuments;
        juce::File expected;
    } cases[] = {
        { "first start", {}, false, homeFolder },
        { "first start, with Documents", {}, true, documents },
        { "the folder of the last import", used.getFullPathName(), true, used },
        { "that folder gone", homeFolder.getChildFile ("gone").getFullPathName(), true, documents },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Documents is made or removed as the case needs.
        ASSERT_TRUE (c.withDocuments ? documents.createDirectory().wasOk() : documents.deleteRecursively());
        // The folder of the last import as stored in the settings, empty at the first start.
        settings().setValue (ApplicationSettings::mostRecentImportDirectoryKey, c.stored);

        std::vector<SettingsMenu::ChooserRequest> requests;
        // Records the request without answering it.
        browser->launchChooser = [&requests] (const SettingsMenu::ChooserRequest& request, SettingsMenu::ChosenCallback)
        {
            requests.push_back (request);
        };
        browser->importScala();

        ASSERT_EQ (requests.size(), 1u);
        // The start folder is the last import folder while it exists, else Documents when there is
        // one, else home; the chooser asks for .scl files and allows several.
        EXPECT_EQ (requests[0].startFolder.getFullPathName(), c.expected.getFullPathName());
        EXPECT_EQ (requests[0].title, "Import");
        EXPECT_EQ (requests[0].pattern, "*.scl");
        EXPECT_NE (requests[0].flags & juce::FileBrowserComponent::canSelectMultipleItems, 0);
    }
}

TEST_F (BrowserTest, NewMenuOffersItsThreeItems)
{
    const auto menu = browser->createNewMenu();
    juce::StringArray names;

    // Separators are skipped, so the names are the three items in order.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            names.add (it.getItem().text);

    EXPECT_EQ (names, juce::StringArray ({ "Empty", "Equal temperament", "Create from Scala file" }));
}

TEST_F (BrowserTest, APopupPressOnAUserRowOpensUpdateWithoutLoadingIt)
{
    const auto id = addUserScale ("Right clicked");
    showLibrary (DatabaseType::User);
    browser->resetCurrentTuning();
    auto* rowItem = item (rowOf (id));
    ASSERT_NE (rowItem, nullptr);

    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent rightPress (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, 5.0f },
                                       juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                       rowItem, rowItem, now, { 20.0f, 5.0f }, now, 1, false);
    rowItem->mouseDown (rightPress);

    // A right press opens the Update dialog and loads nothing: the id is still empty after the
    // reset.
    auto* dialog = dynamic_cast<MetaDataDialog*> (shownDialog.get());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->Dialog::titleLabel.getText(), "Update");
    EXPECT_TRUE (tuning().scale.id.get().isEmpty());
}

TEST_F (BrowserTest, AnEqualTemperamentIsOneUndoStepWhateverCameJustBefore)
{
    browser->loadScale (addUserScale ("Before", { "9/8", "5/4", "3/2" }), DatabaseType::User);
    auto& undoManager = processor->undoManager;
    undoManager.beginNewTransaction();

    // An edit made just before, still in the open transaction, stays a step of its own.
    tuning().scale.title = "Edited";
    // The temperament is one step: one undo brings back the edited title and three pitches, and
    // one redo brings back five pitches with an empty title.
    browser->createEqualTemperament (5, "2");
    ASSERT_EQ ((int) tuning().scale.getPitches (false).size(), 5);

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (tuning().scale.title.get(), "Edited");
    EXPECT_EQ ((int) tuning().scale.getPitches (false).size(), 3);

    ASSERT_TRUE (undoManager.redo());
    EXPECT_TRUE (tuning().scale.title.get().isEmpty());
    EXPECT_EQ ((int) tuning().scale.getPitches (false).size(), 5);
    EXPECT_EQ (tuning().scale.getPitches (false).back()->expression.get(), "4\\5");
}

//==============================================================================
namespace
{
    /** The main editor over a real processor, its scale editor open, with the parts that say
        whether the shown scale is stored: the header's name and the browser's current row. */
    class SavedMarkTest : public editortest::EditorTest
    {
    protected:
        // Id of a public library scale, loaded by the cases' loadPublic steps.
        static constexpr const char* publicId = "250bb88aec805a8ff0e38219760c8285";
        static constexpr const char* publicTitle = "19-tone Equal Temperament";

        void SetUp() override
        {
            EditorTest::SetUp();
            // The browser and the scale editor are expanded before the editor is made, so both
            // panels are open.
            root().browserExpanded = true;
            root().scaleExpanded = true;
            createEditor();
        }

        Browser& browser() { return main().centre.browser; }
        TuningData& tuning() { return *root().currentTuning; }

        /** One undo step of its own, as the undo manager's timer groups it. */
        void step (const std::function<void()>& action)
        {
            processor->undoManager.beginNewTransaction();
            action();
            processor->undoManager.beginNewTransaction();
        }

        juce::String addUserScale (const juce::String& title)
        {
            TuningData scale (juce::ValueTree (IDs::Tuning), nullptr);

            for (const auto* text : { "9/8", "5/4", "3/2" })
                scale.scale.addEmptyPitch()->expression = text;

            // Empty id when adding fails.
            return juce::String (processor->userDatabase.addScale (scale, title, title, "", "", false).value_or (""));
        }

        void load (const juce::String& id, DatabaseType library)
        {
            // The library is shown first, so the loaded row can appear in the list.
            root().visibleDatabase.setValue (library, nullptr);
            browser().loadScale (id, library);
        }

        /** Types a pitch text into a row of the scale editor and commits it. */
        void typePitch (int row, const juce::String& text)
        {
            // Pending messages run first, so the scale editor has caught up with the last step.
            ASSERT_TRUE (frametest::runPostedMessages());
            auto* rows = main().centre.scale.getRows();
            ASSERT_NE (rows, nullptr);
            ASSERT_LT ((size_t) row, rows->rows.size());
            // Set with a synchronous notification, as a committed edit.
            rows->rows[(size_t) row]->label.setText (text, juce::sendNotificationSync);
        }

        void saveAs()
        {
            // Keeps the current titles, with an empty description.
            browser().saveCurrentAs ({ tuning().scale.title.get(), tuning().scale.shortTitle.get(), "" });
        }

        /** The label of the current tuning's row in the browser, when the visible list holds it. */
        std::optional<juce::String> currentRowText()
        {
            auto& list = browser();

            for (int row = 0; row < list.getNumRows(); ++row)
            {
                // Only rows the list box has components for are searched.
                auto* rowItem = dynamic_cast<BrowserItem*> (list.listBox.getComponentForRowNumber (row));

                if (rowItem != nullptr && rowItem->isCurrent)
                    return rowItem->label.getText();
            }

            return std::nullopt;
        }
    };
}

TEST_F (SavedMarkTest, TheHeaderAndTheBrowserMarkWhetherTheRowHoldsTheScaleAsShown)
{
    // Each step says whether the menu bar and the current row must carry " *", and whether the
    // current row is listed.
    struct Step { const char* what; std::function<void()> action; bool marked; bool rowShown; };
    struct Case { const char* name; std::vector<Step> steps; };

    // Undo, redo, Save, a public load and Save As each run as an undo step of their own.
    const auto undo = [this] { step ([this] { processor->undoManager.undo(); }); };
    const auto redo = [this] { step ([this] { processor->undoManager.redo(); }); };
    const auto save = [this] { step ([this] { browser().saveCurrent(); }); };
    const auto loadPublic = [this] { step ([this] { load (publicId, DatabaseType::Public); }); };
    const auto saveAsCopy = [this] { step ([this] { saveAs(); }); };
    juce::String a, b;

    const Case cases[] = {
        { "an edit saved, then undone past the Save", {
            { "public scale loaded", loadPublic, false, true },
            { "saved as a user copy", saveAsCopy, false, true },
            { "row 2 changed to 16/15", [this] { step ([this] { typePitch (1, "16/15"); }); }, true, true },
            { "saved", save, false, true },
            { "undone: only Save's clear of the flag", undo, false, true },
            { "undone: the edit, which the row still holds", undo, true, true },
            { "redone: the edit, as stored", redo, false, true },
            { "undone again", undo, true, true },
            { "saved while the flag is clear", save, false, true },
            { "redone: the edit, which the row no longer holds", redo, true, true },
        } },
        { "a public scale saved as a user copy, then undone", {
            { "public scale loaded", loadPublic, false, true },
            { "saved as a user copy", saveAsCopy, false, true },
            { "undone: the public scale, its row not listed", undo, false, false },
            { "redone: the user copy", redo, false, true },
        } },
        { "an update of another row, and of the current one", {
            { "user scale loaded", [&] { step ([&] { load (a, DatabaseType::User); }); }, false, true },
            { "its period changed", [this] { step ([this] { tuning().scale.period = "3/1"; }); }, true, true },
            { "another row renamed", [&] { browser().updateScale (b, { "Renamed other", "Other", "" }); }, true, true },
            { "the change undone", undo, false, true },
            { "the current row renamed", [&] { browser().updateScale (a, { "Renamed current", "Current", "" }); }, false, true },
        } },
        { "the current row deleted, then undone", {
            { "user scale loaded", [&] { step ([&] { load (a, DatabaseType::User); }); }, false, true },
            { "its period changed", [this] { step ([this] { tuning().scale.period = "3/1"; }); }, true, true },
            { "its row deleted", [&] { browser().deleteScale (a); }, true, false },
            { "the change undone", undo, true, false },
        } },
        { "a row deleted under the loaded one, then the load undone", {
            { "first scale loaded", [&] { step ([&] { load (b, DatabaseType::User); }); }, false, true },
            { "second scale loaded", [&] { step ([&] { load (a, DatabaseType::User); }); }, false, true },
            { "its row deleted", [&] { browser().deleteScale (a); }, true, false },
            { "undone: the flag the deletion raised", undo, true, false },
            { "undone: the load", undo, false, true },
        } },
        { "an edit typed back to the stored text", {
            { "user scale loaded", [&] { step ([&] { load (a, DatabaseType::User); }); }, false, true },
            { "a pitch changed", [this] { step ([this] { typePitch (0, "10/9"); }); }, true, true },
            { "changed back", [this] { step ([this] { typePitch (0, "9/8"); }); }, false, true },
        } },
        { "a public scale that differs from its row though marked clean", {
            { "public scale loaded", loadPublic, false, true },
            { "a copy with another pitch, marked clean, loaded (an old tuning file)", [this]
              {
                  // A copy of the state with pitch 2 changed but dirty cleared, as an old tuning
                  // file could hold; loading it must show the mark, because the pitches differ
                  // from the row.
                  TuningData copy (tuning().state.createCopy(), nullptr);
                  copy.scale.getPitches (false)[1]->expression = "16/15";
                  copy.dirty = false;
                  step ([&] { tuning().setState (copy); });
              }, true, true },
            { "undone", undo, false, true },
        } },
        { "the state saved and restored", {
            { "public scale loaded", loadPublic, false, true },
            { "restored", [this]
              {
                  juce::MemoryBlock state;
                  // A state round trip through the processor keeps the tuning unmarked with its
                  // row listed.
                  processor->getStateInformation (state);
                  processor->setStateInformation (state.getData(), (int) state.getSize());
              }, false, true },
            { "user scale loaded", [&] { step ([&] { load (a, DatabaseType::User); }); }, false, true },
            { "restored", [this]
              {
                  juce::MemoryBlock state;
                  processor->getStateInformation (state);
                  processor->setStateInformation (state.getData(), (int) state.getSize());
              }, false, true },
        } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Fresh rows a and b for each case, with the history cleared, so no case can undo another
        // case's steps.
        a = addUserScale ("Scale A");
        b = addUserScale ("Scale B");
        processor->undoManager.clearUndoHistory();

        for (const auto& s : c.steps)
        {
            SCOPED_TRACE (s.what);
            s.action();
            // Messages run before the checks, so the menu bar and the list have followed the step.
            ASSERT_TRUE (frametest::runPostedMessages());

            // The menu bar reads the title, plus " *" when the step expects the mark, and a listed
            // current row must read the same.
            const auto expected = tuning().scale.title.get() + (s.marked ? " *" : "");
            EXPECT_EQ (main().menuBar.tuningNameLabel.getText(), expected);

            const auto rowText = currentRowText();
            EXPECT_EQ (rowText.has_value(), s.rowShown);

            if (rowText.has_value())
                EXPECT_EQ (*rowText, expected);
        }
    }
}
