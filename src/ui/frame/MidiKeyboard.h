#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "engine/MessageThreadWaker.h"
#include "model/RootData.h"
#include "ui/frame/KeyColours.h"
#include "ui/frame/UIFonts.h"

/**
    The on-screen piano keyboard, playing into a juce::MidiKeyboardState.

    Every key is filled with the colour of the scale pitch that the current tuning
    maps to it, the keys of the root octave are outlined in white, and the key width
    follows the root's midiKeyboardSize unless a fixed width was given. In white-keys-
    only mode each of the 128 notes gets an equal-width key, or, when the tuning
    ignores black keys, the black keys get no length at all.

    whiteKeysOnly and ignoreBlackKeys are read at construction only: the owner builds
    a new keyboard when either changes. The mapping view's keyboard derives from this
    one and adjusts the protected settings. Message thread only; the keyboard state
    it plays is also read by the audio thread under that state's own lock.

    juce::MidiKeyboardComponent polls its keyboard state twenty times a second to draw
    notes played from elsewhere; this keyboard stops that poll and runs the same update
    when the state reports a note (possibly on the audio thread, hence the waker).
*/
class MidiKeyboard : public juce::MidiKeyboardComponent,
                     private juce::ValueTree::Listener
{
public:
    /** fixedWidth 0 takes the width from midiKeyboardSize; any other value is kept. */
    MidiKeyboard (juce::MidiKeyboardState& keyboardState, RootData& rootDataToUse,
                  float blackNoteLengthProportion, float fixedWidth);
    ~MidiKeyboard() override;

    void paint (juce::Graphics& g) override;
    juce::Range<float> getKeyPosition (int midiNoteNumber, float targetKeyWidth) const override;
    void drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour noteFillColour) override;

    /** The outline drawn around the current tuning's root octave (before stroking),
        in the keyboard's coordinates; empty when the range is not the full 0..127 or
        the root octave is empty. */
    juce::Path createRootOctaveOutline() const;

    /** The piano layout: where a note's key lies along the keyboard for this key width and
        black-key width proportion. */
    static juce::Range<float> getPianoKeyPosition (int midiNoteNumber, float targetKeyWidth,
                                                   float blackNoteWidthProportion) noexcept;

    /** The key width midiKeyboardSize asks for, or nothing for sizes without one. */
    static std::optional<float> keyWidthForSize (int midiKeyboardSize) noexcept;

protected:
    /** Keys outside the root octave are drawn dimmed, without press or hover highlight. */
    bool dimOutsideRootOctave = false;

private:
    RootData& rootData;

public:
    KeyColours keyColours;

protected:
    /** Corner size of the key fills and outlines. */
    float keyCornerSize = 0.0f;

    /** The white-key fill is inset by this much on the left and on the right. */
    float whiteKeyInset = 0.0f;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    bool drawsBlackNotesAsWhite() const;
    bool isDimmed (int midiNoteNumber) const;
    juce::Colour getWhiteKeyBaseColour (int midiNoteNumber) const;

    /** Wakes the message thread for every note the keyboard state reports. */
    struct NoteWatcher : public juce::MidiKeyboardState::Listener
    {
        NoteWatcher (juce::MidiKeyboardState&, std::function<void()> onNoteChange);
        ~NoteWatcher() override;

        void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override  { waker.wake(); }
        void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override { waker.wake(); }

        juce::MidiKeyboardState& state;
        MessageThreadWaker waker;
    };

    void drawNoteChanges();

    float fixedKeyWidth = 0.0f;
    juce::SharedResourcePointer<UIFonts> fonts;
    NoteWatcher noteWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiKeyboard)
};
