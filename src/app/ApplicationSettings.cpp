#include "app/ApplicationSettings.h"

#include "app/SettingsFolder.h"

ApplicationSettings::ApplicationSettings()
{
   #if JUCE_LINUX || JUCE_BSD
    SettingsFolder::adoptEarlierFile (juce::File ("~/Tessary Audio/Kelvara Studio/Kelvara Studio.settings"),
                                      getStorageOptions().getDefaultFile());
   #endif

    file = std::make_unique<SettingsFile> (getStorageOptions());   // reads the file now
    userSettings = file.get();
}

ApplicationSettings::~ApplicationSettings()
{
    // The file writes a pending change as it goes.
    userSettings = nullptr;
    file = nullptr;
}

juce::PropertiesFile::Options ApplicationSettings::getStorageOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Kelvara Studio";
    options.filenameSuffix = "settings";
   #if JUCE_LINUX || JUCE_BSD
    // JUCE would put the file in a visible folder of the home folder; an absolute folder name
    // puts it beside the tuning libraries instead.
    options.folderName = SettingsFolder::getShared().getFullPathName();
   #else
    options.folderName = "Tessary Audio/Kelvara Studio";
   #endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

int ApplicationSettings::getGlobalScale() const
{
    return userSettings->getIntValue (globalScaleKey, 100);
}

juce::File ApplicationSettings::getMostRecentSaveDirectory() const
{
    return getDirectory (mostRecentSaveDirectoryKey);
}

juce::File ApplicationSettings::getMostRecentLoadDirectory() const
{
    return getDirectory (mostRecentLoadDirectoryKey);
}

juce::File ApplicationSettings::getMostRecentImportDirectory() const
{
    return getDirectory (mostRecentImportDirectoryKey);
}

juce::File ApplicationSettings::getDirectory (const char* key) const
{
    const auto path = userSettings->getValue (key);

    // A hand-edited or foreign value that is no absolute path would make juce::File resolve it
    // against the working folder; the dialogs then start at their default place instead.
    if (! juce::File::isAbsolutePath (path))
        return {};

    return juce::File (path);
}

juce::String ApplicationSettings::getPluginSearchPathKey (const juce::String& formatName)
{
    return pluginSearchPathKeyPrefix + formatName;
}

juce::FileSearchPath ApplicationSettings::getPluginSearchPath (juce::AudioPluginFormat& format)
{
    const auto key = getPluginSearchPathKey (format.getName());

    if (userSettings->containsKey (key) && userSettings->getValue (key).trim().isEmpty())
        userSettings->removeValue (key);

    if (userSettings->containsKey (key))
        return juce::FileSearchPath (userSettings->getValue (key));

    return juce::FileSearchPath (format.getDefaultLocationsToSearch().toString());
}
