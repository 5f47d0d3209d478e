#pragma once

#include "instrument/TunableSimpleSynth.h"
#include "model/SimpleSynthData.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

struct LockedTuner;

/**
    The built-in synthesizer: a 12-voice MPE synthesiser tuned by the current Tuner, followed
    by a per-channel feedback delay and an output gain of volume^3 x 0.5.

    Its ten parameters live in the "SimpleSynth" node of the state tree; a tree listener on
    the message thread copies them into atomics, which processBlock reads once per block. So
    the audio thread never touches the tree, never allocates (the delay line is sized in
    prepareToPlay, the voices render into scratch space of their own) and takes no lock but
    the LockedTuner's spin lock per frequency lookup and JUCE's uncontended synthesiser locks.

    Every parameter is clamped, as it is copied into its atomic, to the range the synth panel
    offers for it (volume, sustain, tone, delay send 0..1; attack, decay, release 0.0001..1 s;
    shape 0..2; delay time 0..1 s, all the line holds); the feedback stays below 1 (0.99), so
    echoes always die away. Values outside those ranges can only come from a hand-edited file;
    a value that is no number plays as the parameter's default. The voices further play the
    attack, decay and release times as at least 4, 30 and 30 ms.

    No editor of its own (the synth panel is shown elsewhere) and no state of its own: the
    parameters are saved with the state tree.
*/
class SimpleSynthProcessor : public juce::AudioProcessor,
                             private juce::ValueTree::Listener
{
public:
    SimpleSynthProcessor (SimpleSynthData& data, LockedTuner& lockedTuner);
    ~SimpleSynthProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    /** Audio thread, while the graph bypasses this branch: the audio and MIDI pass untouched,
        as for any bypassed processor. The first bypassed block also silences the voices and
        the delay line: while bypassed the synthesizer hears no note-offs, so notes held at the
        switch would otherwise sound on, unstoppable, when the branch comes back. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    /** Message thread: copies a changed parameter of the "SimpleSynth" node into its atomic,
        clamped to the panel's range. */
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    TunableSimpleSynth& getSynth() noexcept { return synth; }

    /** The delay time (seconds) the delay line reads at now; it glides towards delayTime. */
    float getSmoothedDelayTime() const noexcept { return (float) smoothedDelayTime; }

    //==============================================================================
    // The audio thread's copies of the parameters, within the panel's ranges.
    std::atomic<float> volume { 0.0f };
    std::atomic<int> shape { 0 };
    std::atomic<float> tone { 0.0f };
    std::atomic<float> attack { 0.0f };
    std::atomic<float> decay { 0.0f };
    std::atomic<float> sustain { 0.0f };
    std::atomic<float> release { 0.0f };
    std::atomic<float> feedback { 0.0f };
    std::atomic<float> delayTime { 0.0f };
    std::atomic<float> delaySend { 0.0f };

    static constexpr float minimumPanelTime = 0.0001f;
    static constexpr float minimumAttack = 0.004f;
    static constexpr float minimumDecay = 0.03f;
    static constexpr float minimumRelease = 0.03f;
    static constexpr float maximumDelayTime = 1.0f;
    static constexpr float maximumFeedback = 0.99f;

private:
    // Reads and listens through its own wrapper of the node: the chain outlives the RootData
    // whose wrapper it was given, and must still be able to unregister when it is destroyed.
    SimpleSynthData parameters;
    TunableSimpleSynth synth;

    // Kept in double: in float the glide's step falls below the resolution near the target and
    // stalls up to 0.7 ms short of it (at 48 kHz, for a 1 s delay).
    double smoothedDelayTime = 0.0;
    float delaySendCopy = 0.5f;
    float feedbackCopy = 0.3f;
    float targetDelayTime = 0.2f;

    std::vector<float> feedbackStates;
    juce::AudioBuffer<float> delayLine;
    int delayLength = 0;
    int writeIndex = 0;
    float currentDelaySamples = 0.0f;
    float readPosition = 0.0f;

    // The block's MIDI without events too long for a juce::MidiMessage's inline storage
    // (system exclusive, which the synthesizer ignores anyway): handing those to the
    // synthesiser would copy each into a heap allocation. Reserved in prepareToPlay.
    juce::MidiBuffer shortEvents;
    static constexpr int reservedMidiBytes = 32 * 1024;

    double sampleRate = 0.0;
    bool silencedWhileBypassed = false;

    void readAllParameters();
    void passParametersToVoices() noexcept;
    const juce::MidiBuffer& withoutLongEvents (const juce::MidiBuffer& midi);
    void runDelay (juce::AudioBuffer<float>& buffer) noexcept;
    void applyGain (juce::AudioBuffer<float>& buffer) noexcept;
    void silenceEverything() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleSynthProcessor)
};
