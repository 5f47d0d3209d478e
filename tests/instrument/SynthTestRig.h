#pragma once

// A root state, a frequency table and the built-in synthesizer, driven block by block, with
// small measurements of what comes out (level, pitch, clicks).

#include "engine/KelvaraStudioAudioProcessor.h"
#include "engine/LockedTuner.h"
#include "instrument/SimpleSynthProcessor.h"
#include "model/IDs.h"
#include "model/RootData.h"
#include "model/Tuner.h"
#include "support/TemporaryHome.h"
#include "support/CustomMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace synthtest
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

inline juce::MidiMessage on (int channel, int note, int velocity = 100) { return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity); }
inline juce::MidiMessage off (int channel, int note) { return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0); }
inline juce::MidiMessage wheel (int channel, int value) { return juce::MidiMessage::pitchWheel (channel, value); }

/** One channel of rendered audio. */
using Signal = std::vector<float>;

inline float peakOf (const Signal& signal, size_t from = 0, size_t to = SIZE_MAX)
{
    float peak = 0.0f;
    for (size_t i = from; i < juce::jmin (to, signal.size()); ++i)
        peak = juce::jmax (peak, std::abs (signal[i]));
    return peak;
}

/** The largest step between neighbouring samples in [from, to). */
inline float largestStep (const Signal& signal, size_t from = 1, size_t to = SIZE_MAX)
{
    float step = 0.0f;
    for (size_t i = juce::jmax ((size_t) 1, from); i < juce::jmin (to, signal.size()); ++i)
        step = juce::jmax (step, std::abs (signal[i] - signal[i - 1]));
    return step;
}

/** The frequency of a periodic signal from its rising zero crossings (interpolated), or 0. */
inline double frequencyOf (const Signal& signal, double rate = sampleRate, size_t from = 0)
{
    std::vector<double> crossings;
    for (size_t i = juce::jmax ((size_t) 1, from); i < signal.size(); ++i)
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
            crossings.push_back ((double) (i - 1) + signal[i - 1] / (double) (signal[i - 1] - signal[i]));

    if (crossings.size() < 3)
        return 0.0;

    return (double) (crossings.size() - 1) * rate / (crossings.back() - crossings.front());
}

/** signal[from, to) under a Blackman-Harris window, whose sidelobes lie 92 dB down. */
inline std::vector<double> blackmanHarrisWindowed (const Signal& signal, size_t from, size_t to)
{
    std::vector<double> windowed (to - from);
    const auto last = (double) (windowed.size() - 1);

    for (size_t n = 0; n < windowed.size(); ++n)
    {
        const auto x = juce::MathConstants<double>::twoPi * (double) n / last;
        const auto weight = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x);
        windowed[n] = weight * (double) signal[from + n];
    }

    return windowed;
}

/** The magnitude of a windowed signal's spectrum at one frequency. */
inline double magnitudeAt (const std::vector<double>& windowed, double frequency, double rate)
{
    const auto step = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / rate);
    std::complex<double> rotation (1.0, 0.0), sum;

    for (const auto sample : windowed)
    {
        sum += sample * rotation;
        rotation *= step;
    }

    return std::abs (sum);
}

/** The frequency of the strongest spectral peak within five resolutions (rate / length) of a
    guess, found to a small fraction of a cent: a coarse scan in steps of half a resolution,
    then a golden-section search around the best step. Other tones more than a few resolutions
    away hardly move the peak; a tone further from the guess than the window's main lobe (four
    resolutions) is not found. */
inline double peakFrequencyNear (const Signal& signal, double guess, double rate = sampleRate,
                                 size_t from = 0, size_t to = SIZE_MAX)
{
    to = juce::jmin (to, signal.size());
    const auto windowed = blackmanHarrisWindowed (signal, from, to);
    const auto resolution = rate / (double) windowed.size();
    const auto scanStep = resolution / 2.0;
    const auto magnitude = [&] (double f) { return magnitudeAt (windowed, f, rate); };

    auto best = guess;
    auto bestMagnitude = -1.0;
    for (auto f = guess - 5.0 * resolution; f <= guess + 5.0 * resolution; f += scanStep)
        if (const auto m = magnitude (f); m > bestMagnitude)
        {
            best = f;
            bestMagnitude = m;
        }

    const auto golden = (std::sqrt (5.0) - 1.0) / 2.0;
    auto low = best - scanStep, high = best + scanStep;
    auto a = high - golden * (high - low), b = low + golden * (high - low);
    auto magnitudeA = magnitude (a), magnitudeB = magnitude (b);

    while (high - low > 1.0e-6 * guess)
    {
        if (magnitudeA > magnitudeB)
        {
            high = b;
            b = a;
            magnitudeB = magnitudeA;
            a = high - golden * (high - low);
            magnitudeA = magnitude (a);
        }
        else
        {
            low = a;
            a = b;
            magnitudeA = magnitudeB;
            b = low + golden * (high - low);
            magnitudeB = magnitude (b);
        }
    }

    return (low + high) / 2.0;
}

inline double centsBetween (double frequency, double reference) { return 1200.0 * std::log2 (frequency / reference); }

/** A whole main processor, its data folder in a temporary home, for the instrument branches
    that keep a reference to it (the plug-in host adds its parameters to it). Build it before
    the rig's own state: the rig then starts from live tuning groups of its own, so the two
    never share a tuning. */
struct MainProcessorInTemporaryHome
{
    TemporaryHome home;
    KelvaraStudioAudioProcessor processor;
};

/** The root state's own tuning is current; each test shapes it, then builds the Tuner. */
class SynthTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RootData::resetSharedTuningGroupsForTesting();
        rootDataHolder = std::make_unique<RootData> (rootTree, nullptr, nullptr);
        setPitches (twelveEqualSteps());
        setRoot (69, 440.0);
        rebuildTuner();
        makeSynth();
    }

    void TearDown() override
    {
        synthHolder = nullptr;
        rootDataHolder = nullptr;
        RootData::resetSharedTuningGroupsForTesting();
    }

    RootData& root() { return *rootDataHolder; }
    TuningData& tuning() { return *root().currentTuning; }
    SimpleSynthData& parameters() { return root().simpleSynth; }
    SimpleSynthProcessor& synth() { return *synthHolder; }

    void makeSynth()
    {
        synthHolder = std::make_unique<SimpleSynthProcessor> (root().simpleSynth, lockedTuner);
        synthHolder->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        synthHolder->prepareToPlay (sampleRate, blockSize);
    }

    void rebuildTuner() { lockedTuner.replaceTuner (std::make_unique<Tuner> (root())); }

    static std::vector<juce::String> twelveEqualSteps()
    {
        std::vector<juce::String> texts;
        for (int i = 0; i < 12; ++i)
            texts.push_back (juce::String (i * 100) + "c");
        return texts;
    }

    void setPitches (const std::vector<juce::String>& texts)
    {
        tuning().scale.state.removeAllChildren (nullptr);
        tuning().scale.period = "2/1";

        for (const auto& text : texts)
            tuning().scale.addEmptyPitch()->expression = text;
    }

    void setRoot (int note, double frequency)
    {
        tuning().rootNote = note;
        tuning().rootFrequency = frequency;
    }

    /** Custom mapping of twelve keys from the root, the listed keys (0..11) unmapped. */
    void setCustomKeysWithGaps (const std::vector<int>& unmappedKeys)
    {
        mapTwelveKeysWithGaps (tuning(), unmappedKeys);
        rebuildTuner();
    }

    /** Renders numSamples in blocks; the messages go into the first block at the given
        positions (their index when none). Returns both channels. */
    std::vector<Signal> render (int numSamples, const std::vector<juce::MidiMessage>& messages = {}, std::vector<int> positions = {})
    {
        std::vector<Signal> out (2);

        for (int done = 0; done < numSamples; done += blockSize)
        {
            const auto length = juce::jmin (blockSize, numSamples - done);
            juce::AudioBuffer<float> audio (2, length);
            audio.clear();
            juce::MidiBuffer midi;

            if (done == 0)
                for (size_t i = 0; i < messages.size(); ++i)
                    midi.addEvent (messages[i], i < positions.size() ? positions[i] : (int) i);

            synth().processBlock (audio, midi);

            for (int channel = 0; channel < 2; ++channel)
                out[(size_t) channel].insert (out[(size_t) channel].end(), audio.getReadPointer (channel), audio.getReadPointer (channel) + length);
        }

        return out;
    }

    Signal renderLeft (int numSamples, const std::vector<juce::MidiMessage>& messages = {})
    {
        return render (numSamples, messages)[0];
    }

    int countActiveVoices()
    {
        int active = 0;
        for (int i = 0; i < SimpleSynth::numVoices; ++i)
            active += synth().getSynth().getSimpleSynthVoice (i).isActive() ? 1 : 0;
        return active;
    }

    /** The voices' notes as (channel, note) pairs, for the active voices. */
    std::vector<std::pair<int, int>> activeNotes()
    {
        std::vector<std::pair<int, int>> notes;
        for (int i = 0; i < SimpleSynth::numVoices; ++i)
        {
            const auto& voice = synth().getSynth().getSimpleSynthVoice (i);
            if (voice.isActive())
                notes.emplace_back (voice.getCurrentlyPlayingNote().midiChannel, voice.getCurrentlyPlayingNote().initialNote);
        }
        std::sort (notes.begin(), notes.end());
        return notes;
    }

    static double et (double frequency, double semitones) { return frequency * std::pow (2.0, semitones / 12.0); }

    juce::ValueTree rootTree { IDs::Data };
    std::unique_ptr<RootData> rootDataHolder;
    LockedTuner lockedTuner;
    std::unique_ptr<SimpleSynthProcessor> synthHolder;
};
} // namespace synthtest
