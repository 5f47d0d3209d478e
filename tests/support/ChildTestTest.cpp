#include "support/ChildTest.h"

#include <gtest/gtest.h>

// Children for the test below, one for each way a child can end.
TEST (ChildRunnerChild, DISABLED_Passes)
{
    if (! childtest::isChild())
        GTEST_SKIP() << "started by ChildRunner";

    SUCCEED();
}

TEST (ChildRunnerChild, DISABLED_Fails)
{
    if (! childtest::isChild())
        GTEST_SKIP() << "started by ChildRunner";

    ADD_FAILURE() << "the failing child fails";
}

TEST (ChildRunnerChild, DISABLED_Skips)
{
    GTEST_SKIP() << "the skipping child skips";
}

TEST (ChildRunner, PassesOnlyAChildThatRanItsTestAndPassed)
{
    // googletest ends with 0 when its filter matches nothing and when every test skipped: a
    // renamed child would otherwise pass without having run.
    struct Case { const char* testName; bool passes; };
    const Case cases[] = {
        { "ChildRunnerChild.DISABLED_Passes", true },
        { "ChildRunnerChild.DISABLED_Fails", false },
        { "ChildRunnerChild.DISABLED_Skips", false },
        { "ChildRunnerChild.DISABLED_NoSuchChild", false },
        { "ChildRunnerChild.DISABLED_Passes:ChildRunnerChild.DISABLED_Skips", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.testName);
        const auto outcome = childtest::run (c.testName);

        EXPECT_TRUE (outcome.finished && outcome.exited) << outcome.output;
        EXPECT_EQ (outcome.passed(), c.passes) << outcome.output.getLastCharacters (3000);
    }
}
