/*
 * Starts a private Xvfb server through posix_spawnp and learns its display number from a pipe that
 * the server writes through -displayfd. It then holds one client connection open for the object's
 * lifetime. The destructor closes that connection before it sends SIGTERM and reaps the process. A
 * failure at any step leaves displayName empty. hasAtom opens a short-lived connection of its own
 * for each question.
 */
#include "support/BareXServer.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace
{
    constexpr int startTimeoutMs = 60000;

    /** Reads what the server writes to the pipe (its display number and a line end), until the
        line is complete, the pipe closes or the time is up. */
    juce::String readDisplayNumber (int readEnd)
    {
        std::string text;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) startTimeoutMs;

        while (text.find ('\n') == std::string::npos && juce::Time::getMillisecondCounter() < deadline)
        {
            pollfd watched { readEnd, POLLIN, 0 };
            // Polling for 100 ms at a time lets the loop check the deadline even while nothing
            // arrives.
            if (poll (&watched, 1, 100) <= 0)
                continue;

            char buffer[32];
            const auto count = read (readEnd, buffer, sizeof (buffer));
            // A result of 0 means the write end closed, for example because the server exited, and
            // a negative result is an error. Either one ends the wait with whatever text has
            // arrived.
            if (count <= 0)
                break;

            text.append (buffer, (size_t) count);
        }

        // For example, "12\n" becomes "12". Text with no digits gives "", which the constructor
        // treats as a failed start.
        return juce::String (text).trim().retainCharacters ("0123456789");
    }
}

BareXServer::BareXServer()
{
    int ends[2];
    // O_CLOEXEC keeps both ends out of the server, except the copy that dup2 places on descriptor
    // 3, which does not inherit the flag.
    if (pipe2 (ends, O_CLOEXEC) != 0)
        return;

    // The server picks a free display number itself and writes it to descriptor 3 once it
    // takes clients.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, ends[1], 3);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> arguments { "Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp" };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    const auto started = posix_spawnp (&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    // The parent drops its write end, so read sees end-of-file once the server closes its copy or
    // exits.
    close (ends[1]);

    if (started != 0)
    {
        pid = 0;
        close (ends[0]);
        return;
    }

    const auto number = readDisplayNumber (ends[0]);
    close (ends[0]);

    // pid stays set here, so the destructor still stops a server that never reported a number.
    if (number.isEmpty())
        return;

    // displayName is set only once this connection opens, so isRunning means the server has taken
    // a client.
    keeper = XOpenDisplay ((":" + number).toRawUTF8());
    if (keeper != nullptr)
        displayName = ":" + number;
}

BareXServer::~BareXServer()
{
    if (keeper != nullptr)
        XCloseDisplay (keeper);

    if (pid == 0)
        return;

    kill (pid, SIGTERM);
    waitpid (pid, nullptr, 0);
}

bool BareXServer::hasAtom (const juce::String& displayToAsk, const juce::String& name)
{
    auto* display = XOpenDisplay (displayToAsk.isEmpty() ? nullptr : displayToAsk.toRawUTF8());
    if (display == nullptr)
        return false;

    // Passing True for only_if_exists makes XInternAtom return None rather than create the atom.
    const auto atom = XInternAtom (display, name.toRawUTF8(), True);
    XCloseDisplay (display);
    return atom != None;
}
