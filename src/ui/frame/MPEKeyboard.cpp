/*
 * Draws the 128 MIDI notes as one-pixel lines across the view's width, and turns mouse presses and
 * drags into MPE notes on the shared instrument. A press makes a HeldNote, and destroying it sends
 * the note-off, so replacing or resetting heldNote is how mouse notes end. Drags send pitch-bend
 * and timbre on the held note's channel. Positions use one scale both ways: note n sits at n ×
 * width / 128, which getNotePosition uses for markers and getNoteAtX and getPitchbendForDrag
 * invert. KeyColours supplies the line colours and triggers a repaint after each recomputation.
 */
#include "ui/frame/MPEKeyboard.h"

#include <cmath>

#include "ui/frame/UIColours.h"

namespace
{
    constexpr int numNotes = 128;
    // The largest 14-bit MPE value; timbre and pitch-bend are mapped onto 0 to this.
    constexpr int maxValue14Bit = 16383;

    bool isBlackKey (int midiNote) noexcept
    {
        return juce::MidiMessage::isMidiNoteBlack (midiNote);
    }

    /** To the nearest integer, a half to the even neighbour. */
    int roundHalfEven (double value) noexcept
    {
        // std::nearbyint uses the current floating-point rounding mode, round-to-nearest-even by
        // default, so 60.5 gives 60 and 61.5 gives 62.
        return (int) std::nearbyint (value);
    }
}

MPEKeyboard::HeldNote::HeldNote (juce::MPEInstrument& instrumentToUse, int noteNumber, int midiChannel)
    : instrument (instrumentToUse), note (noteNumber), channel (midiChannel)
{
}

MPEKeyboard::HeldNote::~HeldNote()
{
    // Sent on the channel and note number the press used, whatever bends were sent since.
    instrument.noteOff (channel, note, juce::MPEValue::from14BitInt (noteOffVelocity));
}

//==============================================================================
MPEKeyboard::MPEKeyboard (juce::MPEInstrument& instrumentToPlay, RootData& rootDataToUse)
    : MPENotesView (instrumentToPlay),
      rootData (rootDataToUse),
      keyColours (rootDataToUse)
{
    keyColours.onChange = [this] { repaint(); };
}

MPEKeyboard::~MPEKeyboard()
{
    // Sends the note-off of a note still held at the very start of destruction, while the base is
    // still registered as the instrument's listener and every member still exists.
    heldNote.reset();
}

bool MPEKeyboard::blackKeysHidden() const
{
    // Black keys are hidden only when white-keys-only is on and the current tuning also ignores
    // black keys; with no current tuning they stay shown.
    return rootData.whiteKeysOnly.get()
        && rootData.currentTuning != nullptr
        && rootData.currentTuning->ignoreBlackKeys.get();
}

//==============================================================================
juce::Point<float> MPEKeyboard::getNotePosition (const juce::MPENote& note)
{
    // The bend is included, so a marker follows its note sideways; a timbre of 16383 puts it at
    // the top edge and 0 at the bottom.
    const auto pitch = (float) note.initialNote + (float) note.totalPitchbendInSemitones;
    return { (float) getWidth() * pitch / (float) numNotes,
             (float) getHeight() * (1.0f - (float) note.timbre.as14BitInt() / (float) maxValue14Bit) };
}

juce::Colour MPEKeyboard::getNoteColour (const juce::MPENote& note)
{
    // A hidden black key gets an invisible marker.
    if (blackKeysHidden() && isBlackKey (note.initialNote))
        return juce::Colours::transparentBlack;

    // The colour comes from the note first pressed, not the bent pitch; a note with no tuning
    // colour gets a white marker.
    return keyColours.getColour (note.initialNote).value_or (juce::Colours::white);
}

//==============================================================================
void MPEKeyboard::paint (juce::Graphics& g)
{
    g.fillAll (UIColours::mainBackground);

    const auto width = getWidth();
    const auto height = getHeight();
    const auto keyWidth = (float) width / (float) numNotes;
    // Black-key lines are 60 % of the height when white-keys-only is off, skipped (length 0) when
    // hidden, and full height otherwise.
    const auto blackKeyFactor = ! rootData.whiteKeysOnly.get() ? 0.6f : (blackKeysHidden() ? 0.0f : 1.0f);

    for (int note = 0; note < numNotes; ++note)
    {
        const auto black = isBlackKey (note);
        // Without a tuning colour, a black key's line is white and a white key's is grey.
        const auto colour = keyColours.getColour (note).value_or (black ? juce::Colours::white : juce::Colours::grey);
        // With a width of 1280, keyWidth is 10 and note 60's line is at x = 600.
        const auto x = (int) ((float) note * keyWidth);
        const auto length = (int) ((float) height * (black ? blackKeyFactor : 1.0f));

        if (length > 0)
        {
            g.setColour (colour);
            g.fillRect (x, 0, 1, length);
        }

    }

    // The octave labels go over all the key lines, each on a patch of the background just
    // large enough for its text, so that no line runs through the letters.
    const auto font = g.getCurrentFont();

    for (int note = 12; note < numNotes; note += 12)
    {
        const auto x = (int) ((float) note * keyWidth);
        // Note 12 reads "C-1" and note 60 "C3"; note 0 gets no label.
        const auto text = "C" + juce::String (note / 12 - 2);
        const auto box = juce::Rectangle<int> (x - 15, height - 30, 30, 30);
        // The patch is the text width plus 4 pixels by one font height, both capped at the
        // 30-pixel box, and sits at the box's bottom centre, where centredBottom puts the text.
        const auto textWidth = juce::jmin (box.getWidth(), juce::roundToInt (font.getStringWidthFloat (text)) + 4);
        const auto textHeight = juce::jmin (box.getHeight(), juce::roundToInt (font.getHeight()));

        g.setColour (UIColours::mainBackground);
        g.fillRect (box.withSizeKeepingCentre (textWidth, box.getHeight()).removeFromBottom (textHeight));
        g.setColour (UIColours::textWhite);
        g.drawText (text, box, juce::Justification::centredBottom, true);
    }

    if (rootData.currentTuning == nullptr)
        return;

    const auto range = rootData.currentTuning->getRootOctaveRange();
    // The bars run from the line of the range's first note to that of its last; with keyWidth 10
    // and a range of 60 to 72, x1 is 600 and x2 is 710.
    const auto x1 = roundHalfEven ((double) range.getStart() * keyWidth);
    const auto x2 = roundHalfEven ((double) (range.getEnd() - 1) * keyWidth);

    // An empty range makes x2 smaller than x1, and nothing is drawn.
    if (x2 < x1)
        return;

    // Two-pixel bars at the top and bottom, shrunk to fit a short view: a height of 3 gives 2
    // pixels at the top and 1 at the bottom.
    const auto top = juce::jmin (height, 2);
    const auto bottom = juce::jmin (2, height - top);
    g.setColour (juce::Colours::white);
    g.fillRect (x1, 0, x2 - x1, top);
    g.fillRect (x1, height - bottom, x2 - x1, bottom);
}

//==============================================================================
int MPEKeyboard::getNoteAtX (float x) const noexcept
{
    // A zero width cannot be divided by, so any press then plays note 0.
    if (getWidth() <= 0)
        return 0;

    // Rounds to the nearest note line: with width 1280, x = 605 gives 60.5, which becomes 60, and
    // x = 615 gives 61.5, which becomes 62.
    return juce::jlimit (0, numNotes - 1, roundHalfEven ((double) x * numNotes / getWidth()));
}

int MPEKeyboard::getPitchbendForDrag (float x, int heldNoteNumber, int pitchbendRange) const noexcept
{
    if (pitchbendRange <= 0 || getWidth() <= 0)
        return juce::MPEValue::centreValue().as14BitInt();

    const auto range = (double) pitchbendRange;
    // The offset in semitones from the held note's line, clamped to the bend range.
    const auto semitones = juce::jlimit (-range, range, (double) x * numNotes / getWidth() - heldNoteNumber);
    // Maps −range..+range onto 0..16383. With a range of 2 and note 60 held, a drag to note 61's
    // line gives 3 × 16383 / 4 = 12287.25, so 12287; no offset gives 8191.5, which rounds to the
    // even 8192.
    return juce::jlimit (0, maxValue14Bit, roundHalfEven ((semitones + range) * maxValue14Bit / (2.0 * range)));
}

int MPEKeyboard::getTimbreForDrag (float y) const noexcept
{
    if (getHeight() <= 0)
        return 0;

    // 1 at the top edge and 0 at the bottom; below the view it goes negative, above it past 1.
    const auto v = 1.0 - (double) y / getHeight();

    if (v < 0.0)
        return 0;

    // Truncated, not rounded: a height of 100 and y = 25 give 0.75 × 16383 = 12287.25, so 12287.
    return (int) (juce::jmin (v, 1.0) * maxValue14Bit);
}

void MPEKeyboard::mouseDown (const juce::MouseEvent& e)
{
    const auto note = getNoteAtX (e.position.x);
    // The holder is made before the note-on, so a failed allocation leaves no note started without
    // an owner.
    auto newNote = std::make_unique<HeldNote> (instrument, note, mouseChannel);

    instrument.noteOn (mouseChannel, note, juce::MPEValue::from14BitInt (noteOnVelocity));
    // Every mouse note uses the one channel and starts at the middle pressure value.
    instrument.pressure (mouseChannel, juce::MPEValue::from14BitInt (initialPressure));

    // A note still held from before is released only now, after the new note-on.
    heldNote = std::move (newNote);
}

void MPEKeyboard::mouseDrag (const juce::MouseEvent& e)
{
    if (heldNote == nullptr)
        return;

    // Bends relative to the held note's own number, not the note now under the mouse.
    const auto bend = getPitchbendForDrag (e.position.x, heldNote->note, instrument.getLegacyModePitchbendRange());
    instrument.pitchbend (heldNote->channel, juce::MPEValue::from14BitInt (bend));
    instrument.timbre (heldNote->channel, juce::MPEValue::from14BitInt (getTimbreForDrag (e.position.y)));
}

void MPEKeyboard::mouseUp (const juce::MouseEvent&)
{
    // Destroying the holder sends the note-off; with no note held it does nothing.
    heldNote.reset();
}
