#include "instrument/SynthTestRig.h"

#include "engine/GenericAudioProcessor.h"
#include "engine/PitchBendRetuner.h"
#include "instrument/MidiEffectPluginHost.h"
#include "instrument/PluginHostProcessor.h"
#include "instrument/SynthProcessor.h"

#include <set>
#include <string>
#include <vector>

using namespace synthtest;

namespace
{
    class SynthProcessorTest : public SynthTest
    {
    protected:
        void SetUp() override
        {
            main = std::make_unique<MainProcessorInTemporaryHome>();
            SynthTest::SetUp();
            graph = std::make_unique<SynthProcessor> (root(), lockedTuner, main->processor);
            graph->setPlayConfigDetails (2, 2, sampleRate, blockSize);
            graph->prepareToPlay (sampleRate, blockSize);
        }

        void TearDown() override
        {
            graph = nullptr;
            SynthTest::TearDown();
            main = nullptr;
        }

        std::unique_ptr<MainProcessorInTemporaryHome> main;

        /** Peak of the graph's output over a few blocks, a note held from the first. */
        float peakOfGraphWithANote()
        {
            float peak = 0.0f;

            for (int block = 0; block < 8; ++block)
            {
                juce::AudioBuffer<float> audio (2, blockSize);
                audio.clear();
                juce::MidiBuffer midi;
                if (block == 0)
                    midi.addEvent (on (1, 69), 0);

                graph->processBlock (audio, midi);
                peak = juce::jmax (peak, audio.getMagnitude (0, blockSize));
            }

            return peak;
        }

        std::unique_ptr<SynthProcessor> graph;
    };
}

TEST_F (SynthProcessorTest, HoldsBothBranchesWithTheirSlots)
{
    ASSERT_NE (graph->simpleSynthProcessor, nullptr);
    ASSERT_NE (graph->midiEffectPluginHost, nullptr);
    EXPECT_EQ (graph->getProcessor (0), graph->simpleSynthProcessor);
    EXPECT_EQ (graph->getProcessor (1), graph->midiEffectPluginHost);

    auto& host = *graph->midiEffectPluginHost;
    EXPECT_NE (dynamic_cast<PitchBendRetuner*> (host.getProcessor (0)), nullptr);
    EXPECT_EQ (host.getProcessor (0), host.pitchBendRetuner);
    EXPECT_EQ (host.getProcessor (1), host.pluginHostProcessor);
    ASSERT_NE (host.pluginHostProcessor, nullptr);
    EXPECT_EQ (host.pluginHostProcessor->getProcessor (0), nullptr);

    EXPECT_FALSE (graph->getNode (0)->isBypassed());
    EXPECT_FALSE (graph->getNode (1)->isBypassed());
    EXPECT_EQ (graph->simpleSynthProcessor->getBypassParameter(), nullptr);
    EXPECT_EQ (graph->midiEffectPluginHost->getBypassParameter(), nullptr);
    EXPECT_FALSE (host.hasEditor());
    EXPECT_FALSE (host.pluginHostProcessor->hasEditor());
}

TEST_F (SynthProcessorTest, SynthModeBypassesExactlyOneBranch)
{
    struct Case
    {
        int synthMode;
        bool builtInBypassed;
        bool pluginBranchBypassed;
        bool sounds; // with no plug-in loaded only the built-in synthesizer makes sound
    };

    const Case cases[] = {
        { 0, false, true, true },
        { 1, true, false, false },
        { 2, true, false, false },
        { 7, true, false, false },
        { 0, false, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("synthMode " + std::to_string (c.synthMode));
        graph->selectBranch ((SynthMode) c.synthMode);

        EXPECT_EQ (graph->getNode (SynthProcessor::simpleSynthSlot)->isBypassed(), c.builtInBypassed);
        EXPECT_EQ (graph->getNode (SynthProcessor::pluginHostSlot)->isBypassed(), c.pluginBranchBypassed);

        const auto peak = peakOfGraphWithANote();
        if (c.sounds)
            EXPECT_NEAR (peak, 0.2109f, 0.003f);
        else
            EXPECT_EQ (peak, 0.0f);

        // Let the note go so the next case starts from silence.
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (off (1, 69), 0);
        graph->processBlock (audio, midi);
        for (int block = 0; block < 20; ++block)
        {
            juce::MidiBuffer none;
            graph->processBlock (audio, none);
        }
    }
}

TEST_F (SynthProcessorTest, ANoteReleasedWhileTheSynthesizerIsBypassedDoesNotComeBack)
{
    graph->selectBranch (SynthMode::None);
    ASSERT_GT (peakOfGraphWithANote(), 0.1f);

    // The note-off arrives while the built-in synthesizer is bypassed and never reaches it.
    graph->selectBranch (SynthMode::RetunedMidi);
    juce::AudioBuffer<float> audio (2, blockSize);
    audio.clear();
    juce::MidiBuffer midi;
    midi.addEvent (off (1, 69), 0);
    graph->processBlock (audio, midi);
    EXPECT_EQ (audio.getMagnitude (0, blockSize), 0.0f);

    graph->selectBranch (SynthMode::None);
    for (int block = 0; block < 4; ++block)
    {
        juce::MidiBuffer none;
        audio.clear();
        graph->processBlock (audio, none);
        EXPECT_EQ (audio.getMagnitude (0, blockSize), 0.0f);
    }
}

namespace
{
    /** Stands in for a hosted instrument: keeps the notes it has been sent and sounds nothing. */
    struct RecordingInstrument : GenericAudioProcessor
    {
        void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override
        {
            for (const auto metadata : midi)
            {
                const auto message = metadata.getMessage();

                if (message.isNoteOn())
                    sounding.insert ({ message.getChannel(), message.getNoteNumber() });
                else if (message.isNoteOff())
                    sounding.erase ({ message.getChannel(), message.getNoteNumber() });

                if (message.isNoteOnOrOff())
                    received.push_back ((message.isNoteOn() ? "on " : "off ") + std::to_string (message.getChannel())
                                        + " " + std::to_string (message.getNoteNumber()));
            }

            audio.clear();
            midi.clear();
        }
        bool producesMidi() const override { return false; }

        std::set<std::pair<int, int>> sounding;
        std::vector<std::string> received;
    };
}

TEST_F (SynthProcessorTest, SwitchingTheInstrumentBranchOffReleasesTheRetunersNotes)
{
    auto recorder = std::make_unique<RecordingInstrument>();
    auto& instrument = *recorder;
    graph->midiEffectPluginHost->pluginHostProcessor->setProcessor (0, std::move (recorder));

    const auto play = [this] (std::vector<juce::MidiMessage> messages)
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        audio.clear();
        juce::MidiBuffer midi;
        for (const auto& message : messages)
            midi.addEvent (message, 0);
        graph->processBlock (audio, midi);
    };

    using Lines = std::vector<std::string>;

    // Twelve equal steps in MIDI output mode: every note goes out as it came in.
    root().setOutputMidiMode (MidiMode::MIDI);

    // Two keys held on the instrument branch: two notes sound in the instrument.
    graph->selectBranch (SynthMode::RetunedMidi);
    play ({ on (1, 60), on (2, 64) });
    ASSERT_EQ (instrument.sounding.size(), 2u);
    instrument.received.clear();

    // Switched off, the instrument gets the note-offs at once; the keys let go meanwhile go
    // around the retuner, to the built-in synthesizer.
    graph->selectBranch (SynthMode::None);
    play ({});
    EXPECT_EQ (instrument.received, (Lines { "off 1 60", "off 2 64" }));
    EXPECT_TRUE (instrument.sounding.empty());
    play ({ off (1, 60), off (2, 64) });
    play ({});

    // Back on, the same key strikes again and its release stops it; nothing is left sounding
    // and no note-on comes without its key.
    graph->selectBranch (SynthMode::RetunedMidi);
    instrument.received.clear();
    play ({ on (1, 60) });
    EXPECT_EQ (instrument.received, (Lines { "on 1 60" }));
    play ({ off (1, 60) });
    EXPECT_EQ (instrument.received, (Lines { "on 1 60", "off 1 60" }));
    EXPECT_TRUE (instrument.sounding.empty());

    // A second switch-off with nothing held sends nothing.
    instrument.received.clear();
    graph->selectBranch (SynthMode::None);
    play ({});
    EXPECT_TRUE (instrument.received.empty());
}
