/*
 * Picks the folder a file chooser opens in (the last one if it still exists, else Documents, else
 * home) and, for saving, a legal file name inside it.
 */
#include "app/ChooserStart.h"

juce::File ChooserStart::getDefaultFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    if (documents.isDirectory())
        return documents;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File ChooserStart::getFolder (const juce::File& lastFolder)
{
    if (lastFolder != juce::File() && lastFolder.isDirectory())
        return lastFolder;

    return getDefaultFolder();
}

juce::File ChooserStart::forSaving (const juce::File& lastFolder, const juce::String& name, const juce::String& extension)
{
    const auto folder = getFolder (lastFolder);
    const auto fileName = juce::File::createLegalFileName (name.trim()).trim();

    // A blank name, ".", or ".." would name the folder or its parent, so the chooser gets the
    // folder alone.
    if (fileName.isEmpty() || fileName == "." || fileName == "..")
        return folder;

    return folder.getChildFile (fileName + extension);
}
