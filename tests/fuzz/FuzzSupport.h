#pragma once

// What the fuzz targets share: turning raw bytes into text, a private home folder, and JUCE set up
// once per process. Each target is one reader of outside data; see README.md for how to build and
// run them.

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editions/Edition.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "instrument/StudioInstrumentStage.h"
#include "model/ScalaFile.h"
#include "ui/frame/FileActions.h"

#include <cstdint>
#include <cstdlib>

namespace fuzz
{
    /** Any bytes as text, the way the program reads a text file: UTF-8 when valid, else Latin-1. */
    inline juce::String toText (const uint8_t* data, size_t size)
    {
        return ScalaFile::decodeText (data, size);
    }

    /** Points HOME at a fresh temporary folder, so that nothing a target opens or writes (tuning
        libraries, settings) is the user's own. Called once, before anything reads HOME. */
    inline juce::File usePrivateHome()
    {
        static const juce::File home = []
        {
            auto folder = juce::File::createTempFile ("kelvara-fuzz-home");
            folder.createDirectory();
            ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
            ::unsetenv ("XDG_CONFIG_HOME");
            ::unsetenv ("XDG_DATA_HOME");
            return folder;
        }();

        return home;
    }

    /** The message manager and the rest of JUCE's set-up, for targets whose code posts messages
        or builds components. Never torn down: the process ends with the fuzzer. */
    inline void initialiseJuce()
    {
        static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (initialiser);
    }

    /** Writes the input to the same file in the private home each time: the file actions under
        test read files, not memory. */
    inline juce::File writeInputFile (const uint8_t* data, size_t size, const juce::String& name)
    {
        const auto file = usePrivateHome().getChildFile (name);
        juce::FileOutputStream out (file);

        if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed())
            std::abort();

        out.write (data, size);
        out.flush();

        if (out.getStatus().failed())
            std::abort();

        return file;
    }

    /** Delivers the messages the last input posted, so that none pile up between inputs. */
    inline void deliverPendingMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }

    /** The program's processor, made once (after usePrivateHome and initialiseJuce) and kept for
        the whole run, as a running program keeps it: Kelvara Studio's, with its instrument stage. */
    inline KelvaraStudioAudioProcessor& programProcessor()
    {
        static auto* instance = []
        {
            Edition::select (Edition::studio (&StudioInstrumentStage::create));
            return new KelvaraStudioAudioProcessor();
        }();
        return *instance;
    }

    /** The settings menu's file actions on that processor. */
    inline FileActions& programFileActions()
    {
        static auto* instance = new FileActions (programProcessor());
        return *instance;
    }

    /** The set-up of the targets that drive the program: a private home, JUCE, and the processor
        with its file actions built before the first input. */
    inline void initialiseProgram()
    {
        usePrivateHome();
        initialiseJuce();
        programFileActions();
    }
}
