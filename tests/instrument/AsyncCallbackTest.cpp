/*
 * Tests AsyncCallback. Triggers from any thread fold into a single call that runs on the message
 * thread. A trigger with no callback set does nothing. The callback in place when the call is
 * delivered is the one that runs. Destruction drops a pending call, and a callback may clear
 * itself while it runs. Every test flushes pending calls with pumpMessages.
 */
#include "instrument/AsyncCallback.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // Runs the dispatch loop for 50 ms, long enough for the tests' posted calls to be delivered.
    void pumpMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }
}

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
    // This thread is joined before the check, so all three triggers are pending together when the
    // loop is pumped.
    std::thread other ([&] { callback.triggerAsyncUpdate(); });
    other.join();
    callback.triggerAsyncUpdate();
    // Nothing runs before the message loop is pumped.
    EXPECT_EQ (calls, 0);

    pumpMessages();
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (onMessageThread);

    callback.triggerAsyncUpdate();
    pumpMessages();
    EXPECT_EQ (calls, 2);
}

TEST (AsyncCallback, WithoutACallbackATriggerDoesNothing)
{
    AsyncCallback callback;
    callback.triggerAsyncUpdate();
    pumpMessages();
    SUCCEED();
}

TEST (AsyncCallback, TheCallbackAssignedLastIsTheOneThatRuns)
{
    std::vector<int> calls;
    AsyncCallback callback;
    callback.callback = [&] { calls.push_back (1); };
    callback.triggerAsyncUpdate();
    // The callback is replaced after the trigger but before delivery; the result { 2 } shows it is
    // read only when the call is delivered.
    callback.callback = [&] { calls.push_back (2); };

    pumpMessages();
    EXPECT_EQ (calls, (std::vector<int> { 2 }));
}

TEST (AsyncCallback, DestructionCancelsAPendingCall)
{
    int calls = 0;
    {
        AsyncCallback callback ([&] { ++calls; });
        callback.triggerAsyncUpdate();
    }

    pumpMessages();
    EXPECT_EQ (calls, 0);
}

TEST (AsyncCallback, ACallbackMayClearItselfWhileItRuns)
{
    int calls = 0;
    AsyncCallback callback;
    callback.callback = [&]
    {
        ++calls;
        // The second trigger finds no callback, so the count stays at 1.
        callback.callback = nullptr;
    };

    callback.triggerAsyncUpdate();
    pumpMessages();
    callback.triggerAsyncUpdate();
    pumpMessages();
    EXPECT_EQ (calls, 1);
}
