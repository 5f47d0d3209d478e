#include <gtest/gtest.h>
#include "engine/UndoTransactionTimer.h"

namespace
{
    const juce::Identifier value { "value" };

    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    struct UndoGrouping : public ::testing::Test
    {
        juce::UndoManager undoManager;
        UndoTransactionTimer timer { undoManager };
        juce::ValueTree tree { "Node" };
        bool mouseDown = false;

        void SetUp() override
        {
            timer.isMouseButtonDown = [this] { return mouseDown; };
            undoManager.beginNewTransaction();
        }

        void write (int v) { tree.setProperty (value, v, &undoManager); }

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
    for (int i = 1; i <= 5; ++i)
    {
        write (i);
        pumpMessages (50);
    }

    pumpMessages (1000);
    write (100);
    pumpMessages (1000);

    EXPECT_EQ (undoStepsAvailable(), 2);
    EXPECT_FALSE (tree.hasProperty (value));
}

TEST_F (UndoGrouping, ChangesFurtherApartThanTheIntervalAreSeparateSteps)
{
    write (1);
    pumpMessages (1000);
    write (2);
    pumpMessages (1000);

    EXPECT_EQ (undoStepsAvailable(), 2);
}

TEST_F (UndoGrouping, ADragWithTheButtonHeldIsOneStep)
{
    mouseDown = true;
    write (1);
    pumpMessages (1000);
    write (2);
    pumpMessages (1000);
    write (3);
    pumpMessages (1000);
    mouseDown = false;
    pumpMessages (1000);
    write (4);
    pumpMessages (1000);

    EXPECT_EQ (undoStepsAvailable(), 2);
}
