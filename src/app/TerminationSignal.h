#pragma once

#include <chrono>
#include <functional>
#include <thread>

/*  Turns SIGTERM (what logging out, shutting down and a plain `kill` send) into a quit request
    on the message thread, so that the program saves its state as it does when its window is
    closed. JUCE itself only catches SIGINT.

    The signal handler does nothing but write one byte into a pipe (async-signal-safe); the
    message loop watches the pipe's other end and calls the callback there. Any number of
    signals before the callback runs give one call.

    A message thread that is busy (or stuck) would never take the request, and the program
    would ignore SIGTERM for as long as it stays busy. So a watchdog thread gives it a grace
    time after each signal; a request still not taken by then ends the program as SIGTERM
    does without a handler (what is not saved by then is lost, as with SIGKILL).

    One instance at a time; create and destroy it on the message thread while JUCE's message
    manager exists. The previous handler of SIGTERM is restored when it goes.
*/
class TerminationSignal
{
public:
    static constexpr std::chrono::milliseconds defaultGraceTime { 10000 };

    explicit TerminationSignal (std::function<void()> onTerminationRequested,
                                std::chrono::milliseconds graceTime = defaultGraceTime);
    ~TerminationSignal();

    /** Whether the handler is in place (it is not when the pipe could not be made). */
    bool isWatching() const noexcept { return readEnd >= 0; }

private:
    void drainAndNotify();
    void watchRequests (std::chrono::milliseconds graceTime);

    std::function<void()> callback;
    int readEnd = -1;
    bool handlerInstalled = false;
    std::thread watchdog;

    TerminationSignal (const TerminationSignal&) = delete;
    TerminationSignal& operator= (const TerminationSignal&) = delete;
};
