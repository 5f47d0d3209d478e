#pragma once

// Hand-made tuning trees for the tests of the tuning and root state wrappers.

#include "model/IDs.h"

#include <juce_data_structures/juce_data_structures.h>

#include <string>
#include <vector>

namespace tuningtest
{
inline juce::ValueTree makePitch (const juce::String& expression, const juce::Uuid& uuid = {})
{
    juce::ValueTree pitch (IDs::Pitch);
    pitch.setProperty (IDs::expression, expression, nullptr);
    pitch.setProperty (IDs::uuid, uuid.toString(), nullptr);
    return pitch;
}

/** A "Tuning" tree with a "Scale" of the given pitch texts (each with a fresh uuid) and an empty "Mapping". */
inline juce::ValueTree makeTuningTree (const std::vector<juce::String>& pitchTexts, int rootNote = 69)
{
    juce::ValueTree scale (IDs::Scale);
    scale.setProperty (IDs::period, "2/1", nullptr);
    scale.setProperty (IDs::title, "Test scale", nullptr);

    for (const auto& text : pitchTexts)
        scale.appendChild (makePitch (text, juce::Uuid()), nullptr);

    juce::ValueTree tuning (IDs::Tuning);
    tuning.setProperty (IDs::rootNote, rootNote, nullptr);
    tuning.appendChild (scale, nullptr);
    tuning.appendChild (juce::ValueTree (IDs::Mapping), nullptr);
    return tuning;
}

/** The twelve pitches 100c to 1200c. */
inline std::vector<juce::String> twelveEqualSteps()
{
    std::vector<juce::String> texts;

    for (int step = 1; step <= 12; ++step)
        texts.push_back (juce::String (step * 100) + "c");

    return texts;
}

/** Appends a "Key" that plays the pitch with the given uuid. */
inline void addKey (juce::ValueTree tuning, const juce::Uuid& pitchUuid)
{
    juce::ValueTree key (IDs::Key);
    key.setProperty (IDs::pitchUuid, pitchUuid.toString(), nullptr);
    tuning.getChildWithName (IDs::Mapping).appendChild (key, nullptr);
}

inline juce::Uuid uuidOfPitch (const juce::ValueTree& tuning, int index)
{
    return juce::Uuid (tuning.getChildWithName (IDs::Scale).getChild (index)[IDs::uuid].toString());
}

/** Records the callbacks of a tuning listener or a current-tuning listener, in order. */
struct CallRecorder
{
    std::vector<std::string> calls;

    int count (const std::string& name) const { return (int) std::count (calls.begin(), calls.end(), name); }
    void clear() { calls.clear(); }
};
} // namespace tuningtest
