#pragma once

#include <juce_core/juce_core.h>

/*  Test access to the stand-in MTS-ESP libraries built with the tests (tests/fixtures/mts_double):
    one that has every function and records each call, and one that lacks most functions. */
namespace mtsdouble
{
    inline juce::String fixturePath (const char* variant)
    {
       #if JUCE_MAC
        const char* suffix = ".dylib";
       #else
        const char* suffix = ".so";
       #endif
        return juce::String (KELVARA_TEST_BINARY_DIR) + "/fixtures/mts_double/libmts_double_" + variant + suffix;
    }

    // The test's own handle on a stand-in library: the loader shares one copy per path, so these
    // controls reach the very library that MtsEspLibrary opened.
    class DoubleControls
    {
    public:
        explicit DoubleControls (const juce::String& path)
        {
            if (library.open (path))
            {
                reset = reinterpret_cast<void (*)()> (library.getFunction ("MtsDouble_Reset"));
                getLog = reinterpret_cast<const char* (*)()> (library.getFunction ("MtsDouble_GetLog"));
                setCanRegister = reinterpret_cast<void (*) (bool)> (library.getFunction ("MtsDouble_SetCanRegisterMaster"));
                setHasIpc = reinterpret_cast<void (*) (bool)> (library.getFunction ("MtsDouble_SetHasIPC"));
                setNumClients = reinterpret_cast<void (*) (int)> (library.getFunction ("MtsDouble_SetNumClients"));
            }
        }

        bool isReady() const
        {
            return reset != nullptr && getLog != nullptr && setCanRegister != nullptr && setHasIpc != nullptr
                && setNumClients != nullptr;
        }

        juce::StringArray calls() const { return juce::StringArray::fromLines (juce::String::fromUTF8 (getLog()).trimEnd()); }

        void (*reset)() = nullptr;
        const char* (*getLog)() = nullptr;
        void (*setCanRegister) (bool) = nullptr;
        void (*setHasIpc) (bool) = nullptr;
        void (*setNumClients) (int) = nullptr;

    private:
        juce::DynamicLibrary library;
    };
}
