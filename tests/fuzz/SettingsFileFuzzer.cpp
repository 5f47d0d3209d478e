// The settings files, the shared one and each program's own, as found on disk at start: read
// (checked, or kept aside and replaced by the last good copy), their XML values and the saved
// state read as the programs read them, then saved and read again.

#include "FuzzSupport.h"

#include "app/SafeFileWriter.h"
#include "app/SettingsFile.h"
#include "app/StandaloneSettings.h"

namespace
{
    // Each input is a fresh start: no copy left by the one before.
    void removeFilesBeside (const juce::File& file)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (file.getParentDirectory(), false, file.getFileName() + ".*"))
            entry.getFile().deleteFile();
    }

    // Writes are checked as ever, but not pushed to the disk: the run is about reading.
    struct UnsyncedFileSystem : SafeFileWriter::FileSystem
    {
        int sync (int) override { return 0; }
    };

    void readAsTheProgramsDo (SettingsFile& settings)
    {
        for (const auto& key : settings.getAllProperties().getAllKeys())
            juce::ignoreUnused (settings.getXmlValue (key));

        const auto state = StandaloneSettings::decodeState (settings.getValue (StandaloneSettings::filterStateKey));
        juce::ignoreUnused (StandaloneSettings::isProcessorState (state.getData(), state.getSize()));
    }

    juce::PropertiesFile::Options options()
    {
        juce::PropertiesFile::Options result;
        result.applicationName = "Fuzz";
        result.millisecondsBeforeSaving = -1;
        return result;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::usePrivateHome();
    fuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (const auto values = SettingsFile::parse (data, size))
    {
        const auto text = SettingsFile::format (*values);
        const auto again = SettingsFile::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());

        if (! again.has_value() || *again != *values)
            std::abort();   // what is written must read back the same
    }

    UnsyncedFileSystem unsynced;
    const SafeFileWriter::ScopedFileSystem scope (unsynced);
    const auto file = fuzz::writeInputFile (data, size, "input.settings");
    removeFilesBeside (file);

    {
        SettingsFile settings (file, options());
        readAsTheProgramsDo (settings);
        settings.setValue ("globalScale", 150);

        if (! settings.save())
            std::abort();
    }

    SettingsFile reread (file, options());

    if (reread.getIntValue ("globalScale") != 150 || reread.getUnreadableCopy() != juce::File())
        std::abort();   // what was saved must read again

    fuzz::deliverPendingMessages();
    return 0;
}
