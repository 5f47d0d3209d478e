#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

/*  Opens a web address in the user's web browser and tells the caller when that failed.

    juce::URL::launchInDefaultBrowser forks a shell that nobody waits for (every use leaves a
    zombie process behind) and reports success even when no browser is installed. Here the
    desktop's opener program (xdg-open, else sensible-browser or x-www-browser) is started as a
    child process and watched by a timer that runs only while a child is alive: a child that
    ends with an error, or no opener at all, calls the failure callback, and every child that
    ends is reaped.

    One instance per process (getInstance) outlives the menus that use it, so a child still
    running when a menu goes is reaped all the same. Message thread only. */
class UrlOpener : public juce::DeletedAtShutdown,
                  private juce::Timer
{
public:
    /** The opener programs to try, by name (looked up on PATH) or path, first found first. */
    explicit UrlOpener (juce::StringArray openerPrograms = { "xdg-open", "sensible-browser", "x-www-browser" });
    ~UrlOpener() override;

    /** Starts the opener for the address. onFailure runs later on the message thread when the
        opener ends with an error, or at once when no opener program can be found. */
    void open (const juce::URL& url, std::function<void()> onFailure);

    /** True while a started opener has not ended yet (and so has not been reaped). */
    bool isWatching() const noexcept { return ! running.empty(); }

    /** The first of the opener programs that exists; empty when none does. */
    juce::String findOpenerProgram() const;

    JUCE_DECLARE_SINGLETON (UrlOpener, false)

private:
    struct Launch
    {
        std::unique_ptr<juce::ChildProcess> process;
        std::function<void()> onFailure;
    };

    void timerCallback() override;

    juce::StringArray programs;
    std::vector<Launch> running;

    // How often a running child is asked whether it ended: often enough that a failure is told
    // at once, rarely enough to cost nothing while a browser started by the opener stays open.
    static constexpr int pollMilliseconds = 250;

    JUCE_DECLARE_NON_COPYABLE (UrlOpener)
};
