#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class Tuner;

/**
    Hands the current frequency table from the message thread, which builds a
    new Tuner whenever the tuning changes, to the threads that look up
    frequencies per note (the retuner, root-note learning, the built-in
    synthesizer).

    Readers hold the spin lock for exactly one lookup, never across a block, and
    the writer holds it only to exchange two pointers; the old table is deleted
    after the lock is released, when no reader can still be using it. So the
    audio thread never waits longer than one lookup, and every lookup sees one
    whole table, old or new.

    The processor owns the one instance; everybody else holds a reference.
*/
struct LockedTuner
{
    /** Any thread: the frequency of a note under a 14-bit pitch-wheel value,
        or nothing while there is no table, when the key is unmapped, or when
        the table gives no usable frequency (not finite, or not above 0).
    */
    std::optional<double> getFrequencyForMidiNote (int note, int channel, int pitchBend) const;

    /** A lookup together with the generation of the table that answered it. */
    struct Lookup
    {
        std::optional<double> frequency;
        std::uint32_t generation = 0;
    };

    /** Any thread: the same lookup, also telling which table answered it, so that
        a caller may keep the answer for as long as getGeneration() stays the same.
    */
    Lookup lookUpFrequency (int note, int channel, int pitchBend) const;

    /** Any thread: calls reader (const Tuner* or nullptr, generation) once under the lock, for a
        caller that reads several things of one table at a time (the retuner's note positions).
        The reader must be as quick as a lookup: it may not allocate, wait or take a power of
        more than a few numbers.
    */
    template <typename Reader>
    auto read (Reader&& reader) const
    {
        const juce::SpinLock::ScopedLockType scopedLock (lock);
        return reader (tuner.get(), generation.load (std::memory_order_relaxed));
    }

    /** Any thread, lock-free: changes whenever replaceTuner installs a table
        (never 0, so that 0 can mean "no answer kept").
    */
    std::uint32_t getGeneration() const noexcept { return generation.load (std::memory_order_acquire); }

    /** Message thread: makes newTuner the current table and deletes the old one
        outside the lock.
    */
    void replaceTuner (std::unique_ptr<Tuner> newTuner);

    /** Any thread: whether a table has been handed over yet. */
    bool hasTuner() const;

    juce::SpinLock lock;
    std::unique_ptr<Tuner> tuner;
    std::atomic<std::uint32_t> generation { 1 };

    LockedTuner();
    ~LockedTuner();
};
