#pragma once

#include "engine/BentPitchTable.h"
#include "engine/FixedSizeMPEChannelAssigner.h"
#include "engine/FixedSizeMidiNoteActivity.h"
#include "engine/GenericAudioProcessor.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class RootData;
struct LockedTuner;

/**
    Lets any 12-tone instrument play the current tuning.

    Every note-on is looked up in the current Tuner and sent as the nearest
    free 12-tone note number, wrapped in a 14-bit pitch bend that moves it to
    the tuned frequency, on an output channel chosen by the output MIDI mode:

      - MIDI: the note stays on its input channel; each channel sounds one note,
        the newest, and releasing it lets the previous held note sound again;
      - MPE: notes are spread over the member channels of one MPE zone;
      - multichannel: notes are spread over a channel range.

    Other channel messages are copied to every output channel that notes are
    spread over, and pitch-wheel messages are translated per output channel so
    that bent notes stay in tune. A control change that merely repeats, at the
    same sample, the value just fanned out (the controller copier's copies) is
    not fanned out again: each output channel gets each controller once. In MTS-ESP mode the receiver is tuned through
    MTS-ESP: note numbers pass unchanged and the bend carries only the player's
    own pitch wheel.

    The audio thread (processBlock) allocates nothing, reads no tree and takes
    only spin locks: the tree properties it needs are atomics refreshed by the
    tree listener on the message thread, all note tracking lives in fixed
    tables, and the channel assigner is replaced whole under its spin lock,
    which the audio thread holds through each block.
    Pitches come from the bent-pitch table (one line per key, copied or
    computed once per table), so that a pitch wheel fanned out over many
    channels costs a few multiplications per channel rather than a locked
    lookup, a power and a logarithm; its rare undecided bends, and MTS-ESP
    mode, which computes with frequencies, look the pitch up, through a fixed
    cache of answers kept while the tuner's generation shows the same table.
    The output is written into fixed storage in the MidiBuffer's own layout
    and copied into the block's buffer at its end.

    The constructor reads the tree once and listens to the root node from then
    on; owners must not register it as a listener themselves.
*/
class PitchBendRetuner : public GenericAudioProcessor,
                         public juce::ValueTree::Listener
{
public:
    using FixedSizeMidiNoteActivity = ::FixedSizeMidiNoteActivity;

    /** Where a note went (or came from): note number and channel 1..16. */
    struct NoteLocation
    {
        int note = 0;
        int channel = 1;
    };

    PitchBendRetuner (RootData& rootData, LockedTuner& lockedTuner);
    ~PitchBendRetuner() override;

    /** Audio thread: replaces the block's MIDI by the retuned events. */
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using GenericAudioProcessor::processBlock;

    bool isMidiEffect() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    /** Message thread: follows the MIDI routing, bend ranges and synth mode. */
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;

    /** Message thread: builds the channel assigner and fan-out range for the
        current input and output modes.
    */
    void updateChannelAssigner();

    /** Audio thread: the 14-bit bend that moves outputNote to the tuned pitch of
        inputNote under the channel's last pitch wheel. Above the range it is
        clamped to 16383; below it the result is negative (out of range).
    */
    int getPitchBendInterpolated (int channel, int inputNote, int outputNote) const noexcept;

    /** Audio thread: ends every note the retuner has sent, as if every key were let go at
        once: a note-off (velocity 0) at sample 0 of `output` for the sounding note of each
        output channel, then no input or output note is held any more. The owner calls it
        when the notes' own note-offs can no longer reach the retuner (its branch is switched
        off), so that no note is left sounding in the receiver or held in the tables.
    */
    void releaseAllNotes (juce::MidiBuffer& output) noexcept;

    //==============================================================================
    std::atomic<float> pitchBendRange { 0.0f };
    std::atomic<bool> mtsEspMode { false };

private:
    static constexpr int numChannels = 16;
    static constexpr int numNotes = 128;
    static constexpr int centrePitchBend = 8192;

    template <typename T>
    using ChannelNoteTable = std::array<std::array<T, numNotes>, numChannels>;

    // Note handling, audio thread.
    void handleNoteOn (int channel, int note, int velocity, int time) noexcept;
    void handleNoteOff (int channel, int note, int velocity, int time) noexcept;
    void releaseRoutedNote (int channel, int note, int velocity, int time) noexcept;
    void handleController (int channel, const juce::uint8* data, int time) noexcept;
    void fanOut (int kind, const juce::uint8* data, int length, int time) noexcept;
    void handlePitchWheel (int channel, const juce::uint8* data, int time) noexcept;
    void detachRoutingOf (NoteLocation input, NoteLocation sent) noexcept;
    void refreshOutputTopNote (int channel) noexcept;
    /** The bend last sent for an output note, and keeping it: the top's own is kept in outputTops. */
    void keepLastBend (size_t channelIndex, int note, int bend) noexcept;
    int getLastBend (size_t channelIndex, int note) const noexcept;
    int findOutputNoteFor (double exactNote) const noexcept;
    int findFreeOutputNote (double exactNote, int nearestNote) const noexcept;
    bool repeatsControllerJustFannedOut (int controller, int value, int time) noexcept;
    /** A note's tuned pitch: its frequency and, computed once, its fractional
        12-tone note number (69 + 12 semitones per octave from 440 Hz).
    */
    struct TunedPitch
    {
        bool isUsable = false;
        double frequency = 0.0;
        double exactNote = 0.0;
    };

    static TunedPitch makeTunedPitch (const std::optional<double>& frequency) noexcept;
    /** The pitch of a note under a wheel value, from the cache when it holds it; its frequency
        is filled in only when asked for (MTS-ESP mode computes with it). */
    TunedPitch lookUpPitch (int note, int channel, int pitchBend, bool withFrequency) const noexcept;
    TunedPitch lookUpPitchAndKeep (int note, int channel, int pitchBend, std::uint32_t key, size_t slot) const noexcept;
    /** The note's pitch unbent, for its note-on: from the bent-pitch table where it can tell. */
    TunedPitch lookUpUnbentPitch (int note, int channel) noexcept;
    /** The bend, or noBend when the note has no tuned pitch any more (its key is unmapped,
        there is no table): the note then keeps the bend it has. */
    int computeBend (int channel, int inputNote, int outputNote, const TunedPitch* knownCentrePitch) noexcept;

    /** What a bend is computed with: the output range in semitones (when it is a range at
        all) and whether MTS-ESP tunes the receiver. Read once per block. */
    struct BendSettings
    {
        bool hasRange = false;
        double range = 0.0;
        bool mtsEsp = false;

        // For bends from estimates: steps per semitone, whether the estimates are close enough to
        // round with at all (not for a tiny range), and how far from the nearest step a value
        // must stay for its rounding to be certain.
        double stepsPerSemitone = 0.0;
        bool estimatesRound = false;
        double roundingLimit = 0.0;
    };

    BendSettings readBendSettings() const noexcept;
    /** The bend from the bent-pitch table, or unsureBend where the table cannot tell it for certain. */
    int bendFromTable (const BendSettings& settings, int inputNote, int outputNote, Tuner::BendInKeys wheel) noexcept;
    static int bendOfEstimate (const BendSettings& settings, double semitones) noexcept;
    /** The same where the settings' estimates round (estimatesRound): a fanned-out wheel knows it. */
    static int bendOfRoundingEstimate (const BendSettings& settings, double semitones) noexcept;
    /** A fanned-out bend that no estimate gave: from the table where it can tell, else looked up. */
    int bendWithoutEstimate (int channel, int inputNote, int outputNote, Tuner::BendInKeys wheel) noexcept;
    static constexpr int unsureBend = -0x7ffffffe;
    int computeBend (const BendSettings& settings, int channel, int inputNote, int outputNote,
                     const TunedPitch* knownCentrePitch) const noexcept;
    /** The 14-bit bend for a distance in semitones from the output note; -1 far below the range. */
    static int bendOfSemitones (double semitones, double range) noexcept;
    static constexpr int noBend = -0x7fffffff;
    void handlePolyPressure (const juce::uint8* data, int time) noexcept;
    int assignOutputChannel (int inputChannel, int sentNote) noexcept;
    void stageOnChannels (int kind, const juce::uint8* data, int length, int firstChannel, int lastChannel, int time) noexcept;
    void stage (const juce::uint8* bytes, int numBytes, int time) noexcept;
    void stageThreeBytes (int status, int data1, int data2, int time) noexcept;
    void makeRoomForThreeByteRecords (int count) noexcept;
    void retuneEvents (const juce::MidiBuffer& midi) noexcept;
    void flushStaging() noexcept;

    void updatePitchBendRangeForOutputMode();

    RootData& rootData;
    LockedTuner& lockedTuner;
    BentPitchTable pitchTable { lockedTuner };
    juce::ValueTree rootTree; // our own reference, so that we can always unregister

    std::unique_ptr<FixedSizeMPEChannelAssigner> channelAssigner;
    juce::SpinLock channelAssignerLock;
    std::atomic<int> firstOutputChannel { 1 }, lastOutputChannel { numChannels };
    std::atomic<bool> inputIsMpe { false };

    // Owned by the audio thread.
    std::array<int, numChannels> inputPitchBend;
    ChannelNoteTable<NoteLocation> inputToOutput;
    ChannelNoteTable<NoteLocation> outputToInput;
    ChannelNoteTable<bool> isRouted {}; // the input note was sent and is not yet released
    ChannelNoteTable<std::uint16_t> lastBendOfOutputNote; // the bend last sent for each output note
    // Whether the last pitch wheel of an input channel came while it held no note: with MPE
    // input that is the wheel of the channel's next note, sent ahead of its note-on.
    std::array<bool, numChannels> wheelCameWhileQuiet {};
    FixedSizeMidiNoteActivity inputNotes, outputNotes;

    /** What a fanned-out pitch wheel needs of an output channel, kept beside outputNotes and
        outputToInput in one small table: the channel's top note number (-1 before its first
        note), the input note and channel that the top note came from, and the bend last sent
        for the top note, which stands for its place in lastBendOfOutputNote while it is the top
        (a wheel then writes it here, in the same place it read the rest from). */
    struct OutputTop
    {
        int note = -1;
        NoteLocation source;
        std::uint16_t bend = (std::uint16_t) centrePitchBend;
    };

    std::array<OutputTop, numChannels> outputTops;

    // Bit k - 1 of an input channel's mask: output channel k's top note came from that input
    // channel. So a pitch wheel visits only the output channels that it bends, and those that
    // never carried a note (through which it passes as it is).
    std::array<std::uint32_t, numChannels> channelsBentBy {};
    std::uint32_t channelsWithoutNotes = (1u << numChannels) - 1;
    juce::MidiBuffer retunedEvents; // takes what the staging area cannot hold

    // The block's output events in MidiBuffer layout, written without any per-event call.
    std::array<juce::uint8, 32768> staging {};
    int stagedBytes = 0;

    /** The last value of one controller fanned out over the output channels, and when. */
    struct FannedOutController
    {
        std::uint64_t blockNumber = 0;
        int time = -1;
        int value = -1;
    };

    std::array<FannedOutController, 128> lastFannedOutControllers {};

    /** Recent tuner answers per (input channel, note, wheel value), each valid while the
        tuner's generation is the one that gave it: in MTS-ESP mode a pitch wheel fanned out over
        many channels, and notes played again, look the same pitches up over and over.
        Direct-mapped; a collision merely costs a fresh lookup.
    */
    struct CachedPitch
    {
        std::uint32_t key = 0;
        std::uint32_t generation = 0; // 0: empty
        double exactNote = 0.0;       // NaN: the lookup failed
    };

    // 16-byte places, so that twice as many answers fit the same memory; the frequencies,
    // which only MTS-ESP mode reads, lie apart.
    static constexpr int pitchCacheBits = 13;
    mutable std::array<CachedPitch, (size_t) 1 << pitchCacheBits> pitchCache {};
    mutable std::array<double, (size_t) 1 << pitchCacheBits> cachedFrequencies {};

    static std::uint32_t pitchCacheKey (int note, int channel, int pitchBend) noexcept
    {
        return ((std::uint32_t) (channel - 1) << 21) | ((std::uint32_t) note << 14) | (std::uint32_t) pitchBend;
    }

    static size_t pitchCacheSlot (std::uint32_t key) noexcept
    {
        return (size_t) ((key * 2654435761u) >> (32 - pitchCacheBits));
    }

    std::uint64_t blockNumber = 0;
    FixedSizeMPEChannelAssigner* blockAssigner = nullptr; // held under its lock while a block is retuned
    BendSettings blockSettings;
    bool blockInputIsMpe = false;
    int blockFirstChannel = 1, blockLastChannel = numChannels; // the fan-out range, read once per block
    std::uint32_t blockFanOutChannels = 0; // the same range as a mask: bit k - 1 for channel k
    bool blockEstimatesBends = false;      // the bent-pitch table gives bends (a range, no MTS-ESP) whose estimates between keys round certainly

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchBendRetuner)
};
