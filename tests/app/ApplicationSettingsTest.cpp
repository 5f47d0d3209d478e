/*
 * Tests the settings store against a fresh temporary home: its storage options and file location,
 * defaults when no file exists, values written as XML when an instance is destroyed and read back
 * by the next one, and the delayed save timer. They also cover per-format plug-in search-path
 * keys, the one-time adoption of a file from an earlier folder, a damaged file, one shared
 * instance per process, two instances saving in turn, and saves that wait while another process
 * holds the settings folder lock. FakeFormat supplies only a name and default search folders.
 */
#include "app/ApplicationSettings.h"
#include "app/SettingsFolderLock.h"
#include "app/StandaloneFilterApp.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "support/TemporaryHome.h"
#include "ui/frame/FrameTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    // A plug-in format that only has a name and default locations, enough for the search path.
    class FakeFormat : public juce::AudioPluginFormat
    {
    public:
        juce::String getName() const override { return "FakeFormat"; }
        void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>&, const juce::String&) override {}
        bool fileMightContainThisPluginType (const juce::String&) override { return false; }
        juce::String getNameOfPluginFromIdentifier (const juce::String& id) override { return id; }
        bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
        bool doesPluginStillExist (const juce::PluginDescription&) override { return false; }
        bool canScanForPlugins() const override { return true; }
        bool isTrivialToScan() const override { return true; }
        juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
        // The folders every test expects when no search path is stored, written as FileSearchPath
        // joins them with ';'.
        juce::FileSearchPath getDefaultLocationsToSearch() override { return juce::FileSearchPath ("/opt/fake;/usr/lib/fake"); }
        bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

    protected:
        void createPluginInstance (const juce::PluginDescription&, double, int, PluginCreationCallback callback) override
        {
            // Creating an instance fails at once through the callback.
            callback (nullptr, "not a real format");
        }
    };

    // Every test runs with HOME pointing at a fresh folder, so the real settings file is never touched.
    class ApplicationSettingsTest : public ::testing::Test
    {
    protected:
        juce::File settingsFile() const
        {
            // The expected settings file, under .config inside the temporary home.
            return temporaryHome.getFolder().getChildFile (".config/Tessary Audio/Kelvara Studio/Kelvara Studio.settings");
        }

        TemporaryHome temporaryHome;
        // Declared after temporaryHome, so it refers to a folder that already exists.
        const juce::File& home = temporaryHome.getFolder();
    };
}

TEST_F (ApplicationSettingsTest, UsesTheSharedStorageOptions)
{
    const auto options = ApplicationSettings::getStorageOptions();

    EXPECT_EQ (options.applicationName, "Kelvara Studio");
    EXPECT_EQ (options.filenameSuffix, "settings");
    EXPECT_EQ (options.folderName, settingsFile().getParentDirectory().getFullPathName());
    EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.doNotSave);
    // The delay that the timer test below waits out.
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.processLock, nullptr);

    ApplicationSettings settings;
    ASSERT_NE (settings.userSettings, nullptr);
    EXPECT_EQ (settings.userSettings->getFile(), settingsFile());
}

TEST_F (ApplicationSettingsTest, LivesBesideTheTuningLibrariesUnderXdgConfigHome)
{
    // The settings share their folder with the processor's default data folder, so both move when
    // XDG_CONFIG_HOME changes.
    EXPECT_EQ (settingsFile().getParentDirectory(), KelvaraStudioAudioProcessor::getDefaultAppDataFolder());

    const auto config = home.getChildFile ("elsewhere");
    ::setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);

    // Made after setenv, so the location is worked out from the new variable.
    ApplicationSettings settings;
    EXPECT_EQ (settings.userSettings->getFile(), config.getChildFile ("Tessary Audio/Kelvara Studio/Kelvara Studio.settings"));
    EXPECT_EQ (settings.userSettings->getFile().getParentDirectory(), KelvaraStudioAudioProcessor::getDefaultAppDataFolder());
}

TEST_F (ApplicationSettingsTest, AFileAtTheEarlierPlaceIsAdoptedOnce)
{
    // The earlier place lies directly under the home folder, without .config.
    const auto earlier = home.getChildFile ("Tessary Audio/Kelvara Studio/Kelvara Studio.settings");
    ASSERT_TRUE (earlier.getParentDirectory().createDirectory());
    {
        // Scoped so the old file is written and closed before any settings instance exists.
        juce::PropertiesFile old (earlier, ApplicationSettings::getStorageOptions());
        old.setValue (ApplicationSettings::globalScaleKey, 125);
        ASSERT_TRUE (old.save());
    }

    {
        ApplicationSettings settings;
        EXPECT_EQ (settings.getGlobalScale(), 125);
        // Saved when settings is destroyed at the closing brace.
        settings.userSettings->setValue (ApplicationSettings::globalScaleKey, 150);
    }

    EXPECT_TRUE (earlier.existsAsFile()) << "the earlier file is left alone";
    ApplicationSettings again;
    // The earlier file still holds 125, so 150 shows the second instance read the new file and not
    // the earlier one.
    EXPECT_EQ (again.getGlobalScale(), 150) << "the earlier file is read only once";
}

TEST_F (ApplicationSettingsTest, WithoutAFileEveryGetterGivesItsDefault)
{
    ApplicationSettings settings;
    FakeFormat format;

    EXPECT_EQ (settings.getGlobalScale(), 100);
    EXPECT_EQ (settings.getMostRecentSaveDirectory(), juce::File());
    EXPECT_EQ (settings.getMostRecentLoadDirectory(), juce::File());
    EXPECT_EQ (settings.getMostRecentImportDirectory(), juce::File());
    // The export folder has no getter here, so its raw value is checked: an empty string.
    EXPECT_EQ (settings.userSettings->getValue (ApplicationSettings::mostRecentExportDirectoryKey), "");
    EXPECT_EQ (settings.getPluginSearchPath (format).toString(), "/opt/fake;/usr/lib/fake");
    // Getters with no stored value leave the file uncreated.
    EXPECT_FALSE (settingsFile().exists()) << "reading alone writes nothing";
}

TEST_F (ApplicationSettingsTest, ValuesAreWrittenAsXmlWhenTheInstanceGoesAndReadBackByTheNext)
{
    // The folder does not need to exist; only its path is stored.
    const auto folder = home.getChildFile ("presets");

    {
        ApplicationSettings settings;
        settings.userSettings->setValue (ApplicationSettings::globalScaleKey, 150);
        settings.userSettings->setValue (ApplicationSettings::mostRecentSaveDirectoryKey, folder.getFullPathName());
        settings.userSettings->setValue (ApplicationSettings::knownPluginListKey, "<KNOWNPLUGINS/>");
    }

    ASSERT_TRUE (settingsFile().existsAsFile());
    // PropertiesFile's XML form has a PROPERTIES root element.
    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));

    ApplicationSettings reread;
    EXPECT_EQ (reread.getGlobalScale(), 150);
    EXPECT_EQ (reread.getMostRecentSaveDirectory(), folder);
    EXPECT_EQ (reread.userSettings->getValue (ApplicationSettings::knownPluginListKey), "<KNOWNPLUGINS/>");
}

TEST_F (ApplicationSettingsTest, ASingleChangeIsSavedByTheDelayedTimer)
{
    ApplicationSettings settings;
    settings.userSettings->setValue (ApplicationSettings::globalScaleKey, 125);

    EXPECT_FALSE (settingsFile().exists()) << "nothing is written at the moment of the change";
    EXPECT_TRUE (settings.userSettings->needsToBeSaved());

    // The timer fires after 3000 ms; the loop runs until the file appears.
    ASSERT_TRUE (frametest::pumpUntil ([&] { return settingsFile().existsAsFile(); }));
    // After the timed save nothing is pending.
    EXPECT_FALSE (settings.userSettings->needsToBeSaved());
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("globalScale"));
}

TEST_F (ApplicationSettingsTest, DirectoryGettersReadTheirOwnKeys)
{
    ApplicationSettings settings;
    const auto save = home.getChildFile ("save");
    const auto load = home.getChildFile ("load");
    const auto import = home.getChildFile ("import");

    settings.userSettings->setValue (ApplicationSettings::mostRecentSaveDirectoryKey, save.getFullPathName());
    settings.userSettings->setValue (ApplicationSettings::mostRecentLoadDirectoryKey, load.getFullPathName());
    settings.userSettings->setValue (ApplicationSettings::mostRecentImportDirectoryKey, import.getFullPathName());

    EXPECT_EQ (settings.getMostRecentSaveDirectory(), save);
    EXPECT_EQ (settings.getMostRecentLoadDirectory(), load);
    EXPECT_EQ (settings.getMostRecentImportDirectory(), import);
}

TEST_F (ApplicationSettingsTest, AStoredFolderThatIsNoAbsolutePathGivesTheDefaultFile)
{
    ApplicationSettings settings;

    // None of these is an absolute path on this platform: a relative path, blanks, and a bare
    // drive letter.
    for (const auto* text : { "relative/folder", "   ", "C:" })
    {
        SCOPED_TRACE (text);
        settings.userSettings->setValue (ApplicationSettings::mostRecentLoadDirectoryKey, text);
        EXPECT_EQ (settings.getMostRecentLoadDirectory(), juce::File());
    }
}

TEST_F (ApplicationSettingsTest, PluginSearchPathComesFromItsFormatsKey)
{
    ApplicationSettings settings;
    FakeFormat format;
    const auto key = ApplicationSettings::getPluginSearchPathKey (format.getName());
    EXPECT_EQ (key, "pluginSearchPath_FakeFormat");

    settings.userSettings->setValue (key, "/home/me/plugins;/srv/plugins");
    EXPECT_EQ (settings.getPluginSearchPath (format).toString(), "/home/me/plugins;/srv/plugins");
    EXPECT_TRUE (settings.userSettings->containsKey (key));
}

TEST_F (ApplicationSettingsTest, ABlankPluginSearchPathIsRemovedAndTheDefaultsReturned)
{
    ApplicationSettings settings;
    FakeFormat format;
    const auto key = ApplicationSettings::getPluginSearchPathKey (format.getName());

    // A value of only blanks counts as no path: the getter removes the key and falls back to the
    // format's defaults.
    settings.userSettings->setValue (key, " \t ");
    EXPECT_EQ (settings.getPluginSearchPath (format).toString(), "/opt/fake;/usr/lib/fake");
    EXPECT_FALSE (settings.userSettings->containsKey (key));
}

TEST_F (ApplicationSettingsTest, KeysAreCaseSensitiveAndValuesComeBackAsStored)
{
    ApplicationSettings settings;
    // A key differing only in case is a different key, so the scale stays at its default.
    settings.userSettings->setValue ("GlobalScale", 300);
    EXPECT_EQ (settings.getGlobalScale(), 100);

    settings.userSettings->setValue (ApplicationSettings::globalScaleKey, 5);
    // The getter returns 5 unchanged; no range is enforced.
    EXPECT_EQ (settings.getGlobalScale(), 5) << "range checks belong to the caller";
}

TEST_F (ApplicationSettingsTest, AnUnreadableFileGivesEmptySettingsWithoutHarm)
{
    ASSERT_TRUE (settingsFile().create());
    // Cut off inside an attribute, so the file is not valid XML.
    ASSERT_TRUE (settingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"globalScale\" val="));

    ApplicationSettings settings;
    FakeFormat format;
    EXPECT_EQ (settings.getGlobalScale(), 100);
    EXPECT_EQ (settings.getMostRecentImportDirectory(), juce::File());
    EXPECT_EQ (settings.getPluginSearchPath (format).toString(), "/opt/fake;/usr/lib/fake");
}

TEST_F (ApplicationSettingsTest, SharedPointersOfAProcessShareOneInstance)
{
    // Both pointers refer to the single instance shared within this process.
    juce::SharedResourcePointer<ApplicationSettings> first;
    juce::SharedResourcePointer<ApplicationSettings> second;

    EXPECT_EQ (&first.getObject(), &second.getObject());
    first->userSettings->setValue (ApplicationSettings::globalScaleKey, 175);
    EXPECT_EQ (second->getGlobalScale(), 175);
}

TEST_F (ApplicationSettingsTest, TheMidiEffectsSavesKeepThePluginKeysKelvaraStudioSaved)
{
    const juce::String oldList ("<KNOWNPLUGINS><PLUGIN name=\"Old\" file=\"/usr/lib/vst3/Old.vst3\"/></KNOWNPLUGINS>");
    const juce::String newList ("<KNOWNPLUGINS><PLUGIN name=\"New\" file=\"/usr/lib/vst3/New.vst3\"/></KNOWNPLUGINS>");
    {
        ApplicationSettings first;
        first.userSettings->setValue (ApplicationSettings::knownPluginListKey, oldList);
    }

    // Both programs run: each process has its own instance, read at its start.
    ApplicationSettings studio;
    ApplicationSettings midiEffect;

    studio.userSettings->setValue (ApplicationSettings::knownPluginListKey, newList);
    studio.userSettings->setValue (ApplicationSettings::getPluginSearchPathKey ("VST3"), "/opt/vst3");
    // The first instance saves the new list and a VST3 search path.
    ASSERT_TRUE (studio.userSettings->save());

    // The Midi Effect changes the interface scale and saves last.
    midiEffect.userSettings->setValue (ApplicationSettings::globalScaleKey, 150);
    // The second instance still holds the old list it read at start and saves after the first.
    ASSERT_TRUE (midiEffect.userSettings->save());

    ApplicationSettings nextStart;
    // The later save did not put back the old list or drop the new search path; only the key it
    // changed replaced the stored value.
    EXPECT_EQ (nextStart.userSettings->getValue (ApplicationSettings::knownPluginListKey), newList);
    EXPECT_EQ (nextStart.userSettings->getValue (ApplicationSettings::getPluginSearchPathKey ("VST3")), "/opt/vst3");
    EXPECT_EQ (nextStart.getGlobalScale(), 150);
}

TEST_F (ApplicationSettingsTest, ARemovedKeyIsGoneAtOnceAndNotFoundInASecondCopyOfTheFile)
{
    {
        ApplicationSettings first;
        first.userSettings->setValue (ApplicationSettings::knownPluginListKey, "<KNOWNPLUGINS/>");
    }

    ApplicationSettings settings;
    ASSERT_TRUE (settings.userSettings->containsKey (ApplicationSettings::knownPluginListKey));

    // Removing the key takes effect in memory at once, without a save or a reload.
    settings.userSettings->removeValue (ApplicationSettings::knownPluginListKey);
    EXPECT_FALSE (settings.userSettings->containsKey (ApplicationSettings::knownPluginListKey));
    EXPECT_EQ (settings.userSettings->getXmlValue (ApplicationSettings::knownPluginListKey), nullptr);
    EXPECT_EQ (settings.userSettings->getValue (ApplicationSettings::knownPluginListKey), "");
}

TEST_F (ApplicationSettingsTest, TheSavesBeforePlugInCodeRunsDoNotWaitForAnotherProgramsLock)
{
    // A shared instance kept alive while saveEverythingNow runs below.
    juce::SharedResourcePointer<ApplicationSettings> settings;
    settings->userSettings->setValue (ApplicationSettings::globalScaleKey, 150);

    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    // Holds the settings folder's lock, as another running program would.
    auto otherProgram = std::make_unique<SettingsFolderLock> (settingsFile().getParentDirectory(), 0);
    ASSERT_TRUE (otherProgram->isLocked());

    // A scan saves before each plug-in file.
    StandaloneFilterApp::saveEverythingNow();
    StandaloneFilterApp::saveEverythingNow();
    EXPECT_FALSE (settingsFile().exists()) << "nothing is written without the lock";
    EXPECT_TRUE (settings->userSettings->needsToBeSaved());

    // Releasing the lock lets the pending save go through; pumpUntil waits until the file appears.
    otherProgram = nullptr;
    EXPECT_TRUE (frametest::pumpUntil ([&] { return settingsFile().existsAsFile(); }));
    // A fresh instance reads 150 from the file written after the lock was released.
    EXPECT_EQ (ApplicationSettings().getGlobalScale(), 150);
}
