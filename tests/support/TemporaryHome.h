#pragma once

#include <juce_core/juce_core.h>
#include <cstdlib>
#include <optional>
#include <vector>

/*  Points HOME (and the XDG folders JUCE derives from it) at a fresh temporary folder for the
    lifetime of the object, so that code which opens the tuning databases or the settings files
    under the user's folders never touches the real ones. Restores the previous values after. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        // A name never used before in this process: code that remembers work done per path (the
        // public database is rebuilt once per process) must see a new home as new.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("kelvara-home-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), {}, false);
        folder.createDirectory();

        for (auto* name : variables)
            saved.push_back (saveVariable (name));

        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
        ::unsetenv ("XDG_DATA_HOME");
    }

    ~TemporaryHome()
    {
        for (size_t i = 0; i < saved.size(); ++i)
        {
            if (saved[i].has_value())
                ::setenv (variables[i], saved[i]->toRawUTF8(), 1);
            else
                ::unsetenv (variables[i]);
        }

        folder.deleteRecursively();
    }

    const juce::File& getFolder() const noexcept { return folder; }

private:
    static std::optional<juce::String> saveVariable (const char* name)
    {
        if (const char* value = std::getenv (name))
            return juce::String::fromUTF8 (value);

        return std::nullopt;
    }

    static constexpr const char* variables[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" };
    std::vector<std::optional<juce::String>> saved;
    juce::File folder;
};
