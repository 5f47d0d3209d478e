#include "app/SafeFileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    SafeFileWriter::FileSystem& systemFileSystem()
    {
        static SafeFileWriter::FileSystem system;
        return system;
    }

    SafeFileWriter::FileSystem* replacementFileSystem = nullptr;

    SafeFileWriter::FileSystem& currentFileSystem()
    {
        return replacementFileSystem != nullptr ? *replacementFileSystem : systemFileSystem();
    }

    /** The file whose content a save replaces: the file a symbolic link points to, else the target. */
    juce::File fileToReplace (const juce::File& target)
    {
        return target.isSymbolicLink() ? target.getLinkedTarget() : target;
    }

    // The folder's own record of the rename reaches the disk too; a failure here loses nothing
    // already written, so it is not reported.
    void syncFolder (const juce::File& folder)
    {
        const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (fd >= 0)
        {
            ::fsync (fd);
            ::close (fd);
        }
    }
}

//==============================================================================
int SafeFileWriter::FileSystem::openNew (const char* path)
{
    return ::open (path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

ssize_t SafeFileWriter::FileSystem::write (int fd, const void* data, size_t numBytes)
{
    return ::write (fd, data, numBytes);
}

int SafeFileWriter::FileSystem::sync (int fd)
{
    return ::fsync (fd);
}

int SafeFileWriter::FileSystem::close (int fd)
{
    return ::close (fd);
}

int SafeFileWriter::FileSystem::rename (const char* from, const char* to)
{
    return ::rename (from, to);
}

SafeFileWriter::ScopedFileSystem::ScopedFileSystem (FileSystem& replacement)
    : previous (replacementFileSystem)
{
    replacementFileSystem = &replacement;
}

SafeFileWriter::ScopedFileSystem::~ScopedFileSystem()
{
    replacementFileSystem = previous;
}

//==============================================================================
bool SafeFileWriter::writeAll (FileSystem& fileSystem, int fd, const void* data, size_t numBytes)
{
    auto* next = static_cast<const char*> (data);

    // A write may take fewer bytes than offered (a disk that is filling up); the rest is offered
    // again, and a write that takes nothing at all ends the save as failed.
    while (numBytes > 0)
    {
        const auto written = fileSystem.write (fd, next, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        next += written;
        numBytes -= (size_t) written;
    }

    return true;
}

bool SafeFileWriter::replaceWithData (const juce::File& target, const void* data, size_t numBytes)
{
    if (data == nullptr && numBytes > 0)
        return false;

    const auto destination = fileToReplace (target);
    const auto folder = destination.getParentDirectory();

    if (destination.getFullPathName().isEmpty() || destination.isDirectory() || ! folder.isDirectory())
        return false;

    auto& fileSystem = currentFileSystem();
    juce::File temporary;
    int fd = -1;

    // A hidden name of our own beside the target; taken names are passed over.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
    {
        temporary = folder.getChildFile ("." + destination.getFileName() + ".saving-"
                                         + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        fd = fileSystem.openNew (temporary.getFullPathName().toRawUTF8());

        if (fd < 0 && errno != EEXIST)
            return false;
    }

    if (fd < 0)
        return false;

    struct stat existing {};

    if (::stat (destination.getFullPathName().toRawUTF8(), &existing) == 0)
        ::fchmod (fd, existing.st_mode & 07777);

    bool ok = writeAll (fileSystem, fd, data, numBytes) && fileSystem.sync (fd) == 0;
    ok = fileSystem.close (fd) == 0 && ok;
    ok = ok && fileSystem.rename (temporary.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) == 0;

    if (! ok)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return false;
    }

    syncFolder (folder);
    return true;
}

bool SafeFileWriter::replaceWithText (const juce::File& target, const juce::String& text, const char* lineEnd)
{
    juce::MemoryOutputStream bytes;

    if (! bytes.writeText (text, false, false, lineEnd))
        return false;

    return replaceWithData (target, bytes.getData(), bytes.getDataSize());
}
