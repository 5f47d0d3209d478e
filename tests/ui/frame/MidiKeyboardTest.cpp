/*
 * Checks MidiKeyboard against a KeyboardRig's RootData: the key width set by the keyboard-size
 * setting, clicks turning notes on and off in a juce::MidiKeyboardState, the white-keys-only
 * layout, black-key placement, the root-octave outline and key fills taken from the tuning's
 * colours. KeyboardOnState puts a keyboard in its own desktop window so hit-testing works, and
 * drives it by calling its mouse handlers directly with made-up events. Drawing is checked by
 * taking a snapshot of the component and comparing single pixels with a colour the test works out
 * from keyColours.
 */
#include "ui/frame/MidiKeyboard.h"

#include "ui/frame/UIColours.h"

#include "FrameTestHelpers.h"
#include "KeyboardTestRig.h"

#include <gtest/gtest.h>

using namespace keyboardtest;

namespace
{
/** Exposes the protected settings the mapping view's keyboard adjusts. */
struct TestKeyboard : public MidiKeyboard
{
    using MidiKeyboard::MidiKeyboard;
    using MidiKeyboard::dimOutsideRootOctave;
    using MidiKeyboard::keyCornerSize;
    using MidiKeyboard::whiteKeyInset;
};

// Holds a keyboard sized width by height pixels together with the MidiKeyboardState it plays into.
struct KeyboardOnState
{
    // The 0.7 passed on is the black-key length proportion, which later tests read back. A
    // keyWidth of zero leaves the width to the keyboard-size setting, and any other value fixes
    // it, as KeyWidthFollowsSizeChangesWhileItLives shows.
    explicit KeyboardOnState (RootData& rootData, float keyWidth = 0.0f, int width = 2000, int height = 80)
        : keyboard (state, rootData, 0.7f, keyWidth)
    {
        keyboard.setBounds (0, 0, width, height);

        // Hit-testing a key asks the window whether it contains the point, so the
        // keyboard needs a visible window of its own.
        keyboard.setVisible (true);
        keyboard.addToDesktop (0);
    }

    /** The middle of the key in its lower part, below every black key. */
    juce::Point<int> lowerPointOf (int note) const
    {
        const auto r = keyboard.getRectangleForKey (note);
        return { juce::roundToInt (r.getCentreX()), juce::roundToInt (r.getBottom() - 5.0f) };
    }

    // Calls mouseDown directly instead of posting an event, so the note is already on when this
    // returns.
    void click (juce::Point<int> at)
    {
        keyboard.mouseDown (frametest::mouseEvent (keyboard, at));
    }

    void release (juce::Point<int> at)
    {
        keyboard.mouseUp (frametest::mouseEvent (keyboard, at));
    }

    // Declared before keyboard so that it is constructed first, because the keyboard's initializer
    // takes it by reference.
    juce::MidiKeyboardState state;
    TestKeyboard keyboard;
};

juce::Colour pixelAt (const juce::Image& image, juce::Point<int> p)
{
    return image.getPixelAt (p.x, p.y);
}
} // namespace

//==============================================================================
TEST (MidiKeyboard, KeyWidthFollowsTheKeyboardSizeSetting)
{
    struct Case { int size; float width; };
    // Sizes 1 to 3 each give their own width. Both 0 (hidden) and the out-of-range 7 give 16 on a
    // newly built keyboard, which has no earlier width to keep.
    const Case cases[] = { { 1, 20.0f }, { 2, 55.0f }, { 3, 85.0f }, { 0, 16.0f }, { 7, 16.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        KeyboardRig rig (twelveToneTuning());
        rig.rootData->midiKeyboardSize = c.size;
        KeyboardOnState k (*rig.rootData);
        EXPECT_EQ (k.keyboard.getKeyWidth(), c.width);
    }
}

TEST (MidiKeyboard, KeyWidthFollowsSizeChangesWhileItLives)
{
    KeyboardRig rig (twelveToneTuning());
    rig.rootData->midiKeyboardSize = 2;
    KeyboardOnState k (*rig.rootData);
    // Both keyboards share the rig's RootData, so a change to the setting reaches k and fixed at
    // once; fixed was built with a width of 50.
    KeyboardOnState fixed (*rig.rootData, 50.0f);
    EXPECT_EQ (k.keyboard.getKeyWidth(), 55.0f);
    EXPECT_EQ (fixed.keyboard.getKeyWidth(), 50.0f);

    rig.rootData->midiKeyboardSize = 3;
    // The new size shows without rebuilding the keyboard.
    EXPECT_EQ (k.keyboard.getKeyWidth(), 85.0f);

    rig.rootData->midiKeyboardSize = 0;   // hidden: the keyboard keeps its last width
    EXPECT_EQ (k.keyboard.getKeyWidth(), 85.0f);

    rig.rootData->midiKeyboardSize = 1;
    EXPECT_EQ (k.keyboard.getKeyWidth(), 20.0f);
    EXPECT_EQ (fixed.keyboard.getKeyWidth(), 50.0f) << "a fixed width ignores the setting";
}

TEST (MidiKeyboard, ClicksPlayIntoTheKeyboardState)
{
    KeyboardRig rig (twelveToneTuning());
    KeyboardOnState k (*rig.rootData);

    // Notes 0 and 127 are the ends of the MIDI range, and 60 and 61 are a white key and the black
    // key beside it.
    for (int note : { 0, 60, 61, 127 })
    {
        SCOPED_TRACE (note);
        const auto r = k.keyboard.getRectangleForKey (note);
        // The centre of each key, three pixels above its bottom edge, lies inside that key's own
        // rectangle. Notes are checked on MIDI channel 1.
        const juce::Point<int> at (juce::roundToInt (r.getCentreX()), juce::roundToInt (r.getBottom() - 3.0f));

        k.click (at);
        EXPECT_TRUE (k.state.isNoteOn (1, note));
        k.release (at);
        EXPECT_FALSE (k.state.isNoteOn (1, note));
    }
}

TEST (MidiKeyboard, WhiteKeysOnlyGivesEveryNoteAnEqualKeyUnlessBlackKeysAreIgnored)
{
    // Every note its own slot of the key width, black ones included, playing like white keys.
    {
        KeyboardRig rig (twelveToneTuning());
        rig.rootData->whiteKeysOnly = true;
        // At 20 pixels per note, all 128 notes need 2560 pixels, so a 3000-pixel width shows every
        // one of them.
        KeyboardOnState k (*rig.rootData, 20.0f, 3000);

        EXPECT_EQ (k.keyboard.getBlackNoteLengthProportion(), 1.0f);

        for (int note : { 0, 1, 60, 61, 127 })
        {
            SCOPED_TRACE (note);
            // For note 61 this gives the range 1220 to 1240: one 20-pixel slot per note, counted
            // from note 0.
            EXPECT_EQ (k.keyboard.getKeyPosition (note, 20.0f), juce::Range<float> (note * 20.0f, note * 20.0f + 20.0f));
        }

        k.click (k.lowerPointOf (61));
        EXPECT_TRUE (k.state.isNoteOn (1, 61));
        // Note 61 gets no label, even though it now plays like a white key.
        EXPECT_EQ (k.keyboard.getWhiteNoteText (61), "");
    }

    // Black keys ignored: they have no length, so a click there plays the white key below.
    {
        auto tree = twelveToneTuning();
        // The tuning tree's ignoreBlackKeys property is set before the rig is built, so the rig
        // starts with it.
        tree.setProperty (IDs::ignoreBlackKeys, true, nullptr);
        KeyboardRig rig (tree);
        rig.rootData->whiteKeysOnly = true;
        KeyboardOnState k (*rig.rootData, 20.0f, 3000);

        EXPECT_EQ (k.keyboard.getBlackNoteLengthProportion(), 0.0f);
        // With black keys ignored, the layout falls back to the standard piano placement with the
        // 0.7 proportion.
        EXPECT_EQ (k.keyboard.getKeyPosition (61, 20.0f), MidiKeyboard::getPianoKeyPosition (61, 20.0f, 0.7f));

        const auto blackKey = k.keyboard.getRectangleForKey (61);
        EXPECT_EQ (blackKey.getHeight(), 0.0f);
        // y = 2 is near the top, where a black key would normally take the click.
        k.click ({ juce::roundToInt (blackKey.getCentreX()), 2 });
        EXPECT_FALSE (k.state.isNoteOn (1, 61));
        // Either white neighbour is accepted; the test only requires that the zero-height black
        // key does not take the click.
        EXPECT_TRUE (k.state.isNoteOn (1, 60) || k.state.isNoteOn (1, 62));
    }

    // Without white-keys-only the constructor's proportion holds.
    {
        KeyboardRig rig (twelveToneTuning());
        KeyboardOnState k (*rig.rootData);
        EXPECT_FLOAT_EQ (k.keyboard.getBlackNoteLengthProportion(), 0.7f);
    }
}

TEST (MidiKeyboard, BlackKeysArePlacedForEachKeyboardsOwnWidthProportion)
{
    KeyboardRig rig (twelveToneTuning());
    KeyboardOnState narrow (*rig.rootData, 20.0f);
    KeyboardOnState wide (*rig.rootData, 20.0f);
    wide.keyboard.setBlackNoteWidthProportion (1.0f);

    // C sharp of octave 5 starts 0.6 of its width before the end of C.
    EXPECT_EQ (narrow.keyboard.getKeyPosition (61, 20.0f), juce::Range<float> (711.6f, 725.6f));
    // With width proportion 1.0 the black key is a full 20 wide and starts at 720 − 0.6 × 20 =
    // 708. C and B keep their white slots, and B (note 71) sits six keys on, at 820.
    EXPECT_EQ (wide.keyboard.getKeyPosition (61, 20.0f), juce::Range<float> (708.0f, 728.0f));
    EXPECT_EQ (wide.keyboard.getKeyPosition (60, 20.0f), juce::Range<float> (700.0f, 720.0f));
    EXPECT_EQ (wide.keyboard.getKeyPosition (71, 20.0f), juce::Range<float> (820.0f, 840.0f));
}

//==============================================================================
TEST (MidiKeyboard, RootOctaveOutlineRunsAroundTheRootOctave)
{
    {
        KeyboardRig rig (twelveToneTuning (60));
        KeyboardOnState k (*rig.rootData, 20.0f, 3000);
        // For root 60 the outline runs from C (note 60) to B (note 71), over the whole 80-pixel
        // height.
        const auto bounds = k.keyboard.createRootOctaveOutline().getBounds();

        EXPECT_FLOAT_EQ (bounds.getX(), k.keyboard.getRectangleForKey (60).getX());
        EXPECT_FLOAT_EQ (bounds.getRight(), k.keyboard.getRectangleForKey (71).getRight());
        EXPECT_FLOAT_EQ (bounds.getY(), 0.0f);
        EXPECT_FLOAT_EQ (bounds.getBottom(), 80.0f);
    }

    // Root on C sharp: the outline starts at the black key's left edge and steps around it;
    // the octave ends on C, whose right edge closes it.
    {
        KeyboardRig rig (twelveToneTuning (61));
        KeyboardOnState k (*rig.rootData, 20.0f, 3000);
        const auto outline = k.keyboard.createRootOctaveOutline();
        const auto blackKey = k.keyboard.getRectangleForKey (61);
        const auto bounds = outline.getBounds();

        EXPECT_FLOAT_EQ (bounds.getX(), blackKey.getX());
        EXPECT_FLOAT_EQ (bounds.getRight(), k.keyboard.getRectangleForKey (72).getRight());

        // The bottom edge starts at D, not under the black key.
        const auto dLeft = k.keyboard.getRectangleForKey (62).getX();
        // y = 79.5 is half a pixel above the bottom edge, where only the white area lies.
        EXPECT_TRUE (outline.contains (dLeft + 0.5f, 79.5f));
        EXPECT_FALSE (outline.contains (blackKey.getX() + 0.5f, 79.5f));
        // At y = 10 the same x lies on the black key, which the outline does include.
        EXPECT_TRUE (outline.contains (blackKey.getX() + 0.5f, 10.0f));
    }

    // A keyboard restricted to part of the range draws none.
    {
        KeyboardRig rig (twelveToneTuning (60));
        KeyboardOnState k (*rig.rootData, 20.0f, 3000);
        // Limiting the keyboard to notes 36 to 96 is enough to make the outline empty.
        k.keyboard.setAvailableRange (36, 96);
        EXPECT_TRUE (k.keyboard.createRootOctaveOutline().isEmpty());
    }

    // Full-length black keys: one rectangle from the first to the last key.
    {
        KeyboardRig rig (twelveToneTuning (61));
        rig.rootData->whiteKeysOnly = true;
        KeyboardOnState k (*rig.rootData, 20.0f, 3000);
        // In white-keys-only mode every key has full length, so the outline has no steps: it is
        // the union of keys 61 and 72.
        EXPECT_EQ (k.keyboard.createRootOctaveOutline().getBounds(),
                   k.keyboard.getRectangleForKey (61).getUnion (k.keyboard.getRectangleForKey (72)));
    }
}

TEST (MidiKeyboard, KeysAreFilledWithTheirTuningColour)
{
    KeyboardRig rig (twelveToneTuning (60));
    KeyboardOnState k (*rig.rootData, 20.0f, 3000);
    k.keyboard.setLowestVisibleKey (48);
    const auto image = frametest::snapshot (k.keyboard);

    for (int note : { 62, 64 })
    {
        SCOPED_TRACE (note);
        // White keys are expected in their tuning colour at 0.25 saturation, darkened by 0.4;
        // black keys below are darkened by 0.6 instead.
        const auto expected = k.keyboard.keyColours.getColour (note)->withSaturation (0.25f).darker (0.4f);
        EXPECT_TRUE (frametest::near (pixelAt (image, k.lowerPointOf (note)), expected));
    }

    // The centre of key 63's rectangle lies on the black key itself, not on the white keys behind
    // it.
    const auto blackKey = k.keyboard.getRectangleForKey (63).toNearestInt().getCentre();
    const auto expectedBlack = k.keyboard.keyColours.getColour (63)->withSaturation (0.25f).darker (0.6f);
    EXPECT_TRUE (frametest::near (pixelAt (image, blackKey), expectedBlack));
}

TEST (MidiKeyboard, KeysWithoutColourAreGrey)
{
    // makeTuningTree gets an empty first argument, and the test expects keys built this way to
    // have no colour.
    auto tree = tuningtest::makeTuningTree ({}, 60);
    KeyboardRig rig (tree);
    KeyboardOnState k (*rig.rootData, 20.0f, 3000);
    k.keyboard.setLowestVisibleKey (48);
    const auto image = frametest::snapshot (k.keyboard);

    // Keys without a colour fall back to grey darkened by 0.2 for white keys and to darkgrey for
    // black ones.
    EXPECT_TRUE (frametest::near (pixelAt (image, k.lowerPointOf (62)), juce::Colours::grey.darker (0.2f)));
    EXPECT_TRUE (frametest::near (pixelAt (image, k.keyboard.getRectangleForKey (63).toNearestInt().getCentre()),
                                  juce::Colours::darkgrey));
}

TEST (MidiKeyboard, DimsKeysOutsideTheRootOctaveWhenAsked)
{
    KeyboardRig rig (twelveToneTuning (60));
    KeyboardOnState k (*rig.rootData, 20.0f, 3000);
    // With the range starting at root note 60, note 62 is inside the root octave (60 to 71) and 74
    // is one octave above it.
    k.keyboard.setAvailableRange (60, 127);
    k.keyboard.dimOutsideRootOctave = true;

    const auto image = frametest::snapshot (k.keyboard);
    const auto inside = k.keyboard.keyColours.getColour (62)->withSaturation (0.25f).darker (0.4f);
    const auto outsideBase = k.keyboard.keyColours.getColour (74)->withSaturation (0.25f).darker (0.4f);
    // Keys outside the root octave get their usual fill, darkened by a further 0.9, at half
    // opacity.
    const auto outside = outsideBase.darker (0.9f).withAlpha ((juce::uint8) 0x80);

    EXPECT_TRUE (frametest::near (pixelAt (image, k.lowerPointOf (62)), inside));
    EXPECT_TRUE (frametest::near (pixelAt (image, k.lowerPointOf (74)), outside));
}

TEST (MidiKeyboard, UpArrowIsDrawnWheneverItsButtonCanScroll)
{
    KeyboardRig rig (twelveToneTuning (60));

    // The button shows while keys lie beyond the right edge; its arrow must show with it,
    // wherever the keyboard is scrolled (a hidden arrow over a working button misleads).
    for (const int lowest : { 0, 60, 100 })
    {
        SCOPED_TRACE (lowest);
        KeyboardOnState k (*rig.rootData, 20.0f, 400);
        k.keyboard.setLowestVisibleKey (lowest);
        // resized() is called after scrolling so that the keyboard lays out its buttons for the
        // new position.
        k.keyboard.resized();

        juce::Image image (juce::Image::ARGB, 12, 80, true);
        {
            juce::Graphics g (image);
            // Draws only the up button into a transparent 12 by 80 image; the last argument of
            // JUCE's drawUpDownButton picks the direction.
            k.keyboard.drawUpDownButton (g, 12, 80, false, false, true);
        }

        bool drawn = false;

        // The image starts fully transparent, so any pixel with nonzero alpha means the arrow was
        // drawn.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                drawn = drawn || image.getPixelAt (x, y).getAlpha() != 0;

        EXPECT_TRUE (drawn);
    }
}

TEST (MidiKeyboard, KeyFillsFollowATuningChange)
{
    KeyboardRig rig (twelveToneTuning (60));
    KeyboardOnState k (*rig.rootData, 20.0f, 3000);
    k.keyboard.setLowestVisibleKey (48);

    auto fillOf = [&k] (int note)
    {
        return pixelAt (frametest::snapshot (k.keyboard), k.lowerPointOf (note));
    };

    const auto before = fillOf (62);
    int repaintsAsked = 0;
    // The existing handler is kept and called from the wrapper, so counting the calls does not
    // stop the repaint.
    const auto repaint = k.keyboard.keyColours.onChange;
    k.keyboard.keyColours.onChange = [&] { ++repaintsAsked; repaint(); };

    // Moving the root two keys up makes key 62 play the scale's first pitch, as 60 did.
    rig.tuning().rootNote = 62;
    EXPECT_TRUE (frametest::near (fillOf (62), before)) << "the colours change with the message loop, not before";

    // Delivers the queued update; the wrapper must have been called exactly once.
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_EQ (repaintsAsked, 1);
    const auto expected = k.keyboard.keyColours.getColour (62)->withSaturation (0.25f).darker (0.4f);
    EXPECT_TRUE (frametest::near (fillOf (62), expected));
    EXPECT_FALSE (frametest::near (fillOf (62), before));

    // A scale emptied of its pitches leaves every key without colour: plain grey.
    rig.scaleNode().removeAllChildren (nullptr);
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_TRUE (frametest::near (fillOf (62), juce::Colours::grey.darker (0.2f)));
}
