#include "engine/MidiControlCopier.h"

#include "model/IDs.h"

#include <algorithm>
#include <cstring>

namespace
{
    // Up to 16 copies of every channel-1 control change of a busy block.
    constexpr int reservedCopyBytes = 64 * 1024;

    /** Appends an event behind every event of the buffer, in MidiBuffer's own layout (position,
        size, bytes). MidiBuffer::addEvent searches the whole buffer for its place each time,
        which makes rebuilding a busy block quadratic; events written in time order need no search. */
    void appendInOrder (juce::MidiBuffer& buffer, const juce::uint8* bytes, int numBytes, int time)
    {
        const juce::int32 position = time;
        const auto size = (juce::uint16) numBytes;
        juce::uint8 header[sizeof (position) + sizeof (size)];
        std::memcpy (header, &position, sizeof (position));
        std::memcpy (header + sizeof (position), &size, sizeof (size));

        buffer.data.addArray (static_cast<const juce::uint8*> (header), (int) sizeof (header));
        buffer.data.addArray (bytes, numBytes);
    }
}

MidiControlCopier::MidiControlCopier (RootData& rootDataToUse)
    : rootData (rootDataToUse), rootTree (rootDataToUse.state)
{
    copies.ensureSize (reservedCopyBytes);
    refreshFromTree();
    rootTree.addListener (this);
}

MidiControlCopier::~MidiControlCopier()
{
    // Our handle keeps the root node alive, so unregistering is safe even after the RootData has
    // gone; a registration left behind would dangle if anyone still held the tree.
    rootTree.removeListener (this);
}

void MidiControlCopier::prepareToPlay (double, int)
{
    copies.ensureSize (reservedCopyBytes);
}

void MidiControlCopier::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (node != rootTree)
        return;

    if (property == IDs::inputMidiMode || property == IDs::outputMidiMode
        || property == IDs::multiChannelStartChannel || property == IDs::multiChannelEndChannel)
        refreshFromTree();
}

void MidiControlCopier::refreshFromTree()
{
    multiChannelOutput.store (rootData.getOutputMidiMode() == MidiMode::MultiChannel);

    // A stored channel outside 1..16 (a damaged file) would turn the copy's status byte into
    // another kind of message; keep the range on real channels.
    firstChannel.store (juce::jlimit (1, 16, rootData.multiChannelStartChannel.get()));
    lastChannel.store (juce::jlimit (1, 16, rootData.multiChannelEndChannel.get()));
}

void MidiControlCopier::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
{
    if (! multiChannelOutput.load (std::memory_order_relaxed))
        return;

    const auto isChannelOneController = [] (const juce::MidiMessageMetadata& event)
    {
        return event.numBytes == 3 && event.data[0] == 0xb0;
    };

    if (std::none_of (midi.cbegin(), midi.cend(), isChannelOneController))
        return;

    const auto first = firstChannel.load (std::memory_order_relaxed);
    const auto last = lastChannel.load (std::memory_order_relaxed);

    copies.clear();

    // Each copy follows its own original directly, so that a controller moved several times at
    // one sample ends at its last value on every channel, as it does on channel 1.
    for (const auto event : midi)
    {
        appendInOrder (copies, event.data, event.numBytes, event.samplePosition);

        if (! isChannelOneController (event))
            continue;

        for (int channel = first; channel <= last; ++channel)
        {
            // The received control change already reaches channel 1; a copy would send it twice.
            if (channel == 1)
                continue;

            const juce::uint8 copy[] = { (juce::uint8) (0xb0 | (channel - 1)), event.data[1], event.data[2] };
            appendInOrder (copies, copy, 3, event.samplePosition);
        }
    }

    // Copied back rather than swapped, so that the reserved buffer stays ours.
    midi.data.clearQuick();
    midi.data.addArray (copies.data.getRawDataPointer(), copies.data.size());
}
