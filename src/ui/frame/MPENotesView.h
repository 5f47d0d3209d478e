#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

/**
    Base of the views that show the notes sounding on a juce::MPEInstrument: it
    follows the instrument's note callbacks, keeps its own list of sounding notes and
    shows one marker child per note, sized by the note's velocity, pressure and
    release velocity and drawn by its key state. Subclasses say where a note goes
    (getNotePosition) and in which colour (getNoteColour).

    Threads. The note callbacks run on whichever thread drives the instrument, inside
    the instrument's own lock; they hold notesMutex only to change `notes` and to ask
    for a rebuild. The rebuild runs on the message thread: it copies `notes` under the
    mutex and then places the markers from that copy with the mutex released. So
    getNotePosition and getNoteColour are called on the message thread WITHOUT
    notesMutex held, and may freely ask the instrument (or anything that takes the
    instrument's lock) for what they need: holding the mutex there would invert the
    lock order of the callbacks (instrument lock, then notesMutex) and could deadlock
    against the thread feeding the instrument. They should place the note they are
    given rather than read `notes`. Subclasses that read `notes` elsewhere lock
    notesMutex for as short as they can, and never call the instrument while they
    hold it.
*/
class MPENotesView : public juce::Component,
                     private juce::MPEInstrument::Listener
{
public:
    explicit MPENotesView (juce::MPEInstrument& instrumentToFollow);
    ~MPENotesView() override;

    /** The centre of the note's marker in this view's coordinates. */
    virtual juce::Point<float> getNotePosition (const juce::MPENote& note) = 0;

    /** The marker's colour, chosen once when the marker is made. */
    virtual juce::Colour getNoteColour (const juce::MPENote& note) = 0;

    /** One marker per sounding note. */
    class NoteComponent : public juce::Component
    {
    public:
        NoteComponent (const juce::MPENote& noteToShow, juce::Colour colourToUse, juce::Point<float> centre);

        void paint (juce::Graphics& g) override;

        juce::MPENote note;
        juce::Colour colour;
        juce::Point<float> position;   // the marker's centre in the view's coordinates

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteComponent)
    };

    /** The radii the marker draws, from the note's velocity, pressure and release velocity. */
    struct Radii
    {
        float velocity, pressure, release;
    };

    static Radii getRadii (const juce::MPENote& note) noexcept;

    /** The bounds of a marker centred on `position` for this note, in the view's coordinates. */
    static juce::Rectangle<int> getMarkerBounds (const juce::MPENote& note, juce::Point<float> position);

    /** Brings the markers up to date with `notes` now. Message thread; normally the
        asynchronous rebuild that every note callback asks for calls it. */
    void rebuildNoteComponents();

protected:
    void noteAdded (juce::MPENote note) override;
    void notePressureChanged (juce::MPENote note) override;
    void notePitchbendChanged (juce::MPENote note) override;
    void noteTimbreChanged (juce::MPENote note) override;
    void noteKeyStateChanged (juce::MPENote note) override;
    void noteReleased (juce::MPENote note) override;

    juce::MPEInstrument& instrument;
    std::vector<juce::MPENote> notes;   // guarded by notesMutex
    std::mutex notesMutex;
    std::vector<std::unique_ptr<NoteComponent>> noteComponents;   // message thread only

private:
    struct Rebuilder : public juce::AsyncUpdater
    {
        void handleAsyncUpdate() override
        {
            if (callback)
                callback();
        }

        std::function<void()> callback;
    };

    void replaceNote (const juce::MPENote& note);

    Rebuilder rebuilder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MPENotesView)
};
