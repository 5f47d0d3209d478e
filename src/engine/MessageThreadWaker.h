#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

/**
    Lets the audio thread ask the message thread to run a callback soon, so that the message
    thread need not poll with a timer (a program at rest then does not wake at all).

    juce::AsyncUpdater would post a message, which on Linux may grow the message queue's storage
    and takes its lock: not for the audio thread. Here, on Linux, wake() raises an atomic flag
    and, only when the flag was down, writes to an eventfd that JUCE's event loop watches; the
    write is one non-blocking system call that neither allocates nor waits. The message thread
    lowers the flag and runs the callback, so a burst of wakes costs one call.

    Where no eventfd can be had, a timer polls the flag every fallbackPollMs instead.
    Construct and destroy on the message thread; wake() from any thread.
*/
class MessageThreadWaker
{
public:
    explicit MessageThreadWaker (std::function<void()> callbackToRun);
    ~MessageThreadWaker();

    /** Any thread, real-time safe: the callback runs on the message thread soon after. */
    void wake() noexcept;

    /** True when the fallback timer polls (no eventfd was available). */
    bool isPolling() const noexcept { return fd < 0; }

    static constexpr int fallbackPollMs = 20;

private:
    struct PollTimer : public juce::Timer
    {
        explicit PollTimer (MessageThreadWaker& ownerToUse) : owner (ownerToUse) {}
        void timerCallback() override { owner.runIfPending(); }
        MessageThreadWaker& owner;
    };

    void runIfPending();

    std::function<void()> callback;
    std::atomic<bool> pending { false };
    int fd = -1;
    PollTimer pollTimer { *this };

    JUCE_DECLARE_NON_COPYABLE (MessageThreadWaker)
};
