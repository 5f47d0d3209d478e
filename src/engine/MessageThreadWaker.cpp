/*
 * Lets any thread ask the message thread to run a callback. On Linux, wakes arrive through an
 * eventfd that the event loop watches; elsewhere, or if no eventfd can be created, a timer polls
 * the pending flag.
 */
#include "engine/MessageThreadWaker.h"

#if JUCE_LINUX || JUCE_BSD
 #include <sys/eventfd.h>
 #include <unistd.h>
#endif

MessageThreadWaker::MessageThreadWaker (std::function<void()> callbackToRun)
    : callback (std::move (callbackToRun))
{
   #if JUCE_LINUX || JUCE_BSD
    fd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);

    if (fd >= 0)
    {
        juce::LinuxEventLoop::registerFdCallback (fd, [this] (int readyFd)
        {
            eventfd_t count = 0;
            ::eventfd_read (readyFd, &count);
            runIfPending();
        });

        return;
    }
   #endif

    // Reached off Linux, or when eventfd failed and fd stayed negative.
    pollTimer.startTimer (fallbackPollMs);
}

MessageThreadWaker::~MessageThreadWaker()
{
    pollTimer.stopTimer();

   #if JUCE_LINUX || JUCE_BSD
    if (fd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (fd);
        ::close (fd);
    }
   #endif
}

void MessageThreadWaker::wake() noexcept
{
    // exchange returns the old value, so only the first wake since the last run writes; later
    // wakes find the flag raised and return.
    if (pending.exchange (true))
        return;

   #if JUCE_LINUX || JUCE_BSD
    if (fd >= 0)
        ::eventfd_write (fd, 1);
   #endif
}

void MessageThreadWaker::runIfPending()
{
    // Lowered first: a wake that arrives while the callback runs asks for another run.
    if (pending.exchange (false) && callback != nullptr)
        callback();
}
