/*
 * Loads a shared tuning library at run time and wraps its exported functions so that callers never
 * handle raw pointers. Construction tries candidate paths in order, opens the first that loads and
 * resolves each export by name. getInstance returns one process-wide instance unless a test has
 * installed its own. Each wrapper checks its pointer first, so a missing library or symbol turns
 * calls into no-ops or fixed defaults.
 */
#include "engine/MtsEspLibrary.h"

#include <cmath>
#include <cstdlib>
#include <type_traits>

MtsEspLibrary::MtsEspLibrary() : MtsEspLibrary (getDefaultSearchPaths()) {}

MtsEspLibrary::MtsEspLibrary (const juce::StringArray& candidatePaths)
{
    load (candidatePaths);
}

MtsEspLibrary::~MtsEspLibrary()
{
    library.close();
}

// When set, getInstance hands this out instead of the static instance; the pointer is not owned
// here.
static MtsEspLibrary* instanceForTesting = nullptr;

MtsEspLibrary& MtsEspLibrary::getInstance()
{
    if (instanceForTesting != nullptr)
        return *instanceForTesting;

    static MtsEspLibrary instance;
    return instance;
}

void MtsEspLibrary::setInstanceForTesting (MtsEspLibrary* library)
{
    instanceForTesting = library;
}

juce::StringArray MtsEspLibrary::getDefaultSearchPaths()
{
    // A non-empty environment value replaces the default list entirely, so only that one path is
    // tried.
    if (const char* requested = std::getenv (libraryPathVariable); requested != nullptr && *requested != 0)
        return { juce::String::fromUTF8 (requested) };

    return { "/Library/Application Support/MTS-ESP/libMTS.dylib", "/usr/local/lib/libMTS.so" };
}

void MtsEspLibrary::load (const juce::StringArray& candidatePaths)
{
    for (const auto& path : candidatePaths)
    {
        // An empty name would make the loader hand back the program itself.
        if (path.trim().isEmpty())
            continue;

        // The first path that opens wins and the rest are skipped. If none opens, every function
        // pointer stays null.
        if (library.open (path))
        {
            loadedPath = path;
            resolveFunctions();
            return;
        }
    }
}

void MtsEspLibrary::resolveFunctions()
{
    const auto find = [this] (auto& function, const char* name)
    {
        // getFunction yields a void pointer, or null for a missing name; the cast gives it the
        // member's own function type.
        function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (library.getFunction (name));
    };

    find (registerMasterFunction, "MTS_RegisterMaster");
    find (deregisterMasterFunction, "MTS_DeregisterMaster");
    find (canRegisterMasterFunction, "MTS_CanRegisterMaster");
    find (hasIpcFunction, "MTS_HasIPC");
    find (reinitializeFunction, "MTS_Reinitialize");
    find (clearNoteFilterFunction, "MTS_ClearNoteFilter");
    find (setNoteTuningFunction, "MTS_SetNoteTuning");
    find (filterNoteFunction, "MTS_FilterNote");
    find (setScaleNameFunction, "MTS_SetScaleName");
    find (getNumClientsFunction, "MTS_GetNumClients");
}

void MtsEspLibrary::registerMaster()
{
    if (registerMasterFunction != nullptr)
        registerMasterFunction();
}

void MtsEspLibrary::deregisterMaster()
{
    if (deregisterMasterFunction != nullptr)
        deregisterMasterFunction();
}

bool MtsEspLibrary::canRegisterMaster()
{
    // With the export missing, registering is reported as allowed.
    return canRegisterMasterFunction == nullptr || canRegisterMasterFunction();
}

bool MtsEspLibrary::hasIpc()
{
    return hasIpcFunction != nullptr && hasIpcFunction();
}

void MtsEspLibrary::reinitialize()
{
    if (reinitializeFunction != nullptr)
        reinitializeFunction();
}

void MtsEspLibrary::clearNoteFilter()
{
    if (clearNoteFilterFunction != nullptr)
        clearNoteFilterFunction();
}

void MtsEspLibrary::setNoteTuning (double frequency, int note)
{
    // Notes outside 0 to 127 and non-finite frequencies are dropped silently, so the cast to char
    // never wraps.
    if (setNoteTuningFunction == nullptr || ! juce::isPositiveAndBelow (note, 128) || ! std::isfinite (frequency))
        return;

    setNoteTuningFunction (frequency, static_cast<char> (note));
}

void MtsEspLibrary::filterNote (bool doFilter, int note, int channel)
{
    // Only channel -1 and channels 0 to 15 pass through to the library.
    if (filterNoteFunction == nullptr || ! juce::isPositiveAndBelow (note, 128) || channel < -1 || channel > 15)
        return;

    filterNoteFunction (doFilter, static_cast<char> (note), static_cast<char> (channel));
}

void MtsEspLibrary::setScaleName (const juce::String& name)
{
    if (setScaleNameFunction != nullptr)
        setScaleNameFunction (name.toRawUTF8());
}

int MtsEspLibrary::getNumClients()
{
    // Without the export, the count is 0.
    return getNumClientsFunction != nullptr ? getNumClientsFunction() : 0;
}
