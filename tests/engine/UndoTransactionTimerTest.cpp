#include <gtest/gtest.h>
#include "engine/UndoTransactionTimer.h"
#include "ui/frame/FrameTestHelpers.h"

namespace
{
    const juce::Identifier value { "value" };

    struct UndoGrouping : public ::testing::Test
    {
        juce::UndoManager undoManager;
        UndoTransactionTimer timer { undoManager };
        juce::ValueTree tree { "Node" };
        bool mouseDown = false;
        int timerTicks = 0;   // the timer asks for the mouse button each time it fires

        void SetUp() override
        {
            timer.isMouseButtonDown = [this] { ++timerTicks; return mouseDown; };
            undoManager.beginNewTransaction();
        }

        void write (int v) { tree.setProperty (value, v, &undoManager); }

        /** The undo manager tells its listeners (the timer among them) of a change by a posted message. */
        [[nodiscard]] bool changeDelivered() { return frametest::runPostedMessages (1); }

        /** The timer has fired with no button held and closed the transaction. */
        [[nodiscard]] bool transactionClosed()
        {
            return frametest::pumpUntil ([this] { return undoManager.getNumActionsInCurrentTransaction() == 0; });
        }

        [[nodiscard]] bool timerFiredAgain()
        {
            const auto ticksBefore = timerTicks;
            return frametest::pumpUntil ([&] { return timerTicks > ticksBefore; });
        }

        int undoStepsAvailable()
        {
            int steps = 0;
            while (undoManager.undo())
                ++steps;
            return steps;
        }
    };
}

TEST_F (UndoGrouping, ABurstOfChangesIsOneStep)
{
    // Each change restarts the timer before the next one comes, well within its interval.
    for (int i = 1; i <= 5; ++i)
    {
        write (i);
        ASSERT_TRUE (changeDelivered());
    }

    EXPECT_GT (undoManager.getNumActionsInCurrentTransaction(), 0) << "the burst's step is still open";
    ASSERT_TRUE (transactionClosed());
    write (100);
    ASSERT_TRUE (transactionClosed());

    EXPECT_EQ (undoStepsAvailable(), 2);
    EXPECT_FALSE (tree.hasProperty (value));
}

TEST_F (UndoGrouping, ChangesFurtherApartThanTheIntervalAreSeparateSteps)
{
    write (1);
    ASSERT_TRUE (transactionClosed());
    write (2);
    ASSERT_TRUE (transactionClosed());

    EXPECT_EQ (undoStepsAvailable(), 2);
}

TEST_F (UndoGrouping, ADragWithTheButtonHeldIsOneStep)
{
    mouseDown = true;
    write (1);
    ASSERT_TRUE (timerFiredAgain());
    write (2);
    ASSERT_TRUE (timerFiredAgain());
    write (3);
    ASSERT_TRUE (timerFiredAgain());
    EXPECT_GT (undoManager.getNumActionsInCurrentTransaction(), 0) << "the held button keeps the step open";
    mouseDown = false;
    ASSERT_TRUE (transactionClosed());
    write (4);
    ASSERT_TRUE (transactionClosed());

    EXPECT_EQ (undoStepsAvailable(), 2);
}
