#include "engine/LockedTuner.h"

#include "model/Tuner.h"

LockedTuner::LockedTuner() = default;
LockedTuner::~LockedTuner() = default;

std::optional<double> LockedTuner::getFrequencyForMidiNote (int note, int channel, int pitchBend) const
{
    const juce::SpinLock::ScopedLockType scopedLock (lock);

    if (tuner == nullptr)
        return std::nullopt;

    return tuner->getFrequencyForMidiNote (note, channel, pitchBend);
}

void LockedTuner::replaceTuner (std::unique_ptr<Tuner> newTuner)
{
    {
        const juce::SpinLock::ScopedLockType scopedLock (lock);
        std::swap (tuner, newTuner);
    }

    newTuner.reset(); // the previous table, deleted outside the lock
}

bool LockedTuner::hasTuner() const
{
    const juce::SpinLock::ScopedLockType scopedLock (lock);
    return tuner != nullptr;
}
