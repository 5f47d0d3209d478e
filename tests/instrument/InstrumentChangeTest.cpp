#include "instrument/PluginHostTestFixture.h"

#include <functional>

using namespace pluginhosttest;

namespace
{
    /** Where the notes go: the built-in synthesizer (no plug-in path) or a hosted plug-in. */
    struct Instrument
    {
        const char* name;
        const char* pluginPath; // nullptr: the built-in synthesizer
    };

    const char* const testVst3 = "test VST3";

    class InstrumentChangeTest : public PluginHostTest
    {
    protected:
        juce::String pathOf (const Instrument& instrument)
        {
            return juce::String (instrument.pluginPath) == testVst3 ? testSynthPathResolved()
                                                                   : juce::String (instrument.pluginPath);
        }

        /** Chooses the instrument as the plug-in menu does; it is in place once isInPlace. */
        std::function<bool()> request (const Instrument& instrument)
        {
            if (instrument.pluginPath == nullptr)
            {
                processor->rootData.synthMode = SynthMode::None;
                return [this] { return host().getInstance() == nullptr; };
            }

            // Known already after an earlier case, the file is not scanned again.
            host().scanAndAddFile (pathOf (instrument));
            const auto identifier = testplugins::identifierIn (host().knownPlugins, juce::File (pathOf (instrument)));
            processor->rootData.synthMode = SynthMode::RetunedMidi;
            processor->rootData.loadedPlugin = identifier;
            return [this, identifier] { return identifier.isNotEmpty() && testplugins::isInstanceOf (host().getInstance(), identifier); };
        }

        /** Waits until the instrument is in place. The audio keeps running meanwhile, as the
            device's callback would. */
        bool waitFor (const std::function<bool()>& isInPlace)
        {
            return pumpUntil ([&] { render ({}, blockDuration()); return isInPlace(); });
        }

        /** The loudest sample of the left channel over `seconds`, the message at the start. */
        float play (const juce::MidiMessage& message, double seconds)
        {
            juce::MidiBuffer midi;
            midi.addEvent (message, 0);
            return peakOf (render (midi, seconds));
        }

        static double blockDuration() { return (double) blockSize / sampleRate; }
    };
}

TEST_F (InstrumentChangeTest, AKeyHeldWhileTheInstrumentChangesSoundsAtItsNextPressOnEitherInstrument)
{
    const Instrument builtIn { "built-in synthesizer", nullptr };
    const Instrument vst3 { "test VST3", testVst3 };
    const Instrument kars { "Kars (VST2)", "/usr/lib/vst/Kars-vst.so" };

    struct Case { Instrument from, to; };
    const Case cases[] = { { builtIn, vst3 }, { vst3, builtIn }, { builtIn, kars }, { kars, builtIn },
                           { vst3, kars }, { kars, vst3 } };

    for (const auto releasedWhileLoading : { false, true })
    for (const auto output : { MidiMode::MIDI, MidiMode::MPE, MidiMode::MultiChannel })
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.from.name) + " -> " + c.to.name + ", output mode " + std::to_string ((int) output)
                      + (releasedWhileLoading ? ", released while loading" : ""));
        makeProcessor();
        processor->rootData.setOutputMidiMode (output);
        prepare();
        constexpr int key = 60;

        ASSERT_TRUE (waitFor (request (c.from)));
        ASSERT_GT (play (on (1, key), 0.2), 0.01f) << "the first instrument sounds";

        // The key stays down while the other instrument takes over, and is let go there, or
        // while it is on its way.
        const auto isInPlace = request (c.to);
        if (releasedWhileLoading)
            play (off (1, key), 0.01);
        ASSERT_TRUE (waitFor (isInPlace));
        play (off (1, key), 0.5);

        // Back on the first instrument, which never heard the key let go, and on to the new one
        // again: the first press sounds on each.
        ASSERT_TRUE (waitFor (request (c.from)));
        EXPECT_GT (play (on (1, key), 0.2), 0.01f) << "the first press back on the first instrument sounds";
        play (off (1, key), 0.5);

        ASSERT_TRUE (waitFor (request (c.to)));
        EXPECT_GT (play (on (1, key), 0.2), 0.01f) << "the first press on the new instrument sounds";
        play (off (1, key), 0.1);

        processor->releaseResources();
    }
}
