/*
 * Keeps a colour for each MIDI note from the current tuning's pitch colours, rebuilt a
 * message-loop turn after each current-tuning change and announced through onChange.
 */
#include "ui/frame/KeyColours.h"

KeyColours::KeyColours (RootData& rootDataToUse)
    : rootData (rootDataToUse)
{
    rootData.addCurrentTuningListener (this);
    update();
}

KeyColours::~KeyColours()
{
    rootData.removeCurrentTuningListener (this);
    // A pending rebuild must not run on a destroyed object.
    cancelPendingUpdate();
}

void KeyColours::update()
{
    if (rootData.currentTuning == nullptr)
        return;

    auto& tuning = *rootData.currentTuning;
    const auto pitchColours = tuning.scale.getPitchColours (false, true);

    // Without pitch colours the map is emptied, and onChange fires only if it held entries.
    if (pitchColours.empty())
    {
        if (colours.empty())
            return;

        colours.clear();

        if (onChange)
            onChange();

        return;
    }

    const auto scaleIndexes = tuning.getScaleIndexesPerNote();

    for (int note = 0; note < 128; ++note)
    {
        const auto& index = scaleIndexes[(size_t) note];
        // A note with no scale index or one past the list, say index 7 with 7 colours, gets
        // transparent black, which getColour reports as no colour.
        const auto wanted = (index.has_value() && *index >= 0 && *index < (int) pitchColours.size())
                                ? pitchColours[(size_t) *index]
                                : juce::Colours::transparentBlack;

        // Only changed entries are written; a missing entry reads as "no colour".
        auto existing = colours.find (note);

        if (existing == colours.end())
            colours.emplace (note, wanted);
        else if (existing->second != wanted)
            existing->second = wanted;
    }

    // Fires after every rebuild, even when no entry changed.
    if (onChange)
        onChange();
}

std::optional<juce::Colour> KeyColours::getColour (int midiNote) const
{
    const auto found = colours.find (midiNote);

    if (found == colours.end() || found->second.getARGB() == 0)
        return std::nullopt;

    return found->second;
}

void KeyColours::currentTuningChanged()
{
    // Several changes before the next message-loop turn give a single rebuild.
    triggerAsyncUpdate();
}

void KeyColours::handleAsyncUpdate()
{
    update();
}
