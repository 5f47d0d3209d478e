// Two processes on the same database files at once, as when both editions of the
// program (or two instances) run: one rebuilds the public database over and over
// while the other searches it, and both add, update, delete and search scales of
// the shared user database. Both must succeed throughout, the searching one must
// never see a half-built table, and no save may fail because of what the other
// process did before.
//
// The second process is this test executable itself, running the disabled test
// below with the folder passed in the environment.
#include "database/Database.h"
#include "model/IDs.h"
#include "model/TuningData.h"
#include "support/ChildTestProcess.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdlib>

namespace
{
    constexpr const char* folderVariable = "KELVARA_DATABASE_SHARING_FOLDER";
    constexpr int childRebuilds = 40;

    /** Collects failures as text: the child process has no other way to tell. */
    struct FailureLog
    {
        void check (bool condition, const juce::String& what)
        {
            if (! condition)
                text << what << "\n";
        }

        juce::String text;
    };

    Database::ErrorReporter reporterInto (FailureLog& log)
    {
        return [&log] (const juce::String& title, const juce::String& message) { log.check (false, title + ": " + message); };
    }

    std::unique_ptr<TuningData> makeTuning (const juce::String& title)
    {
        auto tuning = std::make_unique<TuningData> (juce::ValueTree (IDs::Tuning), nullptr);
        tuning->scale.title = title;
        tuning->scale.shortTitle = "Shared";
        tuning->scale.description = "Saved while the other process works";
        tuning->scale.addEmptyPitch()->expression = "3/2";
        tuning->scale.addEmptyPitch()->expression = "5/4";
        return tuning;
    }

    bool isSuccess (const PeladorDB_SQLiteResult& result)
    {
        return result.code == SQLITE_OK || result.code == SQLITE_DONE;
    }

    bool lists (const std::vector<peladordb::ScaleTitle>& scales, const std::string& id)
    {
        return std::any_of (scales.begin(), scales.end(), [&id] (const auto& entry) { return entry.id == id; });
    }

    /** What a user does to the shared library: saves a new scale, saves it again
        changed and loads it; saves another, searches (the search copy now holds it),
        deletes it and searches again. Each row's rowid may be freed and taken again by
        the other process at any step. What failed, or nothing. */
    juce::String saveUpdateDeleteAndSearch (Database& user, const juce::String& title)
    {
        auto tuning = makeTuning (title);
        const auto id = user.addScale (*tuning);
        if (! id)
            return "add failed: " + user.getLastError();

        tuning->scale.id = juce::String (*id);
        tuning->rootNote = 62;
        const auto updated = user.updateScale (*tuning);
        if (! isSuccess (updated))
            return "update failed: " + juce::String::fromUTF8 (updated.message);

        if (user.loadScale (*id) == nullptr)
            return "load failed: " + user.getLastError();

        const auto passing = makeTuning (title + " passing");
        const auto passingId = user.addScale (*passing);
        if (! passingId)
            return "add of the passing scale failed: " + user.getLastError();

        const auto withPassing = user.listScales (title);
        if (withPassing.error.isNotEmpty() || ! lists (withPassing.scales, *id) || ! lists (withPassing.scales, *passingId))
            return "search before the delete failed: " + withPassing.error;

        if (! isSuccess (user.deleteScale (*passingId)))
            return "delete failed: " + user.getLastError();

        const auto withoutPassing = user.listScales (title);
        if (withoutPassing.error.isNotEmpty() || ! lists (withoutPassing.scales, *id) || lists (withoutPassing.scales, *passingId))
            return "search after the delete failed: " + withoutPassing.error;

        return {};
    }
}

// The rebuilding process. Runs only when started by the test below.
TEST (DatabaseSharingChild, DISABLED_RebuildsThePublicDatabaseWhileTheOtherWorks)
{
    const auto* folderPath = std::getenv (folderVariable);
    if (folderPath == nullptr)
        GTEST_SKIP() << "started only by DatabaseSharing";

    const juce::File folder (juce::String::fromUTF8 (folderPath));
    FailureLog log;

    {
        // A fresh start: the constructor rebuilds the public table once, then the
        // rebuild is repeated to keep the other process busy with it.
        Database user (true, folder.getChildFile ("user.sqlite3").getFullPathName(), reporterInto (log));
        Database publicDatabase (false, folder.getChildFile ("public.sqlite3").getFullPathName(), reporterInto (log));

        for (int i = 0; i < childRebuilds && log.text.isEmpty(); ++i)
        {
            const auto result = publicDatabase.rebuildFromCollections();
            log.check (isSuccess (result), "rebuild " + juce::String (i) + ": " + juce::String::fromUTF8 (result.message));
            const auto saved = saveUpdateDeleteAndSearch (user, "Child " + juce::String (i));
            log.check (saved.isEmpty(), "child save " + juce::String (i) + ": " + saved);
        }
    }

    folder.getChildFile ("child-result.txt").replaceWithText (log.text.isEmpty() ? "ok" : log.text);
    EXPECT_TRUE (log.text.isEmpty()) << log.text;
}

TEST (DatabaseSharing, RebuildingInOneProcessWhileAnotherSearchesAndSavesSucceedsInBoth)
{
    const auto folder = juce::File::createTempFile ("sharing");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    FailureLog log;
    int parentSaves = 0, rounds = 0;

    {
        Database user (true, folder.getChildFile ("user.sqlite3").getFullPathName(), reporterInto (log));
        Database publicDatabase (false, folder.getChildFile ("public.sqlite3").getFullPathName(), reporterInto (log));
        ASSERT_EQ (publicDatabase.getScales ({}).size(), 72u);

        ::setenv (folderVariable, folder.getFullPathName().toRawUTF8(), 1);
        juce::ChildProcess child;
        const auto started = startChildTests (child, "DatabaseSharingChild.*");
        ::unsetenv (folderVariable);
        ASSERT_TRUE (started);

        testing::internal::CaptureStderr();
        const auto deadline = juce::Time::getMillisecondCounter() + 120000;

        // ChildProcess keeps the exit code only from the call that first sees the
        // process gone, so isRunning is not asked again once it answered false.
        bool childFinished = false;
        auto pollChild = [&] { return childFinished = childFinished || ! child.isRunning(); };

        while (! pollChild() && juce::Time::getMillisecondCounter() < deadline && log.text.length() < 2000)
        {
            const auto tag = " (round " + juce::String (rounds) + ")";
            log.check (publicDatabase.getScales ({}).size() == 72, "public list not whole" + tag);
            const auto found = publicDatabase.getScales ("Pythagorean");
            log.check (! found.empty() && publicDatabase.loadScale (found.front().id) != nullptr,
                       "public search or load failed" + tag);
            const auto saved = saveUpdateDeleteAndSearch (user, "Parent " + juce::String (rounds));
            log.check (saved.isEmpty(), "parent save: " + saved + tag);
            log.check (! user.getScales ("Parent").empty(), "user search found nothing" + tag);
            ++parentSaves;
            ++rounds;

            // A user works in bursts, not in a tight loop; a short pause keeps the
            // test about sharing rather than about who wins a race for the lock.
            juce::Thread::sleep (1);
        }

        const auto errors = testing::internal::GetCapturedStderr();

        while (! pollChild() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (10);

        EXPECT_TRUE (childFinished);
        if (childFinished)
            EXPECT_EQ (child.getExitCode(), 0u);
        else
            child.kill();

        EXPECT_EQ (errors.find ("Failed to execute statement"), std::string::npos) << errors;
        EXPECT_TRUE (log.text.isEmpty()) << log.text;
        EXPECT_GT (rounds, 0);

        EXPECT_EQ (folder.getChildFile ("child-result.txt").loadFileAsString(), "ok");

        // Nothing either process saved is lost, and the public rows are whole.
        EXPECT_EQ (user.getScales ({}).size(), (size_t) (parentSaves + childRebuilds));
        EXPECT_EQ (publicDatabase.getScales ({}).size(), 72u);
    }

    folder.deleteRecursively();
}
