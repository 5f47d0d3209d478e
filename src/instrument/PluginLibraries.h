#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Keeps the library of every plug-in the program opens loaded until the program ends.

    JUCE unloads a VST2 library with its last instance (and a scan's instance is its last), so
    a plug-in chosen, left and chosen again is loaded into the process a second time. A library
    built on GTK cannot start twice in one process: GLib keeps the types the first copy
    registered and the second copy's editor crashes the program. Opening the library once more
    from here, never to be closed, keeps it in place whatever JUCE does with its own handle.

    Thread-safe: scans run on the scanner's thread, loads on the message thread.
*/
namespace PluginLibraries
{
    /** Opens the library behind a plug-in file (a VST2 library, or the library inside a VST3
        bundle) and keeps it open for the rest of the program's life. Runs the library's own
        start-up code when it was not loaded yet, as JUCE's loading would. Does nothing for
        identifiers that are not files and on systems where plug-ins are not libraries. */
    void keepLoaded (const juce::String& fileOrIdentifier);

    /** The shared library that a plug-in file or bundle stands for (where JUCE loads it from). */
    juce::File getLibraryFile (const juce::String& fileOrIdentifier);

    /** A scanner for juce::KnownPluginList that scans as JUCE does, after keeping the library
        loaded: a scan is the first time the program opens a plug-in. */
    class KeepingScanner : public juce::KnownPluginList::CustomScanner
    {
    public:
        bool findPluginTypesFor (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& result,
                                 const juce::String& fileOrIdentifier) override;
    };
}
