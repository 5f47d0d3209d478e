#pragma once

#include <juce_core/juce_core.h>

/*  Runs a test of this executable in a child process, so that a crash (a plug-in that takes the
    program down, or one that should not but might) fails or feeds a test instead of ending the
    whole run. The child test is disabled, so that it never runs on its own, and skips unless it
    was started by run(); it inherits the environment, HOME included.

        TEST (MyChild, DISABLED_DoesTheRiskyPart)
        {
            if (! childtest::isChild())
                GTEST_SKIP() << "started by MyTest";
            ...
        }

        const auto outcome = childtest::run ("MyChild.DISABLED_DoesTheRiskyPart");
        EXPECT_TRUE (outcome.passed()) << outcome.output;
*/
namespace childtest
{
    struct Outcome
    {
        bool finished = false;    // false: still running at the deadline, then killed
        bool exited = false;      // ended by exit (else by a signal)
        int exitCode = -1;
        int signal = 0;           // the signal that ended it, when it did not exit
        juce::String output;      // standard output and standard error together

        /** googletest's own report of the child: exactly the one test ran, to its end, and
            passed. A filter that matches nothing also exits with 0, having tested nothing. */
        bool ranItsTestAndPassed = false;

        bool passed() const noexcept { return finished && exited && exitCode == 0 && ranItsTestAndPassed; }
    };

    /** Whether this process is a child started by run() or runOnBareDisplay(). */
    bool isChild();

    /** Whether this process is a child started by runOnBareDisplay(). */
    bool isOnBareDisplay();

    /** Runs the one test (its full name, "Suite.Name") in a child process of this executable and
        waits for it to end, at most timeoutMs (then it is killed). The child passes only when it
        ran that test and the test passed: one that skips, or a name that names no test, fails. */
    Outcome run (const juce::String& testName, int timeoutMs = 120000);

    /** As run(), with the child on the X display given (":12", see BareXServer), which it meets
        as a program started there would: the test runner makes no window-manager atoms on it
        and keeps no focus for it, so JUCE opens its display only when the test first needs it. */
    Outcome runOnBareDisplay (const juce::String& testName, const juce::String& display, int timeoutMs = 120000);
}
