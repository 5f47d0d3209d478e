/*
 * Tests of SimpleSynthProcessor through the SynthTest fixture. A test sets parameters on the tree,
 * sets the pitches and root and rebuilds the tuner, makes a synth, then renders blocks with MIDI
 * and measures the output by peak, frequency, cents or largest step. The order matters: tuning
 * changes take effect through rebuildTuner, and makeSynth builds a fresh processor that reads the
 * stored values. The cases cover tuning, voice allocation and stealing, envelope timing, the delay
 * line, clamping of stored values, preparation, and the processor's fixed answers.
 */
#include "instrument/SynthTestRig.h"

#include <functional>
#include <limits>

using namespace synthtest;

namespace
{
    // One second in samples at the rig's sample rate; the shorter lengths below are fractions of
    // it.
    constexpr int oneSecond = (int) sampleRate;

    class SimpleSynthProcessorTest : public SynthTest {};
}

TEST_F (SimpleSynthProcessorTest, ANoteSoundsAtTheFrequencyTheTunerGives)
{
    struct Case
    {
        const char* name;
        std::vector<juce::String> pitches;
        double rootFrequency;
        int note;
        double expected;
    };

    // Seven entries, so one period spans seven keys: key 76 is one period above root 69.
    const std::vector<juce::String> sevenEqual { "0c", "1\\7", "2\\7", "3\\7", "4\\7", "5\\7", "6\\7" };
    const Case cases[] = {
        { "12 equal, the root", twelveEqualSteps(), 440.0, 69, 440.0 },
        { "12 equal, an octave up", twelveEqualSteps(), 440.0, 81, 880.0 },
        { "12 equal, middle C", twelveEqualSteps(), 440.0, 60, et (440.0, -9.0) },
        { "root frequency 300 Hz", twelveEqualSteps(), 300.0, 69, 300.0 },
        { "7 equal, two steps up", sevenEqual, 440.0, 71, 440.0 * std::pow (2.0, 2.0 / 7.0) },
        { "7 equal, a period and a step up", sevenEqual, 440.0, 77, 880.0 * std::pow (2.0, 1.0 / 7.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setPitches (c.pitches);
        setRoot (69, c.rootFrequency);
        rebuildTuner();
        // A fresh synth is made after the tuner is rebuilt, so each case starts from no sounding
        // voices.
        makeSynth();

        const auto left = renderLeft (oneSecond / 2, { on (1, c.note) });
        // Tolerance is 0.1 % of the expected frequency, about 1.7 cents.
        EXPECT_NEAR (frequencyOf (left, sampleRate, oneSecond / 10), c.expected, c.expected * 0.001);
    }
}

TEST_F (SimpleSynthProcessorTest, TwelveVoicesPlayANonTwelveToneTuningToWithinATenthOfACent)
{
    struct Case
    {
        const char* name;
        std::vector<juce::String> pitches;
        int rootNote;
        double rootFrequency;
        int firstNote; // twelve notes from here are held together, one voice each
        std::function<double (int)> expected;
    };

    const std::vector<juce::String> sevenEqual { "0c", "1\\7", "2\\7", "3\\7", "4\\7", "5\\7", "6\\7" };
    const std::vector<double> justRatios { 1.0, 16.0 / 15.0, 9.0 / 8.0, 6.0 / 5.0, 5.0 / 4.0, 4.0 / 3.0,
                                           45.0 / 32.0, 3.0 / 2.0, 8.0 / 5.0, 5.0 / 3.0, 9.0 / 5.0, 15.0 / 8.0 };
    const std::vector<juce::String> justIntonation { "1/1", "16/15", "9/8", "6/5", "5/4", "4/3",
                                                     "45/32", "3/2", "8/5", "5/3", "9/5", "15/8" };
    // Counts seven-step periods from key 69. For example, note 98 gives 440·2^(29/7) ≈ 7.77 kHz,
    // and note 109 gives 2^(40/7) times 440 ≈ 23.1 kHz, matching the case name.
    const auto sevenEqualFrom440 = [] (int note) { return 440.0 * std::pow (2.0, (note - 69) / 7.0); };

    const Case cases[] = {
        { "7 equal, around the root", sevenEqual, 69, 440.0, 60, sevenEqualFrom440 },
        { "7 equal, from 7.8 kHz up to 23.1 kHz", sevenEqual, 69, 440.0, 98, sevenEqualFrom440 },
        { "5-limit just intonation from 261.6 Hz", justIntonation, 60, 261.6256, 60,
          [&] (int note) { return 261.6256 * justRatios[(size_t) (note - 60)]; } },
    };

    parameters().sustain = 1.0f; // a steady level once the attack is over

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setPitches (c.pitches);
        setRoot (c.rootNote, c.rootFrequency);
        rebuildTuner();
        makeSynth();

        std::vector<juce::MidiMessage> notes;
        // Each of the twelve notes gets its own MIDI channel, 1 to 12.
        for (int i = 0; i < 12; ++i)
            notes.push_back (on (1 + i, c.firstNote + i));

        const auto left = renderLeft (oneSecond + oneSecond / 5, notes);
        // All twelve must have a voice, otherwise some of the peaks below would be measuring
        // nothing.
        ASSERT_EQ (countActiveVoices(), 12);

        for (int i = 0; i < 12; ++i)
        {
            const auto note = c.firstNote + i;
            const auto expected = c.expected (note);
            SCOPED_TRACE ("note " + std::to_string (note) + ", " + std::to_string (expected) + " Hz");
            const auto measured = peakFrequencyNear (left, expected, sampleRate, (size_t) oneSecond / 5);
            // Each held note is found as a spectral peak near its expected frequency and must lie
            // within 0.1 cent of it.
            EXPECT_NEAR (centsBetween (measured, expected), 0.0, 0.1);
        }
    }
}

TEST_F (SimpleSynthProcessorTest, EveryShapeSoundsAtTheNotesFrequency)
{
    for (const int shape : { 0, 1, 2 })
    {
        for (const float tone : { 0.0f, 0.6f })
        {
            SCOPED_TRACE ("shape " + std::to_string (shape) + ", tone " + std::to_string (tone));
            parameters().shape = (SynthShape) shape;
            parameters().tone = tone;
            makeSynth();

            const auto left = renderLeft (oneSecond / 2, { on (1, 57) });
            // Note 57 is one octave below 440 Hz, so every shape and tone must give 220 Hz.
            EXPECT_NEAR (frequencyOf (left, sampleRate, oneSecond / 10), 220.0, 0.5);
        }
    }
}

TEST_F (SimpleSynthProcessorTest, ASineLeavingToneZeroTakesUpItsShapedPathAgain)
{
    // At tone 0 the shaper is skipped; a later tone brings the driven, clipped sine back in.
    parameters().sustain = 1.0f;
    makeSynth();
    const auto pure = renderLeft (oneSecond / 5, { on (1, 57) });
    // 0.2109 matches the bound checked later: 0.75·0.75·0.75·0.5 = 0.2109375.
    EXPECT_NEAR (peakOf (pure, (size_t) oneSecond / 10), 0.2109f, 0.001f);

    // No new synth is made: the running processor picks up the tone from the tree, and the held
    // note keeps sounding through the render without MIDI.
    parameters().tone = 1.0f;
    const auto shaped = renderLeft (oneSecond / 2);
    EXPECT_TRUE (std::all_of (shaped.begin(), shaped.end(), [] (float x) { return std::isfinite (x); }));
    EXPECT_NEAR (frequencyOf (shaped, sampleRate, oneSecond / 5), 220.0, 0.5);

    // Driven 30 times into the clipper, the sine is nearly square: most samples sit near the peak.
    const auto nearPeak = std::count_if (shaped.begin() + oneSecond / 5, shaped.end(),
                                         [] (float x) { return std::abs (x) > 0.8f * 0.2109f; });
    EXPECT_GT (nearPeak, (long) (0.7 * (double) (shaped.size() - (size_t) oneSecond / 5)));
    EXPECT_LT (peakOf (shaped), 0.2109f * 1.2f);
}

TEST_F (SimpleSynthProcessorTest, WithTheDefaultsASineNotePeaksAt0_2109OnEveryChannel)
{
    const auto out = render (oneSecond / 20, { on (1, 69) });

    EXPECT_NEAR (peakOf (out[0]), 0.2109f, 0.002f);
    EXPECT_LE (peakOf (out[0]), 0.75f * 0.75f * 0.75f * 0.5f + 1.0e-5f);
    // Both channels must hold identical samples.
    EXPECT_EQ (out[0], out[1]);
}

TEST_F (SimpleSynthProcessorTest, UnmappedKeysStaySilentAndTakeNoVoice)
{
    setCustomKeysWithGaps ({ 1, 5 }); // notes 70 and 74 are unmapped, counting from root 69

    const auto out = render (oneSecond / 10, { on (1, 70), on (2, 74) });

    EXPECT_EQ (peakOf (out[0]), 0.0f);
    // An unmapped key must not take a voice, not merely be silent.
    EXPECT_EQ (countActiveVoices(), 0);

    const auto mapped = renderLeft (oneSecond / 10, { on (1, 71) });
    // Key 71 stays mapped, so the synth itself is shown to work with this key map.
    EXPECT_GT (peakOf (mapped), 0.1f);
}

TEST_F (SimpleSynthProcessorTest, WithoutATunerNothingSounds)
{
    // With no tuner, no note can be given a frequency, so nothing sounds and no voice starts.
    lockedTuner.replaceTuner (nullptr);

    EXPECT_EQ (peakOf (renderLeft (oneSecond / 10, { on (1, 69) })), 0.0f);
    EXPECT_EQ (countActiveVoices(), 0);
}

TEST_F (SimpleSynthProcessorTest, NoteOffReleasesTheNoteToSilence)
{
    renderLeft (oneSecond / 5, { on (1, 69) });
    const auto released = renderLeft (oneSecond / 4, { off (1, 69) });

    // Release 0.15 s: falling while it runs, then exactly silent and the voice free.
    const auto releaseEnd = (size_t) (0.15 * sampleRate);
    EXPECT_GT (peakOf (released, 0, 480), peakOf (released, releaseEnd - 960, releaseEnd - 480));
    EXPECT_GT (peakOf (released, releaseEnd - 960, releaseEnd - 480), 0.0f);
    // From 48 samples after the release ends, the output must be exactly zero.
    EXPECT_EQ (peakOf (released, releaseEnd + 48), 0.0f);
    EXPECT_EQ (countActiveVoices(), 0);
}

TEST_F (SimpleSynthProcessorTest, ASustainPedalHoldsReleasedNotesUntilItComesUp)
{
    // Controller 64 is the sustain pedal: 127 presses it and 0 lifts it.
    const auto pedal = [] (bool down) { return juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0); };

    renderLeft (oneSecond / 10, { pedal (true), on (1, 69) });
    renderLeft (oneSecond / 2, { off (1, 69) });
    // The key is up but the pedal is down, so the voice must stay.
    EXPECT_EQ (countActiveVoices(), 1);

    const auto afterPedal = renderLeft (oneSecond / 2, { pedal (false) });
    // After the pedal lifts, the 0.15 s release ends before 0.2 s, leaving exact silence.
    EXPECT_EQ (peakOf (afterPedal, (size_t) (0.2 * sampleRate)), 0.0f);
    EXPECT_EQ (countActiveVoices(), 0);
}

TEST_F (SimpleSynthProcessorTest, AllNotesOffReleasesTheNotesOfItsChannel)
{
    renderLeft (oneSecond / 10, { on (1, 60), on (1, 64), on (2, 67) });
    renderLeft (oneSecond / 2, { juce::MidiMessage::allNotesOff (1) });

    // Only channel 1's notes are released; note 67 on channel 2 stays, as the one voice and the
    // one held note.
    EXPECT_EQ (activeNotes(), (std::vector<std::pair<int, int>> { { 2, 67 } }));
    EXPECT_EQ (synth().getSynth().getNumHeldNotes(), 1);
}

TEST_F (SimpleSynthProcessorTest, TwelveVoicesAtMostAndANewNoteStealsOne)
{
    std::vector<juce::MidiMessage> notes;
    for (int i = 0; i < 13; ++i)
        notes.push_back (on (1 + i % 3, 50 + i));

    renderLeft (oneSecond / 10, notes);

    const auto active = activeNotes();
    EXPECT_EQ (active.size(), 12u);
    EXPECT_NE (std::find (active.begin(), active.end(), std::make_pair (1 + 12 % 3, 62)), active.end());
    // The stolen note stays counted as held: thirteen held notes but only twelve sounding voices.
    EXPECT_EQ (synth().getSynth().getNumHeldNotes(), 13);

    // Releasing every key leaves nothing sounding: no voice kept the stolen note.
    std::vector<juce::MidiMessage> releases;
    for (int i = 0; i < 13; ++i)
        releases.push_back (off (1 + i % 3, 50 + i));

    const auto after = renderLeft (oneSecond / 2, releases);
    EXPECT_EQ (peakOf (after, (size_t) (0.2 * sampleRate)), 0.0f);
    EXPECT_EQ (countActiveVoices(), 0);
    EXPECT_EQ (synth().getSynth().getNumHeldNotes(), 0);
}

TEST_F (SimpleSynthProcessorTest, AStolenVoiceChangesNoteWithoutAClick)
{
    parameters().sustain = 1.0f;
    makeSynth();

    // Eleven slow notes and one at 440 Hz take all voices. The voice of note 1 (8.66 Hz) is the
    // one a new note steals (neither the lowest nor the highest); after 1386 samples its sine
    // stands at its crest, where restarting the waveform would drop by the full level.
    std::vector<juce::MidiMessage> notes;
    for (int note = 0; note <= 10; ++note)
        notes.push_back (on (1, note));
    notes.push_back (on (1, 69));

    // 1386 samples puts the 8.66 Hz note's sine at its crest, where a reset phase would jump the
    // most.
    auto left = renderLeft (1386, notes);
    const auto steal = renderLeft (oneSecond / 10, { on (1, 81) });
    const auto boundary = left.size();
    left.insert (left.end(), steal.begin(), steal.end());

    const auto active = activeNotes();
    // The new note 81 must sound and note 1 must have lost its voice.
    EXPECT_NE (std::find (active.begin(), active.end(), std::make_pair (1, 81)), active.end());
    EXPECT_EQ (std::find (active.begin(), active.end(), std::make_pair (1, 1)), active.end());

    // Continuous sines move by at most 2 pi f / sr times their level per sample: about 0.036 for
    // all twelve (after the 0.2109 gain); a restarted one would jump by about 0.2.
    EXPECT_LT (largestStep (left, boundary - 8, boundary + 8), 0.05f);
    EXPECT_LT (largestStep (left), 0.05f);
}

TEST_F (SimpleSynthProcessorTest, AnUnmappedKeyNeverStealsASoundingVoice)
{
    setCustomKeysWithGaps ({ 3 }); // every note three above a multiple of 12 from 69 is unmapped

    std::vector<juce::MidiMessage> notes;
    for (int note = 40; note < 60; ++note)
        if ((note - 69 + 120) % 12 != 3 && notes.size() < 12)
            notes.push_back (on (1, note));

    renderLeft (oneSecond / 10, notes);
    const auto before = activeNotes();
    ASSERT_EQ (before.size(), 12u);

    // Key 72 gives 123 % 12 = 3, so it is unmapped; the set of sounding notes must not change.
    renderLeft (oneSecond / 10, { on (1, 72) });
    EXPECT_EQ (activeNotes(), before);
}

TEST_F (SimpleSynthProcessorTest, APitchWheelRetunesSoundingNotesAfterATuningChange)
{
    renderLeft (oneSecond / 10, { on (1, 69) });
    auto& voice = synth().getSynth().getSimpleSynthVoice (0);
    ASSERT_NEAR (voice.getNoteFrequency(), 440.0f, 0.01f);

    setRoot (69, 450.0);
    rebuildTuner();
    // After the rebuild the sounding note stays at 440 Hz, even across a rendered block.
    renderLeft (blockSize);
    EXPECT_NEAR (voice.getNoteFrequency(), 440.0f, 0.01f); // notes follow only at a pitch wheel

    // 8192 is the wheel's centre value. Any wheel message, even an unchanged one, retunes the
    // channel's notes to the new tuner.
    const auto left = renderLeft (oneSecond / 2, { wheel (1, 8192) }); // the unchanged value
    EXPECT_NEAR (voice.getNoteFrequency(), 450.0f, 0.01f);
    EXPECT_NEAR (frequencyOf (left, sampleRate, 4800), 450.0, 0.5);

    // A key that lost its mapping keeps its last frequency at the next pitch wheel, and sounds
    // on at that pitch until it is released.
    setCustomKeysWithGaps ({ 0 });
    // With key 69 unmapped, neither the centred wheel nor one at 12000 moves the note away from
    // 450 Hz.
    const auto afterUnmapping = renderLeft (oneSecond / 2, { wheel (1, 8192), wheel (1, 12000) });
    EXPECT_NEAR (voice.getNoteFrequency(), 450.0f, 0.01f);
    EXPECT_NEAR (frequencyOf (afterUnmapping, sampleRate, 4800), 450.0, 0.5);
}

TEST_F (SimpleSynthProcessorTest, APitchWheelOnlyRetunesItsOwnChannel)
{
    renderLeft (blockSize, { on (1, 69), on (2, 69) });
    setRoot (69, 450.0);
    rebuildTuner();
    renderLeft (blockSize, { wheel (2, 8192) });

    std::vector<float> frequencies;
    for (int i = 0; i < SimpleSynth::numVoices; ++i)
        if (const auto& voice = synth().getSynth().getSimpleSynthVoice (i); voice.isActive())
            frequencies.push_back ((float) voice.getCurrentlyPlayingNote().midiChannel * 1000.0f + voice.getNoteFrequency());

    std::sort (frequencies.begin(), frequencies.end());
    ASSERT_EQ (frequencies.size(), 2u);
    EXPECT_NEAR (frequencies[0], 1440.0f, 0.01f);
    EXPECT_NEAR (frequencies[1], 2450.0f, 0.01f);
}

TEST_F (SimpleSynthProcessorTest, ParameterAtomicsFollowTheTree)
{
    parameters().volume = 0.3f;
    parameters().shape = SynthShape::Square;
    parameters().tone = 0.4f;
    parameters().attack = 0.01f;
    parameters().decay = 0.2f;
    parameters().sustain = 0.7f;
    parameters().release = 0.6f;
    parameters().feedback = 0.25f;
    parameters().delayTime = 0.35f;
    parameters().delaySend = 0.45f;

    // No new synth is made: every tree write must already have reached the processor's atomics.
    EXPECT_FLOAT_EQ (synth().volume, 0.3f);
    EXPECT_EQ (synth().shape, 2);
    EXPECT_FLOAT_EQ (synth().tone, 0.4f);
    EXPECT_FLOAT_EQ (synth().attack, 0.01f);
    EXPECT_FLOAT_EQ (synth().decay, 0.2f);
    EXPECT_FLOAT_EQ (synth().sustain, 0.7f);
    EXPECT_FLOAT_EQ (synth().release, 0.6f);
    EXPECT_FLOAT_EQ (synth().feedback, 0.25f);
    EXPECT_FLOAT_EQ (synth().delayTime, 0.35f);
    EXPECT_FLOAT_EQ (synth().delaySend, 0.45f);

    // Stored values that a hand-edited file may hold: the shape is clamped.
    parameters().state.setProperty (IDs::shape, 7, nullptr);
    EXPECT_EQ (synth().shape, 2);
    parameters().state.setProperty (IDs::shape, -3, nullptr);
    EXPECT_EQ (synth().shape, 0);

    // Removing a property brings back its default; other nodes are not followed.
    parameters().volume.remove();
    // Removing a property gives its default volume of 0.75.
    EXPECT_FLOAT_EQ (synth().volume, 0.75f);
    root().state.setProperty (IDs::volume, 0.1, nullptr);
    // A property of the same name on the root node must be ignored; only the synth's own node is
    // followed.
    EXPECT_FLOAT_EQ (synth().volume, 0.75f);
}

TEST_F (SimpleSynthProcessorTest, AConstructedProcessorHoldsTheStoredValues)
{
    parameters().volume = 0.9f;
    parameters().state.setProperty (IDs::shape, 9, nullptr);
    parameters().delaySend = 0.2f;
    makeSynth();

    EXPECT_FLOAT_EQ (synth().volume, 0.9f);
    // At construction the stored shape 9 is clamped to 2. Properties never set read as their
    // defaults: attack 0.002 and release 0.15.
    EXPECT_EQ (synth().shape, 2);
    EXPECT_FLOAT_EQ (synth().delaySend, 0.2f);
    EXPECT_FLOAT_EQ (synth().attack, 0.002f);
    EXPECT_FLOAT_EQ (synth().release, 0.15f);
}

TEST_F (SimpleSynthProcessorTest, EveryShapeIsSilentAtVolumeZero)
{
    for (const int shape : { 0, 1, 2 })
    {
        SCOPED_TRACE (shape);
        parameters().volume = 0.0f;
        parameters().shape = (SynthShape) shape;
        parameters().tone = 0.8f;
        parameters().delaySend = 1.0f;
        parameters().feedback = 0.5f;
        makeSynth();

        // Three notes on separate channels, with full send, feedback and tone, must still give
        // exact silence on both channels.
        const auto out = render (oneSecond / 5, { on (1, 60), on (2, 64), on (3, 67) });
        EXPECT_EQ (peakOf (out[0]), 0.0f);
        EXPECT_EQ (peakOf (out[1]), 0.0f);
    }
}

TEST_F (SimpleSynthProcessorTest, TheShortestEnvelopeTimesArePlayedAsTheirMinimums)
{
    // Attack 2 ms (the default) is played as 4 ms: 192 samples at 48 kHz.
    renderLeft (190, { on (1, 69) });
    auto& voice = synth().getSynth().getSimpleSynthVoice (0);
    EXPECT_EQ (voice.getEnvelopeState(), SimpleSynthVoice::EnvelopeState::Attack);
    renderLeft (4);
    EXPECT_EQ (voice.getEnvelopeState(), SimpleSynthVoice::EnvelopeState::Decay);

    // Release 0.1 ms is played as 30 ms (from full level, so sustain 1).
    parameters().release = 0.0001f;
    parameters().sustain = 1.0f;
    renderLeft (oneSecond);
    // 29 ms after note-off the voice is still releasing; 2 ms later, past 30 ms, it must be idle.
    renderLeft ((int) (0.029 * sampleRate), { off (1, 69) });
    EXPECT_EQ (voice.getEnvelopeState(), SimpleSynthVoice::EnvelopeState::Release);
    renderLeft ((int) (0.002 * sampleRate));
    EXPECT_EQ (voice.getEnvelopeState(), SimpleSynthVoice::EnvelopeState::Idle);
}

TEST_F (SimpleSynthProcessorTest, SustainZeroKeepsTheVoiceSilentButActiveUntilRelease)
{
    parameters().sustain = 0.0f;
    parameters().decay = 0.05f;

    const auto held = renderLeft (oneSecond / 2, { on (1, 69) });
    // With a 0.05 s decay to sustain 0, the output is exactly zero from 0.1 s on, yet the voice
    // stays held.
    EXPECT_EQ (peakOf (held, (size_t) (0.1 * sampleRate)), 0.0f);
    EXPECT_EQ (countActiveVoices(), 1);

    renderLeft (blockSize, { off (1, 69) });
    renderLeft (blockSize);
    // Two blocks after note-off the voice must be free; it releases from zero level.
    EXPECT_EQ (countActiveVoices(), 0);
}

TEST_F (SimpleSynthProcessorTest, TheDelayEchoesTheNoteAfterTheDelayTime)
{
    // 0.2 s is where the delay time starts out, so it does not glide here.
    parameters().delayTime = 0.2f;
    parameters().delaySend = 1.0f;
    parameters().release = 0.03f;
    makeSynth();

    const auto dryLength = (int) (0.05 * sampleRate);
    auto left = renderLeft (dryLength, { on (1, 69) });
    // Release 0.03 s ends the dry note by about 0.08 s, so only the echo can sound after 0.1 s.
    const auto rest = renderLeft (oneSecond / 2, { off (1, 69) });
    left.insert (left.end(), rest.begin(), rest.end());

    const auto at = [] (double seconds) { return (size_t) (seconds * sampleRate); };
    EXPECT_LT (peakOf (left, at (0.1), at (0.195)), 1.0e-4f);
    // With send 1 the echo, between 0.2 and 0.25 s, must come back at the dry note's level within
    // 0.01.
    EXPECT_NEAR (peakOf (left, at (0.2), at (0.25)), peakOf (left, 0, at (0.05)), 0.01f);
}

TEST_F (SimpleSynthProcessorTest, WithoutSendTheDelayAddsNothing)
{
    parameters().delayTime = 0.2f;
    parameters().feedback = 0.8f;
    makeSynth();

    auto left = renderLeft ((int) (0.05 * sampleRate), { on (1, 69) });
    const auto rest = renderLeft (oneSecond / 2, { off (1, 69) });
    left.insert (left.end(), rest.begin(), rest.end());

    // Send is not set here; even with feedback 0.8, nothing may sound from 0.2 s on.
    EXPECT_EQ (peakOf (left, (size_t) (0.2 * sampleRate)), 0.0f);
}

TEST_F (SimpleSynthProcessorTest, TheDelayTimeGlidesWithAHalfSecondTimeConstant)
{
    parameters().delayTime = 0.1f;
    makeSynth();
    // Eight seconds is sixteen half-second time constants, enough for the glide to settle at 0.1.
    renderLeft (8 * oneSecond);
    ASSERT_NEAR (synth().getSmoothedDelayTime(), 0.1f, 1.0e-4f);

    parameters().delayTime = 0.5f;
    renderLeft (oneSecond);
    // One second is two time constants: 0.1 + 0.4·(1 − e^−2) ≈ 0.446.
    EXPECT_NEAR (synth().getSmoothedDelayTime(), 0.1f + 0.4f * (1.0f - std::exp (-2.0f)), 0.002f);
}

TEST_F (SimpleSynthProcessorTest, StoredValuesArePlayedWithinThePanelsRanges)
{
    // Values a hand-edited file may hold; in range they pass unchanged.
    struct Case
    {
        const juce::Identifier& property;
        juce::var stored;
        // Pointer to the processor atomic where the played value lands, read with .* on the
        // current synth.
        std::atomic<float> SimpleSynthProcessor::* atomic;
        float played;
    };

    const auto notANumber = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { IDs::volume, 3.0, &SimpleSynthProcessor::volume, 1.0f },
        { IDs::volume, -0.5, &SimpleSynthProcessor::volume, 0.0f },
        { IDs::volume, notANumber, &SimpleSynthProcessor::volume, 0.75f },
        { IDs::volume, 0.4, &SimpleSynthProcessor::volume, 0.4f },
        { IDs::tone, 2.0, &SimpleSynthProcessor::tone, 1.0f },
        { IDs::tone, -1.0, &SimpleSynthProcessor::tone, 0.0f },
        { IDs::attack, 0.0, &SimpleSynthProcessor::attack, 0.0001f },
        { IDs::attack, 30.0, &SimpleSynthProcessor::attack, 1.0f },
        { IDs::decay, -2.0, &SimpleSynthProcessor::decay, 0.0001f },
        { IDs::decay, 4.0, &SimpleSynthProcessor::decay, 1.0f },
        { IDs::sustain, 1.5, &SimpleSynthProcessor::sustain, 1.0f },
        { IDs::sustain, -0.3, &SimpleSynthProcessor::sustain, 0.0f },
        { IDs::release, 0.0, &SimpleSynthProcessor::release, 0.0001f },
        { IDs::release, 12.0, &SimpleSynthProcessor::release, 1.0f },
        { IDs::feedback, 1.0, &SimpleSynthProcessor::feedback, SimpleSynthProcessor::maximumFeedback },
        { IDs::feedback, 1.5, &SimpleSynthProcessor::feedback, SimpleSynthProcessor::maximumFeedback },
        { IDs::feedback, -0.8, &SimpleSynthProcessor::feedback, 0.0f },
        { IDs::feedback, 0.6, &SimpleSynthProcessor::feedback, 0.6f },
        { IDs::delayTime, 5.0, &SimpleSynthProcessor::delayTime, 1.0f },
        { IDs::delayTime, -1.0, &SimpleSynthProcessor::delayTime, 0.0f },
        { IDs::delaySend, 2.0, &SimpleSynthProcessor::delaySend, 1.0f },
        { IDs::delaySend, -1.0, &SimpleSynthProcessor::delaySend, 0.0f },
        { IDs::delaySend, "echo", &SimpleSynthProcessor::delaySend, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.property.toString() + " = " + c.stored.toString());

        // Both ways a value arrives: a change of the tree, and the reading at construction.
        parameters().state.setProperty (c.property, c.stored, nullptr);
        // First path: the tree listener updates the running processor.
        EXPECT_FLOAT_EQ ((synth().*c.atomic).load(), c.played);

        // Second path: a fresh processor reads the same stored value when constructed.
        makeSynth();
        EXPECT_FLOAT_EQ ((synth().*c.atomic).load(), c.played);

        // Removing the property lets the next case start from the default.
        parameters().state.removeProperty (c.property, nullptr);
    }

    EXPECT_LT (SimpleSynthProcessor::maximumFeedback, 1.0f);
}

TEST_F (SimpleSynthProcessorTest, OutOfRangeDelaySettingsStayFiniteAndInsideTheLine)
{
    parameters().delayTime = 5.0f;
    parameters().feedback = 1.5f;
    parameters().delaySend = 1.0f;
    makeSynth();

    const auto left = renderLeft (4 * oneSecond, { on (1, 69) });

    // A stored 5 s delay time must glide no further than 1 s, the length the line allows.
    EXPECT_LE (synth().getSmoothedDelayTime(), 1.0f);
    EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float x) { return std::isfinite (x); }));
    // Feedback 1.5 is clamped below 1, so four seconds of repeats stay finite and below 30.
    EXPECT_LT (peakOf (left), 30.0f);
}

TEST_F (SimpleSynthProcessorTest, EachPreparationSilencesAndReshapesTheVoices)
{
    renderLeft (blockSize, { on (1, 69) });
    auto& voice = synth().getSynth().getSimpleSynthVoice (0);
    EXPECT_TRUE (voice.isShaperOversampling());

    // Preparing again drops every sounding and held note. At 96 kHz the shaper still oversamples,
    // but at 192 kHz it does not.
    synth().prepareToPlay (96000.0, blockSize);
    EXPECT_EQ (countActiveVoices(), 0);
    EXPECT_EQ (synth().getSynth().getNumHeldNotes(), 0);
    EXPECT_TRUE (voice.isShaperOversampling());

    synth().prepareToPlay (192000.0, blockSize);
    EXPECT_FALSE (voice.isShaperOversampling());
}

TEST_F (SimpleSynthProcessorTest, BeforeThePreparationNothingIsRendered)
{
    // Constructed directly and never prepared, so processBlock must leave the buffer silent.
    SimpleSynthProcessor unprepared (root().simpleSynth, lockedTuner);
    juce::AudioBuffer<float> audio (2, blockSize);
    audio.clear();
    juce::MidiBuffer midi;
    midi.addEvent (on (1, 69), 0);

    unprepared.processBlock (audio, midi);
    EXPECT_EQ (audio.getMagnitude (0, blockSize), 0.0f);
}

TEST_F (SimpleSynthProcessorTest, AnswersTheProcessorInterfaceAsABuiltInInstrument)
{
    EXPECT_EQ (synth().getName(), "Kelvara Studio");
    EXPECT_TRUE (synth().acceptsMidi());
    EXPECT_FALSE (synth().producesMidi());
    EXPECT_FALSE (synth().isMidiEffect());
    EXPECT_FALSE (synth().hasEditor());
    EXPECT_EQ (synth().createEditor(), nullptr);
    EXPECT_EQ (synth().getNumPrograms(), 1);
    EXPECT_EQ (synth().getBypassParameter(), nullptr);
    EXPECT_EQ (synth().getTailLengthSeconds(), 0.0);
}

TEST_F (SimpleSynthProcessorTest, VelocityPressureAndTimbreDoNotChangeTheSound)
{
    const auto soft = renderLeft (oneSecond / 5, { on (1, 69, 1) });

    // A fresh synth, so both renders start from the same state.
    makeSynth();
    const auto expressive = renderLeft (oneSecond / 5, { on (1, 69, 127),
                                                         juce::MidiMessage::channelPressureChange (1, 100),
                                                         juce::MidiMessage::controllerEvent (1, 74, 10),
                                                         juce::MidiMessage::aftertouchChange (1, 69, 90) });
    // Velocity 1 and 127, channel pressure, controller 74 and polyphonic aftertouch must all give
    // identical samples.
    EXPECT_EQ (soft, expressive);
}

TEST_F (SimpleSynthProcessorTest, ADelayTimeOfOneSecondEchoesOneSecondLate)
{
    parameters().delayTime = 1.0f;
    parameters().delaySend = 1.0f;
    parameters().release = 0.03f;
    makeSynth();
    // The delay starts at 0.2 s; twelve seconds lets the glide reach 1 s within 1e-5 before the
    // note is played.
    renderLeft (12 * oneSecond); // the delay time glides from 0.2 s to 1 s
    ASSERT_NEAR (synth().getSmoothedDelayTime(), 1.0f, 1.0e-5f);

    auto left = renderLeft ((int) (0.02 * sampleRate), { on (1, 69) });
    const auto rest = renderLeft (2 * oneSecond, { off (1, 69) });
    left.insert (left.end(), rest.begin(), rest.end());

    const auto at = [] (double seconds) { return (size_t) (seconds * sampleRate); };
    EXPECT_LT (peakOf (left, at (0.1), at (0.99)), 1.0e-4f);
    // The echo, between 1.0 and 1.06 s, must exceed half the dry note's peak.
    EXPECT_GT (peakOf (left, at (1.0), at (1.06)), 0.5f * peakOf (left, 0, at (0.06)));
    // From 1.1 s on the output must stay below 1e-4.
    EXPECT_LT (peakOf (left, at (1.1)), 1.0e-4f);
}
