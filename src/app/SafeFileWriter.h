#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/*  Writes every file the program saves (presets, tuning files, user-tunings files, Scala files,
    saved states) so that a failed save never costs the file it was to replace.

    The bytes go to a new temporary file beside the target (same folder, so same file system);
    every write, the flush to the disk and the closing are checked, and only then is the
    temporary file renamed over the target, which replaces it in one step. On any failure (a full
    disk, a medium that goes away, a folder without write permission) the temporary file is
    removed, the target stays byte for byte as it was and the call returns false, so the caller
    can say "Error whilst saving". JUCE's File::replaceWithData and replaceWithText do not check
    their writes and would rename a cut-off file over the target while reporting success.

    A target that exists keeps its permissions; a target that is a symbolic link has the file it
    points to replaced, so the link stays.

    Message thread (or any one thread at a time).
*/
class SafeFileWriter
{
public:
    /** Replaces the target's content with the bytes. */
    static bool replaceWithData (const juce::File& target, const void* data, size_t numBytes);

    /** Replaces the target's content with the text as UTF-8 without byte-order mark, every line
        end written as lineEnd when one is given (as juce::OutputStream::writeText does). */
    static bool replaceWithText (const juce::File& target, const juce::String& text, const char* lineEnd = nullptr);

    /** The system calls a save is made of. Tests put in one that fails a step, as a full disk
        would, to see that the old file survives. */
    struct FileSystem
    {
        virtual ~FileSystem() = default;
        virtual int openNew (const char* path);                              // -1 on failure
        virtual ssize_t write (int fd, const void* data, size_t numBytes);   // as ::write
        virtual int sync (int fd);                                           // 0 on success
        virtual int close (int fd);                                          // 0 on success
        virtual int rename (const char* from, const char* to);               // 0 on success
    };

    /** While one exists, saves go through the given file system instead of the system's. */
    class ScopedFileSystem
    {
    public:
        explicit ScopedFileSystem (FileSystem& replacement);
        ~ScopedFileSystem();

    private:
        FileSystem* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedFileSystem)
    };

private:
    static bool writeAll (FileSystem& fileSystem, int fd, const void* data, size_t numBytes);
};
