/*
 * Exercises ProcessorChainGraph, whose template arguments give a number of slots and whether they
 * are wired in series or in parallel between audio and MIDI input and output nodes. The test
 * processors mark their passage by adding 1 to every sample and appending a controller whose
 * number is their marker. The first sample and the controller list that runBlock returns therefore
 * show how many slots ran and in which order. hasConnection and countAudioConnections read the
 * wiring directly, while logging processors and editors record destruction order. The last tests
 * cover bus layouts that are mismatched, impossible or removed.
 */
#include "engine/GenericAudioProcessor.h"
#include "engine/ProcessorChainGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 64;

    /** Adds 1 to every sample it receives and appends a control change whose
        controller number names it, so that order and summing show in the output. */
    class MarkerProcessor : public GenericAudioProcessor
    {
    public:
        // The log may be null, in which case destruction is not recorded; when it is given, it
        // must outlive the processor.
        explicit MarkerProcessor (int markerToUse, std::vector<std::string>* logToUse = nullptr)
            : marker (markerToUse), log (logToUse)
        {
        }

        ~MarkerProcessor() override
        {
            if (log != nullptr)
                log->push_back ("processor " + std::to_string (marker) + " destroyed");
        }

        // Adds to whatever arrives, so slots in series accumulate: an input of 0 through three
        // slots reads 3. The marker goes out as controller number marker, with value 1, on channel
        // 1 at sample 0.
        void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override
        {
            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                for (int sample = 0; sample < audio.getNumSamples(); ++sample)
                    audio.addSample (channel, sample, 1.0f);

            midi.addEvent (juce::MidiMessage::controllerEvent (1, marker, 1), 0);
        }

        using GenericAudioProcessor::processBlock;

        bool isMidiEffect() const override { return true; }

        // Public so that a test can tell which processor now sits in a slot.
        const int marker;
        std::vector<std::string>* log;
    };

    class LoggingEditor : public juce::AudioProcessorEditor
    {
    public:
        LoggingEditor (juce::AudioProcessor& p, std::vector<std::string>& logToUse)
            : juce::AudioProcessorEditor (p), log (logToUse)
        {
            setSize (10, 10);
        }

        // Logging here lets tests check that the editor goes before its processor.
        ~LoggingEditor() override { log.push_back ("editor destroyed"); }

        std::vector<std::string>& log;
    };

    class ProcessorWithEditor : public MarkerProcessor
    {
    public:
        using MarkerProcessor::MarkerProcessor;
        bool hasEditor() const override { return true; }
        // Passes on the processor's log pointer, so this class needs a non-null log; both tests
        // that use it give one.
        juce::AudioProcessorEditor* createEditor() override { return new LoggingEditor (*this, *log); }
    };

    /** A processor with mono buses that refuses any other layout. */
    class MonoProcessor : public MarkerProcessor
    {
    public:
        // Set to mono at construction, and the override below refuses anything else, so it keeps
        // mono when the graph offers stereo.
        MonoProcessor()
            : MarkerProcessor (99)
        {
            BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            setBusesLayout (mono);
        }

        bool isBusesLayoutSupported (const BusesLayout& layouts) const override
        {
            return layouts.getMainInputChannelSet() == juce::AudioChannelSet::mono()
                && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::mono();
        }
    };

    /** A processor without MIDI and without input buses that cannot gain any. */
    class AudioOnlySource : public juce::AudioProcessor
    {
    public:
        // It has only a stereo output bus, and canAddBus refuses every request, so it cannot take
        // on the graph's input bus.
        AudioOnlySource()
            : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        {
        }

        const juce::String getName() const override { return "source"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        // Overwrites the buffer with 0.5 instead of adding to it, so whatever came in is lost.
        void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer&) override
        {
            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                juce::FloatVectorOperations::fill (audio.getWritePointer (channel), 0.5f, audio.getNumSamples());
        }
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override { return 0.0; }
        // With neither MIDI in nor MIDI out, the graph gives this processor no MIDI connections.
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
        bool canAddBus (bool) const override { return false; }
    };

    struct BlockResult
    {
        // Sample 0 of channel 1, the second of the two channels.
        float firstSample = 0.0f;
        std::vector<int> midiMarkers; // controller numbers of control changes, in order
        int numMidiEvents = 0;
    };

    // Prepares the graph on every call, fills both channels with inputValue, and optionally adds a
    // note-on at sample 0. It then runs one block and counts every event, keeping the controller
    // numbers in order.
    template <typename Graph>
    BlockResult runBlock (Graph& graph, float inputValue, bool withInputNote = true)
    {
        graph.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> audio (2, blockSize);

        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (audio.getWritePointer (channel), inputValue, blockSize);

        juce::MidiBuffer midi;

        // The note is the only event that is not a controller, so numMidiEvents minus the number
        // of markers shows whether input MIDI got through.
        if (withInputNote)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

        graph.processBlock (audio, midi);

        BlockResult result;
        result.firstSample = audio.getSample (1, 0);

        for (const auto metadata : midi)
        {
            ++result.numMidiEvents;
            const auto message = metadata.getMessage();

            if (message.isController())
                result.midiMarkers.push_back (message.getControllerNumber());
        }

        return result;
    }

    // With midi false it matches any audio link between the two nodes; with midi true it matches
    // only the MIDI link.
    template <typename Graph>
    bool hasConnection (const Graph& graph, juce::AudioProcessorGraph::NodeID source, juce::AudioProcessorGraph::NodeID destination, bool midi)
    {
        for (const auto& c : graph.getConnections())
            if (c.source.nodeID == source && c.destination.nodeID == destination
                && (c.source.channelIndex == juce::AudioProcessorGraph::midiChannelIndex) == midi)
                return true;

        return false;
    }

    // Counts one link per audio channel, so a stereo pass-through gives 2.
    template <typename Graph>
    int countAudioConnections (const Graph& graph, juce::AudioProcessorGraph::NodeID source, juce::AudioProcessorGraph::NodeID destination)
    {
        int count = 0;

        for (const auto& c : graph.getConnections())
            if (c.source.nodeID == source && c.destination.nodeID == destination
                && c.source.channelIndex != juce::AudioProcessorGraph::midiChannelIndex)
                ++count;

        return count;
    }
}

TEST (ProcessorChainGraph, EmptySerialGraphPassesAudioAndMidiThrough)
{
    ProcessorChainGraph<3, false> graph;
    const auto result = runBlock (graph, 0.25f);

    EXPECT_FLOAT_EQ (result.firstSample, 0.25f);
    EXPECT_EQ (result.numMidiEvents, 1);
    // The three empty slots are skipped: input connects straight to output, one link per stereo
    // channel.
    EXPECT_EQ (countAudioConnections (graph, graph.audioInputNode->nodeID, graph.audioOutputNode->nodeID), 2);
}

TEST (ProcessorChainGraph, EmptyParallelGraphIsSilentAndSendsNoMidi)
{
    ProcessorChainGraph<2, true> graph;
    const auto result = runBlock (graph, 0.25f);

    EXPECT_FLOAT_EQ (result.firstSample, 0.0f);
    EXPECT_EQ (result.numMidiEvents, 0);
    // Unlike the serial case, an empty parallel graph has no pass-through wiring at all.
    EXPECT_TRUE (graph.getConnections().empty());
}

TEST (ProcessorChainGraph, SerialSlotsRunInOrderAndSkipEmptySlots)
{
    ProcessorChainGraph<4, false> graph;
    graph.setProcessor (0, std::make_unique<MarkerProcessor> (10));
    graph.setProcessor (2, std::make_unique<MarkerProcessor> (12));
    graph.setProcessor (3, std::make_unique<MarkerProcessor> (13));

    auto result = runBlock (graph, 0.0f);
    // Slots 0, 2 and 3 each add 1 to the input of 0; the empty slot 1 adds nothing.
    EXPECT_FLOAT_EQ (result.firstSample, 3.0f);
    EXPECT_EQ (result.midiMarkers, (std::vector<int> { 10, 12, 13 }));

    // Emptying a middle slot joins its neighbours directly.
    graph.setProcessor (2, nullptr);
    EXPECT_EQ (graph.getProcessor (2), nullptr);
    EXPECT_TRUE (hasConnection (graph, graph.getNode (0)->nodeID, graph.getNode (3)->nodeID, true));
    EXPECT_TRUE (hasConnection (graph, graph.getNode (0)->nodeID, graph.getNode (3)->nodeID, false));

    result = runBlock (graph, 0.0f);
    // Only slots 0 and 3 remain: 0 + 1 + 1.
    EXPECT_FLOAT_EQ (result.firstSample, 2.0f);
    EXPECT_EQ (result.midiMarkers, (std::vector<int> { 10, 13 }));
}

TEST (ProcessorChainGraph, ParallelSlotsShareTheInputsAndAreSummed)
{
    ProcessorChainGraph<2, true> graph;
    graph.setProcessor (0, std::make_unique<MarkerProcessor> (20));
    graph.setProcessor (1, std::make_unique<MarkerProcessor> (21));

    const auto result = runBlock (graph, 0.25f);

    // Each slot gives input + 1; the outputs add up.
    EXPECT_FLOAT_EQ (result.firstSample, 2.5f);

    auto markers = result.midiMarkers;
    // The test does not fix the order in which parallel outputs merge, so the markers are sorted
    // first.
    std::sort (markers.begin(), markers.end());
    EXPECT_EQ (markers, (std::vector<int> { 20, 21 }));
    EXPECT_EQ (result.numMidiEvents, 2 + 2); // the note reaches the output through both slots
}

TEST (ProcessorChainGraph, ReplacingASlotClosesItsEditorBeforeTheProcessorGoes)
{
    std::vector<std::string> log;
    ProcessorChainGraph<1, false> graph;
    graph.setProcessor (0, std::make_unique<ProcessorWithEditor> (1, &log));

    // The test never deletes this editor itself; the log shows that the graph does, before the old
    // processor.
    auto* editor = graph.getProcessor (0)->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);

    graph.setProcessor (0, std::make_unique<MarkerProcessor> (2, &log));

    EXPECT_EQ (log, (std::vector<std::string> { "editor destroyed", "processor 1 destroyed" }));
    // The replacement now fills the slot.
    EXPECT_EQ (dynamic_cast<MarkerProcessor*> (graph.getProcessor (0))->marker, 2);
}

TEST (ProcessorChainGraph, DestroyingTheGraphClosesOpenEditorsFirst)
{
    std::vector<std::string> log;

    {
        ProcessorChainGraph<2, false> graph;
        graph.setProcessor (1, std::make_unique<ProcessorWithEditor> (5, &log));
        graph.getProcessor (1)->createEditorIfNeeded();
    }

    // Leaving the scope above destroys the graph while the editor is still open.
    EXPECT_EQ (log, (std::vector<std::string> { "editor destroyed", "processor 5 destroyed" }));
}

TEST (ProcessorChainGraph, SlotProcessorsTakeTheGraphsBusLayout)
{
    ProcessorChainGraph<1, false> graph;
    auto processor = std::make_unique<MarkerProcessor> (1);
    // Mono is set before the processor joins the graph, so the stereo reading below comes from the
    // graph.
    processor->setChannelLayoutOfBus (true, 0, juce::AudioChannelSet::mono());
    ASSERT_EQ (processor->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::mono());

    graph.setProcessor (0, std::move (processor));

    EXPECT_EQ (graph.getProcessor (0)->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
}

TEST (ProcessorChainGraph, MismatchedChannelSetsGetNoAudioConnectionButStillMidi)
{
    ProcessorChainGraph<1, false> graph;
    graph.setProcessor (0, std::make_unique<MonoProcessor>());

    auto slot = graph.getNode (0);
    ASSERT_EQ (slot->getProcessor()->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::mono());

    // The processor stays mono against the graph's stereo buses, so neither side gets an audio
    // link, while MIDI is still wired both ways.
    EXPECT_EQ (countAudioConnections (graph, graph.audioInputNode->nodeID, slot->nodeID), 0);
    EXPECT_EQ (countAudioConnections (graph, slot->nodeID, graph.audioOutputNode->nodeID), 0);
    EXPECT_TRUE (hasConnection (graph, graph.midiInputNode->nodeID, slot->nodeID, true));
    EXPECT_TRUE (hasConnection (graph, slot->nodeID, graph.midiOutputNode->nodeID, true));
}

TEST (ProcessorChainGraph, ASourceWithoutMidiGetsOnlyAudioConnections)
{
    ProcessorChainGraph<2, false> graph;
    graph.setProcessor (0, std::make_unique<AudioOnlySource>());
    graph.setProcessor (1, std::make_unique<MarkerProcessor> (7));

    const auto source = graph.getNode (0)->nodeID;
    const auto next = graph.getNode (1)->nodeID;

    // It could not gain the graph's input bus, so it kept none.
    EXPECT_EQ (graph.getProcessor (0)->getBusCount (true), 0);
    EXPECT_FALSE (hasConnection (graph, graph.midiInputNode->nodeID, source, true));
    EXPECT_FALSE (hasConnection (graph, source, next, true));
    // The source still feeds the next slot's audio: one link per stereo channel.
    EXPECT_EQ (countAudioConnections (graph, source, next), 2);

    const auto result = runBlock (graph, 0.0f);
    // The source writes 0.5 whatever its input, and the next slot adds 1.
    EXPECT_FLOAT_EQ (result.firstSample, 1.5f);
    EXPECT_EQ (result.midiMarkers, (std::vector<int> { 7 }));
    EXPECT_EQ (result.numMidiEvents, 1); // the input note went nowhere
}

TEST (ProcessorChainGraph, AFailedLayoutStillResyncsAndRewires)
{
    ProcessorChainGraph<1, false> graph;
    graph.setProcessor (0, std::make_unique<MarkerProcessor> (1));
    // Kept so that the test can show the output node was rebuilt.
    const auto oldOutputNode = graph.audioOutputNode->nodeID;

    juce::AudioProcessor::BusesLayout impossible; // no buses at all: the graph has two
    // A layout with no buses cannot match a graph that has two, so the call fails, yet the nodes
    // below were rebuilt and rewired all the same.
    EXPECT_FALSE (graph.applyBusLayouts (impossible));

    EXPECT_NE (graph.audioOutputNode->nodeID, oldOutputNode);
    EXPECT_TRUE (hasConnection (graph, graph.getNode (0)->nodeID, graph.audioOutputNode->nodeID, false));
}

TEST (ProcessorChainGraph, RewiringAfterTheInputBusWentLeavesTheSlotsWithoutInput)
{
    ProcessorChainGraph<1, false> graph;
    graph.setProcessor (0, std::make_unique<MarkerProcessor> (1));

    // JUCE does not re-apply the layout when a bus goes; the owner rewires, as the main processor does.
    ASSERT_TRUE (graph.removeBus (true));
    // After the input bus is gone, rewiring leaves the graph with no input channels: the slot gets
    // no input link but keeps its two links to the output.
    graph.resetIONodes();

    EXPECT_EQ (graph.getTotalNumInputChannels(), 0);
    EXPECT_EQ (countAudioConnections (graph, graph.audioInputNode->nodeID, graph.getNode (0)->nodeID), 0);
    EXPECT_EQ (countAudioConnections (graph, graph.getNode (0)->nodeID, graph.audioOutputNode->nodeID), 2);
}
