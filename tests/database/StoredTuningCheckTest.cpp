// Whether a tuning is stored as shown, while this and other programs change its library row.

#include "database/StoredTuningCheck.h"
#include "model/IDs.h"
#include "model/TuningData.h"
#include "support/RawLibraryRow.h"

#include <gtest/gtest.h>

namespace
{
    // The fixture holds two databases in a temporary folder: the user library stores one scale,
    // "Stored", with three pitches. live starts out as that row loaded, and check is built over
    // both libraries and a text cache.
    class StoredTuningCheckTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder = juce::File::createTempFile ("stored-tuning-check");
            ASSERT_TRUE (folder.createDirectory().wasOk());
            userLibrary = open ("user.sqlite3");
            publicLibrary = open ("other.sqlite3");
            check = std::make_unique<StoredTuningCheck> (*userLibrary, *publicLibrary, textCache);

            TuningData scale (juce::ValueTree (IDs::Tuning), nullptr);
            scale.scale.title = "Stored";

            for (auto* text : { "9/8", "5/4", "3/2" })
                scale.scale.addEmptyPitch()->expression = text;

            id = juce::String (userLibrary->addScale (scale).value_or (""));
            ASSERT_TRUE (id.isNotEmpty());
            // live takes the stored row's state, so its id and content match the row from the
            // start. The dereference relies on loadScale having found the row.
            live.setState (*userLibrary->loadScale (id));
        }

        void TearDown() override
        {
            // The check is reset first, then the databases it was built on, then the folder.
            check = nullptr;
            userLibrary = nullptr;
            publicLibrary = nullptr;
            folder.deleteRecursively();
        }

        std::unique_ptr<Database> open (const char* name)
        {
            return std::make_unique<Database> (true, folder.getChildFile (name).getFullPathName(),
                                               [] (const juce::String&, const juce::String&) {});
        }

        /** The live tuning with one pitch text changed, as a detached copy. */
        std::unique_ptr<TuningData> copyWithPitch (int index, const char* text)
        {
            // createCopy deep-copies the state tree, so changing a pitch in the copy leaves live
            // as it was.
            auto copy = std::make_unique<TuningData> (live.state.createCopy(), nullptr);
            copy->scale.getPitches (false)[(size_t) index]->expression = text;
            return copy;
        }

        juce::File folder;
        std::unique_ptr<Database> userLibrary, publicLibrary;
        TunerTextCache textCache;
        std::unique_ptr<StoredTuningCheck> check;
        juce::String id;
        TuningData live { juce::ValueTree (IDs::Tuning), nullptr };
    };
}

TEST_F (StoredTuningCheckTest, FollowsWhatAnotherProgramWritesToTheRow)
{
    // Another program with the same library: its changes reach this program through the file only.
    auto otherProgram = open ("user.sqlite3");

    struct Case { const char* what; std::function<void()> change; bool stored; };
    // The cases run in order and each builds on the one before: the row is changed, written back,
    // deleted, then added again with live's own fields and true.
    const Case cases[] = {
        { "nothing changed", [] {}, true },
        { "a pitch of the row changed", [&] { otherProgram->updateScale (*copyWithPitch (1, "16/15")); }, false },
        { "the row written back as shown", [&] { otherProgram->updateScale (live); }, true },
        { "the row deleted", [&] { otherProgram->deleteScale (id); }, false },
        { "the row stored again under its id", [&]
          {
              otherProgram->addScale (live, live.scale.title.get(), live.scale.shortTitle.get(),
                                      live.scale.description.get(), live.scale.author.get(), true);
          }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change();
        EXPECT_EQ (check->isStoredAsShown (live), c.stored);
    }
}

TEST_F (StoredTuningCheckTest, ARowThatCannotBeReadLeavesTheAnswerToTheDirtyFlag)
{
    // A row this program refuses to load (its mapping is no JSON), and a file locked by another.
    const std::string refusedId (32, 'a');
    ASSERT_NO_FATAL_FAILURE (rawrow::insertWithLists (userLibrary->getConnection(), refusedId, "Refused", "[]", "[0,"));

    struct Case { const char* what; juce::String id; bool locked; bool dirty; bool stored; };
    // When the row cannot be read, the answer is the opposite of the dirty flag. With no id, the
    // answer is false even when the tuning is clean.
    const Case cases[] = {
        { "no id, clean", {}, false, false, false },
        { "refused row, clean", juce::String (refusedId), false, false, true },
        { "refused row, dirty", juce::String (refusedId), false, true, false },
        { "locked file, clean", id, true, false, true },
        { "locked file, dirty", id, true, true, false },
        { "the file readable again, dirty but as stored", id, false, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        live.scale.id = c.id;
        live.dirty = c.dirty;

        sqlite3* other = nullptr;

        if (c.locked)
        {
            sqlite3_open (userLibrary->getPath().c_str(), &other);
            // The exclusive transaction on the other connection locks the file, and a busy timeout
            // of 0 makes the library's own reads fail at once instead of waiting.
            sqlite3_exec (other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
            sqlite3_busy_timeout (userLibrary->getConnection(), 0);
        }

        EXPECT_EQ (check->isStoredAsShown (live), c.stored);

        if (other != nullptr)
        {
            // The lock is released after each locked case. The last case, which is dirty but
            // readable, shows that the flag is consulted only when the row cannot be read.
            sqlite3_exec (other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close (other);
        }
    }
}

TEST_F (StoredTuningCheckTest, ComparesWhatASaveWouldWrite)
{
    struct Case { const char* what; std::function<void (TuningData&)> edit; bool stored; };
    const Case cases[] = {
        { "as loaded", [] (TuningData&) {}, true },
        { "a pitch text", [] (TuningData& t) { t.scale.getPitches (false)[0]->expression = "10/9"; }, false },
        { "a pitch name", [] (TuningData& t) { t.scale.getPitches (false)[0]->name = "tone"; }, false },
        { "the period", [] (TuningData& t) { t.scale.period = "3/1"; }, false },
        { "the description", [] (TuningData& t) { t.scale.description = "other"; }, false },
        { "the root note", [] (TuningData& t) { t.rootNote = 61; }, false },
        { "the root frequency", [] (TuningData& t) { t.rootFrequency = 441.0; }, false },
        { "white keys only", [] (TuningData& t) { t.ignoreBlackKeys = true; }, false },
        { "a custom mapping", [] (TuningData& t) { t.mapping.modeEnabled = true; }, false },
        { "the pitches reordered (stored sorted by value)", [] (TuningData& t)
          {
              // The first pitch is moved to the end; the order makes no difference, because the
              // row stores pitches sorted by value.
              t.scale.state.moveChild (0, 2, nullptr);
          }, true },
        { "the pitches given new uuids (not stored)", [] (TuningData& t)
          {
              for (auto& pitch : t.scale.getPitches (false))
                  pitch->uuid = juce::Uuid();
          }, true },
        { "only the dirty flag", [] (TuningData& t) { t.dirty = true; }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every edit starts from a fresh deep copy of live, so the cases do not affect one
        // another.
        TuningData edited (live.state.createCopy(), nullptr);
        c.edit (edited);
        EXPECT_EQ (check->isStoredAsShown (edited), c.stored);
    }
}
