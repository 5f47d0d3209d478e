#include "ui/frame/UrlOpener.h"

JUCE_IMPLEMENT_SINGLETON (UrlOpener)

UrlOpener::UrlOpener (juce::StringArray openerPrograms)
    : programs (std::move (openerPrograms))
{
}

UrlOpener::~UrlOpener()
{
    stopTimer();
    clearSingletonInstance();
}

juce::String UrlOpener::findOpenerProgram() const
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin");
    const auto folders = juce::StringArray::fromTokens (path, ":", "");

    for (const auto& program : programs)
    {
        if (juce::File::isAbsolutePath (program))
        {
            if (juce::File (program).existsAsFile())
                return program;

            continue;
        }

        for (const auto& folder : folders)
            if (folder.isNotEmpty() && juce::File::isAbsolutePath (folder)
                && juce::File (folder).getChildFile (program).existsAsFile())
                return program;
    }

    return {};
}

void UrlOpener::open (const juce::URL& url, std::function<void()> onFailure)
{
    const auto program = findOpenerProgram();
    auto process = std::make_unique<juce::ChildProcess>();

    // No output is wanted: the child writes to /dev/null, so a chatty browser never blocks on
    // a pipe that nobody reads.
    if (program.isEmpty() || ! process->start (juce::StringArray { program, url.toString (true) }, 0))
    {
        if (onFailure != nullptr)
            onFailure();

        return;
    }

    running.push_back ({ std::move (process), std::move (onFailure) });
    startTimer (pollMilliseconds);
}

void UrlOpener::timerCallback()
{
    // Asking whether a child still runs reaps it when it has ended.
    std::vector<std::function<void()>> failures;

    for (auto it = running.begin(); it != running.end();)
    {
        if (it->process->isRunning())
        {
            ++it;
            continue;
        }

        if (it->process->getExitCode() != 0 && it->onFailure != nullptr)
            failures.push_back (std::move (it->onFailure));

        it = running.erase (it);
    }

    if (running.empty())
        stopTimer();

    // Called after the list is settled: a callback may open another address.
    for (auto& failure : failures)
        failure();
}
