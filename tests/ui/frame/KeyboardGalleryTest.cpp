/*
 * Draws four keyboards, each on its own KeyboardRig and key state, as captioned strips into one
 * 1300 by 760 image, which is then written to the snapshot folder. The CustomLookAndFeel is
 * installed as the default before any keyboard exists. It is cleared after every keyboard's scope
 * has ended and before the image is written.
 */
#include "ui/frame/CustomLookAndFeel.h"
#include "ui/frame/MPEKeyboard.h"
#include "ui/frame/MidiKeyboard.h"
#include "ui/frame/UIColours.h"

#include "FrameTestHelpers.h"
#include "KeyboardTestRig.h"

#include <gtest/gtest.h>

/*
    Renders the keyboards into one picture under the tests' build folder
    ("snapshots/keyboard-gallery.png"), to be looked at after a change of the look.
*/

using namespace keyboardtest;

namespace
{
// A MidiKeyboard with its drawing fields changed in the constructor: keys outside the root octave
// dimmed, corners of radius 7, a 1-pixel white-key inset, and black keys as wide as white ones.
struct MappingStyleKeyboard : public MidiKeyboard
{
    MappingStyleKeyboard (juce::MidiKeyboardState& s, RootData& r) : MidiKeyboard (s, r, 0.55f, 50.0f)
    {
        dimOutsideRootOctave = true;
        keyCornerSize = 7.0f;
        whiteKeyInset = 1.0f;
        setBlackNoteWidthProportion (1.0f);
    }
};

// The caption takes 16 pixels at y and the snapshot starts at y + 18. For example, the strip at y
// 200 has its caption at 200 to 216 and a 160-high keyboard from 218 to 378, just above the next
// strip at 390.
void drawInto (juce::Graphics& g, juce::Component& component, int y, const juce::String& caption)
{
    g.setColour (UIColours::textLightGrey);
    g.drawText (caption, 10, y, 800, 16, juce::Justification::centredLeft);
    g.drawImageAt (frametest::snapshot (component), 0, y + 18);
}
} // namespace

TEST (KeyboardGallery, DrawsEveryKeyboard)
{
    CustomLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    juce::Image gallery (juce::Image::ARGB, 1300, 760, true);
    juce::Graphics g (gallery);
    g.fillAll (UIColours::mainBackground);

    {
        KeyboardRig rig (twelveToneTuning (61));
        juce::MidiKeyboardState state;
        MidiKeyboard keyboard (state, *rig.rootData, 0.7f, 0.0f);
        keyboard.setBounds (0, 0, 1300, 80);
        keyboard.setLowestVisibleKey (36);
        // Notes 64 and 66 are held on channel 1, so they are drawn as pressed.
        state.noteOn (1, 64, 1.0f);
        state.noteOn (1, 66, 1.0f);
        drawInto (g, keyboard, 0, "footer keyboard, root C#, E and F# held");
    }

    {
        auto tree = tuningtest::makeTuningTree ({ "9/8", "5/4", "4/3", "3/2", "5/3", "15/8", "2/1" }, 60);
        KeyboardRig rig (tree);
        // Seven pitches on white keys only, with a keyboard size of 2.
        rig.rootData->whiteKeysOnly = true;
        rig.rootData->midiKeyboardSize = 2;
        juce::MidiKeyboardState state;
        MidiKeyboard keyboard (state, *rig.rootData, 0.7f, 0.0f);
        keyboard.setBounds (0, 0, 1300, 80);
        keyboard.setLowestVisibleKey (50);
        drawInto (g, keyboard, 100, "white keys only, 7 pitches, size 2");
    }

    {
        auto tree = tuningtest::makeTuningTree ({ "9/8", "5/4", "4/3", "3/2", "5/3", "15/8", "2/1" }, 60);
        tree.setProperty (IDs::ignoreBlackKeys, true, nullptr);
        KeyboardRig rig (tree);
        juce::MidiKeyboardState state;
        MappingStyleKeyboard keyboard (state, *rig.rootData);
        // The range starts at note 60, which is the root, so drawing begins there.
        keyboard.setAvailableRange (60, 127);
        keyboard.setBounds (0, 0, 1300, 160);
        drawInto (g, keyboard, 200, "mapping-view style from the root, black keys ignored");
    }

    {
        KeyboardRig rig (twelveToneTuning (60));
        juce::MPEInstrument instrument;
        // Legacy mode with a pitch-bend range of 2 on channels 1 to 16; the Range end of 17 is
        // exclusive.
        instrument.enableLegacyMode (2, juce::Range<int> (1, 17));
        MPEKeyboard keyboard (instrument, *rig.rootData);
        keyboard.setBounds (0, 0, 1300, 160);
        instrument.noteOn (1, 60, juce::MPEValue::from14BitInt (12872));
        instrument.pressure (1, juce::MPEValue::from14BitInt (6000));
        instrument.noteOn (2, 67, juce::MPEValue::from14BitInt (4000));
        instrument.pitchbend (2, juce::MPEValue::from14BitInt (12000));
        instrument.timbre (2, juce::MPEValue::from14BitInt (12000));
        instrument.noteOn (3, 76, juce::MPEValue::from14BitInt (16000));
        instrument.sustainPedal (3, true);
        // The pedal is down, so note 76 stays sustained after its note-off instead of
        // disappearing.
        instrument.noteOff (3, 76, juce::MPEValue::from14BitInt (9000));
        // The three notes appear as child components only after the message loop runs, so the test
        // waits for them before drawing.
        EXPECT_TRUE (frametest::pumpUntil ([&] { return keyboard.getNumChildComponents() == 3; }));
        drawInto (g, keyboard, 390, "MPE keyboard: held, bent with timbre, sustained");
    }

    // Cleared here, after every keyboard is gone; writing the image needs no look.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    EXPECT_TRUE (frametest::writeSnapshot (gallery, "keyboard-gallery.png").existsAsFile());
}
