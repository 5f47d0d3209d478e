#pragma once

#include "app/SafeFileWriter.h"

#include <algorithm>
#include <cerrno>

/** A disk with room for only so many more bytes: writes take what fits, then fail as a full
    disk does. Put in with SafeFileWriter::ScopedFileSystem. */
struct NearlyFullDisk : SafeFileWriter::FileSystem
{
    explicit NearlyFullDisk (size_t bytesFree) : room (bytesFree) {}

    ssize_t write (int fd, const void* data, size_t numBytes) override
    {
        if (written >= room)
        {
            errno = ENOSPC;
            return -1;
        }

        const auto taken = FileSystem::write (fd, data, std::min (numBytes, room - written));
        written += (size_t) std::max ((ssize_t) 0, taken);
        return taken;
    }

    size_t room;
    size_t written = 0;
};
