#pragma once

#include <juce_data_structures/juce_data_structures.h>

/*  The standalone settings file: one per program, beside (not inside) the shared
    ApplicationSettings file. It keeps what only the desktop shell needs: the audio device
    set-up, the input-mute choice, the last processor state, the folder of the last state file
    and the window position.

    The file is a SettingsFile (several copies of a program may run at once; a damaged file
    never resets the settings), named after the product name with the suffix ".settings", XML,
    saved 3000 ms after a change:
        macOS:  ~/Library/Application Support/<product name>.settings
        Linux:  $XDG_CONFIG_HOME/Tessary Audio/Kelvara Studio/Standalone/<product name>.settings
                (the earlier place, ~/.<product name>/, is adopted once: adoptEarlierFile)

    The processor state is stored as juce::MemoryBlock's own base64-like text (not standard
    base64), so files written by earlier versions stay readable.
*/
struct StandaloneSettings
{
    static juce::PropertiesFile::Options getStorageOptions (const juce::String& productName);

    /** Copies the program's file from where earlier versions kept it on Linux, when the file
        is not at its present place yet. Call before the file is first read. */
    static void adoptEarlierFile (const juce::String& productName);

    /** The state blob as the text stored under "filterState". */
    static juce::String encodeState (const juce::MemoryBlock& state);

    /** The state blob of a "filterState" text; an empty block when the text is not whole
        (see FileText::decodeBase64: a damaged digit, too few or too many digits, a size that
        is no plain number). */
    static juce::MemoryBlock decodeState (const juce::String& text);

    /** The key's value as XML ("audioSetup"), or nothing when it is absent or text that JUCE's
        XML reader must not be given. */
    static std::unique_ptr<juce::XmlElement> readXml (const juce::PropertySet& settings, juce::StringRef key);

    /** True when the bytes are a complete saved processor state: JUCE's binary XML container
        (magic, length, text) whose text is all present and parses to a "Data" element.
        Foreign and truncated files fail this, so they are refused instead of being applied. */
    static bool isProcessorState (const void* data, size_t size);

    /** The "windowX"/"windowY" value that means no saved position: the window opens centred. */
    static constexpr int unsetWindowCoordinate = -100;

    static constexpr const char* audioSetupKey = "audioSetup";
    static constexpr const char* shouldMuteInputKey = "shouldMuteInput";
    static constexpr const char* filterStateKey = "filterState";
    static constexpr const char* lastStateFileKey = "lastStateFile";
    static constexpr const char* windowXKey = "windowX";
    static constexpr const char* windowYKey = "windowY";
};
