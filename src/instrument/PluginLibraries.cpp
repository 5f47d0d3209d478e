#include "instrument/PluginLibraries.h"

#include <mutex>
#include <set>

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
 #include <sys/utsname.h>
#endif

juce::File PluginLibraries::getLibraryFile (const juce::String& fileOrIdentifier)
{
    if (! juce::File::isAbsolutePath (fileOrIdentifier))
        return {};

    const juce::File file (fileOrIdentifier);

   #if JUCE_LINUX || JUCE_BSD
    // A VST3 bundle keeps its library where JUCE's VST3 host looks for it.
    if (file.isDirectory())
    {
        struct utsname names {};
        if (uname (&names) != 0)
            return {};

        return file.getChildFile ("Contents")
                   .getChildFile (juce::String (names.machine) + "-linux")
                   .getChildFile (file.getFileNameWithoutExtension() + ".so");
    }
   #endif

    return file;
}

void PluginLibraries::keepLoaded (const juce::String& fileOrIdentifier)
{
   #if JUCE_LINUX || JUCE_BSD
    const auto library = getLibraryFile (fileOrIdentifier);
    if (! library.existsAsFile())
        return;

    static std::mutex mutex;
    static std::set<juce::String> kept;

    const std::lock_guard<std::mutex> lock (mutex);
    const auto path = library.getFullPathName();

    if (kept.count (path) != 0)
        return;

    // The flags JUCE opens plug-ins with, so that its own opening finds this one; the handle
    // is never closed, and RTLD_NODELETE keeps the library even if someone closes it too often.
    if (dlopen (path.toRawUTF8(), RTLD_LOCAL | RTLD_NOW | RTLD_NODELETE) != nullptr)
        kept.insert (path);
   #else
    juce::ignoreUnused (fileOrIdentifier);
   #endif
}

bool PluginLibraries::KeepingScanner::findPluginTypesFor (juce::AudioPluginFormat& format,
                                                          juce::OwnedArray<juce::PluginDescription>& result,
                                                          const juce::String& fileOrIdentifier)
{
    if (format.fileMightContainThisPluginType (fileOrIdentifier))
        keepLoaded (fileOrIdentifier);

    format.findAllTypesForFile (result, fileOrIdentifier);
    return true;
}
