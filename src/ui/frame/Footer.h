#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "model/RootData.h"

class KelvaraStudioAudioProcessor;
class MidiKeyboard;

/**
    The bottom strip of the main component: two buttons that choose between the
    ordinary piano keyboard and one with white keys only, and the keyboard itself.

    With MIDI input the keyboard is the piano (MidiKeyboard) playing into the
    processor's on-screen keyboard state; with MPE input it is the MPE keyboard in
    a horizontally scrolling view, playing into the MPE instrument. The keyboard
    is built anew whenever what it shows changes (whiteKeysOnly, inputMidiMode,
    the tuning's ignoreBlackKeys, a newly loaded or another current tuning), and
    each new keyboard is scrolled so that the current tuning's root octave sits in
    the middle. Message thread only.
*/
class Footer : public juce::Component,
               private juce::ValueTree::Listener,
               private RootData::CurrentTuningListener
{
public:
    explicit Footer (KelvaraStudioAudioProcessor& processor);
    ~Footer() override;

    void resized() override;

    /** Replaces the keyboard by a new one for the present modes and centres the root octave. */
    void createKeyboard();

    KelvaraStudioAudioProcessor& processor;
    RootData& rootData;
    juce::DrawableButton normalKeysButton { {}, juce::DrawableButton::ImageFitted };
    juce::DrawableButton whiteKeysButton { {}, juce::DrawableButton::ImageFitted };
    std::unique_ptr<juce::Component> keyboard;
    bool lastIgnoreBlackKeys = false;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void currentTuningChanged() override;
    void currentTuningLoaded() override;

    void createPianoKeyboard();
    void createMpeKeyboard();
    void centreRootOctave();
    void centrePianoOnRootOctave (MidiKeyboard& piano);
    void centreMpeKeyboardOnRootOctave (juce::Component& mpeKeyboard);

    bool centringPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Footer)
};
