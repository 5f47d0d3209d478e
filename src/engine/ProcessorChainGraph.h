#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

/**
    A juce::AudioProcessorGraph with a fixed number of slots, each holding one
    processor or nothing.

    In a serial graph (parallel = false) the filled slots are joined one after
    the other between the graph's inputs and outputs; empty slots are skipped,
    so an empty serial graph passes audio and MIDI straight through. In a
    parallel graph every filled slot is fed from the graph's inputs and feeds
    its outputs, where the graph sums what the slots produce; an empty parallel
    graph is silent. MIDI travels beside the audio wherever two nodes are
    joined.

    Every structural change (a slot filled, replaced or emptied, a new bus
    layout) rebuilds the whole wiring. That is cheap enough because it only
    happens on the message thread, never per block; the graph hands the new
    render sequence to the audio thread by itself.

    The graph owns the processors of its slots; anyone else keeps plain
    pointers to them (getProcessor).

    JUCE's graph sizes its working buffers by use: the first block after a
    preparation or a rewiring would grow them on the audio thread (an audio
    buffer of the block's shape, MIDI buffers that start at 512 bytes). So
    after each, the graph renders one block of its own on the message thread,
    with every slot processor suspended (untouched: it neither runs nor sees
    the block) and a block of MIDI as large as a busy block's output, which
    leaves every buffer of the new rendering at its working size. During a
    rewiring the graph itself is suspended, so the audio thread never renders
    the half-wired states in between.
*/
template <size_t N, bool parallel>
class ProcessorChainGraph : public juce::AudioProcessorGraph
{
    static_assert (N >= 1, "a chain needs at least one slot");

public:
    using Node = juce::AudioProcessorGraph::Node;
    using IOProcessor = juce::AudioProcessorGraph::AudioGraphIOProcessor;

    ProcessorChainGraph()
    {
        enableAllBuses();
        resetIONodes();
    }

    ~ProcessorChainGraph() override
    {
        isBeingDestroyed = true;

        // An open editor refers to its processor: it must go before the node does.
        for (auto& node : nodes)
            if (node != nullptr)
                closeEditorOf (*node->getProcessor());

        for (auto& node : nodes)
            node = nullptr;
    }

    //==============================================================================
    /** Puts a processor into a slot, or empties the slot when it is null, and
        rewires the graph. The old processor of the slot is destroyed (after its
        editor), once the new one is in place. Message thread only; the caller
        keeps slot below N.
    */
    void setProcessor (size_t slot, std::unique_ptr<juce::AudioProcessor> processor)
    {
        jassert (slot < N);
        const ScopedRewiring rewiring (*this);
        auto& node = nodes[slot];

        if (node != nullptr)
        {
            closeEditorOf (*node->getProcessor());
            removeNode (node.get());
        }

        if (processor != nullptr)
        {
            tryToSyncBuses (*processor);
            node = addNode (std::move (processor));
        }
        else
        {
            node = nullptr;
        }

        resetIONodes();
    }

    /** The node of a slot, null when the slot is empty. */
    Node::Ptr getNode (size_t slot) const { return slot < N ? nodes[slot] : nullptr; }

    /** The processor of a slot, null when the slot is empty. */
    juce::AudioProcessor* getProcessor (size_t slot) const
    {
        auto node = getNode (slot);
        return node != nullptr ? node->getProcessor() : nullptr;
    }

    //==============================================================================
    /** Recreates the four input and output nodes and rebuilds every connection. */
    void resetIONodes()
    {
        const ScopedRewiring rewiring (*this);

        midiInputNode = replaceIONode (midiInputNode, IOProcessor::midiInputNode);
        midiOutputNode = replaceIONode (midiOutputNode, IOProcessor::midiOutputNode);
        audioInputNode = replaceIONode (audioInputNode, IOProcessor::audioInputNode);
        audioOutputNode = replaceIONode (audioOutputNode, IOProcessor::audioOutputNode);

        for (const auto& connection : getConnections())
            removeConnection (connection);

        if constexpr (parallel)
        {
            for (auto& node : nodes)
            {
                if (node == nullptr)
                    continue;

                connect (midiInputNode, audioInputNode, node, node);
                connect (node, node, midiOutputNode, audioOutputNode);
            }
        }
        else
        {
            auto previousMidi = midiInputNode;
            auto previousAudio = audioInputNode;

            for (auto& node : nodes)
            {
                if (node == nullptr)
                    continue;

                connect (previousMidi, previousAudio, node, node);
                previousMidi = node;
                previousAudio = node;
            }

            connect (previousMidi, previousAudio, midiOutputNode, audioOutputNode);
        }
    }

    /** Gives a slot processor the graph's own bus layout, as far as it takes it.
        A processor that cannot add a bus keeps what it has; one that refuses a
        channel set keeps its own.
    */
    void tryToSyncBuses (juce::AudioProcessor& processor)
    {
        for (const bool isInput : { true, false })
        {
            for (int bus = 0; bus < getBusCount (isInput); ++bus)
            {
                if (processor.getBusCount (isInput) <= bus && ! processor.addBus (isInput))
                    break;

                processor.setChannelLayoutOfBus (isInput, bus, getChannelLayoutOfBus (isInput, bus));
            }
        }
    }

    /** Joins the MIDI of sourceMidi to destinationMidi and the audio of
        sourceAudio to destinationAudio. Audio channels are joined only by equal
        channel type: nothing is mixed down, spread or converted. A chain whose
        slot holds processors it knows more about may join more; it is called
        for every join whenever the graph is rewired.
    */
    virtual void connect (Node::Ptr sourceMidi, Node::Ptr sourceAudio, Node::Ptr destinationMidi, Node::Ptr destinationAudio)
    {
        const Connection midiConnection { { sourceMidi->nodeID, midiChannelIndex },
                                          { destinationMidi->nodeID, midiChannelIndex } };

        if (isConnectionLegal (midiConnection))
            addConnection (midiConnection);

        auto& source = *sourceAudio->getProcessor();
        auto& destination = *destinationAudio->getProcessor();
        const auto sourceLayout = source.getBusesLayout();
        const auto destinationLayout = destination.getBusesLayout();
        const auto numBuses = juce::jmin (sourceLayout.outputBuses.size(), destinationLayout.inputBuses.size());

        for (int bus = 0; bus < numBuses; ++bus)
        {
            const auto& sourceSet = sourceLayout.outputBuses.getReference (bus);
            const auto& destinationSet = destinationLayout.inputBuses.getReference (bus);

            for (const auto type : destinationSet.getChannelTypes())
            {
                const auto sourcePosition = sourceSet.getChannelIndexForType (type);

                if (sourcePosition < 0)
                    continue;

                const auto destinationPosition = destinationSet.getChannelIndexForType (type);
                const Connection audioConnection {
                    { sourceAudio->nodeID, source.getChannelIndexInProcessBlockBuffer (false, bus, sourcePosition) },
                    { destinationAudio->nodeID, destination.getChannelIndexInProcessBlockBuffer (true, bus, destinationPosition) }
                };

                if (isConnectionLegal (audioConnection))
                    addConnection (audioConnection);
            }
        }
    }

    //==============================================================================
    /** Prepares the graph, then sizes the new rendering's buffers (see the class comment). */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override
    {
        juce::AudioProcessorGraph::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
        isPrepared = true;
        sizeRenderingBuffers();
    }

    void releaseResources() override
    {
        isPrepared = false;
        juce::AudioProcessorGraph::releaseResources();
    }

    /** The MIDI that the buffers of a rendering are sized for: more than a block of the
        busiest playing turns into after the retuner's fan-out. */
    static constexpr int reservedMidiBytes = 32 * 1024;

    bool canAddBus (bool) const override { return true; }
    bool canRemoveBus (bool) const override { return true; }
    bool supportsMPE() const override { return true; }

    /** Called by JUCE when the graph's layout is set (for example when the player
        configures it for the device): the slots follow the new layout and the
        graph is rewired, even when the base refuses the layout.
    */
    bool applyBusLayouts (const juce::AudioProcessor::BusesLayout& layouts) override
    {
        const ScopedRewiring rewiring (*this);
        const auto applied = juce::AudioProcessor::applyBusLayouts (layouts);

        for (auto& node : nodes)
            if (node != nullptr)
                tryToSyncBuses (*node->getProcessor());

        resetIONodes();
        return applied;
    }

    //==============================================================================
    Node::Ptr midiInputNode, midiOutputNode, audioInputNode, audioOutputNode;
    std::array<Node::Ptr, N> nodes;

private:
    /** Keeps the audio thread out of the graph while it is rewired (the graph is suspended:
        its owner passes the block on untouched), then sizes the buffers of the finished
        rendering before the audio thread gets it. Nested rewirings size once, at the end. */
    struct ScopedRewiring
    {
        explicit ScopedRewiring (ProcessorChainGraph& graphToRewire) : graph (graphToRewire)
        {
            if (graph.rewiringDepth++ == 0)
            {
                wasSuspended = graph.isSuspended();
                graph.suspendProcessing (true);
            }
        }

        ~ScopedRewiring()
        {
            if (--graph.rewiringDepth != 0)
                return;

            graph.sizeRenderingBuffers();
            graph.suspendProcessing (wasSuspended);
        }

        ProcessorChainGraph& graph;
        bool wasSuspended = false;
    };

    /** Renders one block on the message thread, every slot processor suspended, so that the
        current rendering's buffers take the size of the blocks to come (see the class comment).
        The audio thread is kept out by the graph's callback lock. */
    void sizeRenderingBuffers()
    {
        if (! isPrepared || isBeingDestroyed || getBlockSize() <= 0
            || ! juce::MessageManager::getInstance()->isThisTheMessageThread())
            return;

        juce::MidiBuffer midi;
        midi.ensureSize ((size_t) reservedMidiBytes + 64);

        // One long system-exclusive message: nobody reads it, every slot being suspended.
        std::vector<juce::uint8> filler ((size_t) reservedMidiBytes - 16, (juce::uint8) 0);
        filler.front() = 0xf0;
        filler.back() = 0xf7;
        midi.addEvent (filler.data(), (int) filler.size(), 0);

        const auto numChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());

        const juce::ScopedLock audioThreadKeptOut (getCallbackLock());
        std::array<bool, N> slotWasSuspended {};

        for (size_t slot = 0; slot < N; ++slot)
        {
            if (auto* processor = getProcessor (slot))
            {
                slotWasSuspended[slot] = processor->isSuspended();
                processor->suspendProcessing (true);
            }
        }

        if (getProcessingPrecision() == juce::AudioProcessor::doublePrecision)
        {
            juce::AudioBuffer<double> audio (numChannels, getBlockSize());
            audio.clear();
            juce::AudioProcessorGraph::processBlock (audio, midi);
        }
        else
        {
            juce::AudioBuffer<float> audio (numChannels, getBlockSize());
            audio.clear();
            juce::AudioProcessorGraph::processBlock (audio, midi);
        }

        for (size_t slot = 0; slot < N; ++slot)
            if (auto* processor = getProcessor (slot))
                processor->suspendProcessing (slotWasSuspended[slot]);
    }

    bool isPrepared = false;
    bool isBeingDestroyed = false;
    int rewiringDepth = 0;

    Node::Ptr replaceIONode (Node::Ptr existing, IOProcessor::IODeviceType type)
    {
        if (existing != nullptr)
            removeNode (existing.get());

        return addNode (std::make_unique<IOProcessor> (type));
    }

    static void closeEditorOf (juce::AudioProcessor& processor)
    {
        if (auto* editor = processor.getActiveEditor())
        {
            processor.editorBeingDeleted (editor);
            delete editor;
        }
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorChainGraph)
};
