// Saving never destroys the file it replaces: every step is checked before the rename.

#include "app/SafeFileWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace
{
    /** The system's calls, with one step made to fail as a full disk or a lost medium would. */
    struct FailingFileSystem : SafeFileWriter::FileSystem
    {
        // none lets every call through; each other enumerator names the one call that fails.
        // writeTakesNothing makes write report zero bytes without an error, and the test expects
        // that to end in a failed save as well.
        enum class Step { none, open, firstWrite, laterWrite, writeTakesNothing, sync, close, rename };

        explicit FailingFileSystem (Step stepToFail) : failing (stepToFail) {}

        int openNew (const char* path) override
        {
            // Refuses to create the temporary file, setting errno as a permission failure would,
            // so the save fails before any byte is written.
            if (failing == Step::open) { errno = EACCES; return -1; }
            return FileSystem::openNew (path);
        }

        ssize_t write (int fd, const void* data, size_t numBytes) override
        {
            // Every call is counted, failing ones included, so laterWrite can tell the first write
            // apart from the ones after it.
            ++writes;

            if (failing == Step::firstWrite) { errno = ENOSPC; return -1; }
            if (failing == Step::writeTakesNothing) return 0;

            // A filling disk: the first write takes only part of the bytes, the next none.
            if (failing == Step::laterWrite)
            {
                if (writes > 1) { errno = ENOSPC; return -1; }
                // Only half of the bytes are passed on, so the caller sees a short write and has
                // to come back for the rest. With the test's 200000 bytes, the first call takes
                // 100000 and the second call fails.
                return FileSystem::write (fd, data, numBytes / 2);
            }

            return FileSystem::write (fd, data, numBytes);
        }

        int sync (int fd) override
        {
            // The real sync still runs and only the reported result is made a failure, so the
            // descriptor is left in a normal state for the close that follows.
            if (failing == Step::sync) { FileSystem::sync (fd); errno = EIO; return -1; }
            return FileSystem::sync (fd);
        }

        int close (int fd) override
        {
            // The descriptor is always really closed before any failure is reported, so a failed
            // close leaks nothing while the writer still sees the error.
            const auto result = FileSystem::close (fd);
            if (failing == Step::close) { errno = EIO; return -1; }
            return result;
        }

        int rename (const char* from, const char* to) override
        {
            // Fails only the last step, after every byte has been written and synced; the old file
            // must still be whole and the temporary file must be gone.
            if (failing == Step::rename) { errno = EXDEV; return -1; }
            return FileSystem::rename (from, to);
        }

        Step failing;
        // Starts at zero for each instance, and the test builds one instance per step, so counts
        // never carry over between passes.
        int writes = 0;
    };

    class SafeFileWriterTest : public ::testing::Test
    {
    protected:
        // createTempFile only picks an unused name; this turns that name into a folder, and
        // TearDown removes it along with everything inside.
        void SetUp() override { ASSERT_TRUE (folder.createDirectory().wasOk()); }
        void TearDown() override { folder.deleteRecursively(); }

        juce::MemoryBlock bytesOf (const juce::File& file) const
        {
            juce::MemoryBlock block;
            file.loadFileAsData (block);
            return block;
        }

        juce::StringArray namesInFolder() const
        {
            juce::StringArray names;

            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
                names.add (entry.getFile().getFileName());

            // Sorted case-sensitively, so comparing against a fixed StringArray does not depend on
            // the order the directory lists its entries.
            names.sort (false);
            return names;
        }

        juce::File folder = juce::File::createTempFile ("safe-writer");
    };
}

// Each pass rewrites the old content into the same target and builds a fresh FailingFileSystem, so
// every step starts from the same file and a write count of zero.
TEST_F (SafeFileWriterTest, AFailureAtAnyStepLeavesTheOldFileByteForByte)
{
    using Step = FailingFileSystem::Step;
    const char* oldContent = "the preset the user had\r\n";
    const std::string newContent (200000, 'n');   // larger than any one write may take

    // Every enumerator except none is tried, so the old file must survive a failure at any point
    // from creating the temporary file to the final rename.
    for (const auto step : { Step::open, Step::firstWrite, Step::laterWrite, Step::writeTakesNothing, Step::sync,
                             Step::close, Step::rename })
    {
        // The step is printed as its number so a failure report shows which pass broke.
        SCOPED_TRACE ((int) step);
        const auto target = folder.getChildFile ("saved.preset");
        ASSERT_TRUE (target.replaceWithText (oldContent));

        FailingFileSystem failing (step);
        const SafeFileWriter::ScopedFileSystem scope (failing);

        EXPECT_FALSE (SafeFileWriter::replaceWithData (target, newContent.data(), newContent.size()));
        // The old content ends in CRLF, so any change to its line ends would also show as a
        // difference here, not just a cut or rewritten file.
        EXPECT_EQ (bytesOf (target), juce::MemoryBlock (oldContent, strlen (oldContent)));
        // Exactly one name may remain, so neither a partly written temporary file nor a second
        // copy of the target is accepted.
        EXPECT_EQ (namesInFolder(), juce::StringArray ("saved.preset")) << "no temporary file is left behind";
    }
}

TEST_F (SafeFileWriterTest, AFailedSaveOfANewFileCreatesNothing)
{
    // With 1000 bytes, laterWrite lets the first write take 500, then the second write fails, so
    // the save breaks midway through a file that did not exist before.
    FailingFileSystem failing (FailingFileSystem::Step::laterWrite);
    const SafeFileWriter::ScopedFileSystem scope (failing);
    const std::string content (1000, 'x');

    EXPECT_FALSE (SafeFileWriter::replaceWithData (folder.getChildFile ("new.tuning"), content.data(), content.size()));
    // Neither the target nor any temporary file may be left, so the folder must be empty.
    EXPECT_TRUE (namesInFolder().isEmpty());
}

TEST_F (SafeFileWriterTest, WritesTheBytesAndKeepsPermissionsAndLinks)
{
    const auto target = folder.getChildFile ("tuning.tuning");
    ASSERT_TRUE (target.replaceWithText ("old"));
    // An unusual mode is set first, so the check below shows the save carried over the old file's
    // permissions rather than producing a default mode.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);

    const std::string content (100000, 'y');
    ASSERT_TRUE (SafeFileWriter::replaceWithData (target, content.data(), content.size()));
    EXPECT_EQ (bytesOf (target), juce::MemoryBlock (content.data(), content.size()));

    struct stat status {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &status), 0);
    // The 07777 mask keeps the permission bits, including setuid, setgid and sticky, and drops the
    // file-type bits.
    EXPECT_EQ (status.st_mode & 07777, 0640u);

    const auto link = folder.getChildFile ("link.tuning");
    // The link points at target; saving through it must change what target holds while link stays
    // a link and is not replaced by a regular file.
    ASSERT_TRUE (target.createSymbolicLink (link, true));
    ASSERT_TRUE (SafeFileWriter::replaceWithData (link, "via link", 8));
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (target.loadFileAsString(), "via link");

    // Exactly these two names, so no temporary file remains and the link was not turned into a
    // copy.
    EXPECT_EQ (namesInFolder(), juce::StringArray ({ "link.tuning", "tuning.tuning" }));
}

TEST_F (SafeFileWriterTest, TextIsUtf8WithTheGivenLineEnds)
{
    const auto target = folder.getChildFile ("scale.scl");
    // The input mixes LF and CRLF; every line end must come out as CRLF, and an existing CRLF must
    // not become a doubled one.
    ASSERT_TRUE (SafeFileWriter::replaceWithText (target, juce::String::fromUTF8 ("! caf\xc3\xa9\n2\n3/2\r\n2/1"), "\r\n"));

    const auto bytes = bytesOf (target);
    EXPECT_EQ (bytes.toString(), juce::String::fromUTF8 ("! caf\xc3\xa9\r\n2\r\n3/2\r\n2/1"));

    const auto viaJuce = folder.getChildFile ("juce.scl");
    // The two false arguments ask JUCE for UTF-8 text without byte-order header bytes, the form
    // the SafeFileWriter result is compared against.
    viaJuce.replaceWithText (juce::String::fromUTF8 ("! caf\xc3\xa9\n2\n3/2\r\n2/1"), false, false, "\r\n");
    EXPECT_EQ (bytes, bytesOf (viaJuce)) << "the same bytes as JUCE's own text writing";
}

TEST_F (SafeFileWriterTest, RefusesTargetsThatCannotBeFiles)
{
    // The folder itself, a path whose parent folder does not exist, and a default-constructed File
    // with no path must each be refused.
    EXPECT_FALSE (SafeFileWriter::replaceWithData (folder, "x", 1)) << "a folder";
    EXPECT_FALSE (SafeFileWriter::replaceWithData (folder.getChildFile ("missing/file"), "x", 1)) << "a missing folder";
    EXPECT_FALSE (SafeFileWriter::replaceWithData (juce::File(), "x", 1));
    // A refused save must not remove or replace the folder it was pointed at.
    EXPECT_TRUE (folder.isDirectory());
}
