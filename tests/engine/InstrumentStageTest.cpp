#include <gtest/gtest.h>

#include "editions/Edition.h"
#include "engine/GenericAudioProcessor.h"
#include "engine/InstrumentStage.h"
#include "engine/MidiClearer.h"
#include "engine/PitchBendRetuner.h"
#include "model/IDs.h"
#include "support/ScopedEdition.h"
#include "ui/frame/EditorTestFixture.h"
#include "ui/frame/FrameTestHelpers.h"

/*  What the processor and the main window ask of the instrument stage that an edition hands
    over, seen through a stand-in stage; and a program that is handed none (the MIDI-effect
    edition) builds, plays, saves and opens its window without it. */
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    // The value every sample is set to, checked at the chain's end to tell that the stage's
    // processor made the sound.
    constexpr float stageLevel = 0.25f;

    /** Writes a constant into every block, so that its sound is recognised at the chain's end. */
    class ConstantSource : public GenericAudioProcessor
    {
    public:
        void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer&) override
        {
            // Every channel the buffer has is overwritten, whatever it held before.
            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                juce::FloatVectorOperations::fill (audio.getWritePointer (channel), stageLevel, audio.getNumSamples());
        }

        using GenericAudioProcessor::processBlock;
    };

    /** Records what it is asked and hands out components it can recognise. */
    class StandInStage : public InstrumentStage
    {
    public:
        // Matches the factory signature the edition takes; the processor argument is not used.
        static std::unique_ptr<InstrumentStage> create (KelvaraStudioAudioProcessor&) { return std::make_unique<StandInStage>(); }

        std::unique_ptr<juce::AudioProcessor> createProcessor() override
        {
            auto source = std::make_unique<ConstantSource>();
            // The raw pointer is kept before ownership moves to the caller, so tests can compare
            // it with the processor in slot six.
            processor = source.get();
            return source;
        }

        void selectBranch (SynthMode mode) override { selectedBranches.push_back (mode); }
        void keepInstanceState() override { ++keptStates; }

        std::unique_ptr<juce::Component> createPluginArea() override
        {
            auto area = std::make_unique<juce::Component> ("stand-in plug-in area");
            // Kept as a raw pointer for the same reason, to be compared with what the menu bar
            // holds.
            pluginArea = area.get();
            return area;
        }

        juce::AudioProcessor* processor = nullptr;
        std::vector<SynthMode> selectedBranches;
        int keptStates = 0;
        juce::Component* pluginArea = nullptr;
    };

    class InstrumentStageTest : public editortest::EditorTest
    {
    protected:
        void SetUp() override
        {
            // The edition is in effect only for this scope, which covers EditorTest::SetUp where
            // the processor asks it for a stage.
            ScopedEdition handedOver (Edition::studio (&StandInStage::create));
            EditorTest::SetUp();
        }

        StandInStage& stage() { return *dynamic_cast<StandInStage*> (processor->instrumentStage.get()); }

        juce::AudioBuffer<float> runOneBlock (const juce::MidiBuffer& input, juce::MidiBuffer& output)
        {
            // The buffer gets as many channels as the larger of input and output, so processBlock
            // can reach every channel.
            const auto channels = juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
            // Output is fixed at two channels, and each block is run between prepareToPlay and
            // releaseResources, so every call starts from a prepared state.
            processor->setPlayConfigDetails (processor->getTotalNumInputChannels(), 2, sampleRate, blockSize);
            processor->prepareToPlay (sampleRate, blockSize);

            juce::AudioBuffer<float> audio (channels, blockSize);
            audio.clear();
            // MIDI is processed in place, so the input is copied into output first.
            output = input;
            processor->processBlock (audio, output);
            processor->releaseResources();
            return audio;
        }
    };
}

TEST_F (InstrumentStageTest, AHandedOverStageSoundsInSlotSixAndFollowsSynthModeAndSaves)
{
    ASSERT_NE (dynamic_cast<StandInStage*> (processor->instrumentStage.get()), nullptr);
    EXPECT_EQ (processor->getProcessor (6), stage().processor);
    EXPECT_NE (dynamic_cast<MidiClearer*> (processor->getProcessor (7)), nullptr);

    ASSERT_EQ (stage().selectedBranches.size(), 1u) << "synthMode is applied once at construction";
    EXPECT_EQ (stage().selectedBranches.back(), SynthMode::None);
    // Assigning synthMode alone reaches selectBranch; no call is made by the test.
    root().synthMode = SynthMode::RetunedMidi;
    EXPECT_EQ (stage().selectedBranches.back(), SynthMode::RetunedMidi);

    juce::MidiBuffer midi;
    const auto audio = runOneBlock ({}, midi);
    EXPECT_FLOAT_EQ (audio.getSample (0, 0), stageLevel) << "the stage's processor is the chain's sounding end";

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    EXPECT_EQ (stage().keptStates, 1) << "the hosted instrument's state is kept as the save begins";
}

TEST_F (InstrumentStageTest, TheWindowShowsTheStagesPluginArea)
{
    createEditor();
    ASSERT_NE (stage().pluginArea, nullptr);
    // Compared by address: the menu bar holds the very component the stage created.
    EXPECT_EQ (main().menuBar.pluginHostEditor.get(), stage().pluginArea);
    EXPECT_TRUE (stage().pluginArea->isVisible());
}

TEST (InstrumentStageAbsent, TheMidiEffectEditionBuildsPlaysSavesAndShowsNoneOfIt)
{
    // The edition, the fake displays and the temporary home all stay in effect for the whole test.
    const ScopedEdition edition (Edition::midiEffect());
    editortest::ScopedDisplays screens (editortest::ScopedDisplays::fullHd());
    TemporaryHome home;
    KelvaraStudioAudioProcessor processor;

    EXPECT_EQ (processor.instrumentStage, nullptr);
    // Without a stage, slot six holds the pitch bend retuner and slot seven is empty, where the
    // studio edition has the stage's processor and a MidiClearer.
    EXPECT_NE (dynamic_cast<PitchBendRetuner*> (processor.getProcessor (6)), nullptr);
    EXPECT_EQ (processor.getProcessor (7), nullptr);

    // A state from Kelvara Studio names an instrument: it is kept as it came, and switching
    // synthMode has no branch to select.
    processor.rootData.state.setProperty (IDs::loadedPluginState, "AAAA", nullptr);
    processor.rootData.synthMode = SynthMode::None;
    // Two assignments make a real change of value, which would select a branch if there were a
    // stage.
    processor.rootData.synthMode = SynthMode::RetunedMidi;

    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> audio (2, blockSize);
    audio.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    processor.processBlock (audio, midi);
    processor.releaseResources();

    // A note-on must remain in the MIDI buffer and the audio must stay silent, since nothing
    // sounds without a stage.
    bool noteLeft = false;
    for (const auto metadata : midi)
        noteLeft = noteLeft || metadata.getMessage().isNoteOn();
    EXPECT_TRUE (noteLeft) << "the retuned note leaves as MIDI";
    EXPECT_EQ (audio.getMagnitude (0, blockSize), 0.0f);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto saved = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (saved, nullptr);
    // The plug-in state set above is written back unchanged.
    EXPECT_EQ (saved->getStringAttribute (IDs::loadedPluginState), "AAAA");

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& main = *dynamic_cast<KelvaraStudioAudioProcessorEditor&> (*editor).pluginEditor;
    EXPECT_EQ (main.menuBar.pluginHostEditor, nullptr) << "no plug-in area, and with it no instrument editor display";
    // Posted messages are run before the overlay is checked, so whatever the editor posts at
    // start-up has taken effect.
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_EQ (main.getOverlay(), nullptr);
}
