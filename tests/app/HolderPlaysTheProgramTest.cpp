// The program's real processor played through the device holder, as on a desktop: a note-on
// arrives from a MIDI input, the fake audio device asks for blocks, and what comes out is
// sound (Kelvara Studio) or retuned MIDI on the MIDI output (Kelvara Studio Midi Effect).

#include "app/KelvaraStandalonePluginHolder.h"
#include "editions/Edition.h"
#include "app/StandaloneSettings.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "instrument/MidiEffectPluginHost.h"
#include "instrument/PluginHostProcessor.h"
#include "instrument/SynthProcessor.h"
#include "model/RootData.h"
#include "StandaloneTestDoubles.h"
#include "support/TemporaryHome.h"
#include "support/ScopedEdition.h"
#include "support/TestPlugins.h"
#include "ui/frame/FrameTestHelpers.h"
#include "support/StudioEdition.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace standalone_test;

namespace
{
    /** A MIDI output that keeps what it is sent; follows the device's start and stop. */
    class FakeMidiOutput : public MidiOutputDevice
    {
    public:
        void deviceAboutToStart() override { running = true; }
        void deviceStopped() override { running = false; }

        void send (const juce::MidiBuffer& messages) override
        {
            if (! running)
                return;

            for (const auto metadata : messages)
                sent.push_back (metadata.getMessage());
        }

        bool running = false;
        std::vector<juce::MidiMessage> sent;
    };

    class HolderPlaysTheProgram : public ::testing::Test
    {
    protected:
        void SetUp() override { RootData::resetSharedTuningGroupsForTesting(); }

        void TearDown() override
        {
            holder = nullptr;
            RootData::resetSharedTuningGroupsForTesting();
        }

        /** A holder with the program's own processor, the fake audio device and MIDI output. */
        void makeHolder()
        {
            KelvaraStandalonePluginHolder::Services services;
            services.createMidiInputs = [] (juce::AudioDeviceManager&) { return std::make_unique<FakeMidiInputs>(); };
            services.createMidiOutput = [this] (juce::AudioDeviceManager&)
            {
                auto output = std::make_unique<FakeMidiOutput>();
                midiOut = output.get();
                return output;
            };
            services.prepareDeviceManager = [this] (juce::AudioDeviceManager& manager)
            {
                manager.addAudioDeviceType (std::make_unique<FakeDeviceType> (2, 2, 512, device));
            };

            holder = std::make_unique<KelvaraStandalonePluginHolder> (&settings, std::move (services));
        }

        KelvaraStudioAudioProcessor& program() { return *dynamic_cast<KelvaraStudioAudioProcessor*> (holder->processor.get()); }

        /** What a MIDI input device does with an incoming message. */
        void receiveFromMidiInput (const juce::MidiMessage& message)
        {
            auto stamped = message;
            stamped.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
            holder->player.handleIncomingMidiMessage (nullptr, stamped);
        }

        /** The loudest output sample over several device blocks. */
        float renderBlocks (int count)
        {
            float loudest = 0.0f;

            for (int i = 0; i < count; ++i)
                loudest = juce::jmax (loudest, device->render (512, 0.0f));

            return loudest;
        }

        TemporaryHome home;
        ScopedWrapperTypeRestorer wrapperTypeRestorer;
        juce::PropertySet settings;
        FakeAudioDevice* device = nullptr;
        FakeMidiOutput* midiOut = nullptr;
        std::unique_ptr<KelvaraStandalonePluginHolder> holder;
    };
}

TEST_F (HolderPlaysTheProgram, KelvaraStudioSoundsANoteFromAMidiInput)
{
    ScopedEdition edition (studioEdition());
    makeHolder();
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (holder->deviceManager.getCurrentAudioDevice(), device);
    program().rootData.synthMode = SynthMode::None;

    EXPECT_EQ (renderBlocks (4), 0.0f) << "silence before any note";

    receiveFromMidiInput (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100));
    EXPECT_GT (renderBlocks (8), 0.001f);

    EXPECT_TRUE (midiOut->sent.empty()) << "Kelvara Studio sends no MIDI out";
}

TEST_F (HolderPlaysTheProgram, MidiEffectSendsTheRetunedNoteToTheMidiOutput)
{
    ScopedEdition edition (Edition::midiEffect());
    makeHolder();
    ASSERT_NE (device, nullptr);
    ASSERT_TRUE (midiOut->running);

    auto& root = program().rootData;
    ASSERT_EQ ((int) root.synthMode.get(), (int) SynthMode::RetunedMidi) << "the MIDI-effect edition retunes by default";
    root.setOutputMidiMode (MidiMode::MIDI);

    // A tuning off the twelve-tone grid, so the retuner has to bend.
    for (const auto& scale : program().publicDatabase.getScales ({}))
        if (juce::String (scale.title).startsWith ("19-tone Equal"))
            if (auto loaded = program().publicDatabase.loadScale (juce::String (scale.id)))
                root.currentTuning->setState (*loaded);

    ASSERT_TRUE (root.currentTuning->scale.title.get().startsWith ("19-tone Equal"));
    const int note = 62;
    const auto wanted = program().lockedTuner.getFrequencyForMidiNote (note, 1, 8192);
    ASSERT_TRUE (wanted.has_value());

    receiveFromMidiInput (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
    renderBlocks (2);

    const juce::MidiMessage* noteOn = nullptr;
    int bend = 8192;

    for (const auto& message : midiOut->sent)
    {
        if (message.isPitchWheel() && noteOn == nullptr)
            bend = message.getPitchWheelValue();

        if (message.isNoteOn() && noteOn == nullptr)
            noteOn = &message;
    }

    ASSERT_NE (noteOn, nullptr) << "the note reaches the MIDI output";

    // The sent note with its bend (range 2 semitones by default) sounds the tuning's pitch.
    const double semitones = noteOn->getNoteNumber() - 69 + (bend - 8192) / 8192.0 * 2.0;
    const double sounding = 440.0 * std::pow (2.0, semitones / 12.0);
    EXPECT_NEAR (1200.0 * std::log2 (sounding / *wanted), 0.0, 0.5) << "cents off";

    const double twelveTone = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    ASSERT_GT (std::abs (1200.0 * std::log2 (*wanted / twelveTone)), 1.0);
    EXPECT_NE (bend, 8192) << "a note off the twelve-tone grid is bent";

    // Nothing goes out while the device is stopped.
    holder->deviceManager.closeAudioDevice();
    EXPECT_FALSE (midiOut->running);
}

TEST_F (HolderPlaysTheProgram, KelvaraStudioRestoresItsSavedInstrumentAndPlaysANoteThroughIt)
{
    ScopedEdition edition (studioEdition());

    // A saved state (as a preset or the last session leaves it) that names the test VST3.
    juce::MemoryBlock savedState;
    {
        KelvaraStudioAudioProcessor earlier;
        auto& host = pluginHostOf (earlier);
        const auto path = testplugins::sineSynthBundle().getFullPathName();
        ASSERT_TRUE (host.scanAndAddFile (path));
        earlier.rootData.synthMode = SynthMode::RetunedMidi;
        earlier.rootData.loadedPlugin = host.knownPlugins.getTypes().getReference (0).createIdentifierString();
        earlier.getStateInformation (savedState);
    }
    settings.setValue (StandaloneSettings::filterStateKey, StandaloneSettings::encodeState (savedState));

    makeHolder();
    ASSERT_NE (device, nullptr);
    auto& host = pluginHostOf (program());

    ASSERT_TRUE (frametest::pumpUntil ([&] { return host.getInstance() != nullptr; })) << "the saved instrument is loaded at start";
    EXPECT_EQ (host.getInstance()->getName(), "Test Sine Synth");

    EXPECT_EQ (renderBlocks (4), 0.0f) << "silence before any note";
    receiveFromMidiInput (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100));
    EXPECT_GT (renderBlocks (8), 0.05f) << "the instrument sounds the note";
}
