/*
 * Tests AsyncCallback, which merges any number of triggers, from any thread, into one call of its
 * callback member on the message thread. The callback is looked up only when the call is
 * delivered. frametest::pumpUntil runs the message loop until a condition holds. runPostedMessages
 * then drains whatever is still queued, so a stray extra call would show up in the counts.
 */
#include "engine/AsyncCallback.h"
#include "ui/frame/FrameTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

TEST (AsyncCallback, SeveralTriggersGiveOneCallOnTheMessageThread)
{
    int calls = 0;
    bool onMessageThread = false;
    AsyncCallback callback ([&]
    {
        ++calls;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    });

    callback.triggerAsyncUpdate();
    // A trigger from another thread joins the update that is already pending instead of queuing a
    // second one.
    std::thread other ([&] { callback.triggerAsyncUpdate(); });
    other.join();
    callback.triggerAsyncUpdate();
    // Nothing runs until the message loop is pumped.
    EXPECT_EQ (calls, 0);

    ASSERT_TRUE (frametest::pumpUntil ([&] { return calls > 0; }));
    // Draining the rest of the queue proves that three triggers gave one call, not three.
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (onMessageThread);

    callback.triggerAsyncUpdate();
    ASSERT_TRUE (frametest::pumpUntil ([&] { return calls > 1; }));
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_EQ (calls, 2);
}

TEST (AsyncCallback, WithoutACallbackATriggerDoesNothing)
{
    int calls = 0;
    AsyncCallback callback;
    callback.triggerAsyncUpdate();
    bool delivered = false;
    EXPECT_NO_THROW (delivered = frametest::runPostedMessages());
    ASSERT_TRUE (delivered);
    // Delivery with no callback still clears the pending update.
    EXPECT_FALSE (callback.isUpdatePending());

    // The trigger is spent: a callback assigned afterwards waits for a trigger of its own.
    callback.callback = [&] { ++calls; };
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_EQ (calls, 0);
    callback.triggerAsyncUpdate();
    EXPECT_TRUE (frametest::pumpUntil ([&] { return calls == 1; }));
}

TEST (AsyncCallback, TheCallbackAssignedLastIsTheOneThatRuns)
{
    std::vector<int> calls;
    AsyncCallback callback;
    callback.callback = [&] { calls.push_back (1); };
    callback.triggerAsyncUpdate();
    // Replacing the callback before delivery means only the replacement runs.
    callback.callback = [&] { calls.push_back (2); };

    ASSERT_TRUE (frametest::pumpUntil ([&] { return ! calls.empty(); }));
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_EQ (calls, (std::vector<int> { 2 }));
}

TEST (AsyncCallback, DestructionCancelsAPendingCall)
{
    int calls = 0;
    {
        AsyncCallback callback ([&] { ++calls; });
        callback.triggerAsyncUpdate();
    }

    ASSERT_TRUE (frametest::runPostedMessages());
    // The callback was destroyed before any pumping, so its queued update must not fire.
    EXPECT_EQ (calls, 0);
}

TEST (AsyncCallback, ACallbackMayClearItselfWhileItRuns)
{
    int calls = 0;
    AsyncCallback callback;
    callback.callback = [&]
    {
        ++calls;
        // The callback clears itself while it is running; the second trigger is then delivered
        // with no callback, and the count stays at 1.
        callback.callback = nullptr;
    };

    callback.triggerAsyncUpdate();
    ASSERT_TRUE (frametest::pumpUntil ([&] { return calls > 0; }));
    callback.triggerAsyncUpdate();
    ASSERT_TRUE (frametest::pumpUntil ([&] { return ! callback.isUpdatePending(); }));
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_EQ (calls, 1);
}
