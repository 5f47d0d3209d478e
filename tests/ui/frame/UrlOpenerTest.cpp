/*
 * Tests UrlOpener, which takes the first of its opener programs that exists, runs it with a URL as
 * a child process and watches it. It calls the given failure callback when the child exits
 * unsuccessfully, or at once when no program is found. The zombie count, read from Linux's /proc,
 * shows that each child was waited for.
 */
#include "ui/frame/UrlOpener.h"
#include "FrameTestHelpers.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
    // Children of this process that have ended but were never waited for.
    int countZombieChildren()
    {
        int zombies = 0;
        // This process's id as text, compared with each process's parent id.
        const auto self = juce::String ((int) ::getpid());

        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        {
            const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
            // "pid (name) state ppid ...": the name may hold blanks, so read after its ')'.
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");

            // The state and the parent id come first after the name; a child of this process that
            // has ended but was not waited for has state Z. A /proc entry with no stat file reads
            // as empty text and is skipped by the size check.
            if (fields.size() > 1 && fields[0] == "Z" && fields[1] == self)
                ++zombies;
        }

        return zombies;
    }
}

TEST (UrlOpener, ReportsAFailingOpenerAndReapsEveryChild)
{
    // Counted first, so zombies left from before the test do not count.
    const int zombiesBefore = countZombieChildren();

    const struct
    {
        const char* program;
        bool fails;
    } cases[] = {
        { "/bin/true", false },
        { "/bin/false", true },     // xdg-open and sensible-browser end like this without a browser
        { "true", false },          // looked up on PATH
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        UrlOpener opener ({ c.program });
        int failures = 0;

        opener.open (juce::URL ("https://example.org/pdf/manual"), [&] { ++failures; });
        // Waits until the opener has seen its child end.
        ASSERT_TRUE (frametest::pumpUntil ([&] { return ! opener.isWatching(); })) << "the child has ended and was seen to";
        EXPECT_EQ (failures, c.fails ? 1 : 0);
    }

    EXPECT_EQ (countZombieChildren(), zombiesBefore) << "every ended child was waited for";
}

TEST (UrlOpener, WithoutAnyOpenerProgramFailsAtOnce)
{
    UrlOpener opener ({ "kelvara-no-such-opener", "/nonexistent/xdg-open" });
    // No listed program exists, so none is found and open fails at once without starting a watch.
    EXPECT_EQ (opener.findOpenerProgram(), "");

    int failures = 0;
    opener.open (juce::URL ("https://example.org/"), [&] { ++failures; });

    EXPECT_EQ (failures, 1);
    EXPECT_FALSE (opener.isWatching());
}

TEST (UrlOpener, TakesTheFirstOpenerThatExists)
{
    UrlOpener opener ({ "kelvara-no-such-opener", "/bin/true", "/bin/false" });
    // Missing programs are skipped, and the first one found wins over the ones after it.
    EXPECT_EQ (opener.findOpenerProgram(), "/bin/true");
}
