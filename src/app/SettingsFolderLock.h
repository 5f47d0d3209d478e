#pragma once

#include <juce_core/juce_core.h>

/*  An advisory lock on a settings folder, held for the object's life, so that the programs
    sharing a settings file in it read, merge and write the file one at a time.

    Taking it waits at most the time given: a save during a session must not hold the window
    while another program keeps the lock (one stopped in a debugger, one whose disk is slow to
    sync). What to do when the lock stays with the other program is the caller's decision, so
    the lock says which of three things happened: taken, held elsewhere, or not available at all
    (the folder cannot be opened, or its file system has no locks), where no other program can
    hold it either and waiting is pointless.

    The lock belongs to an open file description: two objects on one folder exclude each other
    within one process as between processes.
*/
class SettingsFolderLock
{
public:
    SettingsFolderLock (const juce::File& folder, int maximumWaitMs);
    ~SettingsFolderLock();

    bool isLocked() const noexcept { return outcome == Outcome::locked; }
    bool isHeldElsewhere() const noexcept { return outcome == Outcome::heldElsewhere; }

private:
    enum class Outcome { locked, heldElsewhere, unavailable };

    bool tryOnce();

    int fd = -1;
    Outcome outcome = Outcome::unavailable;

    JUCE_DECLARE_NON_COPYABLE (SettingsFolderLock)
};
