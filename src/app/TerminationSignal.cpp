#include "app/TerminationSignal.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
    // Written before the handler is installed and cleared after it is removed, so the handler
    // only ever sees a valid pipe or -1.
    volatile std::sig_atomic_t signalWriteEnd = -1;
    struct sigaction previousAction {};

    extern "C" void onTerminationSignal (int)
    {
        const auto savedErrno = errno;
        const char byte = 1;

        if (signalWriteEnd >= 0)
            [[maybe_unused]] const auto written = ::write (signalWriteEnd, &byte, 1);   // a full pipe already holds a request

        errno = savedErrno;
    }
}

TerminationSignal::TerminationSignal (std::function<void()> onTerminationRequested)
    : callback (std::move (onTerminationRequested))
{
    jassert (signalWriteEnd < 0);   // one instance at a time

    int ends[2];

    if (signalWriteEnd >= 0 || ::pipe2 (ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return;

    readEnd = ends[0];
    signalWriteEnd = ends[1];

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

    if (requested && callback)
        callback();
}
