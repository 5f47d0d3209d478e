#pragma once

#include "model/Tuner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

struct LockedTuner;

/**
    The tuned pitch of a note under a pitch wheel, in fractional 12-tone note numbers (69 at
    440 Hz, 12 to the octave), for the retuner's bends: without a lock, a power or a logarithm
    per bend.

    Between two neighbouring keys the frequency table bends geometrically (the lower key's
    frequency times the key step to a fractional power), which in note numbers is a straight
    line: the lower key's note number plus the fraction times the key step in semitones. Each
    key position gets its line (two logarithms) the first time a note is bent through it, and
    keeps it while the table's generation stays the same; the note positions and the input bend
    range are copied once per generation, under one lock.

    Where the wheel rests on a key (the fraction is 0, as at the centre) the line gives exactly
    the note number that a lookup gives. Between keys it differs from it in the last bits only,
    by less than `tolerance`: a lookup takes the logarithm of a product, the line adds the
    logarithms. Callers round with such an estimate only where that difference cannot change the
    result, and look the pitch up otherwise.

    Audio thread only: refresh() at the start of each block, then getPitch() as often as needed.
*/
class BentPitchTable
{
public:
    explicit BentPitchTable (LockedTuner& lockedTunerToUse) : lockedTuner (lockedTunerToUse)
    {
        notePositions.fill (noPosition); // no note has a pitch before the first refresh()
    }

    /** The note number of a frequency, 69 + 12 * log2 (frequency / 440). Every note number the
        retuner computes goes through this one function, so that the table's answers and those
        computed from a lookup agree to the last bit. */
    static double noteNumberOfFrequency (double frequency) noexcept;

    /** Follows a new table: copies its note positions and bend range when its generation changed. */
    void refresh() noexcept;

    /** Where a pitch-wheel value moves notes, worked out once for all the notes that it bends:
        exactly what Tuner::getBendInKeys gives for the table's input bend range. */
    Tuner::BendInKeys locateWheel (int pitchBend) const noexcept;

    /** A note's pitch under the wheel. */
    struct Pitch
    {
        enum class Kind
        {
            none,     // the note has no tuned pitch: its key is unmapped, or there is no table
            exact,    // `note` is the lookup's own answer, to the last bit
            estimate, // `note` lies within `tolerance` of the lookup's answer
            unknown   // the table cannot tell: look the pitch up
        };

        Kind kind = Kind::unknown;
        double note = 0.0;
    };

    Pitch getPitch (int note, Tuner::BendInKeys wheel) noexcept;

    /** The estimate for a wheel between two keys (fraction above 0), or NaN where the table gives
        none (the note has no pitch, or the line cannot be followed): the retuner's fan-out asks
        this for every bend, and turns to getPitch() only for a NaN. */
    double estimateBetweenKeys (int note, Tuner::BendInKeys wheel) noexcept;

    /** The pitch of a note under the wheel at rest, which moves no note. */
    Pitch getUnbentPitch (int note) noexcept { return getPitch (note, {}); }

    /** How far an estimate may lie from the lookup's answer, in semitones: about a hundred times
        the rounding of the two ways of computing it, for lines whose numbers stay below 4096. */
    static constexpr double tolerance = 1.0e-9;

private:
    /** The pitch between one key position and the next, in note numbers. */
    struct Line
    {
        std::uint32_t generation = 0; // the table's that it was computed from; 0: never computed
        bool hasPitch = false;        // the key's unbent frequency is finite and above 0
        bool isFollowable = false;    // estimates between the keys stay within the tolerance
        double keyNote = 0.0;
        double semitonesToNext = 0.0;
        double followedKeyNote = std::numeric_limits<double>::quiet_NaN(); // keyNote where the line may be followed
    };

    bool makeCurrent (Line& line, long long position) noexcept;

    // Note positions are within 127 keys of the root and a wheel bends by at most 96 keys.
    static constexpr int lowestPosition = -256;
    static constexpr int numPositions = 512;
    static constexpr int noPosition = std::numeric_limits<int>::min();

    LockedTuner& lockedTuner;
    std::uint32_t generation = 0; // of the copied note positions; 0 before the first copy
    int inputBendRange = 0;
    std::array<int, 128> notePositions {};
    std::array<Line, numPositions> lines {};
};

// Asked for every pitch wheel the retuner fans out: defined here, so that it costs no call.
inline Tuner::BendInKeys BentPitchTable::locateWheel (int pitchBend) const noexcept
{
    return Tuner::getBendInKeys (inputBendRange, pitchBend);
}

// Asked for every bend the retuner sends: defined here, so that it costs a few reads where it is asked.
inline BentPitchTable::Pitch BentPitchTable::getPitch (int note, Tuner::BendInKeys wheel) noexcept
{
    if (note < 0 || note >= (int) notePositions.size())
        return {};

    const auto notePosition = notePositions[(size_t) note];

    if (notePosition == noPosition)
        return { Pitch::Kind::none };

    const auto position = (long long) notePosition + wheel.below;
    const auto index = position - lowestPosition;

    if (index < 0 || index >= numPositions)
        return {};

    auto& line = lines[(size_t) index];

    if (line.generation != generation && ! makeCurrent (line, position))
        return {};

    if (wheel.fraction == 0.0)
        return { line.hasPitch ? Pitch::Kind::exact : Pitch::Kind::none, line.keyNote };

    if (! line.isFollowable)
        return {};

    return { Pitch::Kind::estimate, line.keyNote + wheel.fraction * line.semitonesToNext };
}

inline double BentPitchTable::estimateBetweenKeys (int note, Tuner::BendInKeys wheel) noexcept
{
    constexpr auto nothing = std::numeric_limits<double>::quiet_NaN();

    if (note < 0 || note >= (int) notePositions.size())
        return nothing;

    // A note without a position lies far outside the lines, as noPosition is the lowest int.
    const auto index = (long long) notePositions[(size_t) note] + wheel.below - lowestPosition;

    if (index < 0 || index >= numPositions)
        return nothing;

    auto& line = lines[(size_t) index];

    if (line.generation != generation && ! makeCurrent (line, index + lowestPosition))
        return nothing;

    return line.followedKeyNote + wheel.fraction * line.semitonesToNext;
}
