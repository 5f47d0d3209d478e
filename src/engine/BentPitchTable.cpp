#include "engine/BentPitchTable.h"

#include "engine/LockedTuner.h"

#include <cmath>

namespace
{
    /** Lines whose numbers stay below this give estimates within the tolerance; they also keep
        every frequency between their keys finite and above 0, as a lookup demands. */
    constexpr double largestFollowableNumber = 4096.0;
}

double BentPitchTable::noteNumberOfFrequency (double frequency) noexcept
{
    return 12.0 * std::log2 (frequency / 440.0) + 69.0;
}

void BentPitchTable::refresh() noexcept
{
    if (lockedTuner.getGeneration() == generation)
        return;

    // Lines computed from the previous table stop counting with the generation they carry.
    generation = lockedTuner.read ([this] (const Tuner* tuner, std::uint32_t current)
    {
        inputBendRange = tuner != nullptr ? tuner->getInputBendRange() : 0;

        for (int note = 0; note < (int) notePositions.size(); ++note)
        {
            const auto position = tuner != nullptr ? tuner->getKeyPositionOfNote (note) : std::nullopt;
            notePositions[(size_t) note] = position.has_value() ? (int) *position : noPosition;
        }

        return current;
    });
}

bool BentPitchTable::makeCurrent (Line& line, long long position) noexcept
{
    struct KeyFrequencies
    {
        std::uint32_t generation;
        double frequency = 0.0, stepToNext = 0.0;
    };

    const auto read = lockedTuner.read ([position] (const Tuner* tuner, std::uint32_t current)
    {
        if (tuner == nullptr)
            return KeyFrequencies { current };

        return KeyFrequencies { current, tuner->getFrequencyAtPosition (position), tuner->getKeyStepAbove (position) };
    });

    // A table that came after the block began has positions of its own: it counts from the next block.
    if (read.generation != generation)
        return false;

    line.generation = generation;
    line.hasPitch = Tuner::isUsableFrequency (read.frequency);
    line.keyNote = line.hasPitch ? noteNumberOfFrequency (read.frequency) : 0.0;
    line.semitonesToNext = 12.0 * std::log2 (read.stepToNext);
    line.isFollowable = line.hasPitch
                     && std::abs (line.keyNote) < largestFollowableNumber
                     && std::abs (line.semitonesToNext) < largestFollowableNumber; // false for NaN
    line.followedKeyNote = line.isFollowable ? line.keyNote : std::numeric_limits<double>::quiet_NaN();
    return true;
}
