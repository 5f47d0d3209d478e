#include "app/SettingsFolder.h"

namespace SettingsFolder
{
    juce::File getConfigFolder()
    {
       #if JUCE_LINUX || JUCE_BSD
        // The XDG rule: a relative path in the variable is invalid and ignored.
        const auto configured = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

        if (juce::File::isAbsolutePath (configured))
            return juce::File (configured);

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
       #else
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
       #endif
    }

    juce::File getShared()
    {
        return getConfigFolder().getChildFile ("Tessary Audio").getChildFile ("Kelvara Studio");
    }

    juce::File getStandalone()
    {
        return getShared().getChildFile ("Standalone");
    }

    bool adoptEarlierFile (const juce::File& earlier, const juce::File& current)
    {
        if (current.exists() || ! earlier.existsAsFile())
            return false;

        if (! current.getParentDirectory().createDirectory())
            return false;

        juce::MemoryBlock bytes;

        if (! earlier.loadFileAsData (bytes))
            return false;

        // Written beside the target, checked, then renamed, so a full disk never leaves half a
        // file that would then be taken for the settings.
        const juce::TemporaryFile temporary (current);
        {
            juce::FileOutputStream out (temporary.getFile());

            if (! out.openedOk() || ! out.write (bytes.getData(), bytes.getSize()))
                return false;

            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        return temporary.overwriteTargetFileWithTemporary();
    }
}
