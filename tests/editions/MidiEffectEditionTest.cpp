/*
 * Each test builds the program's processor with the MIDI-effect edition selected and an MTS-ESP
 * test double installed as the library instance. It then inspects the processor's buses and chain,
 * plays one note-on through it, restores states written under the studio edition, or opens the
 * output popup. States from the studio edition are made inside a nested ScopedEdition block, so
 * the fixture's edition is back in force before they are restored. Sounding pitch is worked out
 * from the MIDI the processor emits (the note number and the last pitch wheel on its channel), not
 * from audio.
 */
#include <gtest/gtest.h>

#include "editions/Edition.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "engine/MtsEspLibrary.h"
#include "engine/PitchBendRetuner.h"
#include "model/IDs.h"
#include "ui/frame/FileActions.h"
#include "ui/frame/OutputPopup.h"
#include "support/MtsDouble.h"
#include "support/ScopedEdition.h"
#include "support/TemporaryHome.h"
#include "support/StudioEdition.h"

#include <cmath>

/*  Kelvara Studio Midi Effect's processor as its own product: name, buses, its chain, the
    default output, a retuned note leaving as MIDI, and states that Kelvara Studio saved (as
    MTS-ESP master, or naming a hosted instrument). */
namespace
{
    // The rate and block size used only by soundingFrequencyOfNoteOn; one block of 512 samples
    // holds the single note-on.
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    class MidiEffectEdition : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The double's controls must be loaded before anything else runs; a fatal assertion
            // here stops the test before a processor exists.
            ASSERT_TRUE (controls.isReady());
            controls.reset();
            // The library instance is installed before the processor is constructed, so the
            // processor finds the double and not a real library.
            MtsEspLibrary::setInstanceForTesting (&library);
            processor = std::make_unique<KelvaraStudioAudioProcessor>();
        }

        void TearDown() override
        {
            // The processor goes first, because it may still refer to the library member that is
            // uninstalled on the next line.
            processor = nullptr;
            MtsEspLibrary::setInstanceForTesting (nullptr);
        }

        RootData& root() { return processor->rootData; }

        /** A 19-tone equal tuning, so every note but the root needs a bend. */
        void tuneTo19ToneEqual()
        {
            auto& tuning = *root().currentTuning;
            // All existing pitches are removed first, so the 19 added below make up the whole
            // scale.
            tuning.scale.state.removeAllChildren (nullptr);
            tuning.scale.period = "2/1";
            for (int step = 0; step < 19; ++step)
                tuning.scale.addEmptyPitch()->expression = juce::String (step) + "\\19";
            tuning.rootNote = 60;
            // Key 60 at the 12-tone equal frequency of middle C, so the root alone lands on a
            // 12-tone pitch and needs no bend.
            tuning.rootFrequency = 261.6255653;
            tuning.mapping.modeEnabled = false;
        }

        /** The frequency the output device plays for the first note-on of one block. */
        std::optional<double> soundingFrequencyOfNoteOn (int key, int bendRange)
        {
            // The channel layout and rate are set before prepareToPlay, so preparation sees two
            // inputs and two outputs at 48 kHz.
            processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
            processor->prepareToPlay (sampleRate, blockSize);

            juce::AudioBuffer<float> audio (2, blockSize);
            audio.clear();
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
            processor->processBlock (audio, midi);
            processor->releaseResources();

            // Indexed by MIDI channel 1 to 16, with slot 0 unused; 8192 is the centred wheel,
            // meaning no bend.
            std::array<int, 17> bends;
            bends.fill (8192);

            for (const auto metadata : midi)
            {
                const auto message = metadata.getMessage();
                if (message.isPitchWheel())
                    bends[(size_t) message.getChannel()] = message.getPitchWheelValue();
                if (message.isNoteOn())
                {
                    const int bend = bends[(size_t) message.getChannel()] - 8192;
                    // Semitones from A4 (note 69 at 440 Hz) plus the bend, scaled so that 0 and
                    // 16383 reach exactly -bendRange and +bendRange. For example, key 63 with a
                    // centred wheel gives -6 semitones, about 311.13 Hz.
                    const double semitones = message.getNoteNumber() - 69 + bendRange * (bend < 0 ? bend / 8192.0 : bend / 8191.0);
                    EXPECT_GT (audio.getMagnitude (0, blockSize), -1.0f);
                    // The buffer was cleared before processing, so any nonzero magnitude could
                    // only come from the processor itself.
                    EXPECT_EQ (audio.getMagnitude (0, blockSize), 0.0f) << "the edition makes no sound";
                    return 440.0 * std::pow (2.0, semitones / 12.0);
                }
            }

            // No note-on left the block, for example because the processor dropped or held back
            // the note.
            return std::nullopt;
        }

        int countMtsCalls() const { return controls.calls().size(); }

        // Member order matters: the temporary home and the selected edition are in place before
        // SetUp constructs the processor. The controls and the library are both built from the
        // same fixture path.
        TemporaryHome home;
        ScopedEdition edition { Edition::midiEffect() };
        const juce::String path = mtsdouble::fixturePath ("full");
        mtsdouble::DoubleControls controls { path };
        MtsEspLibrary library { juce::StringArray { path } };
        std::unique_ptr<KelvaraStudioAudioProcessor> processor;
    };

    // The interval in cents; for example, 880 Hz against 440 Hz gives 1200.
    double centsBetween (double a, double b) { return 1200.0 * std::log2 (a / b); }
}

TEST_F (MidiEffectEdition, IsItsOwnProductWithTheRetunerAsItsOutputStage)
{
    EXPECT_EQ (processor->getName(), "Kelvara Studio Midi Effect");
    EXPECT_EQ (processor->getBusCount (true), 1) << "the input bus is kept";
    EXPECT_EQ (processor->getBusCount (false), 1);
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_TRUE (processor->producesMidi());

    EXPECT_EQ (processor->instrumentStage, nullptr) << "no instrument stage";
    // Slot 6 holds the retuner and slot 7 stays empty, so the retuner's MIDI is what leaves the
    // chain.
    EXPECT_NE (dynamic_cast<PitchBendRetuner*> (processor->getProcessor (6)), nullptr);
    EXPECT_EQ (processor->getProcessor (7), nullptr) << "slot 7 stays empty";

    EXPECT_EQ (root().synthMode.get(), SynthMode::RetunedMidi) << "retuned MIDI by default";
    EXPECT_EQ (root().getOutputMidiMode(), MidiMode::MPE);
}

TEST_F (MidiEffectEdition, ANoteOfA19ToneTuningLeavesAsMpeWithItsBend)
{
    tuneTo19ToneEqual();
    const int key = 63;
    // The tuning's own frequency for the key, asked for on channel 1 with the wheel centred
    // (8192).
    const auto wanted = processor->lockedTuner.getFrequencyForMidiNote (key, 1, 8192);
    ASSERT_TRUE (wanted.has_value());

    // The bend range is read from the MPE output setting, the same range the processor uses to
    // encode, so decoding matches encoding.
    const auto sounding = soundingFrequencyOfNoteOn (key, root().getOutputPitchBendRange (MidiMode::MPE).get());
    ASSERT_TRUE (sounding.has_value()) << "the note reaches the MIDI output";
    EXPECT_NEAR (centsBetween (*sounding, *wanted), 0.0, 0.5);
    // Key 63 is 3 steps above the root: about 189.47 cents, against 300 in 12-tone tuning, so it
    // is about 110 cents off. The note cannot pass the check above without a real bend.
    EXPECT_GT (std::abs (centsBetween (*wanted, 440.0 * std::pow (2.0, (key - 69) / 12.0))), 10.0);
}

TEST_F (MidiEffectEdition, AStoredMtsEspMasterModeStillRetunesAndNeverCallsTheLibrary)
{
    // A state of Kelvara Studio saved while it was MTS-ESP master.
    juce::MemoryBlock state;
    {
        // Scoped to this block, so the state is written by a processor built under the studio
        // edition, and the MIDI-effect edition is selected again afterwards.
        ScopedEdition studio (studioEdition());
        KelvaraStudioAudioProcessor studioProcessor;
        studioProcessor.rootData.synthMode.setValue (SynthMode::MtsEspMaster, nullptr);
        studioProcessor.getStateInformation (state);
    }
    // Calls made by the studio processor are forgotten, so only calls caused from here on are
    // examined.
    controls.reset();

    ASSERT_TRUE (processor->restoreState (state.getData(), (int) state.getSize()));
    EXPECT_EQ (root().synthMode.get(), SynthMode::MtsEspMaster) << "kept as stored";
    EXPECT_EQ (root().getEffectiveSynthMode(), SynthMode::RetunedMidi);

    tuneTo19ToneEqual();
    // 5 steps of 19 is about 315.79 cents, against 500 in 12-tone tuning, so this key also needs a
    // bend.
    const int key = 65;
    const auto wanted = processor->lockedTuner.getFrequencyForMidiNote (key, 1, 8192);
    ASSERT_TRUE (wanted.has_value());
    const auto sounding = soundingFrequencyOfNoteOn (key, root().getOutputPitchBendRange (MidiMode::MPE).get());
    ASSERT_TRUE (sounding.has_value());
    EXPECT_NEAR (centsBetween (*sounding, *wanted), 0.0, 0.5) << "sent with the tuning's bend";

    juce::StringArray calls = controls.calls();
    // Empty entries are dropped; only named library calls make the list non-empty.
    calls.removeEmptyStrings();
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");
    EXPECT_FALSE (processor->isMtsEspMaster());
}

TEST_F (MidiEffectEdition, AKelvaraStudioPresetNamingAnInstrumentLoadsAndKeepsItsSettings)
{
    // The instrument's own state, in the text form Kelvara Studio saves it in.
    const auto instrumentState = juce::MemoryBlock ("some state", 10).toBase64Encoding();
    juce::MemoryBlock state;
    {
        ScopedEdition studio (studioEdition());
        KelvaraStudioAudioProcessor studioProcessor;
        auto& r = studioProcessor.rootData;
        r.synthMode.setValue (SynthMode::RetunedMidi, nullptr);
        r.loadedPlugin.setValue ("VST3-Some Synth-1a2b3c4d-5e6f7a8b", nullptr);
        r.loadedPluginState.setValue (instrumentState, nullptr);
        r.loadedPluginFormat.setValue ("VST3", nullptr);
        r.loadedPluginName.setValue ("Some Synth", nullptr);
        r.pluginShown.setValue (true, nullptr);
        studioProcessor.getStateInformation (state);
    }

    ASSERT_TRUE (processor->restoreState (state.getData(), (int) state.getSize()));

    juce::MemoryBlock saved;
    // The restored state is saved again and read back as XML, so the fields are checked as they
    // would be written out, not only as they are held in memory.
    processor->getStateInformation (saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute (IDs::loadedPlugin), "VST3-Some Synth-1a2b3c4d-5e6f7a8b");
    EXPECT_EQ (xml->getStringAttribute (IDs::loadedPluginState), instrumentState);
    EXPECT_EQ (xml->getStringAttribute (IDs::loadedPluginFormat), "VST3");
    EXPECT_EQ (xml->getStringAttribute (IDs::loadedPluginName), "Some Synth");
    EXPECT_TRUE (xml->getBoolAttribute (IDs::pluginShown));
}

TEST_F (MidiEffectEdition, APresetWhoseInstrumentStateCannotBeReadLoadsAndKeepsThatState)
{
    // Nothing in this program reads the hosted instrument's state, so a damaged one (JUCE's own
    // reader would ask for 2^64 - 1 bytes) is no reason to refuse the preset: it is kept as it came.
    juce::MemoryBlock state;
    {
        ScopedEdition studio (studioEdition());
        KelvaraStudioAudioProcessor studioProcessor;
        studioProcessor.rootData.loadedPlugin.setValue ("VST3-Some Synth-1a2b3c4d-5e6f7a8b", nullptr);
        studioProcessor.rootData.loadedPluginState.setValue ("-1.AAAA", nullptr);
        studioProcessor.rootData.presetName.setValue ("in the preset", nullptr);
        studioProcessor.getStateInformation (state);

        EXPECT_FALSE (KelvaraStudioAudioProcessor::isStateOfThisProgram (state.getData(), state.getSize()))
            << "Kelvara Studio reads it, and refuses it";
    }

    // The state is written as a file in the temporary home, so it is loaded by the same path a
    // user's preset takes.
    const auto file = home.getFolder().getChildFile ("damaged.preset");
    ASSERT_TRUE (file.replaceWithData (state.getData(), state.getSize()));

    FileActions actions (*processor);
    const auto result = actions.loadPreset (file);
    EXPECT_TRUE (result.succeeded) << result.message;
    EXPECT_EQ (root().loadedPluginState.get(), "-1.AAAA");
    // The preset name comes from the file name, not from the "in the preset" value stored in the
    // state.
    EXPECT_EQ (root().presetName.get(), "damaged");

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute (IDs::loadedPluginState), "-1.AAAA") << "written back unchanged";
}

TEST_F (MidiEffectEdition, TheRetunerPopupOffersNoNoneAndShowsAStoredNoneOrMasterAsRetuning)
{
    // SCOPED_TRACE tags each failure with the stored mode that caused it.
    for (const auto stored : { SynthMode::None, SynthMode::RetunedMidi, SynthMode::MtsEspMaster })
    {
        SCOPED_TRACE ((int) stored);
        root().synthMode = stored;
        OutputPopup popup (root());

        EXPECT_FALSE (popup.noneButton.isVisible());
        // The None button is never added to the popup at all, not merely hidden.
        EXPECT_EQ (popup.noneButton.getParentComponent(), nullptr);
        EXPECT_TRUE (popup.mpeButton.getToggleState()) << "MPE output, retuning";
        EXPECT_FALSE (popup.mtsEspMasterButton.getToggleState());
        // Master mode is shown but cannot be chosen in this edition.
        EXPECT_FALSE (popup.mtsEspMasterButton.isEnabled());
        EXPECT_TRUE (popup.upperZoneButton.isVisible());
    }
}
