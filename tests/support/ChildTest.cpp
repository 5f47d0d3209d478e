#include "support/ChildTest.h"

#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
    constexpr const char* childVariable = "KELVARA_CHILD_TEST";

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
                        if (test["status"].toString() != "RUN")
                            continue;

                        const auto name = suite["name"].toString() + "." + test["name"].toString();
                        report.testsThatRan.add (name);

                        // A skipped test reports no failure, but it did not test anything either.
                        const auto* failures = test["failures"].getArray();
                        if (name == testName && test["result"].toString() == "COMPLETED"
                            && (failures == nullptr || failures->isEmpty()))
                            report.namedTestPassed = true;
                    }

        return report;
    }
}

bool childtest::isChild()
{
    return std::getenv (childVariable) != nullptr;
}

childtest::Outcome childtest::run (const juce::String& testName, int timeoutMs)
{
    Outcome outcome;

    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto log = juce::File::createTempFile (".child-test.log");
    const auto reportFile = juce::File::createTempFile (".child-test.json");

    const juce::StringArray arguments { executable, "--gtest_filter=" + testName, "--gtest_also_run_disabled_tests",
                                        "--gtest_output=json:" + reportFile.getFullPathName() };
    std::vector<std::string> argumentText;
    for (const auto& argument : arguments)
        argumentText.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : argumentText)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    // This process's environment (HOME as the test set it) and the mark of a child.
    std::string mark = std::string (childVariable) + "=1";
    std::vector<char*> environment;
    for (auto** variable = environ; *variable != nullptr; ++variable)
        environment.push_back (*variable);
    environment.push_back (mark.data());
    environment.push_back (nullptr);

    pid_t pid = 0;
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
        if (waitpid (pid, &status, WNOHANG) == pid)
            outcome.finished = true;
        else
            juce::Thread::sleep (10);
    }

    if (! outcome.finished)
    {
        kill (pid, SIGKILL);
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
    outcome.ranItsTestAndPassed = report.testsThatRan.size() == 1 && report.namedTestPassed;

    if (outcome.finished && outcome.exited && ! outcome.ranItsTestAndPassed)
        outcome.output << "\nThe child's report names no passed run of " << testName << " alone; tests that ran: "
                       << (report.testsThatRan.isEmpty() ? juce::String ("none") : report.testsThatRan.joinIntoString (", "))
                       << "\n";

    return outcome;
}
