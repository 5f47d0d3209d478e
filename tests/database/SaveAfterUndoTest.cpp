// A save after undoing or redoing a load writes to the row the shown content came from.

#include "database/Database.h"
#include "model/IDs.h"
#include "model/TuningData.h"

#include <gtest/gtest.h>

namespace
{
    class SaveAfterUndo : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The temporary path is made into a directory, and the database file is created inside
            // it.
            folder = juce::File::createTempFile ("save-after-undo");
            ASSERT_TRUE (folder.createDirectory().wasOk());
            // The first argument is the user flag, and the callback ignores both strings it is
            // given.
            db = std::make_unique<Database> (true, folder.getChildFile ("user.sqlite3").getFullPathName(),
                                             [] (const juce::String&, const juce::String&) {});
            // Each fixture starts with two stored rows whose pitches differ, so a save that lands
            // in the wrong row shows up in either the title or the pitches.
            idA = store ("Scale A", { "9/8", "5/4", "2/1" });
            idB = store ("Scale B", { "7/6", "3/2", "2/1" });
        }

        void TearDown() override
        {
            // The database is released before the folder is deleted, so the file is no longer held
            // open when it goes.
            db = nullptr;
            folder.deleteRecursively();
        }

        // Builds a detached tuning with no undo manager, gives it the title and one pitch per
        // expression, and stores it. A failed add is recorded as a test failure and returns an
        // empty id.
        juce::String store (const char* title, std::initializer_list<const char*> pitches)
        {
            TuningData tuning (juce::ValueTree (IDs::Tuning), nullptr);
            tuning.scale.title = title;

            for (auto* text : pitches)
                tuning.scale.addEmptyPitch()->expression = text;

            const auto id = db->addScale (tuning);
            EXPECT_TRUE (id.has_value());
            return juce::String (id.value_or (""));
        }

        /** Loads the row into the live tuning as the browser does: one undoable step. */
        void load (const juce::String& id)
        {
            const auto loaded = db->loadScale (id);
            ASSERT_NE (loaded, nullptr);
            // The transactions before and after setState wall the load off as one undo step. A
            // single undo() then reverts exactly one load, id included.
            undoManager.beginNewTransaction();
            live.setState (*loaded);
            undoManager.beginNewTransaction();
        }

        juce::String storedTitle (const juce::String& id) const
        {
            const auto row = db->loadScale (id);
            // An id with no row gives an empty title rather than a failure.
            return row != nullptr ? row->scale.title.get() : juce::String();
        }

        juce::StringArray storedPitches (const juce::String& id) const
        {
            juce::StringArray texts;

            if (const auto row = db->loadScale (id))
                for (const auto& pitch : row->scale.getPitches (false))
                    texts.add (pitch->expression.get());

            return texts;
        }

        juce::File folder;
        std::unique_ptr<Database> db;
        juce::String idA, idB;
        // undoManager is declared before live, so it already exists when live is built with a
        // pointer to it, and it is destroyed after live.
        juce::UndoManager undoManager;
        TuningData live { juce::ValueTree (IDs::Tuning), &undoManager };
    };
}

TEST_F (SaveAfterUndo, UndoingALoadSavesToTheRowOfTheContentShown)
{
    load (idA);
    load (idB);
    ASSERT_EQ (live.scale.id.get(), idB);

    // Only the second load is reverted, because load() closed a transaction after each step.
    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (live.scale.title.get(), "Scale A");
    EXPECT_EQ (live.scale.id.get(), idA) << "the id goes back with the content";

    // Save: the content shown is A's, so A's row takes it and B's row stays as it was.
    live.scale.title = "Scale A, saved after the undo";
    EXPECT_EQ (db->updateScale (live).code, SQLITE_DONE);

    // B's row must keep both its title and its pitches, because the update is addressed by the id
    // that the undo restored.
    EXPECT_EQ (storedTitle (idB), "Scale B");
    EXPECT_EQ (storedPitches (idB), juce::StringArray ({ "7/6", "3/2", "2/1" }));
    EXPECT_EQ (storedTitle (idA), "Scale A, saved after the undo");
}

TEST_F (SaveAfterUndo, RedoingALoadBringsItsIdBack)
{
    load (idA);
    load (idB);
    ASSERT_TRUE (undoManager.undo());
    ASSERT_TRUE (undoManager.redo());

    EXPECT_EQ (live.scale.title.get(), "Scale B");
    EXPECT_EQ (live.scale.id.get(), idB);
}

TEST_F (SaveAfterUndo, UndoingTheFirstLoadLeavesNoRowToSaveTo)
{
    // With only one load on the stack, undoing it returns live to its freshly built state, with an
    // empty id.
    load (idA);
    ASSERT_TRUE (undoManager.undo());

    // The content shown came from no row: a save has nothing to overwrite.
    EXPECT_TRUE (live.scale.id.get().isEmpty());
    // Besides not reporting SQLITE_DONE, the failed save must leave A's row untouched.
    EXPECT_NE (db->updateScale (live).code, SQLITE_DONE);
    EXPECT_EQ (storedTitle (idA), "Scale A");
}
