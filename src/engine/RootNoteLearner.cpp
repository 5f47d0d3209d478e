#include "engine/RootNoteLearner.h"

RootNoteLearner::RootNoteLearner (LockedTuner& lockedTunerToUse, RootData& rootDataToUse)
    : lockedTuner (lockedTunerToUse), rootData (rootDataToUse)
{
}

RootNoteLearner::~RootNoteLearner()
{
    cancelPendingUpdate();
}

void RootNoteLearner::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
{
    for (const auto event : midi)
    {
        if (event.numBytes >= 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] > 0)
        {
            learnedNote.store (event.data[1]);
            learnedChannel.store ((event.data[0] & 0x0f) + 1);
            notePending.store (true);
            waker.wake();
            return;
        }
    }
}

void RootNoteLearner::serveHandedOverNote()
{
    if (notePending.exchange (false))
        handleAsyncUpdate();
}

void RootNoteLearner::handleAsyncUpdate()
{
    auto* tuning = rootData.currentTuning;

    if (tuning == nullptr)
        return;

    const auto note = learnedNote.load();
    const auto channel = learnedChannel.load();

    // The frequency is the one the note had when it was played. Looked up after the root note
    // has moved, it would come from the table rebuilt for the new root, where that note plays
    // the old root frequency, and learning the frequency would change nothing.
    const auto frequency = tuning->rootFreqLearning.get() ? lockedTuner.getFrequencyForMidiNote (note, channel, 8192)
                                                          : std::optional<double>();

    if (tuning->rootNoteLearning.get())
    {
        tuning->rootNoteLearning = false;
        tuning->rootNote = note;
    }

    if (tuning->rootFreqLearning.get())
    {
        tuning->rootFreqLearning = false;

        if (frequency.has_value())
            tuning->rootFrequency = *frequency;
    }
}
