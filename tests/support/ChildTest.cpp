/*
 * Runs one googletest test of this executable in a spawned child and judges the result by both the
 * exit status and googletest's JSON report. The child's environment is the parent's with marker
 * variables added, which the child reads through isChild and isOnBareDisplay. runWithEnvironment
 * sends the child's output to a temporary log and polls for its end until the deadline, killing it
 * on timeout. It then reads the log and the report and deletes both temporary files.
 */
#include "support/ChildTest.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
    constexpr const char* childVariable = "KELVARA_CHILD_TEST";
    constexpr const char* bareDisplayVariable = "KELVARA_CHILD_TEST_BARE_DISPLAY";

    /** The full names of the tests that googletest's JSON report says ran, and whether the one
        named ran to its end without a failure. */
    struct Report
    {
        juce::StringArray testsThatRan;
        bool namedTestPassed = false;
    };

    Report readReport (const juce::File& file, const juce::String& testName)
    {
        Report report;
        const auto json = juce::JSON::parse (file.loadFileAsString());

        if (const auto* suites = json["testsuites"].getArray())
            for (const auto& suite : *suites)
                if (const auto* tests = suite["testsuite"].getArray())
                    for (const auto& test : *tests)
                    {
                        // Only entries whose status is RUN are counted; entries with any other
                        // status are passed over.
                        if (test["status"].toString() != "RUN")
                            continue;

                        // The full name is "Suite.Name", for example
                        // "ChildRunnerChild.DISABLED_Passes", and it is compared exactly with the
                        // name that was asked for.
                        const auto name = suite["name"].toString() + "." + test["name"].toString();
                        report.testsThatRan.add (name);

                        // A skipped test reports no failure, but it did not test anything either.
                        const auto* failures = test["failures"].getArray();
                        // The test counts as passed only when its result is COMPLETED and its
                        // failures array is absent or empty.
                        if (name == testName && test["result"].toString() == "COMPLETED"
                            && (failures == nullptr || failures->isEmpty()))
                            report.namedTestPassed = true;
                    }

        return report;
    }


    /** This process's environment (HOME as the test set it), with some variables replaced
        ("NAME=value") or removed ("NAME" alone). */
    std::vector<std::string> environmentWith (const std::vector<std::string>& changes)
    {
        // Both "NAME=value" and "NAME" map to "NAME", so a removal entry matches a variable by
        // name in the same way as a replacement does.
        auto nameOf = [] (const std::string& variable) { return variable.substr (0, variable.find ('=')); };

        std::vector<std::string> environment;
        for (auto** variable = environ; *variable != nullptr; ++variable)
        {
            const std::string text (*variable);
            // Any inherited variable that a change names is dropped. Only changes that contain '='
            // are added back below, so a bare name removes the variable.
            const auto changed = std::any_of (changes.begin(), changes.end(),
                                              [&] (const std::string& change) { return nameOf (change) == nameOf (text); });
            if (! changed)
                environment.push_back (text);
        }

        for (const auto& change : changes)
            if (change.find ('=') != std::string::npos)
                environment.push_back (change);

        return environment;
    }

    childtest::Outcome runWithEnvironment (const juce::String& testName, int timeoutMs, std::vector<std::string> environmentText)
    {
        childtest::Outcome outcome;

        const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        const auto log = juce::File::createTempFile (".child-test.log");
        const auto reportFile = juce::File::createTempFile (".child-test.json");

        // The filter holds the exact name, and the disabled flag lets a DISABLED_ child run. The
        // report goes to the temporary JSON file that readReport parses.
        const juce::StringArray arguments { executable, "--gtest_filter=" + testName, "--gtest_also_run_disabled_tests",
                                            "--gtest_output=json:" + reportFile.getFullPathName() };
        std::vector<std::string> argumentText;
        for (const auto& argument : arguments)
            argumentText.push_back (argument.toStdString());
        std::vector<char*> argv;
        // These pointers point into argumentText and environmentText, which must outlive the
        // posix_spawn call.
        for (auto& argument : argumentText)
            argv.push_back (argument.data());
        argv.push_back (nullptr);

        std::vector<char*> environment;
        for (auto& variable : environmentText)
            environment.push_back (variable.data());
        environment.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // File actions run in order: descriptor 1 opens the log first, and the dup2 after it sends
        // standard error into the same file.
        posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);

        pid_t pid = 0;
        // posix_spawn takes the full executable path and the environment built for the child, not
        // this process's environ.
        const auto started = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
        posix_spawn_file_actions_destroy (&actions);

        if (started != 0)
        {
            outcome.output = "the child process did not start";
            return outcome;
        }

        int status = 0;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! outcome.finished && juce::Time::getMillisecondCounter() < deadline)
        {
            // With WNOHANG, waitpid returns 0 while the child runs, so the loop sleeps 10 ms
            // between checks.
            if (waitpid (pid, &status, WNOHANG) == pid)
                outcome.finished = true;
            else
                juce::Thread::sleep (10);
        }

        if (! outcome.finished)
        {
            kill (pid, SIGKILL);
            // The killed child is reaped here. finished stays false, so exited, exitCode and
            // signal keep their defaults.
            waitpid (pid, &status, 0);
        }
        else if (WIFEXITED (status))
        {
            outcome.exited = true;
            outcome.exitCode = WEXITSTATUS (status);
        }
        else if (WIFSIGNALED (status))
        {
            outcome.signal = WTERMSIG (status);
        }

        outcome.output = log.loadFileAsString();
        log.deleteFile();

        const auto report = readReport (reportFile, testName);
        reportFile.deleteFile();
        // Exactly one test must have run. For example, the filter "A:B" in which both ran gives a
        // size of 2 and fails, even when A passed.
        outcome.ranItsTestAndPassed = report.testsThatRan.size() == 1 && report.namedTestPassed;

        // The note is added only when the child exited on its own, since a timeout or a signal
        // already accounts for the result.
        if (outcome.finished && outcome.exited && ! outcome.ranItsTestAndPassed)
            outcome.output << "\nThe child's report names no passed run of " << testName << " alone; tests that ran: "
                           << (report.testsThatRan.isEmpty() ? juce::String ("none") : report.testsThatRan.joinIntoString (", "))
                           << "\n";
        return outcome;
    }
}

bool childtest::isChild()
{
    return std::getenv (childVariable) != nullptr;
}

bool childtest::isOnBareDisplay()
{
    // Both marker variables must be present, and runOnBareDisplay is the only function that sets
    // the second one.
    return isChild() && std::getenv (bareDisplayVariable) != nullptr;
}

childtest::Outcome childtest::run (const juce::String& testName, int timeoutMs)
{
    return runWithEnvironment (testName, timeoutMs, environmentWith ({ std::string (childVariable) + "=1" }));
}

childtest::Outcome childtest::runOnBareDisplay (const juce::String& testName, const juce::String& display, int timeoutMs)
{
    // Without the display lent by ctest, which the child would take instead of the one given.
    return runWithEnvironment (testName, timeoutMs,
                               environmentWith ({ std::string (childVariable) + "=1",
                                                  std::string (bareDisplayVariable) + "=1",
                                                  "DISPLAY=" + display.toStdString(),
                                                  "CTEST_RESOURCE_GROUP_0_DISPLAYS" }));
}
