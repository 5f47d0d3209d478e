#pragma once

#include <juce_core/juce_core.h>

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

    /** Message thread: makes newTuner the current table and deletes the old one
        outside the lock.
    */
    void replaceTuner (std::unique_ptr<Tuner> newTuner);

    /** Any thread: whether a table has been handed over yet. */
    bool hasTuner() const;

    juce::SpinLock lock;
    std::unique_ptr<Tuner> tuner;

    LockedTuner();
    ~LockedTuner();
};
