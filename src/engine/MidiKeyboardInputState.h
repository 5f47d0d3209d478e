#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "engine/GenericAudioProcessor.h"
#include "engine/MessageThreadWaker.h"
#include "model/RootData.h"

/**
    The meeting point of incoming MIDI and the on-screen keyboards (slot 2 of the main chain).

    - keyboardState: the on-screen piano keyboard and the table view play it and follow it.
      Incoming notes press and release its keys, and the notes clicked on screen are injected into
      the next block, spread over it in the order and rhythm in which they were played.
    - mpeInstrument: a juce::MPEInstrument in legacy mode over channels 1 to 16. Every event that
      reaches the chain feeds it, so the MPE keyboard and the note views show what is played. Notes
      that the on-screen MPE keyboard or the lattice view play on it come back as MIDI: each of its
      note callbacks queues the matching messages, which the next block carries at its last sample.

    Threads. processBlock runs on the audio thread. It must not allocate or wait, and a
    juce::MPEInstrument allocates as its note list grows and locks a mutex, so the audio thread
    does not call it: it copies the block's channel events into a preallocated FIFO and wakes the
    message thread (MessageThreadWaker), which feeds them to the instrument
    (feedInstrumentFromIncomingMidi; the views follow a moment later). Nothing polls while no
    MIDI arrives. Feeding and the on-screen MPE keyboard thus share one thread,
    so feedingInstrument tells exactly which note callbacks come from incoming MIDI (they queue
    nothing) and which from the screen (they become MIDI), even while a block is being processed.

    The input pitch-bend range of the current input mode is the instrument's legacy bend range.
*/
class MidiKeyboardInputState : public GenericAudioProcessor,
                               private juce::ValueTree::Listener,
                               private juce::MPEInstrument::Listener
{
public:
    /** Message thread. */
    explicit MidiKeyboardInputState (RootData& rootDataToUse);
    ~MidiKeyboardInputState() override;

    bool isMidiEffect() const override { return true; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

    /** Audio thread. */
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using GenericAudioProcessor::processBlock;

    /** Feeds the events that blocks have handed over since the last call to mpeInstrument.
        Message thread; runs whenever a block has handed events over. */
    void feedInstrumentFromIncomingMidi();

    juce::MPEInstrument mpeInstrument;
    juce::MidiKeyboardState keyboardState;

    /** How many channel events a FIFO of incoming events holds between two feeds. */
    static constexpr int incomingFifoSize = 8192;

private:
    struct ShortEvent
    {
        juce::uint8 bytes[3];
        juce::uint8 size;
    };

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void applyInputPitchBendRange();

    void noteAdded (juce::MPENote note) override;
    void notePressureChanged (juce::MPENote note) override;
    void notePitchbendChanged (juce::MPENote note) override;
    void noteTimbreChanged (juce::MPENote note) override;
    void noteKeyStateChanged (juce::MPENote note) override;
    void noteReleased (juce::MPENote note) override;

    void updateKeyboardState (juce::MidiBuffer& midi, int numSamples) noexcept;
    void handOverToInstrument (const juce::MidiBuffer& midi) noexcept;
    void addQueuedMessages (juce::MidiBuffer& midi, int numSamples) noexcept;
    void queue (const juce::MidiMessage& message);

    RootData& rootData;
    juce::ValueTree rootTree;

    std::mutex queueMutex;
    std::vector<juce::MidiMessage> queuedMessages;
    bool feedingInstrument = false;           // message thread only

    juce::MidiBuffer keyboardScratch;         // audio thread only

    juce::AbstractFifo incomingFifo { incomingFifoSize };
    std::array<ShortEvent, (size_t) incomingFifoSize> incomingEvents {};
    std::atomic<bool> incomingOverflowed { false };

    MessageThreadWaker waker { [this] { feedInstrumentFromIncomingMidi(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiKeyboardInputState)
};
