#include "app/TerminationSignal.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <semaphore.h>
#include <unistd.h>

namespace
{
    // Written before the handler is installed and cleared after it is removed, so the handler
    // only ever sees a valid pipe or -1.
    volatile std::sig_atomic_t signalWriteEnd = -1;
    struct sigaction previousAction {};

    // The watchdog's side: how many signals came and how many of them the message thread has
    // taken, and the semaphore the handler wakes the watchdog with (sem_post is safe in a
    // signal handler; a mutex or a condition variable is not).
    std::atomic<unsigned> signalsReceived { 0 };
    std::atomic<unsigned> signalsTaken { 0 };
    std::atomic<bool> watchdogStopping { false };
    sem_t watchdogWakeUp;
    std::mutex takenLock;
    std::condition_variable takenChanged;

    static_assert (std::atomic<unsigned>::is_always_lock_free, "the signal handler counts signals");

    extern "C" void onTerminationSignal (int)
    {
        const auto savedErrno = errno;
        const char byte = 1;

        signalsReceived.fetch_add (1);

        if (signalWriteEnd >= 0)
        {
            [[maybe_unused]] const auto written = ::write (signalWriteEnd, &byte, 1);   // a full pipe already holds a request
            ::sem_post (&watchdogWakeUp);
        }

        errno = savedErrno;
    }

    [[noreturn]] void endAsSigtermDoes()
    {
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset (&byDefault.sa_mask);
        ::sigaction (SIGTERM, &byDefault, nullptr);

        sigset_t terminationOnly;
        sigemptyset (&terminationOnly);
        sigaddset (&terminationOnly, SIGTERM);
        ::pthread_sigmask (SIG_UNBLOCK, &terminationOnly, nullptr);

        ::raise (SIGTERM);
        ::_exit (128 + SIGTERM);
    }
}

TerminationSignal::TerminationSignal (std::function<void()> onTerminationRequested, std::chrono::milliseconds graceTime)
    : callback (std::move (onTerminationRequested))
{
    jassert (signalWriteEnd < 0);   // one instance at a time

    int ends[2];

    if (signalWriteEnd >= 0 || ::pipe2 (ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return;

    if (::sem_init (&watchdogWakeUp, 0, 0) != 0)
    {
        ::close (ends[0]);
        ::close (ends[1]);
        return;
    }

    readEnd = ends[0];
    signalWriteEnd = ends[1];
    signalsTaken = signalsReceived.load();
    watchdogStopping = false;
    watchdog = std::thread ([this, graceTime] { watchRequests (graceTime); });

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { drainAndNotify(); }, POLLIN);

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    handlerInstalled = ::sigaction (SIGTERM, &action, &previousAction) == 0;
}

TerminationSignal::~TerminationSignal()
{
    if (readEnd < 0)
        return;

    if (handlerInstalled)
        ::sigaction (SIGTERM, &previousAction, nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);

    {
        const std::lock_guard<std::mutex> lock (takenLock);
        watchdogStopping = true;
    }

    takenChanged.notify_all();
    ::sem_post (&watchdogWakeUp);
    watchdog.join();
    ::sem_destroy (&watchdogWakeUp);

    const int writeEnd = signalWriteEnd;
    signalWriteEnd = -1;
    ::close (writeEnd);
    ::close (readEnd);
}

void TerminationSignal::drainAndNotify()
{
    char buffer[64];
    bool requested = false;

    while (::read (readEnd, buffer, sizeof (buffer)) > 0)
        requested = true;

    // Counted after draining: a signal that comes later leaves a byte behind, which brings the
    // message thread here again.
    {
        const std::lock_guard<std::mutex> lock (takenLock);
        signalsTaken = signalsReceived.load();
    }

    takenChanged.notify_all();

    if (requested && callback)
        callback();
}

void TerminationSignal::watchRequests (std::chrono::milliseconds graceTime)
{
    for (;;)
    {
        while (::sem_wait (&watchdogWakeUp) != 0 && errno == EINTR) {}

        std::unique_lock<std::mutex> lock (takenLock);

        if (watchdogStopping)
            return;

        const auto received = signalsReceived.load();
        const auto taken = takenChanged.wait_for (lock, graceTime, [received]
        {
            return watchdogStopping || (int) (signalsTaken.load() - received) >= 0;
        });

        if (! taken)
            endAsSigtermDoes();
    }
}
