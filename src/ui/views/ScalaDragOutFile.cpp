/*
 * Writes the scale as a .scl file into a private temporary folder, ready for an external drag.
 * fileNameForTitle makes the title into a portable file name. getFolder makes the folder once and
 * makes a new one if the old one has vanished. writeTextBesideThenRename writes a .part sibling,
 * checks its size and moves it over the target. write joins these three steps, and the destructor
 * deletes the folder with everything in it.
 */
#include "ui/views/ScalaDragOutFile.h"

#include "model/ScaleData.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <stdlib.h>
#endif

ScalaDragOutFile::~ScalaDragOutFile()
{
    // A default File means no folder was ever made, so there is nothing to delete.
    if (folder != juce::File())
        folder.deleteRecursively (false);
}

juce::String ScalaDragOutFile::fileNameForTitle (const juce::String& title)
{
    juce::String name;

    // Drops control characters below 0x20, DEL, and the characters that are reserved or separate
    // folders.
    for (auto c : title)
        if (c >= 0x20 && c != 0x7f && ! juce::String ("\\/:*?|<>\"").containsChar (c))
            name << juce::String::charToString (c);

    name = name.trim();

    // For example, ". .x" becomes "x".
    while (name.startsWithChar ('.'))
        name = name.substring (1).trimStart();

    // The text is cut by characters first; the byte limit below may then shorten it further.
    name = name.substring (0, maxNameLength);

    // A character may take up to four bytes: the file system counts bytes, not characters.
    while (name.getNumBytesAsUTF8() > (size_t) maxNameBytes)
        name = name.dropLastCharacters (1);

    name = name.trimEnd();

    if (name.isEmpty())
        name = "Scale";

    return name + ".scl";
}

juce::File ScalaDragOutFile::getFolder()
{
    // The folder is reused while it exists; if something has removed it, a new one is made.
    if (folder != juce::File() && folder.isDirectory())
        return folder;

    folder = juce::File();
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);

   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    // mkdtemp makes a new folder with a name nobody could have prepared, readable by the user only.
    auto pattern = temp.getChildFile ("kelvara-studio-scales-XXXXXX").getFullPathName().toStdString();

    // mkdtemp replaces the XXXXXX in the buffer in place, so on success the buffer holds the new
    // path. On failure the folder stays a default File.
    if (mkdtemp (pattern.data()) != nullptr)
        folder = juce::File (juce::String (pattern));
   #else
    // getNonexistentChildFile picks a name that does not exist yet, and the folder is used only if
    // creating it succeeded.
    const auto candidate = temp.getNonexistentChildFile ("Kelvara Studio Scales", {}, false);

    if (candidate.createDirectory().wasOk())
        folder = candidate;
   #endif

    return folder;
}

bool ScalaDragOutFile::writeTextBesideThenRename (const juce::File& target, const juce::String& text)
{
    const auto partial = target.getSiblingFile (target.getFileName() + ".part");
    // Removes a .part file left behind by an earlier failed write.
    partial.deleteFile();

    const auto expectedSize = (juce::int64) text.getNumBytesAsUTF8();

    bool written = false;

    {
        juce::FileOutputStream out (partial);

        if (! out.openedOk())
            return false;

        written = out.write (text.toRawUTF8(), (size_t) expectedSize);
        out.flush();
        written = written && out.getStatus().wasOk();
    }

    if (! written)
    {
        partial.deleteFile();
        return false;
    }

    // The size check catches a short write, and moveFileTo replaces a target that already exists.
    if (partial.getSize() != expectedSize || ! partial.moveFileTo (target))
    {
        partial.deleteFile();
        return false;
    }

    return true;
}

juce::File ScalaDragOutFile::write (const ScaleData& scale)
{
    const auto dir = getFolder();

    if (dir == juce::File())
        return {};

    const auto name = fileNameForTitle (scale.title.get());
    const auto file = dir.getChildFile (name);

    // Scala files are read on every system; CR LF is what the readers of the format expect.
    const auto text = scale.toScalaSCLFile (name).replace ("\r\n", "\n").replace ("\n", "\r\n");

    if (! writeTextBesideThenRename (file, text))
        return {};

    return file;
}
