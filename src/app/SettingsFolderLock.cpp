#include "app/SettingsFolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SettingsFolderLock::SettingsFolderLock (const juce::File& folder, int maximumWaitMs)
    : fd (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (fd < 0)
        return;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, maximumWaitMs);

    // Another program holds the lock only while it merges and writes a file, so a short poll
    // sees it free again soon; a blocking call could not be given up on.
    while (! tryOnce() && outcome == Outcome::heldElsewhere && juce::Time::getMillisecondCounterHiRes() < deadline)
        juce::Thread::sleep (2);
}

SettingsFolderLock::~SettingsFolderLock()
{
    if (fd < 0)
        return;

    if (isLocked())
        ::flock (fd, LOCK_UN);

    ::close (fd);
}

bool SettingsFolderLock::tryOnce()
{
    int result = 0;

    do
        result = ::flock (fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);

    if (result == 0)
        outcome = Outcome::locked;
    else if (errno == EWOULDBLOCK)
        outcome = Outcome::heldElsewhere;
    else
        outcome = Outcome::unavailable;

    return result == 0;
}
