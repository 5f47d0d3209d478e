#pragma once

#include <juce_core/juce_core.h>

/*  Where the settings files live on Linux: in the folder of the tuning libraries, under
    $XDG_CONFIG_HOME (default ~/.config), where Linux users look for a program's settings.
    The tuning libraries follow the variable too; when it points away from ~/.config, the
    user's library found at ~/.config is adopted the same way as the settings files.
    JUCE's own rule would put the shared file in a visible "~/Tessary Audio" folder and each
    program's file in "~/.<product name>"; earlier versions of the programs wrote them there, so
    a file found at such a place is copied to the new one once, before it is first read, and
    nobody loses their settings. The old file is left where it was.

    On macOS JUCE's rule already gives the Application Support folder and nothing changes. */
namespace SettingsFolder
{
    /** The user's configuration folder: $XDG_CONFIG_HOME when it holds an absolute path, else
        ~/.config (JUCE's userApplicationDataDirectory reads only ~/.config/user-dirs.dirs and
        so misses the variable). Elsewhere JUCE's userApplicationDataDirectory. */
    juce::File getConfigFolder();

    /** The programs' data folder: the tuning libraries and the shared settings file,
        "Tessary Audio/Kelvara Studio" in the configuration folder. */
    juce::File getShared();

    /** The folder of the programs' own settings files: a sub-folder of the shared one, because
        Kelvara Studio's own file has the same name as the shared file. */
    juce::File getStandalone();

    /** Copies `earlier` to `current` when only the earlier file exists. Returns true when it did. */
    bool adoptEarlierFile (const juce::File& earlier, const juce::File& current);
}
