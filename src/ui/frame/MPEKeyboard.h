#pragma once

#include "model/RootData.h"
#include "ui/frame/KeyColours.h"
#include "ui/frame/MPENotesView.h"

/**
    The footer keyboard while the input is MPE: a strip of the 128 MIDI notes, one
    line per note coloured by the current tuning, with octave labels and the root
    octave marked at both edges.

    Pressing the mouse plays one note on the MPE instrument; dragging bends it
    sideways (within the instrument's legacy pitch-bend range) and changes its timbre
    vertically. As an MPENotesView on the same instrument it shows markers for the
    notes it plays and for every MPE note arriving from MIDI input. Message thread.
*/
class MPEKeyboard : public MPENotesView
{
public:
    MPEKeyboard (juce::MPEInstrument& instrumentToPlay, RootData& rootDataToUse);
    ~MPEKeyboard() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    juce::Point<float> getNotePosition (const juce::MPENote& note) override;
    juce::Colour getNoteColour (const juce::MPENote& note) override;

    /** The note a press at this horizontal position plays. */
    int getNoteAtX (float x) const noexcept;

    /** The 14-bit pitch-bend value for a drag to x of a note held at heldNoteNumber,
        with the given legacy pitch-bend range in semitones; the centre value when the
        range is not above 0 (there is no bend to make). */
    int getPitchbendForDrag (float x, int heldNoteNumber, int pitchbendRange) const noexcept;

    /** The 14-bit timbre value for a drag to y: 16383 at the top edge and above, 0 at
        the bottom edge and below. */
    int getTimbreForDrag (float y) const noexcept;

    static constexpr int mouseChannel = 2;
    static constexpr int noteOnVelocity = 12872;     // 7-bit velocity 100 on the 14-bit scale
    static constexpr int initialPressure = 8191;
    static constexpr int noteOffVelocity = 128;      // 7-bit velocity 1 on the 14-bit scale

private:
    /** The note the mouse is playing; releasing it (destroying it) sends its note-off. */
    struct HeldNote
    {
        HeldNote (juce::MPEInstrument& instrumentToUse, int noteNumber, int midiChannel);
        ~HeldNote();

        juce::MPEInstrument& instrument;
        int note;
        int channel;

        JUCE_DECLARE_NON_COPYABLE (HeldNote)
    };

    bool blackKeysHidden() const;

    RootData& rootData;
    KeyColours keyColours;
    std::unique_ptr<HeldNote> heldNote;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MPEKeyboard)
};
