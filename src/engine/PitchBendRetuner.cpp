#include "engine/PitchBendRetuner.h"

#include "engine/LockedTuner.h"
#include "model/IDs.h"
#include "model/RootData.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace
{
    // Room for a few thousand events, so that a busy block does not make the
    // audio thread grow the buffer.
    constexpr size_t reservedMidiBytes = 32768;

    constexpr int maxPitchWheel = 16383;

    bool isInPitchWheelRange (int value) noexcept { return value >= 0 && value <= maxPitchWheel; }

    /** Rounds to the nearest integer, halves to the even one, as std::nearbyint does under the
        default rounding mode. Adding and taking away 1.5 * 2^52 leaves no fraction bits, so the
        addition itself rounds, to nearest and halves to even: no library call (nearbyint saves
        and restores the floating-point environment), and exactly the same result.
    */
    double roundHalfEven (double value) noexcept
    {
        constexpr double shifter = 6755399441055744.0;

        if (! (std::abs (value) < 1.0e15))
            return std::nearbyint (value);

        return (value + shifter) - shifter;
    }

    /** Appends an event at the end of a buffer whose events all lie at or before time.

        MidiBuffer::addEvent searches the whole buffer for the insertion point at
        each call, which makes a busy block (a pitch wheel fanned out over 15
        channels) quadratic. The retuner emits in time order, so it writes the
        buffer's own layout (sample position, size, bytes) at the end instead.
    */
    void appendEvent (juce::MidiBuffer& buffer, const juce::uint8* bytes, int numBytes, int time) noexcept
    {
        const juce::int32 position = time;
        const auto size = (juce::uint16) numBytes;
        constexpr auto headerSize = sizeof (position) + sizeof (size);
        constexpr int shortEventBytes = 16;
        juce::uint8 record[headerSize + shortEventBytes];
        std::memcpy (record, &position, sizeof (position));
        std::memcpy (record + sizeof (position), &size, sizeof (size));

        // Channel messages (the bulk of a block) go in with one copy.
        if (numBytes <= shortEventBytes)
        {
            std::memcpy (record + headerSize, bytes, (size_t) numBytes);
            buffer.data.addArray (static_cast<const juce::uint8*> (record), (int) headerSize + numBytes);
            return;
        }

        buffer.data.addArray (static_cast<const juce::uint8*> (record), (int) headerSize);
        buffer.data.addArray (bytes, numBytes);
    }

    constexpr int threeByteRecordSize = (int) (sizeof (juce::int32) + sizeof (juce::uint16)) + 3;

    /** Writes a three-byte message in the MidiBuffer's layout (sample position, size, bytes) and
        returns the place after it: five stores of values at hand. */
    juce::uint8* writeThreeByteRecord (juce::uint8* out, int status, int data1, int data2, juce::int32 time) noexcept
    {
        const juce::uint16 size = 3;
        std::memcpy (out, &time, sizeof (time));
        std::memcpy (out + sizeof (time), &size, sizeof (size));
        out[6] = (juce::uint8) status;
        out[7] = (juce::uint8) data1;
        out[8] = (juce::uint8) data2;
        return out + threeByteRecordSize;
    }

    /** The least size of a channel message by the high half of its status byte, which holds
        its kind. Program change and channel pressure carry one data byte, the others two. A
        data byte in the place of the status (a stray byte) can never be long enough. */
    constexpr int minimumSizeByStatusKind[16] = { 0x10000, 0x10000, 0x10000, 0x10000, 0x10000, 0x10000, 0x10000, 0x10000,
                                                  3, 3, 3, 3, 2, 2, 3, 1 };

    int countTrailingZeros (std::uint32_t bits) noexcept
    {
       #if defined (__GNUC__) || defined (__clang__)
        return __builtin_ctz (bits);
       #else
        int count = 0;
        for (; (bits & 1u) == 0; bits >>= 1)
            ++count;
        return count;
       #endif
    }

    /** A lookup that gave a frequency we can compute with: finite and above 0. Anything else
        (no table, an unmapped key, 0, infinity, NaN) counts as a failed lookup. */
    bool isUsableFrequency (const std::optional<double>& frequency) noexcept
    {
        return frequency.has_value() && Tuner::isUsableFrequency (*frequency);
    }
}

//==============================================================================
PitchBendRetuner::PitchBendRetuner (RootData& rootDataToUse, LockedTuner& lockedTunerToUse)
    : rootData (rootDataToUse),
      lockedTuner (lockedTunerToUse),
      rootTree (rootDataToUse.state)
{
    inputPitchBend.fill (centrePitchBend);

    for (auto& channel : lastBendOfOutputNote)
        channel.fill ((std::uint16_t) centrePitchBend);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        for (int note = 0; note < numNotes; ++note)
        {
            inputToOutput[(size_t) channel][(size_t) note] = { note, channel + 1 };
            outputToInput[(size_t) channel][(size_t) note] = { note, channel + 1 };
        }
    }

    retunedEvents.ensureSize (reservedMidiBytes);

    valueTreePropertyChanged (rootTree, IDs::inputMidiMode);
    valueTreePropertyChanged (rootTree, IDs::synthMode);
    rootTree.addListener (this);
}

PitchBendRetuner::~PitchBendRetuner()
{
    rootTree.removeListener (this);
}

//==============================================================================
void PitchBendRetuner::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (node != rootTree)
        return;

    if (property == IDs::inputMidiMode)
    {
        inputIsMpe = rootData.inputMidiMode.get() == MidiMode::MPE;
        updateChannelAssigner();
        updatePitchBendRangeForOutputMode();
    }
    else if (property == IDs::outputMidiMode)
    {
        // With MPE input the output reads as MPE whatever is stored.
        if (rootData.inputMidiMode.get() == MidiMode::MIDI)
        {
            updateChannelAssigner();
            updatePitchBendRangeForOutputMode();
        }
    }
    else if (property == IDs::mpeZoneIsUpper || property == IDs::mpeNumMemberChannels
             || property == IDs::multiChannelStartChannel || property == IDs::multiChannelEndChannel)
    {
        updateChannelAssigner();
    }
    else if (property == rootData.getOutputPitchBendRange (rootData.getOutputMidiMode()).getPropertyID())
    {
        updatePitchBendRangeForOutputMode();
    }
    else if (property == IDs::synthMode)
    {
        mtsEspMode = rootData.getEffectiveSynthMode() == SynthMode::MtsEspMaster;
    }
}

void PitchBendRetuner::updatePitchBendRangeForOutputMode()
{
    pitchBendRange = (float) rootData.getOutputPitchBendRange (rootData.getOutputMidiMode()).get();
}

void PitchBendRetuner::updateChannelAssigner()
{
    const auto inputMode = rootData.inputMidiMode.get();
    const auto outputMode = rootData.getOutputMidiMode();

    std::unique_ptr<FixedSizeMPEChannelAssigner> newAssigner;
    int first = 1, last = numChannels;

    if (inputMode == MidiMode::MIDI && outputMode == MidiMode::MPE)
    {
        const auto requested = rootData.mpeNumMemberChannels.get();

        if (requested <= 0)
            return;

        const auto members = juce::jlimit (1, 15, requested);
        const auto upper = rootData.mpeZoneIsUpper.get();

        juce::MPEZoneLayout layout;

        if (upper)
            layout.setUpperZone (members);
        else
            layout.setLowerZone (members);

        newAssigner = std::make_unique<FixedSizeMPEChannelAssigner> (upper ? layout.getUpperZone() : layout.getLowerZone());
        first = upper ? numChannels - members : 2;
        last = upper ? numChannels - 1 : members + 1;
    }
    else if (inputMode != MidiMode::MPE && outputMode == MidiMode::MultiChannel)
    {
        const auto start = juce::jlimit (1, numChannels, rootData.multiChannelStartChannel.get());
        const auto end = juce::jlimit (1, numChannels, rootData.multiChannelEndChannel.get());
        first = juce::jmin (start, end);
        last = juce::jmax (start, end);
        newAssigner = std::make_unique<FixedSizeMPEChannelAssigner> (juce::Range<int> (first, last + 1));
    }

    {
        const juce::SpinLock::ScopedLockType scopedLock (channelAssignerLock);
        std::swap (channelAssigner, newAssigner);
    }

    newAssigner.reset(); // the previous assigner, deleted outside the lock
    firstOutputChannel = first;
    lastOutputChannel = last;
}

//==============================================================================
void PitchBendRetuner::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
{
    retunedEvents.clear();
    stagedBytes = 0;
    ++blockNumber;

    // Read once per block, like the routing below: a change takes effect from the next block on.
    blockSettings = readBendSettings();
    blockEstimatesBends = blockSettings.hasRange && ! blockSettings.mtsEsp && blockSettings.estimatesRound;
    blockInputIsMpe = inputIsMpe.load();
    pitchTable.refresh();

    // The assigner is held under its lock through the whole block, rather than locked again for
    // every note: the message thread takes the lock only to exchange the assigner, so a change of
    // routing waits for the end of the block and takes effect from the next one on.
    const juce::SpinLock::ScopedLockType scopedLock (channelAssignerLock);
    blockAssigner = channelAssigner.get();
    blockFirstChannel = firstOutputChannel.load();
    blockLastChannel = lastOutputChannel.load();
    blockFanOutChannels = ((1u << blockLastChannel) - 1) & ~((1u << (blockFirstChannel - 1)) - 1);
    retuneEvents (midi);
    blockAssigner = nullptr;

    // Copied back rather than swapped, so that the reserved buffers stay ours.
    midi.data.clearQuick();

    if (! retunedEvents.isEmpty())
        midi.data.addArray (retunedEvents.data.getRawDataPointer(), retunedEvents.data.size());

    midi.data.addArray (staging.data(), stagedBytes);
}

void PitchBendRetuner::retuneEvents (const juce::MidiBuffer& midi) noexcept
{
    // The buffer's records (sample position, size, bytes) are read in place, as they are written:
    // the buffer's iterator is called out of line, twice for every event.
    const auto* record = midi.data.begin();
    const auto* const end = midi.data.end();
    constexpr auto headerSize = sizeof (juce::int32) + sizeof (juce::uint16);

    while (record + headerSize <= end)
    {
        juce::int32 time;
        juce::uint16 size;
        std::memcpy (&time, record, sizeof (time));
        std::memcpy (&size, record + sizeof (time), sizeof (size));
        const auto* data = record + headerSize;
        record = data + size;

        if (size == 0)
            continue;

        const auto status = (int) data[0];

        // A stray data byte, or a channel message cut short, cannot be read safely; system
        // messages pass as they are.
        if (size < minimumSizeByStatusKind[status >> 4])
            continue;

        const auto channel = (status & 0x0f) + 1;

        // The handlers of notes, wheels and controllers, nearly every event, are built into this
        // loop (forcedinline): no call per event, and the channel, known here to be 1..16, needs
        // no checking in the note tables they ask.
        switch (status & 0xf0)
        {
            case 0x90:
            case 0x80:
                // A note number above 127 is malformed: a status byte where the note should be.
                if (data[1] < numNotes)
                {
                    if ((status & 0xf0) == 0x90 && data[2] > 0)
                        handleNoteOn (channel, data[1], data[2], time);
                    else
                        handleNoteOff (channel, data[1], data[2], time);
                }
                break;

            case 0xe0: handlePitchWheel (channel, data, time); break;
            case 0xb0: handleController (channel, data, time); break;
            case 0xa0: handlePolyPressure (data, time); break;
            case 0xf0: stage (data, size, time); break;
            default:   fanOut (status & 0xf0, data, minimumSizeByStatusKind[status >> 4], time); break;
        }
    }
}

inline void PitchBendRetuner::stageThreeBytes (int status, int data1, int data2, int time) noexcept
{
    // Nearly every event the retuner sends: a record of nine bytes, written in place.
    makeRoomForThreeByteRecords (1);
    writeThreeByteRecord (staging.data() + stagedBytes, status, data1, data2, time);
    stagedBytes += threeByteRecordSize;
}

inline void PitchBendRetuner::makeRoomForThreeByteRecords (int count) noexcept
{
    if (stagedBytes + count * threeByteRecordSize > (int) staging.size())
        flushStaging();
}

void PitchBendRetuner::stage (const juce::uint8* bytes, int numBytes, int time) noexcept
{
    // The events are written in the MidiBuffer's own layout (position, size, bytes) into fixed
    // storage: a fanned-out block writes thousands of short events, each now a few stores.
    const juce::int32 position = time;
    const auto size = (juce::uint16) numBytes;
    constexpr auto headerSize = (int) (sizeof (position) + sizeof (size));
    const auto recordSize = headerSize + numBytes;

    if (stagedBytes + recordSize > (int) staging.size())
        flushStaging();

    if (recordSize > (int) staging.size()) // a long system-exclusive message
    {
        appendEvent (retunedEvents, bytes, numBytes, time);
        return;
    }

    auto* record = staging.data() + stagedBytes;
    std::memcpy (record, &position, sizeof (position));
    std::memcpy (record + sizeof (position), &size, sizeof (size));

    // Channel messages, nearly every event, are copied with sizes known here (no library call).
    switch (numBytes)
    {
        case 3:  std::memcpy (record + headerSize, bytes, 3); break;
        case 2:  std::memcpy (record + headerSize, bytes, 2); break;
        case 1:  record[headerSize] = bytes[0]; break;
        default: std::memcpy (record + headerSize, bytes, (size_t) numBytes); break;
    }

    stagedBytes += recordSize;
}

inline void PitchBendRetuner::stageOnChannels (int kind, const juce::uint8* data, int length,
                                               int firstChannel, int lastChannel, int time) noexcept
{
    const auto numCopies = lastChannel - firstChannel + 1;

    if (numCopies <= 0)
        return;

    // Poly pressure keeps its note number: only the channel changes.
    juce::uint8 copy[3] = { 0, data[1], length > 2 ? data[2] : (juce::uint8) 0 };

    const juce::int32 position = time;
    const auto size = (juce::uint16) length;
    constexpr auto headerSize = (int) (sizeof (position) + sizeof (size));
    const auto recordSize = headerSize + length;

    // Nearly always the copies fit at once: one record is built and written per channel,
    // only its status byte changing.
    if (stagedBytes + numCopies * recordSize > (int) staging.size())
    {
        for (int outputChannel = firstChannel; outputChannel <= lastChannel; ++outputChannel)
        {
            copy[0] = (juce::uint8) (kind | (outputChannel - 1));
            stage (copy, length, time);
        }

        return;
    }

    // A record is position (4 bytes), size (2), status, then one or two data bytes: its first
    // eight bytes are built once as a word, and only the status byte changes per channel.
    static_assert (headerSize + 2 == sizeof (std::uint64_t), "record layout");
    juce::uint8 head[sizeof (std::uint64_t)];
    std::memcpy (head, &position, sizeof (position));
    std::memcpy (head + sizeof (position), &size, sizeof (size));
    head[headerSize] = 0;
    head[headerSize + 1] = copy[1];

    std::uint64_t headWord = 0;
    std::memcpy (&headWord, head, sizeof (headWord));
    const auto statusShift = juce::ByteOrder::isBigEndian() ? 8 * (sizeof (headWord) - 1 - headerSize) : 8 * headerSize;

    // From one channel to the next the status byte grows by one: the word is added to, not rebuilt.
    auto word = headWord | ((std::uint64_t) (kind | (firstChannel - 1)) << statusShift);
    const auto nextChannel = (std::uint64_t) 1 << statusShift;
    auto* out = staging.data() + stagedBytes;

    const auto writeCopies = [&] (auto threeBytes)
    {
        constexpr bool hasLastByte = decltype (threeBytes)::value;
        constexpr auto copySize = hasLastByte ? headerSize + 3 : headerSize + 2;
        const auto lastByte = copy[2];

        for (auto* const copiesEnd = out + numCopies * copySize; out != copiesEnd; out += copySize)
        {
            std::memcpy (out, &word, sizeof (word));

            if constexpr (hasLastByte)
                out[sizeof (word)] = lastByte;

            word += nextChannel;
        }
    };

    if (length > 2)
        writeCopies (std::true_type {});
    else
        writeCopies (std::false_type {});

    stagedBytes += numCopies * recordSize;
}

void PitchBendRetuner::flushStaging() noexcept
{
    // Only a block far busier than any keyboard makes ends up here; the reserved buffer takes it.
    retunedEvents.data.addArray (staging.data(), stagedBytes);
    stagedBytes = 0;
}

//==============================================================================
forcedinline void PitchBendRetuner::handleNoteOn (int channel, int note, int velocity, int time) noexcept
{
    const auto c = (size_t) (channel - 1);

    // A repeat of the newest held note of the channel adds nothing.
    if (inputNotes.hasNotes (channel) && inputNotes.getTopNoteNumber (channel) == note)
        return;

    // A held note struck again below the top: its earlier routing is released
    // first, or that output note would never receive its note-off.
    if (inputNotes.isNoteActive (channel, note))
    {
        inputNotes.noteOff (channel, note);

        if (isRouted[c][(size_t) note])
            releaseRoutedNote (channel, note, 0, time);
    }

    // A note on a quiet channel starts from the centre, unless (with MPE input) the wheel came
    // while the channel was quiet: MPE controllers send a note's own bend just before its note-on.
    if (! inputNotes.hasNotes (channel) && ! (wheelCameWhileQuiet[c] && blockInputIsMpe))
        inputPitchBend[c] = centrePitchBend;

    wheelCameWhileQuiet[c] = false;
    inputNotes.noteOn (channel, note, juce::jmin (velocity, 127));

    const auto pitch = lookUpUnbentPitch (note, channel);

    if (! pitch.isUsable)
        return;

    // With MTS-ESP the receiver tunes the played note number itself: it is sent as it is, so
    // neither a busy neighbourhood nor a tuned pitch beyond the 12-tone keys can drop it.
    const auto sentNote = blockSettings.mtsEsp ? note : findOutputNoteFor (pitch.exactNote);

    if (sentNote < 0)
        return;

    auto bend = computeBend (channel, note, sentNote, &pitch);

    if (bend == noBend) // the wheel bends the key to no usable frequency: it starts unbent
        bend = centrePitchBend;

    if (bend < 0)
        return;

    const auto outputChannel = assignOutputChannel (channel, sentNote);

    // Kept note numbers (MTS-ESP) can meet a held note of another input channel
    // on the same output channel and note, for instance after a change of the
    // output mode. The receiver cannot tell the two apart, so the new note takes
    // the place over and the older one is released with it: otherwise the first
    // release would clear the place and the second would find nothing to stop.
    const auto takesOverHeldNote = outputNotes.isNoteActive (outputChannel, sentNote);

    if (takesOverHeldNote)
        detachRoutingOf (outputToInput[(size_t) (outputChannel - 1)][(size_t) sentNote], { sentNote, outputChannel });

    const auto o = (size_t) (outputChannel - 1);
    inputToOutput[c][(size_t) note] = { sentNote, outputChannel };
    outputToInput[o][(size_t) sentNote] = { note, channel };

    // The channel's current note falls silent but stays held, to sound again
    // when this one is released.
    const auto silencedNote = outputNotes.hasNotes (outputChannel) ? outputNotes.getTopNoteNumber (outputChannel) : -1;

    if (takesOverHeldNote)
    {
        outputNotes.noteOff (outputChannel, sentNote);
        refreshOutputTopNote (outputChannel);
    }

    const auto sentVelocity = juce::jmin (velocity, 127);
    keepLastBend (o, sentNote, bend);

    // The bend on both sides of the note-on: receivers that reset the bend at a
    // note-on, and those that apply it only to sounding notes, both get it.
    makeRoomForThreeByteRecords (4);
    auto* out = staging.data() + stagedBytes;

    if (silencedNote >= 0)
        out = writeThreeByteRecord (out, 0x80 | (int) o, silencedNote, 0, time);

    out = writeThreeByteRecord (out, 0xe0 | (int) o, bend & 0x7f, (bend >> 7) & 0x7f, time);
    out = writeThreeByteRecord (out, 0x90 | (int) o, sentNote, sentVelocity, time);
    out = writeThreeByteRecord (out, 0xe0 | (int) o, bend & 0x7f, (bend >> 7) & 0x7f, time);
    stagedBytes = (int) (out - staging.data());

    outputNotes.noteOn (outputChannel, sentNote, sentVelocity);
    refreshOutputTopNote (outputChannel);
    isRouted[c][(size_t) note] = true;
}

inline void PitchBendRetuner::refreshOutputTopNote (int channel) noexcept
{
    if (channel < 1 || channel > numChannels)
        return;

    const auto index = (size_t) (channel - 1);
    const auto bit = 1u << index;
    auto& top = outputTops[index];

    // The outgoing top's bend goes back into the table, and the new top's comes from it.
    if (top.note >= 0)
    {
        channelsBentBy[(size_t) (top.source.channel - 1)] &= ~bit;
        lastBendOfOutputNote[index][(size_t) top.note] = top.bend;
    }

    top.note = outputNotes.getTopNoteNumber (channel);

    if (top.note < 0)
    {
        channelsWithoutNotes |= bit;
        return;
    }

    top.source = outputToInput[index][(size_t) top.note];
    top.bend = lastBendOfOutputNote[index][(size_t) top.note];
    channelsWithoutNotes &= ~bit;
    channelsBentBy[(size_t) (top.source.channel - 1)] |= bit;
}

inline void PitchBendRetuner::keepLastBend (size_t channelIndex, int note, int bend) noexcept
{
    auto& top = outputTops[channelIndex];

    if (note == top.note)
        top.bend = (std::uint16_t) bend;
    else
        lastBendOfOutputNote[channelIndex][(size_t) note] = (std::uint16_t) bend;
}

inline int PitchBendRetuner::getLastBend (size_t channelIndex, int note) const noexcept
{
    const auto& top = outputTops[channelIndex];
    return note == top.note ? top.bend : lastBendOfOutputNote[channelIndex][(size_t) note];
}

void PitchBendRetuner::detachRoutingOf (NoteLocation input, NoteLocation sent) noexcept
{
    auto& routed = isRouted[(size_t) (input.channel - 1)][(size_t) input.note];
    const auto& location = inputToOutput[(size_t) (input.channel - 1)][(size_t) input.note];

    if (routed && location.note == sent.note && location.channel == sent.channel)
        routed = false;
}

inline int PitchBendRetuner::findOutputNoteFor (double exactNote) const noexcept
{
    if (! (exactNote > -0.5 && exactNote < 127.5))
        return -1;

    const auto nearestNote = (int) roundHalfEven (exactNote);

    if (nearestNote < 0 || nearestNote >= numNotes)
        return -1;

    // Mostly the nearest note is free: the search for a neighbour is left out of line.
    if (! outputNotes.isNoteActiveOnAnyChannel (nearestNote))
        return nearestNote;

    return findFreeOutputNote (exactNote, nearestNote);
}

int PitchBendRetuner::findFreeOutputNote (double exactNote, int nearestNote) const noexcept
{
    // Neighbours alternate, the side nearer to the exact pitch first; the search
    // ends at the first neighbour outside the key range.
    const auto nearerSide = exactNote < (double) nearestNote ? -1 : 1;

    for (int distance = 0; distance < numNotes; ++distance)
    {
        for (const auto side : { nearerSide, -nearerSide })
        {
            const auto candidate = nearestNote + side * distance;

            if (candidate < 0 || candidate >= numNotes)
                return -1;

            if (! outputNotes.isNoteActiveOnAnyChannel (candidate))
                return candidate;

            if (distance == 0)
                break;
        }
    }

    return -1;
}

inline int PitchBendRetuner::assignOutputChannel (int inputChannel, int sentNote) noexcept
{
    if (blockAssigner == nullptr)
        return inputChannel;

    return juce::jlimit (1, numChannels, blockAssigner->findMidiChannelForNewNote (sentNote));
}

//==============================================================================
forcedinline void PitchBendRetuner::handleNoteOff (int channel, int note, int velocity, int time) noexcept
{
    inputNotes.noteOff (channel, note);

    // A note that was dropped at its note-on sent nothing, so its release sends
    // nothing either: its table entry may be stale and point at another
    // input note's sounding output.
    if (isRouted[(size_t) (channel - 1)][(size_t) note])
        releaseRoutedNote (channel, note, velocity, time);
}

forcedinline void PitchBendRetuner::releaseRoutedNote (int channel, int note, int velocity, int time) noexcept
{
    const auto c = (size_t) (channel - 1);
    isRouted[c][(size_t) note] = false;

    // The channel is always 1..16; taken apart and put together again, it is so for the compiler
    // too, which then drops the note tables' checks of it.
    const auto o = (size_t) ((inputToOutput[c][(size_t) note].channel - 1) & 0x0f);
    const NoteLocation sent { inputToOutput[c][(size_t) note].note, (int) o + 1 };

    if (blockAssigner != nullptr)
        blockAssigner->noteOff (sent.note, sent.channel);

    const auto releaseVelocity = juce::jmin (velocity, 127);
    const auto hadNotes = outputNotes.hasNotes (sent.channel);
    const auto previousTop = outputNotes.getTopNoteNumber (sent.channel);
    const auto previousTopVelocity = outputNotes.getTopVelocity (sent.channel);

    outputNotes.noteOff (sent.channel, sent.note);

    // The top of a channel stays while a note below it is released, and also when its last
    // note is (as the last one that sounded there): then the fan-out's view of it stays too.
    const auto topNote = outputNotes.getTopNoteNumber (sent.channel);

    if (topNote != previousTop)
        refreshOutputTopNote (sent.channel);

    if (! hadNotes || ! outputNotes.hasNotes (sent.channel))
    {
        stageThreeBytes (0x80 | (int) o, sent.note, releaseVelocity, time);
        return;
    }

    // The released note was no longer sounding: a newer note had taken the
    // channel and silenced it then.
    const auto topVelocity = outputNotes.getTopVelocity (sent.channel);

    if (topNote == previousTop && topVelocity == previousTopVelocity)
        return;

    // The previous note of the channel sounds again at its tuned pitch. Should
    // its bend now lie outside the range (the player's wheel or the range
    // changed meanwhile), it stays silent rather than sound out of tune, as a
    // new note would be dropped. A note whose key has lost its tuned pitch
    // sounds again where it was.
    const auto source = outputToInput[o][(size_t) topNote];
    auto bend = computeBend (source.channel, source.note, topNote, nullptr);

    if (bend == noBend)
        bend = getLastBend (o, topNote);

    makeRoomForThreeByteRecords (3);
    auto* out = staging.data() + stagedBytes;
    out = writeThreeByteRecord (out, 0x80 | (int) o, sent.note, releaseVelocity, time);

    if (isInPitchWheelRange (bend))
    {
        keepLastBend (o, topNote, bend);
        out = writeThreeByteRecord (out, 0xe0 | (int) o, bend & 0x7f, (bend >> 7) & 0x7f, time);
        out = writeThreeByteRecord (out, 0x90 | (int) o, topNote, topVelocity, time);
    }

    stagedBytes = (int) (out - staging.data());
}

//==============================================================================
forcedinline void PitchBendRetuner::handleController (int channel, const juce::uint8* data, int time) noexcept
{
    // Without fan-out a control change stays on its own channel.
    if (blockAssigner == nullptr)
    {
        stageThreeBytes (data[0], data[1], data[2], time);
        return;
    }

    // A control change on the master channel of MPE input passes as it is. The fan-out below
    // already sends it there unchanged whenever its range holds channel 1, and a second copy
    // would reach the receiver twice.
    if (channel == 1 && blockInputIsMpe && ! (blockFirstChannel <= 1 && 1 <= blockLastChannel))
        stageThreeBytes (data[0], data[1], data[2], time);

    // Fanned out, one control change already reaches every output channel. The copies of it
    // made on the way here (the controller copier puts one on each channel of the multichannel
    // range, right behind the original) set the controller to the value it has just been
    // given at this very sample: fanning each out again would only multiply it by the
    // channel count.
    if (repeatsControllerJustFannedOut (data[1], data[2], time))
        return;

    stageOnChannels (0xb0, data, 3, blockFirstChannel, blockLastChannel, time);
}

void PitchBendRetuner::fanOut (int kind, const juce::uint8* data, int length, int time) noexcept
{
    // Program change and channel pressure: a copy for every output channel that notes are
    // spread over, or the message itself on its own channel without fan-out.
    if (blockAssigner == nullptr)
        stage (data, length, time);
    else
        stageOnChannels (kind, data, length, blockFirstChannel, blockLastChannel, time);
}

forcedinline void PitchBendRetuner::handlePitchWheel (int channel, const juce::uint8* data, int time) noexcept
{
    const auto c = (size_t) (channel - 1);
    const auto value = juce::jlimit (0, maxPitchWheel, data[2] * 128 + data[1]);
    inputPitchBend[c] = value;
    wheelCameWhileQuiet[c] = ! inputNotes.hasNotes (channel);

    // Only the output channels whose top note came from this input channel, and those that
    // never carried a note, take part; they are visited in channel order.
    const auto inRange = blockAssigner != nullptr ? blockFanOutChannels : 1u << c;
    const auto bentHere = channelsBentBy[c] & inRange;
    const auto passesAsItIs = channelsWithoutNotes & inRange;
    auto visit = bentHere | passesAsItIs;

    if (visit == 0)
        return;

    // Where the wheel moves notes is the same for every note that it bends.
    const auto wheel = pitchTable.locateWheel (value);

    // The write position is kept in a local through the loop: for the compiler, each byte written
    // to the staging area could change any member, to be read again.
    makeRoomForThreeByteRecords (numChannels);
    auto* out = staging.data() + stagedBytes;

    // Between two keys (nearly always) each bend comes from an estimate, or where it cannot,
    // from the table's other answers and then from a lookup.
    const auto estimatesBends = blockEstimatesBends && wheel.fraction != 0.0;

    const auto sendBend = [&] (size_t index)
    {
        auto& top = outputTops[index];
        auto bend = estimatesBends ? bendOfRoundingEstimate (blockSettings, pitchTable.estimateBetweenKeys (top.source.note, wheel) - (double) top.note)
                                   : unsureBend;

        if (bend == unsureBend)
            bend = bendWithoutEstimate (channel, top.source.note, top.note, wheel);

        // A note whose key has lost its tuned pitch keeps the bend it has.
        if (isInPitchWheelRange (bend))
        {
            top.bend = (std::uint16_t) bend; // the top's own bend is kept beside it (see OutputTop)
            out = writeThreeByteRecord (out, 0xe0 | (int) index, bend & 0x7f, (bend >> 7) & 0x7f, time);
        }
    };

    // Once every channel of the range has carried a note (nearly always), each one visited is bent.
    if (passesAsItIs == 0)
    {
        for (; visit != 0; visit &= visit - 1)
            sendBend ((size_t) countTrailingZeros (visit));
    }

    for (; visit != 0; visit &= visit - 1)
    {
        const auto index = (size_t) countTrailingZeros (visit);

        // No note has sounded on the channel yet: the player's wheel passes as it is.
        if ((bentHere >> index) & 1u)
            sendBend (index);
        else
            out = writeThreeByteRecord (out, 0xe0 | (int) index, data[1], data[2], time);
    }

    stagedBytes = (int) (out - staging.data());
}

int PitchBendRetuner::bendWithoutEstimate (int channel, int inputNote, int outputNote, Tuner::BendInKeys wheel) noexcept
{
    auto bend = bendFromTable (blockSettings, inputNote, outputNote, wheel);

    if (bend == unsureBend)
        bend = computeBend (blockSettings, channel, inputNote, outputNote, nullptr);

    return bend;
}

void PitchBendRetuner::handlePolyPressure (const juce::uint8* data, int time) noexcept
{
    // The pressure of one note belongs where that note went: its output channel and note
    // number. A note that was not sent (dropped, or not held) has nowhere to go.
    const auto c = (size_t) (data[0] & 0x0f);
    const auto note = (size_t) data[1];

    if (note >= (size_t) numNotes || ! isRouted[c][note])
        return;

    const auto sent = inputToOutput[c][note];
    stageThreeBytes (0xa0 | (sent.channel - 1), sent.note, data[2], time);
}

void PitchBendRetuner::releaseAllNotes (juce::MidiBuffer& output) noexcept
{
    // Only the top note of a channel sounds; the ones below it were silenced when it came.
    for (int channel = 1; channel <= numChannels; ++channel)
    {
        if (outputNotes.hasNotes (channel))
        {
            const juce::uint8 noteOff[] = { (juce::uint8) (0x80 | (channel - 1)), (juce::uint8) outputNotes.getTopNoteNumber (channel), 0 };
            output.addEvent (noteOff, 3, 0);
        }
    }

    inputNotes.releaseAll();
    outputNotes.releaseAll();

    for (int channel = 1; channel <= numChannels; ++channel)
        refreshOutputTopNote (channel);

    for (auto& channel : isRouted)
        channel.fill (false);

    const juce::SpinLock::ScopedLockType scopedLock (channelAssignerLock);

    if (channelAssigner != nullptr)
        channelAssigner->allNotesOff();
}

inline bool PitchBendRetuner::repeatsControllerJustFannedOut (int controller, int value, int time) noexcept
{
    auto& last = lastFannedOutControllers[(size_t) (controller & 0x7f)];
    const auto repeats = last.blockNumber == blockNumber && last.time == time && last.value == value;

    last = { blockNumber, time, value };
    return repeats;
}

//==============================================================================
int PitchBendRetuner::getPitchBendInterpolated (int channel, int inputNote, int outputNote) const noexcept
{
    const auto bend = computeBend (readBendSettings(), channel, inputNote, outputNote, nullptr);
    return bend == noBend ? centrePitchBend : bend;
}

PitchBendRetuner::TunedPitch PitchBendRetuner::makeTunedPitch (const std::optional<double>& frequency) noexcept
{
    if (! isUsableFrequency (frequency))
        return {};

    return { true, *frequency, BentPitchTable::noteNumberOfFrequency (*frequency) };
}

inline PitchBendRetuner::TunedPitch PitchBendRetuner::lookUpUnbentPitch (int note, int channel) noexcept
{
    // MTS-ESP mode computes with frequencies, which the table does not keep.
    if (! blockSettings.mtsEsp)
    {
        const auto pitch = pitchTable.getUnbentPitch (note);

        if (pitch.kind == BentPitchTable::Pitch::Kind::none)
            return {};

        if (pitch.kind == BentPitchTable::Pitch::Kind::exact)
            return { true, 0.0, pitch.note };
    }

    return lookUpPitch (note, channel, centrePitchBend, blockSettings.mtsEsp);
}

inline PitchBendRetuner::TunedPitch PitchBendRetuner::lookUpPitch (int note, int channel, int pitchBend, bool withFrequency) const noexcept
{
    // Only keys that fit the cache's key are kept; anything else is looked up every time.
    if (channel < 1 || channel > numChannels || note < 0 || note >= numNotes || ! isInPitchWheelRange (pitchBend))
        return makeTunedPitch (lockedTuner.getFrequencyForMidiNote (note, channel, pitchBend));

    const auto key = pitchCacheKey (note, channel, pitchBend);
    const auto slot = pitchCacheSlot (key);
    const auto& entry = pitchCache[slot];

    if (entry.generation == 0 || entry.key != key || entry.generation != lockedTuner.getGeneration())
        return lookUpPitchAndKeep (note, channel, pitchBend, key, slot);

    if (std::isnan (entry.exactNote))
        return {};

    return { true, withFrequency ? cachedFrequencies[slot] : 0.0, entry.exactNote };
}

PitchBendRetuner::TunedPitch PitchBendRetuner::lookUpPitchAndKeep (int note, int channel, int pitchBend,
                                                                   std::uint32_t key, size_t slot) const noexcept
{
    const auto lookup = lockedTuner.lookUpFrequency (note, channel, pitchBend);
    const auto pitch = makeTunedPitch (lookup.frequency);
    pitchCache[slot] = { key, lookup.generation, pitch.isUsable ? pitch.exactNote : std::numeric_limits<double>::quiet_NaN() };
    cachedFrequencies[slot] = pitch.frequency;
    return pitch;
}

PitchBendRetuner::BendSettings PitchBendRetuner::readBendSettings() const noexcept
{
    const auto range = (double) pitchBendRange.load();
    const auto isUsable = range != 0.0 && std::isfinite (range);

    // An estimate of a bend differs from the lookup's bend by the table's tolerance, in steps,
    // and by the rounding of computing the steps, far below a millionth.
    const auto margin = BentPitchTable::tolerance * 8192.0 / std::abs (range) + 1.0e-6;

    return { isUsable, range, mtsEspMode.load(), 8192.0 / range, margin < 0.25, 0.5 - margin };
}

inline int PitchBendRetuner::computeBend (int channel, int inputNote, int outputNote,
                                          const TunedPitch* knownCentrePitch) noexcept
{
    if (blockSettings.hasRange && ! blockSettings.mtsEsp)
    {
        const auto wheel = inputPitchBend[(size_t) (juce::jlimit (1, numChannels, channel) - 1)];

        // A note-on under a wheel at rest, the usual case: its pitch was just found.
        if (wheel == centrePitchBend && knownCentrePitch != nullptr)
            return knownCentrePitch->isUsable ? bendOfSemitones (knownCentrePitch->exactNote - (double) outputNote, blockSettings.range)
                                              : noBend;

        const auto bend = bendFromTable (blockSettings, inputNote, outputNote, pitchTable.locateWheel (wheel));

        if (bend != unsureBend)
            return bend;
    }

    return computeBend (blockSettings, channel, inputNote, outputNote, knownCentrePitch);
}

inline int PitchBendRetuner::bendFromTable (const BendSettings& settings, int inputNote, int outputNote,
                                            Tuner::BendInKeys wheel) noexcept
{
    using Kind = BentPitchTable::Pitch::Kind;

    if (! settings.hasRange || settings.mtsEsp)
        return unsureBend;

    const auto pitch = pitchTable.getPitch (inputNote, wheel);

    if (pitch.kind == Kind::estimate)
        return bendOfEstimate (settings, pitch.note - (double) outputNote);

    if (pitch.kind == Kind::exact)
        return bendOfSemitones (pitch.note - (double) outputNote, settings.range);

    return pitch.kind == Kind::none ? noBend : unsureBend;
}

inline int PitchBendRetuner::bendOfEstimate (const BendSettings& s, double semitones) noexcept
{
    // Not for a tiny range, where the table's tolerance spans a good part of a step.
    return s.estimatesRound ? bendOfRoundingEstimate (s, semitones) : unsureBend;
}

inline int PitchBendRetuner::bendOfRoundingEstimate (const BendSettings& s, double semitones) noexcept
{
    // The estimate gives the bend only where the lookup's own answer, which lies within the
    // table's tolerance of it, certainly rounds to the same value. Its steps may differ from the
    // lookup's in the last bit too (a product with the inverse range instead of a quotient).
    const auto steps = semitones * s.stepsPerSemitone;

    // Rounded to nearest, halves to even, as roundHalfEven does for a value this small. Above the
    // range the value is cut; far below it the rounding may fail, but such steps are never
    // certain, and the rounded value is read only for certain ones.
    constexpr double shifter = 6755399441055744.0;
    const auto clamped = juce::jmin (steps, 8191.0);
    const auto rounded = (clamped + shifter) - shifter;

    // Both conditions are computed, so that a bend costs one branch: the fan-out computes several
    // bends at once, which branches on each one's value would hold up. Not certain: next to a half
    // step (where the last bits decide), next to where the bend stops counting, or NaN.
    const auto isCertain = (steps > -99999.0) & (std::abs (clamped - rounded) < s.roundingLimit);

    if (isCertain)
        return (int) rounded + centrePitchBend;

    return steps < -100001.0 ? -1 : unsureBend;
}

int PitchBendRetuner::computeBend (const BendSettings& settings, int channel, int inputNote, int outputNote,
                                   const TunedPitch* knownCentrePitch) const noexcept
{
    if (! settings.hasRange)
        return centrePitchBend;

    const auto wheel = inputPitchBend[(size_t) (juce::jlimit (1, numChannels, channel) - 1)];

    const auto lookUp = [&] (int pitchBend)
    {
        // A lookup that the caller has just made is not made again.
        if (pitchBend == centrePitchBend && knownCentrePitch != nullptr)
            return *knownCentrePitch;

        return lookUpPitch (inputNote, channel, pitchBend, settings.mtsEsp);
    };

    const auto bent = lookUp (wheel);

    if (! bent.isUsable)
        return noBend;

    double semitones = 0.0;

    if (settings.mtsEsp)
    {
        // The receiver plays the note's own tuned pitch: only the player's wheel is left to send.
        const auto unbent = wheel == centrePitchBend ? bent : lookUp (centrePitchBend);

        if (! unbent.isUsable)
            return noBend;

        semitones = 12.0 * std::log2 (bent.frequency / unbent.frequency);
    }
    else
    {
        // The distance from the output note's 12-tone pitch, 440 * 2^((outputNote - 69) / 12).
        semitones = bent.exactNote - (double) outputNote;
    }

    return bendOfSemitones (semitones, settings.range);
}

inline int PitchBendRetuner::bendOfSemitones (double semitones, double range) noexcept
{
    const auto steps = semitones * 8192.0 / range;

    // Far below the range the value would not fit an int; it is out of range all the same.
    if (std::isnan (steps) || steps < -100000.0)
        return -1;

    return (int) roundHalfEven (juce::jmin (steps, 8191.0)) + centrePitchBend;
}
