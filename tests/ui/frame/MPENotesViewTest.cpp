#include "ui/frame/MPENotesView.h"

#include "FrameTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

namespace
{
/** Places every note at a fixed point and records how the base calls it back. */
class TestNotesView : public MPENotesView
{
public:
    explicit TestNotesView (juce::MPEInstrument& instrumentToFollow) : MPENotesView (instrumentToFollow)
    {
        setBounds (0, 0, 400, 300);
    }

    juce::Point<float> getNotePosition (const juce::MPENote& note) override
    {
        ++positionCalls;
        checkCallback (note);
        return position;
    }

    juce::Colour getNoteColour (const juce::MPENote& note) override
    {
        ++colourCalls;
        checkCallback (note);
        return juce::Colours::red;
    }

    /** Whether the note lock was free in every callback so far. */
    bool lockWasAlwaysFree = true;

    /** When set, each callback also calls into the instrument, as a subclass may. */
    bool callInstrumentInCallbacks = false;

    int positionCalls = 0, colourCalls = 0;
    juce::Point<float> position { 100.0f, 100.0f };

    using MPENotesView::noteComponents;
    using MPENotesView::notePressureChanged;

private:
    void checkCallback (const juce::MPENote& note)
    {
        if (! notesMutex.try_lock())
        {
            lockWasAlwaysFree = false;
            return;   // calling the instrument now could deadlock: report instead
        }

        notesMutex.unlock();

        if (callInstrumentInCallbacks)
            instrument.pressure (note.midiChannel, juce::MPEValue::from14BitInt (1000));
    }
};

struct NotesViewRig
{
    NotesViewRig() { instrument.enableLegacyMode (2, juce::Range<int> (1, 17)); }

    void noteOn (int channel, int note, int velocity14 = 8192)
    {
        instrument.noteOn (channel, note, juce::MPEValue::from14BitInt (velocity14));
    }

    void noteOff (int channel, int note, int velocity14 = 0)
    {
        instrument.noteOff (channel, note, juce::MPEValue::from14BitInt (velocity14));
    }

    juce::MPEInstrument instrument;
};

juce::MPENote makeNote (int velocity, int pressure, int release)
{
    juce::MPENote note (1, 60, juce::MPEValue::from14BitInt (velocity), juce::MPEValue::centreValue(),
                        juce::MPEValue::from14BitInt (pressure), juce::MPEValue::centreValue(), juce::MPENote::keyDown);
    note.noteOffVelocity = juce::MPEValue::from14BitInt (release);
    return note;
}
} // namespace

//==============================================================================
TEST (MPENotesView, MarkerSizeFollowsVelocityPressureAndRelease)
{
    struct Case { const char* name; int velocity, pressure, release; int width, height; };
    const Case cases[] = {
        { "all zero: the fixed 30 x 50 box", 0, 0, 0, 36, 56 },
        { "full velocity", 16383, 0, 0, 76, 76 },
        { "full velocity, any pressure and release", 16383, 16383, 16383, 76, 76 },
        { "full pressure", 0, 16383, 0, 76, 76 },
        { "half release", 0, 0, 8192, 42, 56 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bounds = MPENotesView::getMarkerBounds (makeNote (c.velocity, c.pressure, c.release), { 100.0f, 100.0f });
        EXPECT_EQ (bounds.getWidth(), c.width);
        EXPECT_EQ (bounds.getHeight(), c.height);
        EXPECT_EQ (bounds.getCentre(), juce::Point<int> (100, 100));
    }
}

TEST (MPENotesView, MarkersFollowTheSoundingNotes)
{
    NotesViewRig rig;
    TestNotesView view (rig.instrument);

    rig.noteOn (1, 60, 0);
    rig.noteOn (2, 64, 16383);
    EXPECT_TRUE (view.noteComponents.empty()) << "markers are made asynchronously";

    ASSERT_TRUE (frametest::pumpUntil ([&] { return view.noteComponents.size() == 2; }));
    EXPECT_EQ (view.getNumChildComponents(), 2);
    EXPECT_EQ (view.noteComponents[0]->note.initialNote, 60);
    EXPECT_EQ (view.noteComponents[0]->colour, juce::Colours::red);
    EXPECT_EQ (view.noteComponents[0]->getBounds(), juce::Rectangle<int> (82, 72, 36, 56));
    EXPECT_EQ (view.noteComponents[1]->getBounds(), juce::Rectangle<int> (62, 62, 76, 76));
    bool clicks = true, childClicks = true;
    view.noteComponents[0]->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);

    // A pressure change reaches the marker and moves it where the subclass now says.
    view.position = { 200.0f, 150.0f };
    rig.instrument.pressure (1, juce::MPEValue::maxValue());
    ASSERT_TRUE (frametest::pumpUntil ([&] { return view.noteComponents[0]->note.pressure == juce::MPEValue::maxValue(); }));
    EXPECT_EQ (view.noteComponents[0]->getBounds().getCentre(), juce::Point<int> (200, 150));

    rig.noteOff (1, 60);
    ASSERT_TRUE (frametest::pumpUntil ([&] { return view.noteComponents.size() == 1; }));
    EXPECT_EQ (view.noteComponents[0]->note.initialNote, 64);

    rig.noteOff (2, 64);
    ASSERT_TRUE (frametest::pumpUntil ([&] { return view.noteComponents.empty(); }));
    EXPECT_EQ (view.getNumChildComponents(), 0);
}

TEST (MPENotesView, NotesEndedBeforeTheRebuildNeverGetMarkers)
{
    NotesViewRig rig;
    TestNotesView view (rig.instrument);

    rig.noteOn (1, 60);
    rig.noteOn (2, 62);
    rig.noteOff (1, 60);
    rig.noteOff (2, 62);
    ASSERT_TRUE (frametest::runPostedMessages()) << "the rebuild has run";

    EXPECT_TRUE (view.noteComponents.empty());
    EXPECT_EQ (view.colourCalls, 0);
}

TEST (MPENotesView, ChangeOfAnUnknownNoteStillRebuilds)
{
    NotesViewRig rig;
    TestNotesView view (rig.instrument);
    rig.noteOn (1, 60);
    ASSERT_TRUE (frametest::pumpUntil ([&] { return view.noteComponents.size() == 1; }));
    const auto callsBefore = view.positionCalls;

    auto stranger = makeNote (100, 100, 0);
    stranger.noteID = 12345;
    view.notePressureChanged (stranger);
    ASSERT_TRUE (frametest::pumpUntil ([&] { return view.positionCalls > callsBefore; }));
    ASSERT_TRUE (frametest::runPostedMessages());

    EXPECT_EQ (view.positionCalls, callsBefore + 1);
    ASSERT_EQ (view.noteComponents.size(), 1u);
    EXPECT_EQ (view.noteComponents[0]->note.initialNote, 60);
}

TEST (MPENotesView, SubclassCallbacksRunWithoutTheNoteLockAndMayCallTheInstrument)
{
    NotesViewRig rig;
    TestNotesView view (rig.instrument);
    view.callInstrumentInCallbacks = true;

    rig.noteOn (1, 60);
    ASSERT_TRUE (frametest::pumpUntil ([&] { return ! view.noteComponents.empty(); }));
    ASSERT_TRUE (frametest::runPostedMessages()) << "the rebuilds the callbacks asked for have run";

    EXPECT_TRUE (view.lockWasAlwaysFree);
    EXPECT_GT (view.positionCalls, 0);
    EXPECT_GT (view.colourCalls, 0);
    ASSERT_FALSE (view.noteComponents.empty());
}

TEST (MPENotesView, InstrumentFedFromAnotherThreadDuringRebuildsNeverDeadlocks)
{
    // The instrument calls its listeners under its own lock, so a rebuild that held the note
    // lock while the subclass asks the instrument something would deadlock against this
    // feeding thread. A deadlock would hang for ever: the watchdog turns it into a failure.
    struct AskingView : public TestNotesView
    {
        using TestNotesView::TestNotesView;

        juce::Point<float> getNotePosition (const juce::MPENote& note) override
        {
            // Reading a note back takes the instrument's lock.
            return { (float) instrument.getNoteWithID (note.noteID).initialNote, 10.0f };
        }
    };

    NotesViewRig rig;
    AskingView view (rig.instrument);

    std::mutex watchdogMutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog ([&]
    {
        std::unique_lock<std::mutex> lock (watchdogMutex);

        if (! finished.wait_for (lock, std::chrono::seconds (30), [&] { return done; }))
        {
            std::fprintf (stderr, "MPENotesView deadlocked between the note lock and the instrument's lock\n");
            std::_Exit (1);
        }
    });

    // The feeder goes on until both sides have done enough, so the two overlap however the
    // threads are scheduled on a busy machine.
    constexpr int minimumRebuilds = 50;
    std::atomic<bool> feeding { true };
    std::atomic<int> rebuilds { 0 };
    std::thread feeder ([&]
    {
        for (int i = 0; i < 2000 || rebuilds.load() < minimumRebuilds; ++i)
        {
            rig.noteOn (1 + i % 4, 40 + i % 24);
            rig.noteOff (1 + (i + 2) % 4, 40 + (i + 2) % 24);
        }

        feeding = false;
    });

    while (feeding)
    {
        view.rebuildNoteComponents();
        ++rebuilds;
    }

    feeder.join();
    {
        const std::lock_guard<std::mutex> lock (watchdogMutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();

    EXPECT_GE (rebuilds.load(), minimumRebuilds);
}

TEST (MPENotesView, DestroyedViewHearsNothingMore)
{
    /*  A view that stayed in the instrument's listener list would be called after it is gone.
        Without AddressSanitizer that goes unseen: its memory still holds the listener base's
        empty callbacks. So the view lives in storage of the test's own, and once it is
        destroyed a tripwire takes the place of its listener base there: whatever the
        instrument still calls at that address, the tripwire counts. */
    struct Tripwire : public juce::MPEInstrument::Listener
    {
        void noteAdded (juce::MPENote) override             { ++calls; }
        void notePressureChanged (juce::MPENote) override   { ++calls; }
        void notePitchbendChanged (juce::MPENote) override  { ++calls; }
        void noteTimbreChanged (juce::MPENote) override     { ++calls; }
        void noteKeyStateChanged (juce::MPENote) override   { ++calls; }
        void noteReleased (juce::MPENote) override          { ++calls; }

        int calls = 0;
    };

    NotesViewRig rig;
    alignas (TestNotesView) unsigned char storage[sizeof (TestNotesView)];
    auto* view = new (storage) TestNotesView (rig.instrument);

    // The address the view handed the instrument. Its listener base is private: only a C-style
    // cast may convert to it from outside.
    auto* listener = (juce::MPEInstrument::Listener*) view;
    const auto offset = (size_t) (reinterpret_cast<unsigned char*> (listener) - storage);

    rig.noteOn (1, 60);   // a rebuild is pending when the view goes
    EXPECT_TRUE (view->noteComponents.empty()) << "the rebuild has not run yet";
    view->~TestNotesView();

    ASSERT_LE (offset + sizeof (Tripwire), sizeof (storage));
    ASSERT_EQ (offset % alignof (Tripwire), 0u);
    auto* tripwire = new (storage + offset) Tripwire();

    rig.noteOn (2, 61);
    rig.instrument.pressure (2, juce::MPEValue::maxValue());
    rig.noteOff (1, 60);
    ASSERT_TRUE (frametest::runPostedMessages()) << "a rebuild left pending would have run";

    EXPECT_EQ (tripwire->calls, 0) << "the instrument still calls the destroyed view";
    ASSERT_EQ (rig.instrument.getNumPlayingNotes(), 1) << "the instrument goes on without the view";
    EXPECT_EQ (rig.instrument.getNote (0).initialNote, 61);
    tripwire->~Tripwire();
}

TEST (MPENotesView, MarkerDrawsByKeyState)
{
    auto drawn = [] (juce::MPENote::KeyState keyState)
    {
        auto note = makeNote (16383, 0, 16383);
        note.keyState = keyState;
        MPENotesView::NoteComponent marker (note, juce::Colours::red, { 100.0f, 100.0f });
        marker.setBounds (MPENotesView::getMarkerBounds (note, marker.position));
        return marker.createComponentSnapshot (marker.getLocalBounds());
    };

    // Key down: the velocity disc filled at alpha 0.3 (off the centre, where the pressure
    // ring of radius 0 leaves a dot).
    const auto down = drawn (juce::MPENote::keyDown);
    const auto centre = down.getPixelAt (50, 38);
    EXPECT_NEAR (centre.getAlpha(), 0x4C, 3);
    EXPECT_EQ (centre.withAlpha (1.0f), juce::Colours::red);

    // Sustained: only the dashed release ring, nothing in the middle.
    const auto sustained = drawn (juce::MPENote::sustained);
    EXPECT_EQ (sustained.getPixelAt (38, 38).getAlpha(), 0);
    int ringPixels = 0;
    for (int x = 0; x < sustained.getWidth(); ++x)
        ringPixels += sustained.getPixelAt (x, 38).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (ringPixels, 0);

    // Off: nothing at all.
    const auto off = drawn (juce::MPENote::off);
    for (int y = 0; y < off.getHeight(); ++y)
        for (int x = 0; x < off.getWidth(); ++x)
            ASSERT_EQ (off.getPixelAt (x, y).getAlpha(), 0);
}
