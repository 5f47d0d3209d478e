#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include "app/SettingsFile.h"

/*  The user's application-wide preferences that are not part of the state tree: the interface
    scale, the folders last used by the file dialogs, and the instrument stage's plug-in list and
    search paths.

    Both programs build it with the same storage options, so they share one file:
        macOS:  ~/Library/Application Support/Tessary Audio/Kelvara Studio/Kelvara Studio.settings
        Linux:  $XDG_CONFIG_HOME/Tessary Audio/Kelvara Studio/Kelvara Studio.settings, beside the
                tuning libraries (a file left at the earlier place, ~/Tessary Audio/..., is
                adopted once: see SettingsFolder)
    The file is a SettingsFile: when both programs run at once, each save writes only the keys
    that program changed into the file as it is then, and a key read through userSettings is
    the one on disk now. So the Midi Effect, which never changes the instrument stage's keys,
    never writes them back either.

    The file is the one object of the process that holds these settings: juce::ApplicationProperties
    would keep a second copy of the same file (its "common" settings, which on Linux is the same
    path) behind the first, and a key removed from one would still be found in the other.

    Reach it through juce::SharedResourcePointer<ApplicationSettings> so that a process has one
    instance; writers call userSettings->setValue (key, value) and the file saves itself 3000 ms
    after the last change and when the instance goes. Message thread only.

    Values are handed back as stored: checking them (a scale of 0 %, a folder that is gone) is
    the caller's business.
*/
class ApplicationSettings
{
public:
    ApplicationSettings();
    ~ApplicationSettings();

    /** The storage options every instance uses; exposed so the file's place can be checked. */
    static juce::PropertiesFile::Options getStorageOptions();

    /** The interface scale in percent; 100 while the key is absent. */
    int getGlobalScale() const;

    /** The folders of the last save, load and Scala import; the default juce::File when none. */
    juce::File getMostRecentSaveDirectory() const;
    juce::File getMostRecentLoadDirectory() const;
    juce::File getMostRecentImportDirectory() const;

    /** The search path stored for the format, or the format's default locations. A stored path
        that is only white space is removed first, so the defaults come back. */
    juce::FileSearchPath getPluginSearchPath (juce::AudioPluginFormat& format);

    /** "pluginSearchPath_" followed by the format's name. */
    static juce::String getPluginSearchPathKey (const juce::String& formatName);

    static constexpr const char* globalScaleKey = "globalScale";
    static constexpr const char* mostRecentSaveDirectoryKey = "mostRecentSaveDirectory";
    static constexpr const char* mostRecentLoadDirectoryKey = "mostRecentLoadDirectory";
    static constexpr const char* mostRecentImportDirectoryKey = "mostRecentImportDirectory";
    static constexpr const char* mostRecentExportDirectoryKey = "mostRecentExportDirectory";
    static constexpr const char* knownPluginListKey = "knownPluginList";
    static constexpr const char* pluginSearchPathKeyPrefix = "pluginSearchPath_";

    /** The settings file; valid for the instance's life. */
    SettingsFile* userSettings = nullptr;

private:
    juce::File getDirectory (const char* key) const;

    std::unique_ptr<SettingsFile> file;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ApplicationSettings)
};
