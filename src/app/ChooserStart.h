#pragma once

#include <juce_core/juce_core.h>

/*  Where the program's file choosers open. JUCE's own chooser (the one shown when no native
    dialog program is installed) opens in the process's working folder when it is given no
    start, and takes a start folder that does not exist for a file name to fill in. So every
    chooser is given a folder that exists: the one used last, else the user's Documents
    folder, else the home folder; a save chooser also gets a suggested file name. */
struct ChooserStart
{
    /** The user's Documents folder when it exists, otherwise the home folder. */
    static juce::File getDefaultFolder();

    /** `lastFolder` when it is an existing folder, otherwise getDefaultFolder(). */
    static juce::File getFolder (const juce::File& lastFolder);

    /** A file in getFolder (lastFolder) named after `name` (made a legal file name) with
        `extension` (".preset", or empty); the folder alone when the name is blank. */
    static juce::File forSaving (const juce::File& lastFolder, const juce::String& name, const juce::String& extension);
};
