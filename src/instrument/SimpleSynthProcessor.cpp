/*
 * Runs the built-in synthesizer and its delay. The constructor registers on its own
 * SimpleSynthData wrapper and reads every parameter once. After that, valueTreePropertyChanged, on
 * the message thread, clamps each changed property into its atomic. prepareToPlay sizes the delay
 * line and the MIDI scratch buffer. processBlock pushes the atomics to the voices, renders from
 * MIDI stripped of long events, runs the delay and applies the gain, in that order. The first
 * bypassed block silences the voices and the delay once.
 */
#include "instrument/SimpleSynthProcessor.h"

#include "editions/Edition.h"
#include "model/IDs.h"

#include <algorithm>
#include <cmath>

SimpleSynthProcessor::SimpleSynthProcessor (SimpleSynthData& data, LockedTuner& lockedTuner)
    : parameters (data.state, data.undoManager),
      synth (lockedTuner)
{
    parameters.state.addListener (this);
    // Until this first read every atomic holds 0; all ten properties pass through the listener's
    // own clamping.
    readAllParameters();
}

SimpleSynthProcessor::~SimpleSynthProcessor()
{
    parameters.state.removeListener (this);
}

const juce::String SimpleSynthProcessor::getName() const
{
    return Edition::current().productName;
}

void SimpleSynthProcessor::readAllParameters()
{
    for (const auto* id : { &IDs::volume, &IDs::shape, &IDs::tone, &IDs::attack, &IDs::decay,
                            &IDs::sustain, &IDs::release, &IDs::feedback, &IDs::delayTime, &IDs::delaySend })
        valueTreePropertyChanged (parameters.state, *id);
}

namespace
{
    /** A stored value within the range the synth panel offers for it. A value outside it can
        only come from a hand-edited file; one that is no number at all plays as the default. */
    float withinPanelRange (const TypedValue<float>& value, float minimum, float maximum)
    {
        const auto stored = value.get();
        // e.g. a stored volume of 1.5 plays as 1, and a NaN one as the default clamped to the same
        // range.
        return juce::jlimit (minimum, maximum, std::isfinite (stored) ? stored : value.getDefault());
    }
}

void SimpleSynthProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != parameters.state)
        return;

    if (property == IDs::volume)         volume = withinPanelRange (parameters.volume, 0.0f, 1.0f);
    else if (property == IDs::shape)     shape = juce::jlimit (0, 2, (int) parameters.shape.get());
    else if (property == IDs::tone)      tone = withinPanelRange (parameters.tone, 0.0f, 1.0f);
    else if (property == IDs::attack)    attack = withinPanelRange (parameters.attack, minimumPanelTime, 1.0f);
    else if (property == IDs::decay)     decay = withinPanelRange (parameters.decay, minimumPanelTime, 1.0f);
    else if (property == IDs::sustain)   sustain = withinPanelRange (parameters.sustain, 0.0f, 1.0f);
    else if (property == IDs::release)   release = withinPanelRange (parameters.release, minimumPanelTime, 1.0f);
    else if (property == IDs::feedback)  feedback = withinPanelRange (parameters.feedback, 0.0f, maximumFeedback);
    else if (property == IDs::delayTime) delayTime = withinPanelRange (parameters.delayTime, 0.0f, maximumDelayTime);
    else if (property == IDs::delaySend) delaySend = withinPanelRange (parameters.delaySend, 0.0f, 1.0f);
}

//==============================================================================
void SimpleSynthProcessor::prepareToPlay (double newSampleRate, int)
{
    synth.setCurrentPlaybackSampleRate (newSampleRate);
    sampleRate = newSampleRate;

    const auto numChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());
    feedbackStates.assign ((size_t) numChannels, 0.0f);

    // One second of samples plus one: at 48 kHz that is 48001 slots, so the longest delay of 48000
    // samples still reads a slot other than the one just written.
    delayLength = juce::jmax (0, juce::roundToInt (newSampleRate)) + 1;
    delayLine.setSize (numChannels, delayLength);
    delayLine.clear();
    writeIndex = 0;

    smoothedDelayTime = targetDelayTime;
    // Reserved here so that copying short events in withoutLongEvents fits without growing on the
    // audio thread, for blocks up to that size.
    shortEvents.ensureSize (reservedMidiBytes);
}

const juce::MidiBuffer& SimpleSynthProcessor::withoutLongEvents (const juce::MidiBuffer& midi)
{
    // Events longer than a pointer (8 bytes on a 64-bit build) count as long: a 3-byte note-on
    // passes, and a 12-byte system exclusive message is dropped.
    constexpr int inlineBytes = (int) sizeof (void*);
    const auto isLong = [] (const juce::MidiMessageMetadata& event) { return event.numBytes > inlineBytes; };

    // When nothing is long, the input buffer itself is returned and nothing is copied.
    if (std::none_of (midi.begin(), midi.end(), isLong))
        return midi;

    shortEvents.clear();

    for (const auto event : midi)
        if (! isLong (event))
            shortEvents.addEvent (event.data, event.numBytes, event.samplePosition);

    return shortEvents;
}

void SimpleSynthProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Until the first preparation the voices have no sample rate: nothing to render.
    if (sampleRate <= 0.0)
        return;

    const juce::ScopedNoDenormals noDenormals;
    silencedWhileBypassed = false;

    // Voices get the parameters as read at the block's start, and the whole buffer is rendered
    // from sample 0.
    passParametersToVoices();
    synth.renderNextBlock (buffer, withoutLongEvents (midi), 0, buffer.getNumSamples());

    targetDelayTime = delayTime.load();
    feedbackCopy = feedback.load();
    delaySendCopy = delaySend.load();
    runDelay (buffer);

    applyGain (buffer);
}

void SimpleSynthProcessor::passParametersToVoices() noexcept
{
    const auto shapeNow = shape.load();
    const auto toneNow = tone.load();
    const auto attackNow = juce::jmax (attack.load(), minimumAttack);
    const auto decayNow = juce::jmax (decay.load(), minimumDecay);
    const auto sustainNow = sustain.load();
    const auto releaseNow = juce::jmax (release.load(), minimumRelease);

    for (int i = 0; i < SimpleSynth::numVoices; ++i)
    {
        auto& voice = synth.getSimpleSynthVoice (i);
        voice.setShape (shapeNow);
        voice.setToneTarget (toneNow);
        voice.setEnvelope (attackNow, decayNow, sustainNow, releaseNow);
    }
}

void SimpleSynthProcessor::runDelay (juce::AudioBuffer<float>& buffer) noexcept
{
    // Takes the smallest of the three counts, so buffer channels beyond those prepared pass
    // without delay.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), delayLine.getNumChannels(), (int) feedbackStates.size());

    if (delayLength <= 0 || numChannels <= 0)
        return;

    // One-pole glide of the delay time with a time constant of about half a second.
    const auto twoOverRate = 2.0 / sampleRate;
    // At 48 kHz glide is about 4.17e-5, and 1/glide is about 24000 samples.
    const auto glide = twoOverRate / (1.0 + twoOverRate);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        smoothedDelayTime += glide * ((double) targetDelayTime - smoothedDelayTime);
        currentDelaySamples = (float) (smoothedDelayTime * sampleRate);

        // Delay times of at most 1 s give at most delayLength - 1 samples, so one wrap is enough;
        // e.g. writeIndex 100 and 9600.25 samples give 38500.75 with 48001 slots.
        readPosition = (float) writeIndex - currentDelaySamples;
        if (readPosition < 0.0f)
            readPosition += (float) delayLength;

        const auto whole = std::floor (readPosition);
        const auto index0 = juce::jlimit (0, delayLength - 1, (int) whole % delayLength);
        const auto index1 = (index0 + 1) % delayLength;
        // Linear interpolation: position 38500.75 takes 0.25 of slot 38500 and 0.75 of slot 38501.
        const auto fraction = readPosition - whole;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* line = delayLine.getWritePointer (channel);
            auto* samples = buffer.getWritePointer (channel);
            auto& state = feedbackStates[(size_t) channel];

            const auto input = samples[i];
            // The line stores the dry input plus the last feedback, so each echo is the previous
            // one times the feedback, which stays below 1.
            line[writeIndex] = input + state;
            const auto delayed = line[index0] + (line[index1] - line[index0]) * fraction;
            state = feedbackCopy * delayed;
            samples[i] = input + delaySendCopy * delayed;
        }

        if (++writeIndex >= delayLength)
            writeIndex = 0;
    }
}

void SimpleSynthProcessor::applyGain (juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.hasBeenCleared())
        return;

    const auto level = volume.load();
    // Cubic taper: volume 1 gives 0.5, and volume 0.5 gives 0.0625.
    buffer.applyGain (level * level * level * 0.5f);
}

void SimpleSynthProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! silencedWhileBypassed)
    {
        silenceEverything();
        silencedWhileBypassed = true;
    }

    juce::AudioProcessor::processBlockBypassed (buffer, midi);
}

void SimpleSynthProcessor::silenceEverything() noexcept
{
    // The voices stop without a tail, and the delay line and the feedback states are zeroed so
    // that no echo resumes when processing returns.
    synth.turnOffAllVoices (false);
    delayLine.clear();
    std::fill (feedbackStates.begin(), feedbackStates.end(), 0.0f);
}
