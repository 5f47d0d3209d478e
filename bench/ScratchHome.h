#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

/*  Points HOME at a fresh temporary folder for a benchmark's life, so that the processor's
    tuning databases and settings files never touch the user's own. */
struct ScratchHome
{
    ScratchHome()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("kelvara-bench-home", {}, false);
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    ~ScratchHome() { folder.deleteRecursively(); }

    juce::File folder;
};
