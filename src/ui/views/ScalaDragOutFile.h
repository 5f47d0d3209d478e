#pragma once

#include <juce_core/juce_core.h>

class ScaleData;

/**
    The Scala file that the scale editor hands to the platform when the user drags
    the scale out of the program.

    Files go into a folder of this program's own, made for the purpose inside the
    system's temporary folder (readable by the user only where the system allows),
    so that a file of the same name anywhere else is never touched. A file is
    written beside its final name, checked, and only then renamed over it; a write
    that fails leaves no file to drag. The folder and its files go when the object
    goes. Message thread only.
*/
class ScalaDragOutFile
{
public:
    ScalaDragOutFile() = default;
    ~ScalaDragOutFile();

    /** The file name for a scale title: the title without the characters that file
        systems refuse or that separate folders, without control characters and
        leading dots or blanks, at most maxNameLength characters and maxNameBytes
        bytes of UTF-8 (cut between characters), "Scale" when nothing is left; then
        ".scl". */
    static juce::String fileNameForTitle (const juce::String& title);

    /** Writes the scale as a Scala file (first line "! " and the file name, CR LF line
        ends, UTF-8 without byte-order mark) and returns it, or a default File when the
        folder or the file could not be written. */
    juce::File write (const ScaleData& scale);

    /** The private folder, made on first use; a default File when it cannot be made. */
    juce::File getFolder();

    /** Writes the text beside the target, checks it and renames it over the target. */
    static bool writeTextBesideThenRename (const juce::File& target, const juce::String& text);

    static constexpr int maxNameLength = 100;

    /** File names are limited to 255 bytes; the file is first written as the name with
        ".scl.part" (9 bytes) added. */
    static constexpr int maxNameBytes = 255 - 9;

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScalaDragOutFile)
};
