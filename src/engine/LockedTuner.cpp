#include "engine/LockedTuner.h"

#include "model/Tuner.h"

#include <cmath>

LockedTuner::LockedTuner() = default;
LockedTuner::~LockedTuner() = default;

std::optional<double> LockedTuner::getFrequencyForMidiNote (int note, int channel, int pitchBend) const
{
    return lookUpFrequency (note, channel, pitchBend).frequency;
}

LockedTuner::Lookup LockedTuner::lookUpFrequency (int note, int channel, int pitchBend) const
{
    const juce::SpinLock::ScopedLockType scopedLock (lock);
    const auto currentGeneration = generation.load (std::memory_order_relaxed);

    if (tuner == nullptr)
        return { std::nullopt, currentGeneration };

    const auto frequency = tuner->getFrequencyForMidiNote (note, channel, pitchBend);

    // Whoever looks up a frequency computes with it (logarithms, ratios, oscillators): one that
    // is not finite and above 0 is no frequency at all, so it counts as a failed lookup.
    if (frequency.has_value() && ! (std::isfinite (*frequency) && *frequency > 0.0))
        return { std::nullopt, currentGeneration };

    return { frequency, currentGeneration };
}

void LockedTuner::replaceTuner (std::unique_ptr<Tuner> newTuner)
{
    {
        const juce::SpinLock::ScopedLockType scopedLock (lock);
        std::swap (tuner, newTuner);

        // Skips 0, which callers use for "nothing kept".
        auto next = generation.load (std::memory_order_relaxed) + 1;
        generation.store (next == 0 ? 1 : next, std::memory_order_release);
    }

    newTuner.reset(); // the previous table, deleted outside the lock
}

bool LockedTuner::hasTuner() const
{
    const juce::SpinLock::ScopedLockType scopedLock (lock);
    return tuner != nullptr;
}
