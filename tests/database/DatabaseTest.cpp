// Database: storing, loading, updating, listing and searching tunings, migrations,
// bad files and the rebuilding of the public database.
#include "BinaryData.h"
#include "database/Database.h"
#include "database/PublicDB.h"
#include "model/FileText.h"
#include "model/IDs.h"
#include "model/TuningData.h"
#include "support/DamagedDatabase.h"
#include "support/RawLibraryRow.h"
#include "ui/frame/FrameTestHelpers.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

namespace
{
    // Records what the Database's error reporter was last given and how often it was called. The
    // tests use the count to see that a fault is told exactly once, or not at all.
    struct ReportedError
    {
        juce::String title, message;
        int count = 0;
    };

    /** A tuning on a detached tree, built without undo. */
    struct TestTuning
    {
        // The title is read as UTF-8, so tests can pass multi-byte characters in plain literals.
        // The short title takes its first 10 characters and the description is derived from it.
        // The expressions become pitches in the order given, which is not sorted.
        TestTuning (const char* titleUtf8, std::initializer_list<const char*> expressions = {})
        {
            const auto title = juce::String::fromUTF8 (titleUtf8);
            tuning.scale.title = title;
            tuning.scale.shortTitle = title.substring (0, 10);
            tuning.scale.description = "about " + title;
            for (const auto* expression : expressions)
                addPitch (expression);
        }

        // Returns the pitch so that a test can take its uuid for a key, or set its name, after
        // adding it.
        std::shared_ptr<PitchData> addPitch (const char* expression)
        {
            auto pitch = tuning.scale.addEmptyPitch();
            pitch->expression = juce::String::fromUTF8 (expression);
            return pitch;
        }

        // Each call appends one key at the end of the mapping. A uuid that matches no pitch leaves
        // that key unmapped, which the mapping tests rely on.
        void addKey (const juce::Uuid& pitchUuid)
        {
            juce::ValueTree key (IDs::Key);
            tuning.mapping.state.appendChild (key, nullptr);
            KeyData (key, nullptr).pitchUuid = pitchUuid;
        }

        // Built on a detached tree with no undo manager, so the tests' changes are plain property
        // writes.
        TuningData tuning { juce::ValueTree (IDs::Tuning), nullptr };
    };

    // Follows the order of getPitches (false). After a load this shows the order in which the
    // Database sorted the pitches.
    std::vector<juce::String> expressionsOf (const TuningData& tuning)
    {
        std::vector<juce::String> list;
        for (const auto& pitch : tuning.scale.getPitches (false))
            list.push_back (pitch->expression.get());
        return list;
    }

    // Both codes count as success: a statement that runs to its end returns SQLITE_DONE, others
    // return SQLITE_OK.
    bool isSuccess (const PeladorDB_SQLiteResult& result)
    {
        return result.code == SQLITE_OK || result.code == SQLITE_DONE;
    }

    // The three collections bundled as binary data, read as UTF-8. The rebuild test gathers their
    // ids to compare them with the rows of a rebuilt public database.
    juce::StringArray collectionTexts()
    {
        return { juce::String::fromUTF8 (BinaryData::KelvaraTunings_xml, BinaryData::KelvaraTunings_xmlSize),
                 juce::String::fromUTF8 (BinaryData::QuenbyTunings_xml, BinaryData::QuenbyTunings_xmlSize),
                 juce::String::fromUTF8 (BinaryData::MarrowelTunings_xml, BinaryData::MarrowelTunings_xmlSize) };
    }

    // Keeps the list's order, so comparing the result checks the order of the rows as well as
    // which ones are listed.
    std::vector<std::string> titlesOf (const std::vector<peladordb::ScaleTitle>& scales)
    {
        std::vector<std::string> titles;
        for (const auto& s : scales)
            titles.push_back (s.title);
        return titles;
    }

    // Each test gets a fresh temporary folder, deleted in TearDown, so database files never pass
    // from one test to the next.
    class DatabaseFile : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // createTempFile only picks an unused name; createDirectory then makes it a folder.
            folder = juce::File::createTempFile ("database");
            ASSERT_TRUE (folder.createDirectory().wasOk());
        }

        void TearDown() override { folder.deleteRecursively(); }

        // The first argument picks a user or a public database; the public tests show a public one
        // filling itself from the collections when opened. The reporter writes into this fixture's
        // error, so a Database made here must not outlive the fixture.
        std::unique_ptr<Database> open (bool user = true, const juce::String& name = "user.sqlite3")
        {
            return std::make_unique<Database> (user, folder.getChildFile (name).getFullPathName(),
                                               [this] (const juce::String& title, const juce::String& message)
                                               {
                                                   error.title = title;
                                                   error.message = message;
                                                   ++error.count;
                                               });
        }

        // Reads a stored column through raw SQL, so tests see the text as it is in the file and
        // not what a load makes of it. The statement must take the id as its only parameter and
        // yield one column. Gives an empty string when no row matches or the column is NULL;
        // SQLITE_TRANSIENT makes SQLite copy the id.
        std::string columnText (Database& db, const char* sql, const std::string& id)
        {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2 (db.getConnection(), sql, -1, &statement, nullptr);
            sqlite3_bind_text (statement, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            std::string text;
            if (sqlite3_step (statement) == SQLITE_ROW && sqlite3_column_text (statement, 0) != nullptr)
                text = reinterpret_cast<const char*> (sqlite3_column_text (statement, 0));
            sqlite3_finalize (statement);
            return text;
        }

        juce::File folder;
        ReportedError error;
    };
}

// ---- Storing and loading --------------------------------------------------------------

TEST_F (DatabaseFile, AddedTuningLoadsBackWithSortedPitches)
{
    auto db = open();
    EXPECT_EQ (error.count, 0);

    // A two-byte UTF-8 character in the title checks that non-ASCII text makes the round trip
    // intact.
    TestTuning source ("Just \xc3\xa9tude", { "3/2", "5/4", "2/1", "7\\12" });
    source.tuning.scale.period = "3/1";
    source.tuning.rootFrequency = 261.5;
    source.tuning.rootNote = 61;
    source.tuning.ignoreBlackKeys = true;

    const auto id = db->addScale (source.tuning);
    ASSERT_TRUE (id.has_value());
    // Ids made by addScale are 32 characters long.
    EXPECT_EQ (id->size(), 32u);

    const auto loaded = db->loadScale (*id);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->scale.id.get(), juce::String (*id));
    EXPECT_EQ (loaded->scale.title.get(), juce::String::fromUTF8 ("Just \xc3\xa9tude"));
    EXPECT_EQ (loaded->scale.shortTitle.get(), source.tuning.scale.shortTitle.get());
    EXPECT_EQ (loaded->scale.description.get(), source.tuning.scale.description.get());
    // This addScale call takes no author, so the loaded author is empty.
    EXPECT_EQ (loaded->scale.author.get(), "");
    EXPECT_EQ (loaded->scale.period.get(), "3/1");
    // The database was opened as a user one, and loaded tunings are marked with that type.
    EXPECT_EQ (loaded->scale.database.get(), DatabaseType::User);
    EXPECT_DOUBLE_EQ (loaded->rootFrequency.get(), 261.5);
    EXPECT_EQ (loaded->rootNote.get(), 61);
    EXPECT_TRUE (loaded->ignoreBlackKeys.get());
    EXPECT_FALSE (loaded->mapping.modeEnabled.get());
    // A freshly loaded tuning holds no unsaved change.
    EXPECT_FALSE (loaded->dirty.get());

    // 7\12 of a 3/1 period is about 1.90, between 3/2 and 2/1.
    EXPECT_EQ (expressionsOf (*loaded), (std::vector<juce::String> { "5/4", "3/2", "7\\12", "2/1" }));

    // Every loaded pitch has its own fresh uuid.
    std::set<juce::String> uuids;
    for (const auto& pitch : loaded->scale.getPitches (false))
        uuids.insert (pitch->uuid.get().toString());
    EXPECT_EQ (uuids.size(), 4u);
}

TEST_F (DatabaseFile, AddingTwiceGivesTwoRowsWithDifferentIds)
{
    auto db = open();
    TestTuning source ("Twice", { "9/8" });

    const auto first = db->addScale (source.tuning);
    const auto second = db->addScale (source.tuning);
    ASSERT_TRUE (first && second);
    // Each add makes a new id, even for the very same tuning, so two rows are stored.
    EXPECT_NE (*first, *second);
    EXPECT_EQ (db->getScales ({}).size(), 2u);
}

TEST_F (DatabaseFile, KeepIdStoresUnderTheTuningsIdAndStoresTheAuthor)
{
    auto db = open();
    TestTuning source ("Kept", { "9/8" });
    source.tuning.scale.id = "0123456789abcdef0123456789abcdef";

    // The extended addScale takes title, short title, description and author, which override the
    // tuning's own. With the last flag true the row is stored under the tuning's id.
    const auto kept = db->addScale (source.tuning, "Other title", "Other", "Described", "Quenby", true);
    ASSERT_TRUE (kept);
    EXPECT_EQ (*kept, "0123456789abcdef0123456789abcdef");

    const auto loaded = db->loadScale (*kept);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->scale.title.get(), "Other title");
    EXPECT_EQ (loaded->scale.author.get(), "Quenby");

    // With the flag false a fresh id is made, even though the tuning still holds the kept one.
    const auto fresh = db->addScale (source.tuning, "Fresh", "Fresh", "", "", false);
    ASSERT_TRUE (fresh);
    EXPECT_NE (*fresh, *kept);

    TestTuning noId ("No id");
    // Asked to keep an id the tuning does not have, addScale makes a new 32-character one.
    const auto made = db->addScale (noId.tuning, "No id", "No id", "", "", true);
    ASSERT_TRUE (made);
    EXPECT_EQ (made->size(), 32u);
}

TEST_F (DatabaseFile, CustomMappingIsStoredAsSortedPositions)
{
    auto db = open();
    TestTuning source ("Mapped");
    const auto fifth = source.addPitch ("3/2");
    const auto third = source.addPitch ("5/4");
    source.addPitch ("2/1");

    // Keys: the second smallest pitch, no pitch, the smallest pitch.
    source.tuning.mapping.modeEnabled = true;
    // Sorted by value the pitches go 5/4, 3/2, 2/1. Stored by position, these keys become 1, null
    // (no such pitch) and 0.
    source.addKey (fifth->uuid.get());
    source.addKey (juce::Uuid());
    source.addKey (third->uuid.get());

    const auto id = db->addScale (source.tuning);
    ASSERT_TRUE (id);
    EXPECT_EQ (columnText (*db, "SELECT Mapping FROM Scale WHERE Id = ?", *id), "[1,null,0]");

    const auto loaded = db->loadScale (*id);
    ASSERT_NE (loaded, nullptr);
    EXPECT_TRUE (loaded->mapping.modeEnabled.get());

    const auto pitches = loaded->scale.getPitches (false);
    const auto keys = loaded->mapping.getKeys();
    ASSERT_EQ (pitches.size(), 3u);
    ASSERT_EQ (keys.size(), 3u);
    // Loaded pitches get fresh uuids, so each key is rebuilt from its stored position: key 0 now
    // names the pitch at position 1, the 3/2.
    EXPECT_EQ (keys[0]->pitchUuid.get(), pitches[1]->uuid.get());
    for (const auto& pitch : pitches)
        EXPECT_NE (keys[1]->pitchUuid.get(), pitch->uuid.get());
    EXPECT_EQ (keys[2]->pitchUuid.get(), pitches[0]->uuid.get());
    EXPECT_FALSE (loaded->dirty.get());
}

TEST_F (DatabaseFile, CustomMappingKeysPointAtTheFirstPitchWithTheirUuidAmongEqualValues)
{
    auto db = open();
    TestTuning source ("Equal values");
    const auto third = source.addPitch ("5/4");
    const auto tone = source.addPitch ("9/8");
    const auto sameThird = source.addPitch ("5/4");
    source.addPitch ("3/2")->uuid = third->uuid.get();   // a second pitch with the first one's uuid

    // Stored by value, equal values in tree order: 9/8, 5/4, the second 5/4, 3/2.
    source.tuning.mapping.modeEnabled = true;
    // The 5/4 and the 3/2 share this uuid, but the first of them in sorted order is the 5/4 at
    // position 1. The second 5/4 is at 2 and 9/8 at 0, giving [1,2,0].
    source.addKey (third->uuid.get());
    source.addKey (sameThird->uuid.get());
    source.addKey (tone->uuid.get());

    const auto id = db->addScale (source.tuning);
    ASSERT_TRUE (id);
    EXPECT_EQ (columnText (*db, "SELECT Mapping FROM Scale WHERE Id = ?", *id), "[1,2,0]");
}

TEST_F (DatabaseFile, AutomaticMappingIsStoredAsNull)
{
    auto db = open();
    TestTuning source ("Automatic", { "3/2" });
    const auto id = db->addScale (source.tuning);
    ASSERT_TRUE (id);
    // A mapping with modeEnabled off is stored as the JSON text null, not as a list.
    EXPECT_EQ (columnText (*db, "SELECT Mapping FROM Scale WHERE Id = ?", *id), "null");
}

TEST_F (DatabaseFile, StoredMappingTextsLoadAsTheirMeaningSays)
{
    auto db = open();
    TestTuning source ("Odd mappings", { "5/4", "3/2" });
    const auto id = db->addScale (source.tuning);
    ASSERT_TRUE (id);

    struct Case { const char* text; bool modeEnabled; std::vector<int> keyPitches; }; // -1: unmapped
    // Worked from the cases: null, an empty text or an object mean no custom mapping, while any
    // list turns it on. true, false and 1.9 read as 1, 0 and 1. With two pitches, 2, -1, a quoted
    // "0", null, an object and 1e300 each leave their key unmapped.
    const Case cases[] = {
        { "null", false, {} },
        { "", false, {} },
        { "{\"a\":1}", false, {} },
        { "[]", true, {} },
        { "[1,0]", true, { 1, 0 } },
        { "[true,false,1.9]", true, { 1, 0, 1 } },
        { "[2,-1,\"0\",null,{}]", true, { -1, -1, -1, -1, -1 } },
        { "[1e300]", true, { -1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        sqlite3_stmt* statement = nullptr;
        // The UPDATE has no WHERE, so it rewrites the file's only row. SQLITE_STATIC fits because
        // each text is a literal that outlives the statement.
        sqlite3_prepare_v2 (db->getConnection(), "UPDATE Scale SET Mapping = ?", -1, &statement, nullptr);
        sqlite3_bind_text (statement, 1, c.text, -1, SQLITE_STATIC);
        sqlite3_step (statement);
        sqlite3_finalize (statement);

        const auto loaded = db->loadScale (*id);
        ASSERT_NE (loaded, nullptr);
        EXPECT_EQ (loaded->mapping.modeEnabled.get(), c.modeEnabled);

        const auto pitches = loaded->scale.getPitches (false);
        const auto keys = loaded->mapping.getKeys();
        ASSERT_EQ (keys.size(), c.keyPitches.size());
        for (size_t i = 0; i < keys.size(); ++i)
        {
            const auto uuid = keys[i]->pitchUuid.get();
            const auto found = std::find_if (pitches.begin(), pitches.end(), [&] (const auto& p) { return p->uuid.get() == uuid; });
            // Gives the position of the pitch that the key names, or -1 when it names none, to
            // match the table's notation.
            EXPECT_EQ (found == pitches.end() ? -1 : (int) std::distance (pitches.begin(), found), c.keyPitches[i]);
        }
    }
}

TEST_F (DatabaseFile, MappingLongerThanTheRecordFieldSurvivesUpdateAndLoad)
{
    auto db = open();
    TestTuning source ("Long mapping");
    std::vector<std::shared_ptr<PitchData>> pitches;
    for (int i = 1; i <= 12; ++i)
        pitches.push_back (source.addPitch ((juce::String (i) + "\\12").toRawUTF8()));

    source.tuning.mapping.modeEnabled = true;
    // 128 keys cycle through the 12 pitches, so key k names pitch k % 12 and the JSON runs well
    // past the checked 255 bytes.
    for (int key = 0; key < 128; ++key)
        source.addKey (pitches[(size_t) (key % 12)]->uuid.get());

    const auto id = db->addScale (source.tuning);
    ASSERT_TRUE (id);
    // The id must be set before updateScale, which finds the row by it.
    source.tuning.scale.id = juce::String (*id);

    const auto stored = columnText (*db, "SELECT Mapping FROM Scale WHERE Id = ?", *id);
    EXPECT_GT (stored.size(), 255u);

    // Change one key and store it with an update.
    source.tuning.mapping.getKeys()[5]->pitchUuid = pitches[0]->uuid.get();
    const auto result = db->updateScale (source.tuning);
    EXPECT_EQ (result.code, SQLITE_DONE);

    const auto loaded = db->loadScale (*id);
    ASSERT_NE (loaded, nullptr);
    const auto keys = loaded->mapping.getKeys();
    const auto loadedPitches = loaded->scale.getPitches (false);
    ASSERT_EQ (keys.size(), 128u);
    EXPECT_EQ (keys[5]->pitchUuid.get(), loadedPitches[0]->uuid.get());
    // The i\12 pitches were added in rising order, so sorting leaves them in place and key 127
    // still names pitch 127 % 12 = 7.
    EXPECT_EQ (keys[127]->pitchUuid.get(), loadedPitches[127 % 12]->uuid.get());
}

TEST_F (DatabaseFile, UpdateRewritesTheRow)
{
    auto db = open();
    TestTuning source ("Before", { "9/8", "5/4" });
    const auto id = db->addScale (source.tuning);
    ASSERT_TRUE (id);

    source.tuning.scale.id = juce::String (*id);
    source.tuning.scale.title = "After";
    source.tuning.scale.period = "3/2";
    source.tuning.rootNote = 50;
    // Removing 9/8 and adding 11/8 leaves 5/4 and 11/8, which the load returns in that order of
    // value.
    source.tuning.scale.getPitches (false)[0]->removeFromScale();
    source.addPitch ("11/8");

    const auto result = db->updateScale (source.tuning);
    EXPECT_EQ (result.code, SQLITE_DONE);

    const auto loaded = db->loadScale (*id);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->scale.title.get(), "After");
    EXPECT_EQ (loaded->scale.period.get(), "3/2");
    EXPECT_EQ (loaded->rootNote.get(), 50);
    EXPECT_EQ (expressionsOf (*loaded), (std::vector<juce::String> { "5/4", "11/8" }));
}

TEST_F (DatabaseFile, LongTextsPitchesNamesAndPeriodAreStoredWholeByAddAndUpdate)
{
    auto db = open();

    // Longer than every fixed-width record field of the library.
    const auto title = juce::String::fromUTF8 ((std::string (30, 'a') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9").c_str());
    const auto longThird = "386.313713864834817444387041334747";    // 34 bytes
    const auto longFifth = "701.955000865387456789012345678901234";   // 37 bytes
    const auto longPeriod = "2000000000000000000000001/1000000000000000000000000";
    const auto longName = juce::String::fromUTF8 ("Perfect fifth of the \xc3\xa9tude");

    TestTuning source ("x");
    // Names are stored with their pitches and follow them through sorting; the third pitch has
    // none and loads with an empty name.
    source.addPitch (longFifth)->name = longName;
    source.addPitch ("9/8")->name = "Major second";
    source.addPitch (longThird);
    source.tuning.scale.period = longPeriod;
    source.tuning.scale.description = juce::String::repeatedString ("d", 700);

    auto check = [&] (const std::string& id, const juce::String& expectedTitle)
    {
        const auto loaded = db->loadScale (id);
        ASSERT_NE (loaded, nullptr);
        EXPECT_EQ (loaded->scale.title.get(), expectedTitle);
        EXPECT_EQ (loaded->scale.period.get(), longPeriod);
        EXPECT_EQ (loaded->scale.description.get().length(), 700);
        // The expected order is the stored value order, which puts 9/8 first, then the long third,
        // then the long fifth.
        EXPECT_EQ (expressionsOf (*loaded), (std::vector<juce::String> { "9/8", longThird, longFifth }));

        std::vector<juce::String> names;
        for (const auto& pitch : loaded->scale.getPitches (false))
            names.push_back (pitch->name.get());
        EXPECT_EQ (names, (std::vector<juce::String> { "Major second", "", longName }));
    };

    source.tuning.scale.title = title;
    const auto id = db->addScale (source.tuning);
    ASSERT_TRUE (id);
    check (*id, title);

    source.tuning.scale.id = juce::String (*id);
    // A title of 40 single-byte characters, stored by the update; check then loads it back whole.
    source.tuning.scale.title = juce::String (std::string (40, 'b'));
    EXPECT_EQ (db->updateScale (source.tuning).code, SQLITE_DONE);
    check (*id, juce::String (std::string (40, 'b')));

    // Only the list, a fixed-width record, shortens the title, on a character boundary.
    source.tuning.scale.title = title;
    db->updateScale (source.tuning);
    EXPECT_EQ (columnText (*db, "SELECT Title FROM Scale WHERE Id = ?", *id), title.toStdString());
    // This case and the browser-list test show the list keeping at most 31 bytes of a title.
    // Thirty 'a's plus the two bytes of the first é would make 32, so the é is left out whole and
    // 30 'a's remain.
    EXPECT_EQ (titlesOf (db->getScales ({})), std::vector<std::string> { std::string (30, 'a') });
}

TEST_F (DatabaseFile, UpdateOfARowThatIsGoneFailsAndChangesNothing)
{
    auto db = open();
    TestTuning stored ("Stored");
    const auto storedId = db->addScale (stored.tuning);
    ASSERT_TRUE (storedId);

    // Never saved, and saved but deleted meanwhile (perhaps by the other program).
    TestTuning stranger ("Stranger");
    // An id that no row holds, so this tuning counts as never saved.
    stranger.tuning.scale.id = "ffffffffffffffffffffffffffffffff";
    TestTuning deleted ("Deleted");
    const auto deletedId = db->addScale (deleted.tuning);
    ASSERT_TRUE (deletedId);
    deleted.tuning.scale.id = juce::String (*deletedId);
    // Deleted after its id was noted, so its update looks for a row that has gone.
    db->deleteScale (*deletedId);

    for (auto* tuning : { &stranger.tuning, &deleted.tuning })
    {
        SCOPED_TRACE (tuning->scale.title.get());
        const auto result = db->updateScale (*tuning);
        // A missing row gives the PeladorDB_NoSuchScale code with a message, rather than a success
        // that changed zero rows.
        EXPECT_EQ (result.code, PeladorDB_NoSuchScale);
        EXPECT_STRNE (result.message, "");
    }

    // Neither failed update made a row, so only the first tuning is listed.
    EXPECT_EQ (titlesOf (db->getScales ({})), std::vector<std::string> { "Stored" });

    // An update that changes nothing but finds its row is still a success.
    stored.tuning.scale.id = juce::String (*storedId);
    EXPECT_EQ (db->updateScale (stored.tuning).code, SQLITE_DONE);
}

TEST_F (DatabaseFile, DeletedRowIsGone)
{
    auto db = open();
    TestTuning a ("A"), b ("B");
    const auto idA = db->addScale (a.tuning);
    const auto idB = db->addScale (b.tuning);

    EXPECT_EQ (db->deleteScale (*idA).code, SQLITE_DONE);
    EXPECT_EQ (db->loadScale (*idA), nullptr);

    // The browser deletes through the connection directly.
    PeladorDB_SQLiteResult result;
    // The C function takes its result as an out-parameter and also returns it, so the code can be
    // checked inline.
    EXPECT_EQ (PeladorDB_DeleteScaleByID (&result, db->getConnection(), idB->c_str()).code, SQLITE_DONE);
    EXPECT_TRUE (db->getScales ({}).empty());

    // Deleting an id that no row holds still ends with SQLITE_DONE: a delete of zero rows is not
    // an error.
    EXPECT_EQ (db->deleteScale ("no such id").code, SQLITE_DONE);
    EXPECT_EQ (db->loadScale ("no such id"), nullptr);
}

TEST_F (DatabaseFile, StoredRowIsFoundMissingOrUnreadableAndLeavesTheLastReasonsAlone)
{
    auto db = open();
    TestTuning stored ("Stored", { "5/4", "9/8" });
    const auto id = juce::String (db->addScale (stored.tuning).value_or (""));
    const std::string refusedId (32, 'b');
    // The row has an empty pitch list and a mapping text cut off inside its list, so a load
    // refuses it.
    ASSERT_NO_FATAL_FAILURE (rawrow::insertWithLists (db->getConnection(), refusedId, "Refused", "[]", "[0,"));

    // The reason of the user's last load stays for whoever reports it.
    ASSERT_EQ (db->loadScale (juce::String (refusedId)), nullptr);
    // A refused load leaves its reason in getLastRefusal. The loop below checks that readStoredRow
    // neither replaces that reason nor sets the last error, whatever it finds.
    ASSERT_EQ (db->getLastRefusal(), Database::unreadableMappingMessage);

    using State = Database::StoredRow::State;
    struct Case { const char* what; juce::String id; State state; };
    const Case cases[] = {
        { "a stored row", id, State::found },
        { "no row", "0123456789abcdef0123456789abcdef", State::missing },
        { "a refused row", juce::String (refusedId), State::unreadable },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (db->readStoredRow (c.id).state, c.state);
        EXPECT_EQ (db->getLastRefusal(), Database::unreadableMappingMessage);
        EXPECT_EQ (db->getLastError(), "");
    }

    // Found, it is the row a save of its loaded tuning writes: pitches sorted, roots as loaded.
    const auto row = db->readStoredRow (id).row;
    // readStoredRow gives the same row that makeRow builds from the loaded tuning, so comparing
    // the two tells whether a save would change anything.
    EXPECT_EQ (row, Database::makeRow (*db->loadScale (id)));
    ASSERT_EQ (row.pitches.size(), 2u);
    // The pitches were added as 5/4 then 9/8; the row holds them in value order, 9/8 first.
    EXPECT_EQ (row.pitches[0].expression, "9/8");
}

TEST_F (DatabaseFile, RowsSurviveReopening)
{
    // Nor does a stray rebuild touch them.
    {
        auto db = open();
        TestTuning source ("Kept");
        ASSERT_TRUE (db->addScale (source.tuning));
        // rebuildFromCollections on a user database returns SQLITE_MISUSE and leaves its rows in
        // place.
        EXPECT_EQ (db->rebuildFromCollections().code, SQLITE_MISUSE);
        EXPECT_EQ (titlesOf (db->getScales ({})), std::vector<std::string> { "Kept" });
    }

    std::string id;
    {
        auto db = open();
        TestTuning source ("Persistent", { "7/4" });
        // value_or gives an empty id on a failed add, which then loads nothing, so the check after
        // reopening fails rather than crashing.
        id = db->addScale (source.tuning).value_or ("");
    }

    auto db = open();
    const auto loaded = db->loadScale (id);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->scale.title.get(), "Persistent");
}

// ---- Listing and searching ------------------------------------------------------------

TEST_F (DatabaseFile, EmptySearchListsEveryRowByTitleInByteOrder)
{
    auto db = open();
    for (const auto* title : { "cherry", "Apple", "banana", "Zebra" })
    {
        TestTuning t (title);
        db->addScale (t.tuning);
    }

    // Byte order puts capitals before lower case, so Apple and Zebra come before banana and
    // cherry.
    const std::vector<std::string> expected { "Apple", "Zebra", "banana", "cherry" };
    EXPECT_EQ (titlesOf (db->getScales ({})), expected);
    // A search of nothing but white space lists everything, the same as an empty one.
    EXPECT_EQ (titlesOf (db->getScales ("  \t ")), expected);

    for (const auto& entry : db->getScales ({}))
        EXPECT_EQ (entry.id.size(), 32u);
}

TEST (DatabaseQuery, EveryWordBecomesOneQuotedString)
{
    struct Case { const char* search; const char* query; };
    // Each word is wrapped in double quotes and any quote inside it is doubled, so say "hi" gives
    // "say" and """hi""". Several words are grouped in parentheses; one word stands alone, and no
    // word gives an empty query.
    const Case cases[] = {
        { "13/8", "\"13/8\"" },
        { "major 5/4 third", "(\"major\" \"5/4\" \"third\")" },
        { "1.5", "\"1.5\"" },
        { "it's", "\"it's\"" },
        { "say \"hi\"", "(\"say\" \"\"\"hi\"\"\")" },
        { "  spaced\tout\n", "(\"spaced\" \"out\")" },
        { "7\\12", "\"7\\12\"" },
        { "", "" },
        { " \r\n", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.search);
        EXPECT_EQ (Database::toFullTextQuery (juce::String::fromUTF8 (c.search)), c.query);
    }

    // Pasted text is whatever another program put on the clipboard, which JUCE reads as UTF-8
    // unchecked: bytes that are not UTF-8 are searched for as replacement characters.
    const std::string pasted ("=\xe0\x80\x80" "A b");
    EXPECT_EQ (Database::toFullTextQuery (juce::String::fromUTF8 (pasted.data(), (int) pasted.size())),
               "(\"=\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" "A\" \"b\")");
}

TEST (DatabaseQuery, OnlyTheFirstCharactersOfALongSearchAreSearched)
{
    const auto limit = Database::maxSearchLength;
    // limit - 1 plain characters, so the next character added is the last one the limit allows.
    const auto a = juce::String::repeatedString ("a", limit - 1);
    const auto e = juce::String::fromUTF8 ("\xc3\xa9");     // two bytes in UTF-8

    struct Case { juce::String search; std::string query; };
    const Case cases[] = {
        { a + e + "zzz", "\"" + (a + e).toStdString() + "\"" },      // the last character is kept whole
        { a + "b" + e, "\"" + (a + "b").toStdString() + "\"" },      // the next one is left out whole
        { juce::String::repeatedString ("ab ", 10000), "" },          // 85 words and a part of one, left out
    };

    for (const auto& c : cases)
    {
        const auto query = Database::toFullTextQuery (c.search);

        if (! c.query.empty())
            EXPECT_EQ (query, c.query);

        // Even when cut, the query stays valid UTF-8, with its quotes and doubled quotes at most
        // three bytes per character of the limit.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (query.c_str(), (int) query.size()));
        EXPECT_LE (query.size(), (size_t) (3 * limit));
    }

    const auto words = juce::StringArray::fromTokens (juce::String (Database::toFullTextQuery (cases[2].search)), " ", "");
    // Each word in this case is the same, so the space-separated count shows how many whole words
    // the cut kept.
    EXPECT_EQ (words.size(), limit / 3);
}

TEST_F (DatabaseFile, SearchWithTensOfThousandsOfWordsFindsByTheFirstWords)
{
    auto db = open();
    TestTuning tuning ("Meantone", { "5/4" });
    db->addScale (tuning.tuning);

    // Fifty thousand and one words: only those within the search limit are used, and all of them
    // are meantone.
    const auto search = "meantone " + juce::String::repeatedString ("meantone ", 50000);
    EXPECT_EQ (titlesOf (db->getScales (search)), std::vector<std::string> { "Meantone" });
}

TEST_F (DatabaseFile, SearchFindsUserWordsLiterally)
{
    auto db = open();

    TestTuning equal ("12-tone Equal Temperament", { "1\\12", "7\\12", "2/1" });
    equal.tuning.scale.description = "The piano's tuning, it's everywhere";
    TestTuning hexany ("7-limit Hexany", { "35/32", "5/4" });
    hexany.tuning.scale.description = "Products of 1, 3, 5 and 7";
    TestTuning harmonic ("Harmonic series", { "13/8", "1.5" });
    harmonic.tuning.scale.description = "A \"natural\" scale; 13/8 is its thirteenth";
    TestTuning plain ("Plain", { "9/8" });

    const auto equalId = db->addScale (equal.tuning, "12-tone Equal Temperament", "12TET", equal.tuning.scale.description.get(), "", false);
    db->addScale (hexany.tuning, "7-limit Hexany", "Hexany", hexany.tuning.scale.description.get(), "Marrowel", false);
    db->addScale (harmonic.tuning);
    db->addScale (plain.tuning);
    ASSERT_TRUE (equalId);
    // A word of the row's description followed by its id; since all words must match and ids are
    // not searched, nothing is found.
    const auto wordAndId = "tuning " + *equalId;

    struct Case { const char* search; std::vector<std::string> titles; };
    // Punctuation stays inside its word, letter case is ignored, and every word must be found.
    // Words that full-text search would read as operators or column filters (AND, OR, NOT, *,
    // Title:, -Id:) are matched as plain text; AND finds the Hexany because its description holds
    // "and".
    const Case cases[] = {
        { "12-tone", { "12-tone Equal Temperament" } },
        { "7-limit", { "7-limit Hexany" } },
        { "it's", { "12-tone Equal Temperament" } },
        { "7\\12", { "12-tone Equal Temperament" } },
        { "\"natural\"", { "Harmonic series" } },
        { "13/8", { "Harmonic series" } },
        { "1.5", { "Harmonic series" } },
        { "thirteenth", { "Harmonic series" } },          // description
        { "marrowel", { "7-limit Hexany" } },             // author
        { "HEXANY products", { "7-limit Hexany" } },
        { "\"", {} },
        { "'", {} },
        { "nothing-like-this", {} },
        { "AND", { "7-limit Hexany" } },                  // a word, not an operator
        { "OR NOT *", {} },
        { "Title:Plain", {} },
        { "-Id:", {} },
        { "x'); DROP TABLE Scale; --", {} },
        { equalId->c_str(), {} },                         // ids are not searched
        { wordAndId.c_str(), {} },                        // nor by a second word
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.search);
        // SQLite's failures are logged to stderr, so capturing it shows whether a search made a
        // statement fail even when the list came back right.
        testing::internal::CaptureStderr();
        const auto found = db->getScales (juce::String::fromUTF8 (c.search));
        const auto errors = testing::internal::GetCapturedStderr();

        EXPECT_EQ (titlesOf (found), c.titles);
        EXPECT_EQ (errors.find ("Failed to execute statement"), std::string::npos) << errors;
    }

    // The search that looks like SQL left all four rows in place.
    EXPECT_EQ (db->getScales ({}).size(), 4u);
}

TEST_F (DatabaseFile, SearchOrdersByRelevance)
{
    auto db = open();
    TestTuning once ("Once"), twice ("Twice");
    once.tuning.scale.description = "meantone and other things entirely unrelated to it";
    twice.tuning.scale.description = "meantone meantone";
    db->addScale (once.tuning);
    db->addScale (twice.tuning);

    // Twice holds the word twice in a short description, Once holds it once in a longer one, so
    // Twice ranks first.
    EXPECT_EQ (titlesOf (db->getScales ("meantone")), (std::vector<std::string> { "Twice", "Once" }));
}

// ---- Migrations and bad files ----------------------------------------------------------

TEST_F (DatabaseFile, OldLayoutIsMigratedAndItsRowsStayReadable)
{
    const auto file = folder.getChildFile ("user.sqlite3");
    sqlite3* old = nullptr;
    ASSERT_EQ (sqlite3_open (file.getFullPathName().toRawUTF8(), &old), SQLITE_OK);
    // A table without the Author and WhiteKeysOnly columns, with one row whose mapping is [1,0].
    sqlite3_exec (old,
                  "CREATE TABLE Scale(Id TEXT NOT NULL, Title TEXT, ShortTitle TEXT NOT NULL, Description TEXT, "
                  "Pitches JSON NOT NULL, Period TEXT NOT NULL, RootFrequency NUMBER, RootNote INTEGER, Mapping JSON);"
                  "INSERT INTO Scale VALUES('0000000000000000000000000000000a', 'Old scale', 'Old', 'from an older version',"
                  " '[{\"expression\":\"6/5\"},{\"expression\":\"3/2\"}]', '2/1', 300.0, 57, '[1,0]');",
                  nullptr, nullptr, nullptr);
    sqlite3_close (old);

    testing::internal::CaptureStderr();
    auto db = open();
    const auto log = testing::internal::GetCapturedStderr();
    EXPECT_EQ (error.count, 0);
    // Opening adds each missing column and logs it to stderr, without telling the user of any
    // error.
    EXPECT_NE (log.find ("Added WhiteKeysOnly column to Scale table"), std::string::npos);
    EXPECT_NE (log.find ("Added Author column to Scale table"), std::string::npos);

    const auto loaded = db->loadScale ("0000000000000000000000000000000a");
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->scale.title.get(), "Old scale");
    EXPECT_EQ (loaded->scale.author.get(), "");
    // The added WhiteKeysOnly column gives the old row false.
    EXPECT_FALSE (loaded->ignoreBlackKeys.get());
    EXPECT_EQ (loaded->rootNote.get(), 57);
    EXPECT_DOUBLE_EQ (loaded->rootFrequency.get(), 300.0);
    // The old [1,0] mapping still turns the mode on, with its two keys.
    EXPECT_TRUE (loaded->mapping.modeEnabled.get());
    ASSERT_EQ (loaded->mapping.getKeys().size(), 2u);

    // A word from the old row's description finds it, so the migrated rows are searchable.
    EXPECT_EQ (titlesOf (db->getScales ("older")), std::vector<std::string> { "Old scale" });

    TestTuning added ("Added later", { "5/4" });
    const auto id = db->addScale (added.tuning, "Added later", "Added", "", "Me", false);
    ASSERT_TRUE (id);
    EXPECT_EQ (db->loadScale (*id)->scale.author.get(), "Me");
    // Rows made before and after the migration list together in byte order of title.
    EXPECT_EQ (titlesOf (db->getScales ({})), (std::vector<std::string> { "Added later", "Old scale" }));
}

TEST_F (DatabaseFile, TableWithoutTheMappingColumnGetsItAndItsRowsLoadSaveAndSearch)
{
    // The first layout: no author, no white keys, no mapping.
    const auto file = folder.getChildFile ("user.sqlite3");
    sqlite3* old = nullptr;
    ASSERT_EQ (sqlite3_open (file.getFullPathName().toRawUTF8(), &old), SQLITE_OK);
    ASSERT_EQ (sqlite3_exec (old,
                             "CREATE TABLE Scale(Id TEXT NOT NULL, Title TEXT, ShortTitle TEXT NOT NULL, Description TEXT, "
                             "Pitches JSON NOT NULL, Period TEXT NOT NULL, RootFrequency NUMBER, RootNote INTEGER);"
                             "INSERT INTO Scale VALUES('0000000000000000000000000000000b', 'First scale', 'First', 'from the first version',"
                             " '[{\"expression\":\"9/8\"},{\"expression\":\"3/2\"}]', '2/1', 261.6, 60);",
                             nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close (old);

    testing::internal::CaptureStderr();
    auto db = open();
    const auto log = testing::internal::GetCapturedStderr();
    EXPECT_EQ (error.count, 0) << error.message;
    // A table older still, without a mapping column, gets one too.
    EXPECT_NE (log.find ("Added Mapping column to Scale table"), std::string::npos) << log;

    const auto loaded = db->loadScale ("0000000000000000000000000000000b");
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (expressionsOf (*loaded), (std::vector<juce::String> { "9/8", "3/2" }));
    // The old row has no mapping, so it loads with the mode off.
    EXPECT_FALSE (loaded->mapping.modeEnabled.get());

    EXPECT_EQ (titlesOf (db->getScales ("first")), std::vector<std::string> { "First scale" });

    loaded->scale.description = "saved again";
    // Saving back a migrated row works, so the statements the Database prepares fit the migrated
    // table.
    EXPECT_EQ (db->updateScale (*loaded).code, SQLITE_DONE) << db->getLastError();
    EXPECT_EQ (db->loadScale ("0000000000000000000000000000000b")->scale.description.get(), "saved again");

    TestTuning added ("Added later", { "5/4" });
    EXPECT_TRUE (db->addScale (added.tuning));
    EXPECT_EQ (db->getScales ({}).size(), 2u);
}

TEST_F (DatabaseFile, RowWhoseTextsAreNotStrictUtf8IsListedButRefused)
{
    auto db = open();

    // Written by other software or damaged: each row has one text that is not UTF-8 as this
    // program reads it (Latin-1, a NUL in three bytes, a surrogate, a byte never in UTF-8).
    struct Case { const char* field; std::string columns; };
    const Case cases[] = {
        { "title",           "CAST(X'4ce974e9' AS TEXT), 'Short', '', '', '[]', '2/1', 'null'" },
        { "short title",     "'Title', CAST(X'e974e9' AS TEXT), '', '', '[]', '2/1', 'null'" },
        { "description",     "'Title', 'Short', CAST(X'4d69e86e6f' AS TEXT), '', '[]', '2/1', 'null'" },
        { "author",          "'Title', 'Short', '', CAST(X'eda080' AS TEXT), '[]', '2/1', 'null'" },
        { "pitch",           "'Title', 'Short', '', '', CAST(X'5b7b2265787072657373696f6e223a223de08080' AS TEXT) || '\"}]', '2/1', 'null'" },
        { "pitch name",      "'Title', 'Short', '', '', CAST(X'5b7b2265787072657373696f6e223a22332f32222c226e616d65223a22717569e874227d5d' AS TEXT), '2/1', 'null'" },
        { "period",          "'Title', 'Short', '', '', '[]', CAST(X'3de08080' AS TEXT) || '" + std::string (32, 'A') + "', 'null'" },
        { "period (C0 80)",  "'Title', 'Short', '', '', '[]', CAST(X'3dc080' AS TEXT) || 'AAAA', 'null'" },
        { "period (byte FF)", "'Title', 'Short', '', '', '[]', CAST(X'32ff' AS TEXT), 'null'" },
        { "mapping",         "'Title', 'Short', '', '', '[]', '2/1', CAST(X'5b30e080805d' AS TEXT)" },
    };

    int number = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.field);
        // The case number in hex, padded to 32 characters, gives every row its own valid id.
        const auto id = juce::String::toHexString (++number).paddedLeft ('0', 32);
        ASSERT_NO_FATAL_FAILURE (rawrow::insertWithColumns (db->getConnection(), id.toStdString(), c.columns));

        // Such a row is refused with unreadableTextMessage, while getLastError stays empty because
        // the file itself was readable.
        EXPECT_EQ (db->loadScale (id), nullptr);
        EXPECT_EQ (db->getLastRefusal(), Database::unreadableTextMessage);
        EXPECT_EQ (db->getLastError(), "") << "the file itself could be read";

        const auto listed = db->getScales ({});
        const auto row = std::find_if (listed.begin(), listed.end(), [&] (const auto& entry) { return entry.id == id.toStdString(); });
        ASSERT_NE (row, listed.end()) << "the row is still listed, so that it can be deleted";
        // The list shows only valid UTF-8, even for a row whose stored texts are not.
        EXPECT_TRUE (FileText::isValidUtf8 (row->title.data(), row->title.size()));
        EXPECT_TRUE (FileText::isValidUtf8 (row->shortTitle.data(), row->shortTitle.size()));
    }

    // A row keyed by an id that is not text could be neither loaded nor deleted: not listed.
    ASSERT_EQ (sqlite3_exec (db->getConnection(), "INSERT INTO Scale(Id, Title, ShortTitle, Description, Author, Pitches, "
                                                  "Period) VALUES(CAST(X'41e0808042' AS TEXT), 'Odd id', 'Odd', '', '', '[]', '2/1')",
                             nullptr, nullptr, nullptr), SQLITE_OK);
    // The row with the odd id is not listed, so the count stays at one row per case.
    EXPECT_EQ (db->getScales ({}).size(), std::size (cases));

    // What is not UTF-8 shows as the replacement character; nothing is guessed.
    const auto listed = db->getScaleTitles ({});
    ASSERT_EQ (listed.size(), std::size (cases));
    EXPECT_EQ (listed[0].title, "L\xef\xbf\xbdt\xef\xbf\xbd");

    TestTuning good ("Good", { "3/2" });
    const auto goodId = db->addScale (good.tuning);
    ASSERT_TRUE (goodId);
    EXPECT_NE (db->loadScale (juce::String (*goodId)), nullptr);
    // A successful load clears the reason left by the last refused one.
    EXPECT_EQ (db->getLastRefusal(), "");
    // Refusing single rows is not a file error, so the reporter was never called.
    EXPECT_EQ (error.count, 0);
}

TEST_F (DatabaseFile, RowWhoseListsAreNoJsonAtAllIsRefusedAndKeepsItsText)
{
    auto db = open();

    // Valid UTF-8 that the JSON reader refuses: loaded as no pitches (or no mapping), the row
    // would be saved back empty. Valid JSON of another kind still reads as it did: no pitches.
    struct Case { const char* name; const char* pitches; const char* mapping; const char* refusal; size_t pitchCount; };
    const Case cases[] = {
        { "a lone surrogate escape", "[{\"expression\":\"\\ud800\"}]", "null", Database::unreadablePitchesMessage, 0 },
        { "a pitch list cut short",  "[{\"expression\":\"3/2\"},{\"expression\":\"2/", "null", Database::unreadablePitchesMessage, 0 },
        { "words, no JSON",          "3/2 5/4 2/1", "null", Database::unreadablePitchesMessage, 0 },
        { "JSON and then more",      "[{\"expression\":\"3/2\"}] [", "null", Database::unreadablePitchesMessage, 0 },
        { "a mapping cut short",     "[{\"expression\":\"3/2\"}]", "[0,0,nu", Database::unreadableMappingMessage, 0 },
        { "a mapping of words",      "[{\"expression\":\"3/2\"}]", "not json", Database::unreadableMappingMessage, 0 },
        { "JSON that is no list",    "{\"expression\":\"3/2\"}", "null", "", 0 },
        { "an empty pitch list",     "", "", "", 0 },
        { "a whole list",            "[{\"expression\":\"3/2\"},{\"expression\":\"2/1\"}]", "[1,0]", "", 2 },
    };

    int number = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto id = juce::String::toHexString (++number).paddedLeft ('0', 32).toStdString();
        // insertWithLists writes the pitch and mapping texts exactly as given, bypassing addScale.
        ASSERT_NO_FATAL_FAILURE (rawrow::insertWithLists (db->getConnection(), id, "Title", c.pitches, c.mapping));

        const auto loaded = db->loadScale (id);
        EXPECT_EQ (db->getLastRefusal(), c.refusal);
        EXPECT_EQ (db->getLastError(), "") << "the file itself could be read";

        // A refused load gives nothing. The other rows load, and valid JSON that is not a list
        // reads as no pitches.
        if (juce::String (c.refusal).isNotEmpty())
        {
            EXPECT_EQ (loaded, nullptr);
        }
        else
        {
            ASSERT_NE (loaded, nullptr);
            EXPECT_EQ (loaded->scale.getPitches (false).size(), c.pitchCount);
        }

        // A load, refused or not, leaves the stored texts as they were.
        EXPECT_EQ (columnText (*db, "SELECT Pitches FROM Scale WHERE Id = ?", id), c.pitches);
        EXPECT_EQ (columnText (*db, "SELECT Mapping FROM Scale WHERE Id = ?", id), c.mapping);
    }

    EXPECT_EQ (error.count, 0);
}

TEST_F (DatabaseFile, RowWhoseTextHoldsANulIsRefusedRatherThanCutShort)
{
    auto db = open();

    // Other software may store a NUL inside a text; read as a C string the text would end there,
    // and a save would write what is left over the whole.
    struct Case { const char* field; std::string columns; };
    const Case cases[] = {
        { "title",              "CAST(X'41004243' AS TEXT), 'Short', '', '', '[]', '2/1', 'null'" },
        { "short title",        "'Title', CAST(X'41004243' AS TEXT), '', '', '[]', '2/1', 'null'" },
        { "description",        "'Title', 'Short', CAST(X'41004243' AS TEXT), '', '[]', '2/1', 'null'" },
        { "author",             "'Title', 'Short', '', CAST(X'41004243' AS TEXT), '[]', '2/1', 'null'" },
        { "pitches",            "'Title', 'Short', '', '', '[{\"expression\":\"3/2\"}' || CAST(X'00' AS TEXT) || ',{\"expression\":\"5/4\"}]', '2/1', 'null'" },
        { "pitch (escaped)",    "'Title', 'Short', '', '', '[{\"expression\":\"3\\u0000/2\"}]', '2/1', 'null'" },
        { "pitch name (escaped)", "'Title', 'Short', '', '', '[{\"expression\":\"3/2\",\"name\":\"a\\u0000b\"}]', '2/1', 'null'" },
        { "period",             "'Title', 'Short', '', '', '[]', '4' || CAST(X'00' AS TEXT) || '/3', 'null'" },
        { "mapping",            "'Title', 'Short', '', '', '[{\"expression\":\"3/2\"}]', '2/1', '[0' || CAST(X'00' AS TEXT) || ',0]'" },
    };

    int number = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.field);
        const auto id = juce::String::toHexString (++number).paddedLeft ('0', 32);
        ASSERT_NO_FATAL_FAILURE (rawrow::insertWithColumns (db->getConnection(), id.toStdString(), c.columns));

        EXPECT_EQ (db->loadScale (id), nullptr);
        EXPECT_EQ (db->getLastRefusal(), Database::unreadableTextMessage);
        EXPECT_EQ (db->getLastError(), "") << "the file itself could be read";
    }

    // Refused rows are still listed, one per case.
    EXPECT_EQ (db->getScales ({}).size(), std::size (cases)) << "listed, so that they can be deleted";

    // A row keyed by an id with a NUL inside would be loaded or deleted by the part before it.
    TestTuning prefix ("Prefix", { "3/2" });
    prefix.tuning.scale.id = "0123456789abcdef";
    // Stored under its own id through the keep-id flag, this row shares its id's start with the
    // row inserted next.
    ASSERT_TRUE (db->addScale (prefix.tuning, "Prefix", "Prefix", "", "", true));
    ASSERT_EQ (sqlite3_exec (db->getConnection(), "INSERT INTO Scale(Id, Title, ShortTitle, Description, Author, Pitches, "
                                                  "Period) VALUES(CAST(X'30313233343536373839616263646566004142' AS TEXT), "
                                                  "'Id with a NUL', 'Odd', '', '', '[]', '2/1')",
                             nullptr, nullptr, nullptr), SQLITE_OK);

    // Neither the full list nor a search for the odd row's short title shows the row whose id
    // holds a NUL.
    for (const auto& search : { juce::String(), juce::String ("Odd") })
    {
        SCOPED_TRACE (search);
        for (const auto& entry : db->getScales (search))
            EXPECT_NE (entry.title, "Id with a NUL");
    }

    EXPECT_EQ (error.count, 0);
}

TEST_F (DatabaseFile, BrowserListHoldsTheRowsTextsAndOrderOfTheScaleList)
{
    auto db = open();

    for (const auto* title : { "Zeta common", "alpha common", "A title much longer than the list shows, common" })
    {
        TestTuning t (title);
        db->addScale (t.tuning);
    }

    // Written by other software: Latin-1 texts, a row without an id, a title cut inside
    // a UTF-8 sequence by the list's width.
    const auto sql = "INSERT INTO Scale(Id, Title, ShortTitle, Description, Author, Pitches, Period, RootFrequency, RootNote, "
                     "WhiteKeysOnly, Mapping) VALUES "
                     "('0000000000000000000000000000000c', CAST(X'4ce974e9' AS TEXT), CAST(X'e974e9' AS TEXT), 'common', '', '[]', '2/1', -1, -1, 0, 'null'), "
                     "('', 'No id', 'none', 'common', '', '[]', '2/1', -1, -1, 0, 'null'), "
                     "('0000000000000000000000000000000d', '123456789012345678901234567890\xce\xa9', 'short', 'common', '', '[]', '2/1', -1, -1, 0, 'null')";
    ASSERT_EQ (sqlite3_exec (db->getConnection(), sql, nullptr, nullptr, nullptr), SQLITE_OK);

    for (const auto* search : { "", "common", "L\xc3\xa9t\xc3\xa9 common" })
    {
        SCOPED_TRACE (search);
        const auto scales = db->getScales (juce::String::fromUTF8 (search));
        auto titles = db->getScaleTitles (juce::String::fromUTF8 (search));
        // getScaleTitles must match getScales row for row, for an empty search, a plain word and a
        // search holding a non-ASCII title.
        EXPECT_EQ (titles.size(), scales.size());

        // Moved, as the browser takes it: the views stay valid.
        const auto list = std::move (titles);
        ASSERT_EQ (list.size(), scales.size());

        for (size_t i = 0; i < scales.size(); ++i)
        {
            EXPECT_EQ (list[i].id, scales[i].id);
            EXPECT_EQ (list[i].title, scales[i].title);
            EXPECT_EQ (list[i].shortTitle, scales[i].shortTitle);
        }
    }

    // Six rows are stored, but the one with an empty id is not listed, which leaves five.
    EXPECT_EQ (db->getScaleTitles ({}).size(), 5u);
    const auto all = db->getScaleTitles ({});
    // Thirty digits and a two-byte character would take 32 bytes, so the list keeps the 30 digits.
    EXPECT_EQ (all[0].title, "123456789012345678901234567890");
    // The long title cut to 31 single-byte characters.
    EXPECT_EQ (all[1].title, "A title much longer than the li");
    EXPECT_EQ (all[2].title, "L\xef\xbf\xbdt\xef\xbf\xbd");
}

TEST_F (DatabaseFile, DamagedIndexPageStillListsEveryRowAndSaysSoOnce)
{
    constexpr int rowCount = 400;
    {
        auto db = open();
        // One transaction around the 400 adds keeps them from committing one by one.
        sqlite3_exec (db->getConnection(), "BEGIN", nullptr, nullptr, nullptr);

        for (int i = 0; i < rowCount; ++i)
        {
            TestTuning tuning (("A title long enough to fill the index pages quickly, number " + std::to_string (1000 + i)).c_str(), { "3/2" });
            ASSERT_TRUE (db->addScale (tuning.tuning));
        }

        sqlite3_exec (db->getConnection(), "COMMIT", nullptr, nullptr, nullptr);
    }

    const auto file = folder.getChildFile ("user.sqlite3");
    // A positive row count shows that the damaged page of the ScaleTitleOrder index held rows.
    ASSERT_GT (DamagedDatabase::damageMiddleLeafPage (file, "ScaleTitleOrder").rows, 0);

    testing::internal::CaptureStderr();
    auto db = open();
    ASSERT_EQ (error.count, 0) << error.message;

    const auto list = db->listScales ({});
    // listScales returns an error text yet still every row, in title order.
    EXPECT_TRUE (list.error.isNotEmpty());
    EXPECT_EQ (list.scales.size(), (size_t) rowCount);
    EXPECT_TRUE (std::is_sorted (list.scales.begin(), list.scales.end(),
                                 [] (const auto& a, const auto& b) { return a.title < b.title; }));
    EXPECT_EQ (error.count, 0) << "listScales leaves the telling to its caller";

    // The list the browser and the menu bar take says it once, not at every keystroke.
    EXPECT_EQ (db->getScales ({}).size(), (size_t) rowCount);
    EXPECT_EQ (db->getScales ({}).size(), (size_t) rowCount);
    testing::internal::GetCapturedStderr();

    // The error is told once: its message holds the list's error text and names the file.
    EXPECT_EQ (error.count, 1);
    EXPECT_EQ (error.title, "Error reading database");
    EXPECT_TRUE (error.message.contains (list.error)) << error.message;
    EXPECT_TRUE (error.message.contains ("user.sqlite3")) << error.message;
}

TEST_F (DatabaseFile, FailedChangesTellSQLitesReason)
{
    auto db = open();
    TestTuning tuning ("Kept", { "3/2" });
    const auto id = db->addScale (tuning.tuning);
    ASSERT_TRUE (id);
    EXPECT_EQ (db->getLastError(), "");

    // As a file the user may read but not write.
    sqlite3_exec (db->getConnection(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr);

    TestTuning added ("Refused", { "5/4" });
    EXPECT_FALSE (db->addScale (added.tuning));
    // getLastError holds SQLite's own message for the failed write.
    EXPECT_EQ (db->getLastError(), "attempt to write a readonly database");

    EXPECT_NE (db->loadScale (juce::String (*id)), nullptr);
    // A successful load sets the last error back to empty.
    EXPECT_EQ (db->getLastError(), "");

    tuning.tuning.scale.id = juce::String (*id);
    EXPECT_NE (db->updateScale (tuning.tuning).code, SQLITE_DONE);
    EXPECT_EQ (db->getLastError(), "attempt to write a readonly database");
    EXPECT_NE (db->deleteScale (juce::String (*id)).code, SQLITE_DONE);
    EXPECT_EQ (db->getLastError(), "attempt to write a readonly database");
}

TEST_F (DatabaseFile, FileThatIsNotADatabaseIsReportedAndNothingCrashes)
{
    const auto file = folder.getChildFile ("user.sqlite3");
    juce::MemoryBlock garbage;
    // A fixed seed makes the garbage the same on every run.
    juce::Random random (42);
    for (int i = 0; i < 4096; ++i)
        garbage.append (juce::String (random.nextInt()).toRawUTF8(), 4);
    ASSERT_TRUE (file.replaceWithData (garbage.getData(), garbage.getSize()));

    auto db = open();
    // The open failure is told once, with SQLite's message, and getOpenError keeps the same text.
    EXPECT_EQ (error.count, 1);
    EXPECT_EQ (error.title, "Error opening database");
    EXPECT_EQ (error.message, "file is not a database");
    EXPECT_EQ (db->getOpenError(), "file is not a database");

    TestTuning tuning ("Nowhere", { "3/2" });
    EXPECT_TRUE (db->getScales ({}).empty());
    EXPECT_TRUE (db->getScales ("anything").empty());
    EXPECT_EQ (db->loadScale ("0123456789abcdef0123456789abcdef"), nullptr);
    EXPECT_FALSE (db->addScale (tuning.tuning).has_value());
    const auto update = db->updateScale (tuning.tuning);
    // On a file that could not be opened an update fails, with neither success code.
    EXPECT_NE (update.code, SQLITE_OK);
    EXPECT_NE (update.code, SQLITE_DONE);

    // The user's file is left as it was.
    juce::MemoryBlock after;
    file.loadFileAsData (after);
    // The garbage is left byte for byte: opening and the failed calls wrote nothing to the file.
    EXPECT_EQ (after, garbage);
}

TEST_F (DatabaseFile, DamagedDatabaseIsReportedAndLeftAsItWas)
{
    const auto file = folder.getChildFile ("user.sqlite3");
    {
        auto db = open();
        TestTuning tuning ("Precious", { "3/2" });
        ASSERT_TRUE (db->addScale (tuning.tuning));
    }

    // A valid header whose schema page is overwritten.
    juce::MemoryBlock damaged;
    ASSERT_TRUE (file.loadFileAsData (damaged));
    ASSERT_GT (damaged.getSize(), 1024u);
    // Bytes 100 to 1023 are overwritten, leaving SQLite's 100-byte file header whole but breaking
    // the rest of the first page.
    for (size_t i = 100; i < 1024; ++i)
        damaged[i] = (char) (i * 37);
    ASSERT_TRUE (file.replaceWithData (damaged.getData(), damaged.getSize()));

    testing::internal::CaptureStderr();
    auto db = open();
    testing::internal::GetCapturedStderr();

    EXPECT_EQ (error.count, 1);
    EXPECT_EQ (error.title, "Error opening database");
    EXPECT_TRUE (error.message.isNotEmpty());

    TestTuning tuning ("Nowhere", { "3/2" });
    testing::internal::CaptureStderr();
    EXPECT_TRUE (db->getScales ({}).empty());
    EXPECT_TRUE (db->getScales ("Precious").empty());
    EXPECT_FALSE (db->addScale (tuning.tuning).has_value());
    testing::internal::GetCapturedStderr();
    // The database is closed before the file is read again, so anything written on closing would
    // show in the comparison.
    db.reset();

    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (after, damaged);
}

TEST_F (DatabaseFile, UnreachablePathIsReportedAndNothingCrashes)
{
    ASSERT_TRUE (folder.getChildFile ("blocker").replaceWithText ("a file where a folder should be"));

    // The path runs through an ordinary file, so no folder can be made there and no connection
    // opens.
    auto db = open (true, "blocker/user.sqlite3");
    EXPECT_EQ (error.count, 1);
    EXPECT_EQ (error.title, "Error opening database");
    EXPECT_TRUE (error.message.isNotEmpty());
    // Without a connection every later call must fail on its own, as the checks below expect.
    EXPECT_EQ (db->getConnection(), nullptr);

    TestTuning tuning ("Nowhere");
    EXPECT_TRUE (db->getScales ("x").empty());
    EXPECT_EQ (db->loadScale ("x"), nullptr);
    EXPECT_FALSE (db->addScale (tuning.tuning).has_value());
    EXPECT_NE (db->updateScale (tuning.tuning).code, SQLITE_DONE);
    EXPECT_NE (db->deleteScale ("x").code, SQLITE_DONE);
}

TEST_F (DatabaseFile, MissingFoldersAreCreated)
{
    auto db = open (true, "a/b/user.sqlite3");
    EXPECT_EQ (error.count, 0);
    // Both missing folders are made before the file is opened.
    EXPECT_TRUE (folder.getChildFile ("a/b/user.sqlite3").existsAsFile());
    TestTuning tuning ("Deep");
    EXPECT_TRUE (db->addScale (tuning.tuning).has_value());
}

// ---- The public database ------------------------------------------------------------------

TEST_F (DatabaseFile, PublicDatabaseIsRebuiltFromTheCollectionsOncePerProcess)
{
    const auto name = "public.sqlite3";

    // Rows left by an earlier run, or by the other program, are dropped.
    {
        // A user database opened on the public file name leaves a row that the public open must
        // drop.
        auto user = open (true, name);
        TestTuning leftover ("Leftover");
        ASSERT_TRUE (user->addScale (leftover.tuning));
    }

    auto db = open (false, name);
    EXPECT_EQ (error.count, 0);

    const auto scales = db->getScales ({});
    // Rebuilt from the collections: 72 rows, the leftover gone, and every id distinct.
    EXPECT_EQ (scales.size(), 72u);
    const auto titles = titlesOf (scales);
    EXPECT_EQ (std::count (titles.begin(), titles.end(), "Leftover"), 0);
    EXPECT_EQ (std::count (titles.begin(), titles.end(), "12-tone Equal Temperament"), 1);

    std::set<std::string> ids;
    for (const auto& s : scales)
        ids.insert (s.id);
    EXPECT_EQ (ids.size(), 72u);

    // The first collection's ids are those written in it.
    const auto collection = juce::ValueTree::fromXml (juce::String::fromUTF8 (BinaryData::KelvaraTunings_xml, BinaryData::KelvaraTunings_xmlSize));
    ASSERT_EQ (collection.getNumChildren(), 3);
    for (const auto& tuning : collection)
    {
        // The first collection holds 3 tunings, each of which must load under the id written in
        // the XML.
        const auto id = tuning.getChildWithName (IDs::Scale)[IDs::id].toString();
        SCOPED_TRACE (id);
        const auto loaded = db->loadScale (id);
        ASSERT_NE (loaded, nullptr);
        EXPECT_EQ (loaded->scale.database.get(), DatabaseType::Public);
        EXPECT_EQ (loaded->scale.title.get(), tuning.getChildWithName (IDs::Scale)[IDs::title].toString());
        EXPECT_FALSE (loaded->dirty.get());
        EXPECT_EQ (loaded->scale.getPitches (false).size(), (size_t) tuning.getChildWithName (IDs::Scale).getNumChildren());
    }

    // Contributors' scales carry their collection's author.
    for (const auto* author : { "Quenby", "Marrowel" })
    {
        SCOPED_TRACE (author);
        // Searching for the author's name finds that contributor's scales.
        const auto found = db->getScales (author);
        ASSERT_FALSE (found.empty());
        const auto loaded = db->loadScale (found.front().id);
        ASSERT_NE (loaded, nullptr);
        EXPECT_EQ (loaded->scale.author.get(), author);
    }

    // A second public database on the same file neither drops nor re-fills it.
    TestTuning extra ("Extra");
    ASSERT_TRUE (db->addScale (extra.tuning));
    auto second = open (false, name);
    // 73 is the 72 collection rows plus Extra: a second public open in the same process did not
    // rebuild the file.
    EXPECT_EQ (second->getScales ({}).size(), 73u);
}

TEST_F (DatabaseFile, PublicRebuildGivesTheSameRowsEveryTime)
{
    // A fresh file stands for a deleted "public.sqlite3"; rebuilding again stands
    // for the next start.
    auto first = open (false, "one.sqlite3");
    auto second = open (false, "two.sqlite3");
    TestTuning extra ("Extra");
    second->addScale (extra.tuning);
    // The rebuild drops Extra, so both files end with the collections' rows alone.
    EXPECT_TRUE (isSuccess (second->rebuildFromCollections()));

    std::set<std::string> collectionIds;
    for (const auto& xml : collectionTexts())
        for (const auto& tuning : juce::ValueTree::fromXml (xml))
            collectionIds.insert (tuning.getChildWithName (IDs::Scale)[IDs::id].toString().toStdString());
    // The collections' ids are all distinct: 72 of them, one per public row.
    ASSERT_EQ (collectionIds.size(), 72u);

    const auto a = first->getScales ({});
    const auto b = second->getScales ({});
    ASSERT_EQ (a.size(), 72u);
    ASSERT_EQ (b.size(), 72u);

    std::set<std::string> ids;
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Both files list the same ids and titles in the same order, so a rebuild gives the same
        // rows each time.
        EXPECT_EQ (a[i].id, b[i].id);
        EXPECT_EQ (a[i].title, b[i].title);
        ids.insert (a[i].id);
    }

    EXPECT_EQ (ids, collectionIds);
}

TEST_F (DatabaseFile, PublicDatabaseHoldsTheMakersScalesWithTheirExactFields)
{
    auto db = open (false, "public.sqlite3");

    // steps (n) gives 0\12 up to (n - 1)\12, so the 12-tone list starts at its 0\12 pitch.
    auto steps = [] (int count)
    {
        std::vector<juce::String> list;
        for (int i = 0; i < count; ++i)
            list.push_back (juce::String (i) + "\\12");
        return list;
    };

    struct Expected { const char* title; const char* shortTitle; const char* period; std::vector<juce::String> pitches; };
    const Expected scales[] = {
        { "12-tone Equal Temperament", "A440 12TET", "2/1", steps (12) },
        { "7-limit Hexany", "7-limit Hexany", "2", { "35/32", "5/4", "21/16", "3/2", "7/4", "15/8" } },
        { "Pythagorean 12-tone", "Pythagorean 12-", "2",
          { "1", "256/243", "9/8", "32/27", "81/64", "4/3", "729/512", "3/2", "128/81", "27/16", "16/9", "243/128" } },
    };

    const auto listed = db->getScales ({});

    for (const auto& e : scales)
    {
        SCOPED_TRACE (e.title);
        const auto entry = std::find_if (listed.begin(), listed.end(), [&] (const auto& s) { return s.title == e.title; });
        ASSERT_NE (entry, listed.end());

        const auto loaded = db->loadScale (entry->id);
        ASSERT_NE (loaded, nullptr);
        EXPECT_EQ (loaded->scale.shortTitle.get(), e.shortTitle);
        EXPECT_EQ (loaded->scale.period.get(), e.period);
        EXPECT_EQ (loaded->scale.author.get(), "");
        EXPECT_TRUE (loaded->scale.description.get().isNotEmpty());
        EXPECT_EQ (expressionsOf (*loaded), e.pitches);
        EXPECT_EQ (loaded->rootNote.get(), 60);
        // Middle C in 12-tone equal temperament with A at 440 Hz, as the public scales are stored.
        EXPECT_DOUBLE_EQ (loaded->rootFrequency.get(), 261.6255653005986);
        EXPECT_FALSE (loaded->ignoreBlackKeys.get());
        EXPECT_FALSE (loaded->mapping.modeEnabled.get());
        EXPECT_EQ (loaded->scale.database.get(), DatabaseType::Public);
    }
}

TEST_F (DatabaseFile, ImportTakesTheCollectionAuthorAndKeepsIds)
{
    auto db = open();

    const juce::StringArray collections {
        R"(<?xml version="1.0" encoding="UTF-8"?>
<PublicTunings author="Collector">
  <Tuning rootFrequency="300.0" rootNote="62" ignoreBlackKeys="1">
    <Scale database="1" id="11111111111111111111111111111111" title="First" shortTitle="F" description="d" author="Someone else" period="2/1">
      <Pitch uuid="aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" expression="3/2"/>
      <Pitch uuid="bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb" expression="5/4"/>
    </Scale>
    <Mapping modeEnabled="1">
      <Key pitchUuid="aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"/>
      <Key pitchUuid="bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"/>
    </Mapping>
  </Tuning>
  <Tuning>
    <Scale id="22222222222222222222222222222222" title="No mapping node" period="3/1"/>
  </Tuning>
  <NotATuning/>
</PublicTunings>)",
        "this does not parse <<<",
        R"(<PublicTunings><Tuning><Scale id="33333333333333333333333333333333" title="Own author" author="Solo"/></Tuning></PublicTunings>)"
    };

    // The unparsable collection and the NotATuning element are skipped, leaving three tunings from
    // the other two texts.
    publicDB::importTunings (*db, collections);

    const auto titles = titlesOf (db->getScales ({}));
    EXPECT_EQ (titles, (std::vector<std::string> { "First", "No mapping node", "Own author" }));

    const auto first = db->loadScale ("11111111111111111111111111111111");
    ASSERT_NE (first, nullptr);
    // The collection's author attribute overrides the author written on the tuning's own scale.
    EXPECT_EQ (first->scale.author.get(), "Collector");
    EXPECT_EQ (first->rootNote.get(), 62);
    EXPECT_TRUE (first->ignoreBlackKeys.get());
    // Sorted, 5/4 comes before 3/2, so the keys naming 3/2 and then 5/4 are stored as [1,0].
    EXPECT_EQ (columnText (*db, "SELECT Mapping FROM Scale WHERE Id = ?", "11111111111111111111111111111111"), "[1,0]");

    const auto second = db->loadScale ("22222222222222222222222222222222");
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->scale.author.get(), "Collector");
    EXPECT_EQ (second->scale.period.get(), "3/1");

    const auto third = db->loadScale ("33333333333333333333333333333333");
    ASSERT_NE (third, nullptr);
    // A collection without an author keeps the scale's own.
    EXPECT_EQ (third->scale.author.get(), "Solo");
}

//==============================================================================
namespace
{
    /** How many of the process's open files are the file (Linux: the links in /proc/self/fd). */
    int openHandlesOf (const juce::File& file)
    {
        int handles = 0;

        // Each entry of /proc/self/fd is a link to one of the process's open files, so counting
        // the links to this file counts its handles; this works on Linux only.
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/fd"), false, "*",
                                                                juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles))
            if (entry.getFile().getLinkedTarget() == file)
                ++handles;

        return handles;
    }

    struct ChangeCounter : Database::Listener
    {
        // Counts libraryChanged calls; the test resets the count before each case.
        void libraryChanged (Database&) override { ++calls; }
        int calls = 0;
    };
}

TEST_F (DatabaseFile, AddsKeepStoringAroundRefusedAndRolledBackInserts)
{
    auto db = open();
    // ABORT refuses just the one insert. ROLLBACK also ends any open transaction and loses what it
    // held.
    sqlite3_exec (db->getConnection(),
                  "CREATE TRIGGER Refuse BEFORE INSERT ON Scale WHEN NEW.Title = 'refused' "
                  "BEGIN SELECT RAISE(ABORT, 'the row was refused'); END;"
                  "CREATE TRIGGER RollBack BEFORE INSERT ON Scale WHEN NEW.Title = 'full' "
                  "BEGIN SELECT RAISE(ROLLBACK, 'database or disk is full'); END;",
                  nullptr, nullptr, nullptr);

    // Each run of adds, the same statement serving all of them: in a transaction or not, with an
    // insert refused on its own or one that takes the whole transaction with it.
    const struct
    {
        bool inTransaction;
        std::vector<const char*> titles;
        std::vector<std::string> expectedAfter;   // the titles stored once the run is over
    } cases[] = {
        { false, { "a", "refused", "b", "refused", "c" }, { "a", "b", "c" } },
        { true, { "d", "refused", "e" }, { "a", "b", "c", "d", "e" } },
        { true, { "lost", "full", "f" }, { "a", "b", "c", "d", "e", "f" } },
        { false, { "full", "g" }, { "a", "b", "c", "d", "e", "f", "g" } },
    };

    sqlite3_stmt* firstKept = nullptr;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.titles.front()) + (c.inTransaction ? " in a transaction" : ""));

        if (c.inTransaction)
        {
            ASSERT_TRUE (isSuccess (db->beginTransaction()));
        }

        for (const auto* title : c.titles)
        {
            TestTuning tuning (title, { "5/4" });
            const auto id = db->addScale (tuning.tuning);

            // The connection keeps one insert statement, prepared at the first add, for all of them.
            auto* kept = sqlite3_next_stmt (db->getConnection(), nullptr);
            // The first statement seen is remembered, and every later add must use the same one.
            firstKept = firstKept != nullptr ? firstKept : kept;
            EXPECT_NE (kept, nullptr);
            EXPECT_EQ (kept, firstKept) << title;
            // Only one statement exists on the connection.
            EXPECT_EQ (sqlite3_next_stmt (db->getConnection(), kept), nullptr);
            // The statement is reset after every add, refused ones included, so it is never left
            // running.
            EXPECT_FALSE (kept != nullptr && sqlite3_stmt_busy (kept));
            const bool refused = juce::String (title) == "refused" || juce::String (title) == "full";
            EXPECT_EQ (id.has_value(), ! refused) << title;

            if (id.has_value())
            {
                EXPECT_NE (db->loadScale (juce::String (*id)), nullptr) << title;
            }
        }

        // The ROLLBACK may have ended the transaction already, so it is committed only if still
        // open.
        if (db->isInTransaction())
        {
            EXPECT_TRUE (isSuccess (db->endTransaction (true)));
        }

        EXPECT_EQ (titlesOf (db->getScales ({})), c.expectedAfter);
    }

}

TEST_F (DatabaseFile, ClosingLeavesNoHandleOnTheFile)
{
    const auto file = folder.getChildFile ("user.sqlite3");

    {
        auto db = open();
        TestTuning tuning ("Kept", { "3/2" });
        ASSERT_TRUE (db->addScale (tuning.tuning));
        // A second add reuses the kept statement, which closing must then finalize.
        ASSERT_TRUE (db->addScale (tuning.tuning));
        ASSERT_GT (openHandlesOf (file), 0);
    }

    // A statement left unfinalized keeps SQLite from closing the connection: the file would
    // stay open (and its locks held) for the rest of the program.
    EXPECT_EQ (openHandlesOf (file), 0);
}

TEST_F (DatabaseFile, RowChangesThroughTheConnectionAreToldOnceAfterwards)
{
    auto db = open();
    ChangeCounter counter;
    db->addListener (&counter);

    const struct
    {
        const char* what;
        std::function<void (Database&)> change;
        bool told;
    } cases[] = {
        { "adds in a transaction", [] (Database& d)
          {
              d.beginTransaction();
              for (int i = 0; i < 20; ++i)
                  d.addScale (TestTuning ("Added", { "3/2" }).tuning);
              d.endTransaction (true);
          }, true },
        { "plain SQL", [] (Database& d)
          {
              sqlite3_exec (d.getConnection(), "UPDATE Scale SET Title = 'Renamed'", nullptr, nullptr, nullptr);
          }, true },
        { "a delete", [] (Database& d) { d.deleteScale (juce::String (d.getScales ({}).front().id)); }, true },
        { "a listing", [] (Database& d) { d.getScales ({}); d.getScales ("Renamed"); }, false },
        { "a refused add", [] (Database& d)
          {
              sqlite3_exec (d.getConnection(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
              d.addScale (TestTuning ("Refused").tuning);
              sqlite3_exec (d.getConnection(), "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
          }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        counter.calls = 0;
        // getChangeCount moves when rows change, whoever changed them.
        const auto changesBefore = db->getChangeCount();

        c.change (*db);
        // The listener is told later, from the message loop, never during the change.
        EXPECT_EQ (counter.calls, 0) << "told while the change is still being made";
        EXPECT_EQ (db->getChangeCount() != changesBefore, c.told);

        if (c.told)
        {
            // Only a case that changed rows waits for the call; the others must never be told.
            EXPECT_TRUE (frametest::pumpUntil ([&] { return counter.calls > 0; }));
        }

        // Whatever else is waiting in the message loop, the run of changes is told once.
        auto delivered = std::make_shared<bool> (false);   // shared: a late delivery writes into live memory
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        ASSERT_TRUE (frametest::pumpUntil ([&] { return *delivered; }));
        // Twenty adds in one transaction are told once, and a listing or a refused add is not told
        // at all.
        EXPECT_EQ (counter.calls, c.told ? 1 : 0);
    }

    db->removeListener (&counter);
}
