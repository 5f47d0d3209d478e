#include "engine/MidiKeyboardInputState.h"

#include "model/IDs.h"

namespace
{
    // Room for a busy block's note events plus what the on-screen keyboard adds.
    constexpr int keyboardScratchBytes = 64 * 1024;

    // Notes played on screen between two blocks; grows on the message thread if ever needed.
    constexpr size_t queueReserve = 1024;

    // A broken event (a data byte with its top bit set) would put a note above 127 into the
    // keyboards; the chain's filter drops such events, but this state must not depend on it.
    bool hasValidDataBytes (const juce::uint8* data, int numBytes) noexcept
    {
        for (int i = 1; i < numBytes; ++i)
            if (data[i] >= 0x80)
                return false;

        return true;
    }

    bool isKeyboardEvent (const juce::uint8* data, int numBytes) noexcept
    {
        if (numBytes != 3 || ! hasValidDataBytes (data, numBytes))
            return false;

        const auto kind = data[0] & 0xf0;
        return kind == 0x80 || kind == 0x90 || (kind == 0xb0 && data[1] == 123);
    }

    bool isChannelEvent (const juce::uint8* data, int numBytes) noexcept
    {
        return numBytes >= 2 && numBytes <= 3 && data[0] >= 0x80 && data[0] < 0xf0
            && hasValidDataBytes (data, numBytes);
    }

    int scaledVelocity (juce::MPEValue velocity) noexcept
    {
        return juce::jlimit (0, 127, juce::roundToInt (velocity.as14BitInt() / 16383.0 * 127.0));
    }
}

MidiKeyboardInputState::MidiKeyboardInputState (RootData& rootDataToUse)
    : rootData (rootDataToUse), rootTree (rootDataToUse.state)
{
    queuedMessages.reserve (queueReserve);
    keyboardScratch.ensureSize (keyboardScratchBytes);

    applyInputPitchBendRange();
    rootTree.addListener (this);
    mpeInstrument.addListener (this);
    mpeInstrument.setPitchbendTrackingMode (juce::MPEInstrument::allNotesOnChannel);
    mpeInstrument.enableLegacyMode (mpeInstrument.getLegacyModePitchbendRange(), juce::Range<int> (1, 17));
}

MidiKeyboardInputState::~MidiKeyboardInputState()
{
    mpeInstrument.removeListener (this);

    // Our handle keeps the root node alive, so this is safe even after the RootData has gone.
    rootTree.removeListener (this);
}

void MidiKeyboardInputState::prepareToPlay (double, int)
{
    keyboardScratch.ensureSize (keyboardScratchBytes);
}

//==============================================================================
void MidiKeyboardInputState::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    const auto numSamples = juce::jmax (1, audio.getNumSamples());

    updateKeyboardState (midi, numSamples);
    handOverToInstrument (midi);
    addQueuedMessages (midi, numSamples);
}

void MidiKeyboardInputState::updateKeyboardState (juce::MidiBuffer& midi, int numSamples) noexcept
{
    // juce::MidiKeyboardState does both jobs (apply the block, inject what was clicked) in one
    // call under its own lock, but it would copy every event of the block into a MidiMessage,
    // which allocates for system exclusive. So only the events it reacts to are handed to it, all
    // at position 0, and the injection starts at sample 1: what lands at 1 and later was clicked
    // on screen, and goes into the block one sample earlier.
    keyboardScratch.clear();

    for (const auto event : midi)
        if (isKeyboardEvent (event.data, event.numBytes))
            keyboardScratch.addEvent (event.data, event.numBytes, 0);

    keyboardState.processNextMidiBuffer (keyboardScratch, 1, numSamples, true);

    for (const auto event : keyboardScratch)
        if (event.samplePosition >= 1)
            midi.addEvent (event.data, event.numBytes, event.samplePosition - 1);
}

void MidiKeyboardInputState::handOverToInstrument (const juce::MidiBuffer& midi) noexcept
{
    bool handedOver = false;

    for (const auto event : midi)
    {
        if (! isChannelEvent (event.data, event.numBytes))
            continue;

        handedOver = true;
        const auto scope = incomingFifo.write (1);

        if (scope.blockSize1 + scope.blockSize2 == 0)
        {
            incomingOverflowed.store (true);
            continue;
        }

        auto& slot = incomingEvents[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        slot.size = (juce::uint8) event.numBytes;
        std::copy (event.data, event.data + event.numBytes, slot.bytes);
    }

    if (handedOver)
        waker.wake();
}

void MidiKeyboardInputState::addQueuedMessages (juce::MidiBuffer& midi, int numSamples) noexcept
{
    // The message thread holds the mutex only to append one message; should it hold it right
    // now, the queue simply waits for the next block.
    std::unique_lock<std::mutex> lock (queueMutex, std::try_to_lock);

    if (! lock.owns_lock())
        return;

    for (const auto& message : queuedMessages)
        midi.addEvent (message, numSamples - 1);

    queuedMessages.clear();
}

//==============================================================================
void MidiKeyboardInputState::feedInstrumentFromIncomingMidi()
{
    const auto previous = feedingInstrument;
    feedingInstrument = true;

    const auto numReady = incomingFifo.getNumReady();

    if (numReady > 0)
    {
        const auto scope = incomingFifo.read (numReady);

        scope.forEach ([this] (int index)
        {
            const auto& event = incomingEvents[(size_t) index];
            mpeInstrument.processNextMidiEvent (juce::MidiMessage (event.bytes, event.size));
        });
    }

    // Events were lost while the message thread was away for long: the instrument can no longer
    // know which notes are still held, and a lost note-off would leave a note on screen for good.
    if (incomingOverflowed.exchange (false))
        mpeInstrument.releaseAllNotes();

    feedingInstrument = previous;
}

//==============================================================================
void MidiKeyboardInputState::queue (const juce::MidiMessage& message)
{
    const std::lock_guard<std::mutex> lock (queueMutex);
    queuedMessages.push_back (message);
}

void MidiKeyboardInputState::noteAdded (juce::MPENote note)
{
    if (feedingInstrument)
        return;

    queue (juce::MidiMessage::noteOn (note.midiChannel, note.initialNote, (juce::uint8) scaledVelocity (note.noteOnVelocity)));
}

void MidiKeyboardInputState::notePressureChanged (juce::MPENote note)
{
    if (feedingInstrument)
        return;

    const auto pressure = note.pressure.as14BitInt();
    queue (juce::MidiMessage::controllerEvent (note.midiChannel, 102, pressure & 0x7f));
    queue (juce::MidiMessage::controllerEvent (note.midiChannel, 70, (pressure >> 7) & 0x7f));
}

void MidiKeyboardInputState::notePitchbendChanged (juce::MPENote note)
{
    if (feedingInstrument)
        return;

    queue (juce::MidiMessage::pitchWheel (note.midiChannel, note.pitchbend.as14BitInt()));
}

void MidiKeyboardInputState::noteTimbreChanged (juce::MPENote note)
{
    if (feedingInstrument)
        return;

    const auto timbre = note.timbre.as14BitInt();
    queue (juce::MidiMessage::controllerEvent (note.midiChannel, 106, timbre & 0x7f));
    queue (juce::MidiMessage::controllerEvent (note.midiChannel, 74, (timbre >> 7) & 0x7f));
}

void MidiKeyboardInputState::noteKeyStateChanged (juce::MPENote)
{
}

void MidiKeyboardInputState::noteReleased (juce::MPENote note)
{
    if (feedingInstrument)
        return;

    queue (juce::MidiMessage::noteOff (note.midiChannel, note.initialNote, (juce::uint8) scaledVelocity (note.noteOffVelocity)));
}

//==============================================================================
void MidiKeyboardInputState::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (node != rootTree)
        return;

    // Only the range of the mode in use counts: a restored state writes both ranges, and the
    // range of the other mode must not become the instrument's.
    const auto currentRangeProperty = rootData.getInputPitchBendRange (rootData.inputMidiMode.get()).getPropertyID();

    if (property == IDs::inputMidiMode || property == currentRangeProperty)
        applyInputPitchBendRange();
}

void MidiKeyboardInputState::applyInputPitchBendRange()
{
    // Setting the range releases the instrument's notes even when it does not change.
    const auto range = juce::jlimit (0, 96, rootData.getInputPitchBendRange (rootData.inputMidiMode.get()).get());

    if (range != mpeInstrument.getLegacyModePitchbendRange())
        mpeInstrument.setLegacyModePitchbendRange (range);
}
