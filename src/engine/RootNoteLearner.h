#pragma once

#include <atomic>

#include "engine/GenericAudioProcessor.h"
#include "engine/MessageThreadWaker.h"
#include "engine/LockedTuner.h"
#include "model/RootData.h"

/**
    Root-note and root-frequency learning (slot 3 of the main chain).

    Every block's first note-on (velocity above 0) is remembered, learning armed or not. On the
    message thread the learner then applies it to the current tuning: while rootNoteLearning is
    set, the note becomes the root note; while rootFreqLearning is set, the frequency that the
    current table gives that note and channel (wheel centred) becomes the root frequency. Each flag
    is cleared when it has been served, also when the key has no frequency.

    Hand-over to the message thread. juce::AsyncUpdater::triggerAsyncUpdate posts a message, and
    on Linux posting into an empty message queue allocates the queue's storage and takes its lock:
    not something the audio thread may do. So the audio thread only stores the note and wakes the
    message thread through a MessageThreadWaker, which runs handleAsyncUpdate there; nothing polls
    while no note is played. The AsyncUpdater base stays so that message-thread code may still ask
    for an update the JUCE way.
*/
class RootNoteLearner : public GenericAudioProcessor,
                        public juce::AsyncUpdater
{
public:
    /** Message thread. */
    RootNoteLearner (LockedTuner& lockedTunerToUse, RootData& rootDataToUse);
    ~RootNoteLearner() override;

    bool isMidiEffect() const override { return true; }

    /** Audio thread: finds the block's first note-on and hands it over. MIDI and audio pass. */
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using GenericAudioProcessor::processBlock;

    /** Message thread: serves the armed learning flags of the current tuning. */
    void handleAsyncUpdate() override;

    /** The last note-on handed over, and its channel (1..16). */
    int getLearnedNote() const noexcept { return learnedNote.load(); }
    int getLearnedChannel() const noexcept { return learnedChannel.load(); }

    /** The longest a note handed over waits for the message thread (where it has to poll). */
    static constexpr int pollIntervalMs = MessageThreadWaker::fallbackPollMs;

private:
    void serveHandedOverNote();

    LockedTuner& lockedTuner;
    RootData& rootData;

    std::atomic<int> learnedNote { 0 };
    std::atomic<int> learnedChannel { 1 };
    std::atomic<bool> notePending { false };
    MessageThreadWaker waker { [this] { serveHandedOverNote(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RootNoteLearner)
};
