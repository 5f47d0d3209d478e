/*
 * Mirrors the notes sounding on an MPE instrument as child marker components. The instrument's
 * callbacks, on whatever thread drives it, update the mutex-guarded notes list by note ID and each
 * posts an asynchronous rebuild. On the message thread the rebuild copies the list, then removes,
 * adds and moves markers to match it. Each marker sizes itself from the radii getRadii derives and
 * sits within the bounds getMarkerBounds gives.
 */
#include "ui/frame/MPENotesView.h"

#include <algorithm>

namespace
{
    constexpr float maxRadius = 35.0f;

    float normalised (juce::MPEValue value) noexcept
    {
        // Maps the 14-bit range 0..16383 onto 0..1.
        return (float) value.as14BitInt() / 16383.0f;
    }

    bool hasNoteID (const std::vector<juce::MPENote>& notes, juce::uint16 noteID)
    {
        // Matches by note ID, the same key the note callbacks use to find entries.
        return std::any_of (notes.begin(), notes.end(), [noteID] (const juce::MPENote& n) { return n.noteID == noteID; });
    }
}

MPENotesView::MPENotesView (juce::MPEInstrument& instrumentToFollow)
    : instrument (instrumentToFollow)
{
    // Room for more notes than an instrument plays at once, so that the note callbacks,
    // which may run on the thread feeding the instrument, need not allocate.
    notes.reserve (256);

    // The callback is in place before listening starts, so the rebuild asked for by the first note
    // callback has something to run.
    rebuilder.callback = [this] { rebuildNoteComponents(); };
    instrument.addListener (this);
}

MPENotesView::~MPENotesView()
{
    // Leave the instrument before anything else, and without holding notesMutex:
    // the instrument calls its listeners under its own lock.
    instrument.removeListener (this);
    // Cancelling the pending rebuild and dropping the callback keeps a rebuild from running on a
    // view being destroyed; markers go before the note list.
    rebuilder.cancelPendingUpdate();
    rebuilder.callback = nullptr;
    noteComponents.clear();

    const std::lock_guard<std::mutex> lock (notesMutex);
    notes.clear();
}

//==============================================================================
void MPENotesView::noteAdded (juce::MPENote note)
{
    const std::lock_guard<std::mutex> lock (notesMutex);
    // Within the 256 reserved entries, push_back does not allocate.
    notes.push_back (note);
    rebuilder.triggerAsyncUpdate();
}

void MPENotesView::notePressureChanged (juce::MPENote note)    { replaceNote (note); }
void MPENotesView::notePitchbendChanged (juce::MPENote note)   { replaceNote (note); }
void MPENotesView::noteTimbreChanged (juce::MPENote note)      { replaceNote (note); }
void MPENotesView::noteKeyStateChanged (juce::MPENote note)    { replaceNote (note); }

void MPENotesView::replaceNote (const juce::MPENote& note)
{
    const std::lock_guard<std::mutex> lock (notesMutex);

    // Every entry with the ID is replaced; a change for a note never added changes nothing but
    // still asks for a rebuild.
    for (auto& entry : notes)
        if (entry.noteID == note.noteID)
            entry = note;

    rebuilder.triggerAsyncUpdate();
}

void MPENotesView::noteReleased (juce::MPENote note)
{
    const std::lock_guard<std::mutex> lock (notesMutex);

    // Walking backwards keeps an erase from skipping the entry after it; every entry with the ID
    // is removed.
    for (auto i = notes.size(); i-- > 0;)
        if (notes[i].noteID == note.noteID)
            notes.erase (notes.begin() + (std::ptrdiff_t) i);

    rebuilder.triggerAsyncUpdate();
}

//==============================================================================
void MPENotesView::rebuildNoteComponents()
{
    std::vector<juce::MPENote> sounding;

    {
        const std::lock_guard<std::mutex> lock (notesMutex);
        // Copying allocates, which is why it happens here on the message thread rather than in the
        // note callbacks.
        sounding = notes;
    }

    // From here on only the copy is read: the subclass callbacks below may call the
    // instrument, which must never happen while notesMutex is held.
    for (auto i = noteComponents.size(); i-- > 0;)
        if (! hasNoteID (sounding, noteComponents[i]->note.noteID))
            noteComponents.erase (noteComponents.begin() + (std::ptrdiff_t) i);

    // Only IDs without a marker get one; its colour is fixed here, and its position and bounds are
    // set in the loop below.
    for (const auto& entry : sounding)
    {
        const auto hasMarker = std::any_of (noteComponents.begin(), noteComponents.end(),
                                            [&entry] (const auto& marker) { return marker->note.noteID == entry.noteID; });

        if (hasMarker)
            continue;

        auto marker = std::make_unique<NoteComponent> (entry, getNoteColour (entry), juce::Point<float>());
        addAndMakeVisible (*marker);
        noteComponents.push_back (std::move (marker));
    }

    for (auto& marker : noteComponents)
    {
        const auto entry = std::find_if (sounding.begin(), sounding.end(),
                                         [&marker] (const juce::MPENote& n) { return n.noteID == marker->note.noteID; });

        if (entry == sounding.end())
            continue;

        // Each marker takes its note's latest state, so its circles and drawing follow pressure,
        // release and key-state changes.
        marker->note = *entry;
        marker->position = getNotePosition (*entry);
        marker->setBounds (getMarkerBounds (marker->note, marker->position));
        marker->repaint();
    }

    if (auto* parent = getParentComponent())
        parent->repaint();
}

MPENotesView::Radii MPENotesView::getRadii (const juce::MPENote& note) noexcept
{
    // Velocity sets a radius between a quarter and all of maxRadius, so velocity 0 still gives
    // 8.75; pressure and release velocity scale from 0. Velocity 12872 gives about (0.786 × 0.75 +
    // 0.25) × 35 ≈ 29.4, and pressure 8191 about 17.5.
    return { (normalised (note.noteOnVelocity) * 0.75f + 0.25f) * maxRadius,
             normalised (note.pressure) * maxRadius,
             normalised (note.noteOffVelocity) * maxRadius };
}

juce::Rectangle<int> MPENotesView::getMarkerBounds (const juce::MPENote& note, juce::Point<float> position)
{
    const auto radii = getRadii (note);
    // Twice the largest radius, so the bounds hold the largest circle the marker may draw.
    const auto diameter = 2.0f * std::max ({ radii.release, radii.velocity, radii.pressure });

    // A fixed 30-by-50 box round the centre is the smallest marker, whatever the radii.
    auto box = juce::Rectangle<float> (position.x - 15.0f, position.y - 25.0f, 30.0f, 50.0f);

    // A diameter of 58.8 exceeds both the box's width and height, so the union becomes 58.8
    // square.
    if (diameter > 0.0f)
        box = box.getUnion ({ position.x - diameter / 2.0f, position.y - diameter / 2.0f, diameter, diameter });

    // Rounded outwards and grown by 3 pixels on each side, so the 2-pixel rings drawn on the
    // largest circle stay inside.
    return box.getSmallestIntegerContainer().expanded (3);
}

//==============================================================================
MPENotesView::NoteComponent::NoteComponent (const juce::MPENote& noteToShow, juce::Colour colourToUse,
                                            juce::Point<float> centre)
    : note (noteToShow), colour (colourToUse), position (centre)
{
    // Neither the marker nor its children take mouse clicks, so presses reach the view beneath,
    // such as the keyboard.
    setInterceptsMouseClicks (false, false);
}

void MPENotesView::NoteComponent::paint (juce::Graphics& g)
{
    // position is in the view's coordinates; subtracting the marker's own top-left gives the
    // centre in the marker's coordinates.
    const auto centre = position - getPosition().toFloat();
    const auto radii = getRadii (note);

    auto circle = [centre] (float radius)
    {
        return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
    };

    switch (note.keyState)
    {
        case juce::MPENote::keyDown:
        case juce::MPENote::keyDownAndSustained:
            // While the key is down, a fill at alpha 0x4C (about 30 %) shows the velocity and a
            // 2-pixel ring shows the pressure.
            g.setColour (colour.withAlpha ((juce::uint8) 0x4C));
            g.fillEllipse (circle (radii.velocity));
            g.setColour (colour);
            g.drawEllipse (circle (radii.pressure), 2.0f);
            break;

        case juce::MPENote::sustained:
        {
            juce::Path ring, dashed;
            // A note held only by sustain is a dashed 2-pixel ring, 3 pixels on and 3 off, at the
            // release-velocity radius.
            ring.addEllipse (circle (radii.release));
            const float dashes[] = { 3.0f, 3.0f };
            juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
                .createDashedStroke (dashed, ring, dashes, 2);
            g.setColour (colour);
            g.fillPath (dashed);
            break;
        }

        // Off and unknown key states draw nothing.
        case juce::MPENote::off:
        default:
            break;
    }
}
