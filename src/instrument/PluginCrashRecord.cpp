/*
 * Records which plug-in files are running risky code in a file beside the settings file. The
 * entered map counts the open enters for each file. Only the first enter and the last leave of a
 * file touch the record, and each rereads it before writing so that entries from others survive.
 */
#include "instrument/PluginCrashRecord.h"

#include "app/ApplicationSettings.h"
#include "app/SafeFileWriter.h"

juce::File PluginCrashRecord::getFile()
{
    juce::SharedResourcePointer<ApplicationSettings> settings;
    return settings->userSettings->getFile().getSiblingFile (fileName);
}

juce::StringArray PluginCrashRecord::read()
{
    auto files = juce::StringArray::fromLines (getFile().loadFileAsString());
    files.trim();
    files.removeEmptyStrings();
    return files;
}

void PluginCrashRecord::write (const juce::StringArray& files)
{
    const auto record = getFile();

    // An empty list deletes the file instead of leaving an empty record.
    if (files.isEmpty())
        record.deleteFile();
    else if (record.getParentDirectory().createDirectory())
        SafeFileWriter::replaceWithText (record, files.joinIntoString ("\n"), "\n");
}

void PluginCrashRecord::enter (const juce::String& fileOrIdentifier)
{
    // The post-increment means only the first enter sees 0 and writes; later ones only count.
    if (entered[fileOrIdentifier]++ > 0)
        return;

    auto files = read();
    files.addIfNotAlreadyThere (fileOrIdentifier);
    write (files);
}

void PluginCrashRecord::leave (const juce::String& fileOrIdentifier)
{
    const auto found = entered.find (fileOrIdentifier);

    // A leave with no matching enter is ignored, and a count of 2 only drops to 1.
    if (found == entered.end() || --found->second > 0)
        return;

    entered.erase (found);

    auto files = read();
    files.removeString (fileOrIdentifier);
    write (files);
}

void PluginCrashRecord::leaveAll()
{
    while (! entered.empty())
    {
        const auto file = entered.begin()->first;
        // Forcing the count to 1 makes leave erase this entry, so each pass shrinks the map and
        // the loop ends.
        entered.begin()->second = 1;
        leave (file);
    }
}
