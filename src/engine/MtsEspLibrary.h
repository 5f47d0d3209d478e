#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/*  The MTS-ESP master library, loaded at run time.

    Other music software receives this program's tuning through the MTS-ESP protocol, whose master
    side is a shared library installed by the user. It is not linked: it is opened by path when
    this object is made, and each function is looked up by its published name. When the library or
    one of its functions is missing, that call does nothing: the register question answers yes,
    the inter-process question no and the client count 0, so master mode is entered without effect.

    Where the library is looked for, in order:
        the path in the environment variable KELVARA_MTS_LIBRARY, when it is set and not empty
        (then nothing else is tried: a developer or a test asked for exactly that library);
        "/Library/Application Support/MTS-ESP/libMTS.dylib";
        "/usr/local/lib/libMTS.so".

    Message thread only: every call of the library is made there. The process keeps one instance,
    reached through getInstance(); tests make their own over chosen paths.
*/
class MtsEspLibrary
{
public:
    /** Opens the library from the standard places (see above). */
    MtsEspLibrary();

    /** Opens the first of the given paths that loads; none loaded when none does. */
    explicit MtsEspLibrary (const juce::StringArray& candidatePaths);

    ~MtsEspLibrary();

    /** The process-wide instance, opened at the first call. */
    static MtsEspLibrary& getInstance();

    /** Makes getInstance() answer the given library (null: the process-wide one again), so that
        tests can put a stand-in behind the code that uses the process-wide instance. */
    static void setInstanceForTesting (MtsEspLibrary* library);

    /** The paths that the default constructor tries, in order. */
    static juce::StringArray getDefaultSearchPaths();

    static constexpr const char* libraryPathVariable = "KELVARA_MTS_LIBRARY";

    bool isLoaded() const noexcept { return loadedPath.isNotEmpty(); }
    const juce::String& getLoadedPath() const noexcept { return loadedPath; }

    void registerMaster();
    void deregisterMaster();

    /** True when no other master is registered, and when the library cannot tell. */
    bool canRegisterMaster();

    /** Whether the library works across processes; false without it. */
    bool hasIpc();

    /** Drops another master's registration so that this program can register. */
    void reinitialize();

    void clearNoteFilter();

    /** The frequency in hertz of one MIDI note (0..127). Other notes and frequencies that are no
        finite number are not sent: clients would retune to garbage. */
    void setNoteTuning (double frequency, int note);

    /** Filters (or unfilters) a MIDI note (0..127) on a channel (0..15, or -1 for all channels);
        other values are not sent. */
    void filterNote (bool doFilter, int note, int channel);

    void setScaleName (const juce::String& name);

    /** The number of connected MTS-ESP clients; 0 without the library. */
    int getNumClients();

private:
    void load (const juce::StringArray& candidatePaths);
    void resolveFunctions();

    juce::DynamicLibrary library;
    juce::String loadedPath;

    // The library's C functions, null when missing.
    void (*registerMasterFunction)() = nullptr;
    void (*deregisterMasterFunction)() = nullptr;
    bool (*canRegisterMasterFunction)() = nullptr;
    bool (*hasIpcFunction)() = nullptr;
    void (*reinitializeFunction)() = nullptr;
    void (*clearNoteFilterFunction)() = nullptr;
    void (*setNoteTuningFunction) (double, char) = nullptr;
    void (*filterNoteFunction) (bool, char, char) = nullptr;
    void (*setScaleNameFunction) (const char*) = nullptr;
    int (*getNumClientsFunction)() = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MtsEspLibrary)
};
