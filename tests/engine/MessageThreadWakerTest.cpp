/*
 * Checks how MessageThreadWaker runs its callback. Any number of wake calls, from any thread, lead
 * to one run of the callback on the message thread, and the wake calls make no heap operations. A
 * later wake asks for another run. Without a wake the callback never runs, and a wake still
 * pending when the waker is destroyed runs nothing.
 */
#include "engine/MessageThreadWaker.h"
#include "support/AllocationCounter.h"
#include "ui/frame/FrameTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

using frametest::pumpUntil;

TEST (MessageThreadWaker, ABurstOfWakesFromAnotherThreadRunsTheCallbackOnceOnTheMessageThread)
{
    int calls = 0;
    bool onMessageThread = false;
    MessageThreadWaker waker ([&]
    {
        ++calls;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    });

    EXPECT_FALSE (waker.isPolling()) << "nothing polls while nobody wakes it";

    // Counts the heap operations made inside the lambda, as though it ran on the audio thread.
    const auto operations = kelvara::test::heapOperationsOnAudioThread ([&]
    {
        for (int i = 0; i < 100; ++i)
            waker.wake();
    });

    EXPECT_EQ (operations, 0) << "waking is safe on the audio thread";
    ASSERT_TRUE (pumpUntil ([&] { return calls > 0; }));
    // Runs every message still posted, so a second run caused by the burst would show up in the
    // count.
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (onMessageThread);

    // A later wake asks for another run.
    std::thread ([&] { waker.wake(); }).join();
    ASSERT_TRUE (pumpUntil ([&] { return calls == 2; }));
}

TEST (MessageThreadWaker, WithoutAWakeTheCallbackNeverRuns)
{
    int calls = 0;
    MessageThreadWaker waker ([&] { ++calls; });
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_EQ (calls, 0);
}

TEST (MessageThreadWaker, AWakeLeftPendingAtDestructionIsHarmless)
{
    int calls = 0;
    {
        MessageThreadWaker waker ([&] { ++calls; });
        waker.wake();
    }
    ASSERT_TRUE (frametest::runPostedMessages());
    // The waker is already destroyed, so its pending wake must not reach the callback.
    EXPECT_EQ (calls, 0);
}
