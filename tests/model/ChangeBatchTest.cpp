/*
 * Checks how ChangeBatch scopes nest, through a listener that counts ends: making a batch opens
 * it, and only the end of the outermost batch calls changeBatchEnded, with isOpen already false by
 * then.
 */
#include "model/ChangeBatch.h"

#include <gtest/gtest.h>

namespace
{
    struct EndCounter : ChangeBatch::Listener
    {
        EndCounter() { ChangeBatch::addListener (this); }
        ~EndCounter() override { ChangeBatch::removeListener (this); }

        void changeBatchEnded() override
        {
            ++ends;
            // Recorded so the test can see that the batch is already closed when listeners are
            // told.
            openAtEnd = ChangeBatch::isOpen();
        }

        int ends = 0;
        // Starts true, so the later check that it is false passes only if changeBatchEnded ran and
        // saw a closed batch.
        bool openAtEnd = true;
    };
}

TEST (ChangeBatch, OnlyTheEndOfTheOutermostBatchIsAnnouncedWithTheBatchClosed)
{
    EndCounter counter;
    EXPECT_FALSE (ChangeBatch::isOpen());

    {
        const ChangeBatch outer;
        EXPECT_TRUE (ChangeBatch::isOpen());

        {
            const ChangeBatch inner;
            EXPECT_TRUE (ChangeBatch::isOpen());
        }

        EXPECT_TRUE (ChangeBatch::isOpen());
        EXPECT_EQ (counter.ends, 0);
    }

    EXPECT_EQ (counter.ends, 1);
    EXPECT_FALSE (counter.openAtEnd);
    EXPECT_FALSE (ChangeBatch::isOpen());
}

TEST (ChangeBatch, ARemovedListenerHearsNothing)
{
    EndCounter counter;
    ChangeBatch::removeListener (&counter);

    {
        const ChangeBatch batch;
    }

    EXPECT_EQ (counter.ends, 0);
}
