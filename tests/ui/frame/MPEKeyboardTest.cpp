/*
 * Drives an MPEKeyboard, a 1280 px strip of ten-pixel note lines over a RootData tuning, with
 * synthetic mouse events, and checks what it sends to a JUCE MPEInstrument and what it draws. A
 * recorder listening to the instrument logs note-ons and note-offs in order and keeps the latest
 * note state, so press, drag and release are all checked through the instrument's own callbacks.
 * Drawing is checked on snapshots. Markers and tuning changes reach the keyboard asynchronously,
 * so those tests pump or run posted messages first.
 */
#include "ui/frame/MPEKeyboard.h"

#include "ui/frame/UIColours.h"

#include "FrameTestHelpers.h"
#include "KeyboardTestRig.h"

#include <gtest/gtest.h>

using namespace keyboardtest;

namespace
{
/** Records what the instrument reports, in order. */
struct InstrumentRecorder : juce::MPEInstrument::Listener
{
    // Only note-ons and releases enter the event log. Every callback, pressure, bend and timbre
    // included, overwrites last, so a test always reads the most recent state of whichever note
    // changed.
    void noteAdded (juce::MPENote n) override         { events.push_back ("on " + std::to_string (n.initialNote)); last = n; }
    void notePressureChanged (juce::MPENote n) override { last = n; }
    void notePitchbendChanged (juce::MPENote n) override { last = n; }
    void noteTimbreChanged (juce::MPENote n) override  { last = n; }
    void noteReleased (juce::MPENote n) override       { events.push_back ("off " + std::to_string (n.initialNote)); last = n; }

    std::vector<std::string> events;
    juce::MPENote last;
};

/** A keyboard 1280 x 100: ten pixels per note. */
struct MPEKeyboardRig
{
    // The bend range defaults to 2 semitones, and the drag test's expected bend values assume it.
    explicit MPEKeyboardRig (const juce::ValueTree& tuningTree = twelveToneTuning (60), int bendRange = 2)
        : rig (tuningTree)
    {
        // Legacy mode on channels 1 to 16 (the range's end is exclusive), with the given bend
        // range in semitones. The zero-range test shows the keyboard's drag maths uses this same
        // range.
        instrument.enableLegacyMode (bendRange, juce::Range<int> (1, 17));
        instrument.addListener (&recorder);
        keyboard = std::make_unique<MPEKeyboard> (instrument, *rig.rootData);
        // At 1280 wide each MIDI note 0 to 127 gets ten pixels, so x 600 is note 60's line.
        keyboard->setBounds (0, 0, 1280, 100);
    }

    ~MPEKeyboardRig()
    {
        // The keyboard releases its held notes when it is destroyed, so it goes first while the
        // recorder still listens. Removing the listener before it would lose those note-offs.
        keyboard.reset();
        instrument.removeListener (&recorder);
    }

    // Coordinates are truncated to whole pixels, so 604.9 would be sent as 604.
    void press (float x, float y = 50.0f)  { keyboard->mouseDown (frametest::mouseEvent (*keyboard, { (int) x, (int) y })); }
    void drag (float x, float y)           { keyboard->mouseDrag (frametest::mouseEvent (*keyboard, { (int) x, (int) y }, { 0, 0 }, true)); }
    // Release is always sent at (0, 0). Pressing at 600 and releasing here still ends note 60, so
    // the release position does not choose the note.
    void release()                         { keyboard->mouseUp (frametest::mouseEvent (*keyboard, { 0, 0 })); }

    KeyboardRig rig;
    juce::MPEInstrument instrument;
    InstrumentRecorder recorder;
    std::unique_ptr<MPEKeyboard> keyboard;
};
} // namespace

//==============================================================================
TEST (MPEKeyboard, PressPlaysTheNoteUnderTheMouseOnChannelTwo)
{
    MPEKeyboardRig k;

    // Ten pixels per note, with half-way rounded to even: x 15 is 1.5 and goes to 2, x 5 is 0.5
    // and goes to 0, and x 604 is 60.4 and goes to 60.
    struct Case { float x; int note; };
    // Half-way between two notes goes to the even one; the rightmost half stripe plays 127.
    const Case cases[] = { { 0.0f, 0 }, { 5.0f, 0 }, { 15.0f, 2 }, { 604.0f, 60 }, { 1274.0f, 127 }, { 1279.0f, 127 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        EXPECT_EQ (k.keyboard->getNoteAtX (c.x), c.note);
    }

    // x 600 is on note 60's line. The note goes out on channel 2 with the fixed velocity and
    // pressure checked below.
    k.press (600.0f);
    ASSERT_EQ (k.recorder.events, (std::vector<std::string> { "on 60" }));
    EXPECT_EQ (k.recorder.last.midiChannel, 2);
    EXPECT_EQ (k.recorder.last.noteOnVelocity.as14BitInt(), 12872);
    EXPECT_EQ (k.recorder.last.pressure.as14BitInt(), 8191);

    // Releasing sends a fixed release velocity and leaves no note playing.
    k.release();
    EXPECT_EQ (k.recorder.events, (std::vector<std::string> { "on 60", "off 60" }));
    EXPECT_EQ (k.recorder.last.noteOffVelocity.as14BitInt(), 128);
    EXPECT_EQ (k.instrument.getNumPlayingNotes(), 0);
}

TEST (MPEKeyboard, ANewPressReleasesTheHeldNoteAfterTheNewNoteOn)
{
    MPEKeyboardRig k;
    k.press (600.0f);
    // A second press with no release in between starts the new note before ending the held one, so
    // the keyboard holds at most one note at a time.
    k.press (640.0f);
    EXPECT_EQ (k.recorder.events, (std::vector<std::string> { "on 60", "on 64", "off 60" }));

    k.keyboard.reset();   // destroying the keyboard releases what it holds
    EXPECT_EQ (k.recorder.events.back(), "off 64");
    EXPECT_EQ (k.instrument.getNumPlayingNotes(), 0);
}

TEST (MPEKeyboard, DragBendsSidewaysWithinTheRangeAndSetsTimbreVertically)
{
    MPEKeyboardRig k;   // bend range 2 semitones
    k.press (600.0f);

    // Bend is the x offset from the pressed note in semitones, mapped over minus to plus the range
    // onto 0 to 16383 and clamped at both ends. Timbre runs from 16383 at y 0 to 0 at y 100, and
    // is also clamped.
    struct Case { float x, y; int bend, timbre; };
    const Case cases[] = {
        { 600.0f, 50.0f, 8192, 8191 },     // on the key: centre (8191.5 rounds to even)
        { 610.0f, 0.0f, 12287, 16383 },    // one semitone up: (1 + 2) * 16383 / 4 = 12287.25
        { 2000.0f, -40.0f, 16383, 16383 }, // beyond the range and above the top edge
        { -500.0f, 140.0f, 0, 0 },         // beyond the range the other way, below the bottom
        { 590.0f, 100.0f, 4096, 0 },       // one semitone down: 4095.75
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        // Every drag is measured from the pressed note's line, not from the previous drag. At x
        // 590 the note is one semitone down, whatever came before.
        k.drag (c.x, c.y);
        EXPECT_EQ (k.recorder.last.pitchbend.as14BitInt(), c.bend);
        EXPECT_EQ (k.recorder.last.timbre.as14BitInt(), c.timbre);
    }
}

TEST (MPEKeyboard, ZeroBendRangeSendsTheCentreInsteadOfDividingByZero)
{
    // With a bend range of 0, any drag gives the centre value 8192, and the instrument then
    // reports no total bend.
    MPEKeyboardRig k (twelveToneTuning (60), 0);
    EXPECT_EQ (k.keyboard->getPitchbendForDrag (900.0f, 60, 0), 8192);
    EXPECT_EQ (k.keyboard->getPitchbendForDrag (0.0f, 60, -3), 8192);

    k.press (600.0f);
    k.drag (900.0f, 20.0f);
    EXPECT_EQ (k.recorder.last.pitchbend.as14BitInt(), 8192);
    EXPECT_EQ (k.recorder.last.totalPitchbendInSemitones, 0.0);
}

TEST (MPEKeyboard, DragWithoutAHeldNoteDoesNothing)
{
    MPEKeyboardRig k;
    // Neither a drag nor a release reaches the instrument when nothing is held.
    k.drag (700.0f, 10.0f);
    k.release();
    EXPECT_TRUE (k.recorder.events.empty());
}

//==============================================================================
TEST (MPEKeyboard, NotePositionFollowsBendAndTimbre)
{
    MPEKeyboardRig k;
    juce::MPENote note (2, 60, juce::MPEValue::centreValue(), juce::MPEValue::centreValue(),
                        juce::MPEValue::centreValue(), juce::MPEValue::minValue(), juce::MPENote::keyDown);
    // JUCE's constructor leaves the total bend unset; the instrument fills it in for every note it plays.
    note.totalPitchbendInSemitones = 0.0;

    // x is the note's line (note times ten) plus its total bend times ten pixels: 600 + 1.5 × 10 =
    // 615. y is 100 at minimum timbre and 0 at maximum.
    EXPECT_EQ (k.keyboard->getNotePosition (note), juce::Point<float> (600.0f, 100.0f));

    note.totalPitchbendInSemitones = 1.5;
    note.timbre = juce::MPEValue::maxValue();
    EXPECT_EQ (k.keyboard->getNotePosition (note), juce::Point<float> (615.0f, 0.0f));
}

TEST (MPEKeyboard, NoteColourComesFromTheTuning)
{
    auto tree = twelveToneTuning (60);
    tree.setProperty (IDs::ignoreBlackKeys, true, nullptr);
    MPEKeyboardRig k (tree);
    // A separate KeyColours over the same root is the reference that the keyboard's colours must
    // match.
    KeyColours reference (*k.rig.rootData);

    auto noteOn = [] (int midiNote)
    {
        return juce::MPENote (2, midiNote, juce::MPEValue::centreValue(), juce::MPEValue::centreValue(),
                              juce::MPEValue::centreValue(), juce::MPEValue::centreValue(), juce::MPENote::keyDown);
    };

    EXPECT_EQ (k.keyboard->getNoteColour (noteOn (62)), *reference.getColour (62));
    EXPECT_EQ (k.keyboard->getNoteColour (noteOn (61)), juce::Colours::white) << "an unplayed note shows white";

    k.rig.rootData->whiteKeysOnly = true;
    EXPECT_EQ (k.keyboard->getNoteColour (noteOn (61)).getARGB(), 0u) << "hidden black keys get invisible markers";
    EXPECT_EQ (k.keyboard->getNoteColour (noteOn (62)), *reference.getColour (62));
}

TEST (MPEKeyboard, PlayedNoteShowsItsMarker)
{
    MPEKeyboardRig k;
    k.press (600.0f);
    // The marker is a child component added asynchronously, so the loop is pumped until it exists.
    ASSERT_TRUE (frametest::pumpUntil ([&] { return k.keyboard->getNumChildComponents() > 0; }));

    ASSERT_EQ (k.keyboard->getNumChildComponents(), 1);
    auto* marker = dynamic_cast<MPENotesView::NoteComponent*> (k.keyboard->getChildComponent (0));
    ASSERT_NE (marker, nullptr);
    // The marker sits on note 60's line at x 600 and takes the tuning colour of key 60.
    EXPECT_EQ (marker->position.x, 600.0f);
    EXPECT_EQ (marker->colour, *KeyColours (*k.rig.rootData).getColour (60));

    k.release();
    EXPECT_TRUE (frametest::pumpUntil ([&] { return k.keyboard->getNumChildComponents() == 0; }));
}

TEST (MPEKeyboard, DrawsOneLinePerNoteAndTheRootOctaveBars)
{
    // No pitches: no tuning colours, so black keys are white lines 60 % high and white keys
    // grey lines of full height.
    MPEKeyboardRig k (tuningtest::makeTuningTree ({}, 60));
    // An empty pitch list leaves plain key colours, so pixels can be compared with fixed colours.
    const auto image = frametest::snapshot (*k.keyboard);

    EXPECT_TRUE (frametest::near (image.getPixelAt (610, 50), juce::Colours::white));      // note 61
    EXPECT_TRUE (frametest::near (image.getPixelAt (610, 65), UIColours::mainBackground));  // below its 60 px
    EXPECT_TRUE (frametest::near (image.getPixelAt (620, 60), juce::Colours::grey));        // note 62
    EXPECT_TRUE (frametest::near (image.getPixelAt (625, 50), UIColours::mainBackground));  // between lines

    // The root octave (just note 60 for an empty scale) spans no width: no bars.
    EXPECT_FALSE (frametest::near (image.getPixelAt (604, 0), juce::Colours::white));
}

TEST (MPEKeyboard, OctaveLabelsAreNotStruckThroughByKeyLines)
{
    // No pitches: white keys are grey lines of full height; note 24 (x 240) carries "C0" and
    // notes 26 and 28 (x 260, 280) are white keys beside it.
    MPEKeyboardRig k (tuningtest::makeTuningTree ({}, 60));
    const auto image = frametest::snapshot (*k.keyboard);

    EXPECT_TRUE (frametest::near (image.getPixelAt (240, 50), juce::Colours::grey)) << "the line itself is drawn above";

    // Rows 90 to 99 hold the label under note 24's line, and the grey line must stop above them.
    for (int y = 90; y < 100; ++y)
    {
        SCOPED_TRACE (y);
        EXPECT_FALSE (frametest::near (image.getPixelAt (240, y), juce::Colours::grey));
    }
}

TEST (MPEKeyboard, MarksTheRootOctaveAtBothEdges)
{
    // Twelve equal steps rooted at 60 put the root octave on keys 60 to 71, so the bars end at
    // note 71's line (x 710).
    MPEKeyboardRig k (twelveToneTuning (60));
    const auto image = frametest::snapshot (*k.keyboard);

    // Notes 60 to 71: from x 600 to 710, two pixels high at the top and the bottom.
    for (int y : { 0, 1, 98, 99 })
    {
        SCOPED_TRACE (y);
        EXPECT_TRUE (frametest::near (image.getPixelAt (605, y), juce::Colours::white));
        EXPECT_TRUE (frametest::near (image.getPixelAt (705, y), juce::Colours::white));
        EXPECT_FALSE (frametest::near (image.getPixelAt (715, y), juce::Colours::white));
    }

    // Row 2 lies just below the two-pixel top bar.
    EXPECT_FALSE (frametest::near (image.getPixelAt (605, 2), juce::Colours::white));
}

TEST (MPEKeyboard, LinesFollowATuningChange)
{
    MPEKeyboardRig k (twelveToneTuning (60));
    // Each call takes a fresh snapshot, so the look after the tuning change sees the repaint.
    auto lineOf = [&k] (int note) { return frametest::snapshot (*k.keyboard).getPixelAt (note * 10, 50); };

    KeyColours reference (*k.rig.rootData);
    const auto firstPitchColour = *reference.getColour (60);
    EXPECT_TRUE (frametest::near (lineOf (60), firstPitchColour));
    EXPECT_FALSE (frametest::near (lineOf (64), firstPitchColour));

    // The root moves to 64: key 64 now plays the first pitch.
    k.rig.tuning().rootNote = 64;
    // The keyboard picks up the root change through a posted message, so those messages must run
    // before looking again.
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_TRUE (frametest::near (lineOf (64), firstPitchColour));
}
