#pragma once

#include <atomic>

#include "engine/GenericAudioProcessor.h"

/**
    The filter at both ends of the main chain: it drops malformed MIDI events and, while its flag
    is on, the control messages that a player rarely means to pass on (system exclusive, All Sound
    Off, program change, Start, Continue and Stop).

    An event of two or more bytes whose second byte has its top bit set is malformed: a data byte
    can never have it. So is a system-exclusive message with such a byte anywhere before its
    closing 0xF7. Only the malformed events are dropped; the well-formed events beside them
    stay, since one of them may be the note-off that ends a sounding note.

    The rules live in MidiFilterRules so that they can be tested and used without a flag.
*/
struct MidiFilterRules
{
    /** Filters `midi` in place. `scratch` is working space that should already hold room for
        `midi`'s bytes (prepareScratch); the result never needs more room than `midi` had, so a
        warmed-up pair of buffers is filtered without touching the heap. Audio thread. */
    static void apply (juce::MidiBuffer& midi, juce::MidiBuffer& scratch, bool dropControlMessages) noexcept;

    static bool isMalformed (const juce::uint8* data, int numBytes) noexcept;
    static bool isControlMessage (const juce::uint8* data, int numBytes) noexcept;

    /** Room reserved for a block's events, so that even a busy block is filtered without growth. */
    static constexpr int scratchBytes = 64 * 1024;
};

/**
    The chain processor around MidiFilterRules. `Flag` is the typed value that switches the
    control-message rule (TypedValue<bool> of filterMidiControlMessages); both filters of the main
    chain share one. The audio thread never reads the tree: a listener of the flag's node keeps an
    atomic copy of it, refreshed on the message thread.
*/
template <typename Flag>
class MidiFilter : public GenericAudioProcessor,
                   private juce::ValueTree::Listener
{
public:
    /** Message thread. */
    explicit MidiFilter (Flag& flagToFollow)
        : flag (flagToFollow),
          flagNode (flagToFollow.getValueTree()),
          flagProperty (flagToFollow.getPropertyID())
    {
        scratch.ensureSize (MidiFilterRules::scratchBytes);
        refreshFlag();
        flagNode.addListener (this);
    }

    ~MidiFilter() override
    {
        // Our own handle keeps the node alive, so this is safe even after the owner of the flag
        // has gone; leaving the registration behind would leave the node a dangling listener.
        flagNode.removeListener (this);
    }

    bool isMidiEffect() const override { return true; }

    void prepareToPlay (double, int) override
    {
        scratch.ensureSize (MidiFilterRules::scratchBytes);
    }

    /** Audio thread. */
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi) override
    {
        MidiFilterRules::apply (midi, scratch, dropControlMessages.load (std::memory_order_relaxed));
    }

    using GenericAudioProcessor::processBlock;

    /** The atomic copy that the audio thread uses. */
    bool isDroppingControlMessages() const noexcept { return dropControlMessages.load(); }

private:
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
    {
        if (node == flagNode && property == flagProperty)
            refreshFlag();
    }

    void refreshFlag() { dropControlMessages.store (static_cast<bool> (flag.get())); }

    Flag& flag;
    juce::ValueTree flagNode;
    juce::Identifier flagProperty;
    std::atomic<bool> dropControlMessages { false };
    juce::MidiBuffer scratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiFilter)
};
