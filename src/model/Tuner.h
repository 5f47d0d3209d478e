#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

class RootData;
class TunerTextCache;

/**
    The frequency table of the current tuning: what frequency a MIDI note has, bent by a pitch
    wheel, or that it has none because its key is not mapped.

    A Tuner is a snapshot. The constructor reads everything from the state tree once, on the
    message thread; afterwards the object never changes, so the audio thread may read it while
    the message thread builds the next one. A change of the tuning means a new Tuner.

    The table is built over "keys", the entries of one cycle of the mapping: one per pitch in
    ascending order (automatic mapping) or one per "Key" node in order (custom mapping).
    Consecutive notes, or consecutive white keys when black keys are ignored, step through the
    keys; after the last key the first comes again one period higher. Unmapped keys get ratios
    interpolated geometrically between their mapped neighbours, so that a pitch bend sweeping
    across them stays smooth, but a note played on one answers nothing.

    A key whose pitch has no usable ratio (not a number, infinite, zero or negative: an empty
    text, a broken expression, a ratio over zero) counts as unmapped, and a lookup whose result
    is not a finite frequency above 0 Hz (a broken period or root frequency) answers nothing:
    whatever reaches a synthesizer or a pitch-bend calculation is a real frequency.
*/
class Tuner
{
public:
    /** Builds the snapshot from the current tuning of the root state, reading every pitch and
        uuid text anew: for a table built once. Message thread only. */
    explicit Tuner (RootData& rootData);

    /** The same snapshot, reading the texts through a cache that the caller keeps from one build
        to the next: after an edit only the texts that changed are read again. Message thread only. */
    Tuner (RootData& rootData, TunerTextCache& textCache);
    ~Tuner();

    /** The frequency in Hz of a MIDI note (0..127) under a 14-bit pitch-wheel value (0..16383,
        centre 8192), or nothing when the note's key is not mapped. The channel does not enter
        the result. Audio thread safe: allocates nothing, takes no lock, at most four powers;
        with the wheel at its centre it only reads the answer that the constructor kept. */
    std::optional<double> getFrequencyForMidiNote (int note, int channel, int pitchBend) const noexcept;

    static constexpr int wheelCentre = 8192;
    static constexpr int wheelMaximum = 16383;

    //==============================================================================
    // The parts of a lookup, for callers that follow a pitch wheel over many notes and keep what
    // they can (the retuner). A lookup is, and always computes exactly as:
    //   position = getKeyPositionOfNote (note), bend = getBendInKeys (inputBendRange, pitchBend),
    //   frequency = getFrequencyAtPosition (position + bend.below)
    //               * (bend.fraction > 0 ? pow (getKeyStepAbove (position + bend.below), bend.fraction) : 1),
    // answering nothing when the position is missing or the frequency is not finite and above 0.
    // All are audio thread safe and cheap: only getFrequencyAtPosition may take one power.

    /** How far a pitch wheel moves a note: whole keys below it, and the fraction of the next
        key (0 <= fraction < 1). The two halves of the wheel differ by one unit, so each is divided
        by its own length: 0 and 16383 bend by exactly the whole range. */
    struct BendInKeys
    {
        long long below = 0;
        double fraction = 0.0;
    };

    static BendInKeys getBendInKeys (int inputBendRange, int pitchBend) noexcept
    {
        const auto offset = std::clamp (pitchBend, 0, wheelMaximum) - wheelCentre;
        const auto bendInKeys = (double) inputBendRange * (double) offset / (offset <= 0 ? 8192.0 : 8191.0);

        // The whole keys below, by truncating and stepping down where that went up: without a
        // rounding instruction in the processors' baseline set, std::floor costs some twenty
        // instructions, and the retuner asks this for every pitch wheel it fans out. The bend is
        // at most the range in keys, an int, so the truncation cannot overflow, and the result is
        // floor's to the last bit.
        auto below = (long long) bendInKeys;

        if ((double) below > bendInKeys)
            --below;

        return { below, bendInKeys - (double) below };
    }

    /** A frequency that can be computed with: finite and above 0. */
    static bool isUsableFrequency (double frequency) noexcept { return std::isfinite (frequency) && frequency > 0.0; }

    /** The input pitch-bend range, in keys, that the table was built with. */
    int getInputBendRange() const noexcept { return inputBendRange; }

    /** How many keys the note lies above the root (white keys only when black keys are ignored),
        or nothing when its key is not mapped or there is no table. */
    std::optional<long long> getKeyPositionOfNote (int note) const noexcept;

    /** The unbent frequency of a key position, unchecked (it may be 0, infinite or NaN). Needs a table. */
    double getFrequencyAtPosition (long long position) const noexcept;

    /** The frequency ratio from a key position to the next key up. Needs a table. */
    double getKeyStepAbove (long long position) const noexcept;

private:
    RootData& rootData; // the source of the snapshot; never read after construction

    int rootNote = 69;
    double rootFrequency = 440.0;
    bool ignoreBlackKeys = false;
    double period = 2.0;
    int inputBendRange = 2;

    std::vector<double> keyRatios;                 // one per key, within the first period
    std::vector<std::optional<int>> keyPitchIndices; // the key's pitch in the list read, or unmapped

    // What every note answers with the wheel at its centre, worked out by the constructor with
    // the lookup's own arithmetic: that is how nearly every note is asked for, once per note-on.
    std::array<std::optional<double>, 128> unbentFrequencies {};

    void build (TunerTextCache& textCache);
    void fillKeyPitchIndices (const std::vector<double>& pitchValues, const std::vector<std::optional<int>>& keyPitches);
    void fillKeyPitchIndicesInOrder (const std::vector<double>& pitchValues);
    void fillKeyRatios (const std::vector<double>& pitchValues);
    void fillUnbentFrequencies() noexcept;

    /** The lookup for any wheel position, computed from the keys. */
    std::optional<double> computeFrequencyForMidiNote (int note, int pitchBend) const noexcept;

    /** How many keys the note lies above the root (white keys only when black keys are ignored). */
    int getStepFromRoot (int note) const noexcept;

    /** An unreduced key position split into its key (0..N-1) and its whole periods from the first. */
    struct KeyAndPeriods
    {
        int key;
        long long periods;
    };

    KeyAndPeriods splitKeyPosition (long long position) const noexcept;

    /** The period raised to a whole number of periods: 1 for none, whatever the period is. */
    double getPeriodPower (long long periods) const noexcept;

    /** The unbent frequency of a key, shifted by the period power of its whole periods. */
    double getFrequencyOfKey (int key, double periodPower) const noexcept;

    Tuner (const Tuner&) = delete;
    Tuner& operator= (const Tuner&) = delete;
};
