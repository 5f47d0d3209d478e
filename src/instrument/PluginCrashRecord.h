#pragma once

#include <juce_core/juce_core.h>

#include <map>

/**
    The crash record beside the application settings file ("RecentlyCrashedPluginsList"): the
    plug-in files whose code the program is running in a way that may kill it (a scan, a load
    and the restoring of its state, the first opening of its editor), one a line, in the form
    JUCE's plug-in scanner reads and writes. A name still there when the program starts again
    means the program died inside that plug-in; the host then keeps it off and the Plugin
    Manager shows it red.

    The record is read again before each change, so the scanner's own entries (the Plugin
    Manager scans on a thread of its own) are kept. A file named by several pending loads stays
    until the last of them ends. Message thread only.
*/
class PluginCrashRecord
{
public:
    static constexpr const char* fileName = "RecentlyCrashedPluginsList";

    /** The record file: a sibling of the application settings file. */
    static juce::File getFile();

    /** The files the record names now. */
    static juce::StringArray read();

    /** Names the file in the record until the matching leave(). */
    void enter (const juce::String& fileOrIdentifier);

    /** Ends one enter() of the file; the last one removes it from the record. */
    void leave (const juce::String& fileOrIdentifier);

    /** Ends every enter() still open (the owner is going and nothing it runs is left). */
    void leaveAll();

private:
    static void write (const juce::StringArray& files);

    std::map<juce::String, int> entered;
};
