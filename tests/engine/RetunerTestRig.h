/*
 * A test fixture and a synthesizer model for driving the retuner. SetUp clears the shared tuning
 * groups and builds a root state with twelve equal steps from note 69 at 440 Hz. It then puts a
 * Tuner built from that state into the locked tuner and makes the retuner over both. play sends
 * one block through the retuner's processBlock and turns each output message into a line of text.
 * It also keeps each message's sample position and passes the message on to every registered
 * Receiver, whose channel bends and held notes give the frequencies a test checks.
 */
#pragma once

// A root state, a frequency table and a retuner, driven block by block, with a
// model of a receiving 12-tone synthesizer that shows what would sound.

#include "engine/LockedTuner.h"
#include "engine/PitchBendRetuner.h"
#include "model/IDs.h"
#include "model/RootData.h"
#include "model/Tuner.h"
#include "support/CustomMapping.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace retunertest
{
// The pitch wheel's resting value in MIDI's 14-bit range of 0 to 16383, meaning no bend.
constexpr int centre = 8192;

// Moves a frequency by equal-tempered semitones, which may be fractional: et (440, 12) is 880 and
// et (440, -9) is about 261.63.
inline double et (double frequency, double semitones) { return frequency * std::pow (2.0, semitones / 12.0); }

inline juce::MidiMessage on (int channel, int note, int velocity = 100) { return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity); }
inline juce::MidiMessage off (int channel, int note, int velocity = 0) { return juce::MidiMessage::noteOff (channel, note, (juce::uint8) velocity); }
inline juce::MidiMessage wheel (int channel, int value) { return juce::MidiMessage::pitchWheel (channel, value); }
inline juce::MidiMessage cc (int channel, int controller, int value) { return juce::MidiMessage::controllerEvent (channel, controller, value); }

/** A short readable form: "on 1 60 100", "off 1 60 0", "pb 1 8192", "cc 3 7 100". */
inline std::string describe (const juce::MidiMessage& m)
{
    // Joins the kind and each number with single spaces.
    const auto text = [] (std::initializer_list<int> numbers, const char* kind)
    {
        std::string s = kind;
        for (auto n : numbers)
            s += " " + std::to_string (n);
        return s;
    };

    // A note-on with velocity 0 is not counted here but is caught by the note-off test below, so
    // it reads as "off".
    if (m.isNoteOn (false))
        return text ({ m.getChannel(), m.getNoteNumber(), m.getVelocity() }, "on");
    if (m.isNoteOff (true))
        return text ({ m.getChannel(), m.getNoteNumber(), m.getVelocity() }, "off");
    if (m.isPitchWheel())
        return text ({ m.getChannel(), m.getPitchWheelValue() }, "pb");
    if (m.isController())
        return text ({ m.getChannel(), m.getControllerNumber(), m.getControllerValue() }, "cc");

    // Any other message falls back to JUCE's own description.
    return m.getDescription().toStdString();
}

/** What a 12-tone synthesizer with the given bend range would sound. */
struct Receiver
{
    // Every channel starts unbent.
    explicit Receiver (double rangeToUse) : range (rangeToUse) { bend.fill (centre); }

    void receive (const juce::MidiMessage& m)
    {
        // MIDI channels 1 to 16 become indices 0 to 15.
        const auto c = (size_t) (m.getChannel() - 1);

        // Velocity-0 note-ons release the note, matching describe.
        if (m.isNoteOn (false))
            sounding[c][(size_t) m.getNoteNumber()] = true;
        else if (m.isNoteOff (true))
            sounding[c][(size_t) m.getNoteNumber()] = false;
        else if (m.isPitchWheel())
            bend[c] = m.getPitchWheelValue();
    }

    // Equal temperament from note 69 at 440 Hz, plus the channel's bend scaled so that full
    // deflection is range semitones. With range 2 and bend 12288, note 60 is et (440, -9 + 1),
    // about 277.18 Hz. The bend is read even when the note is not sounding.
    double frequencyOf (int channel, int note) const
    {
        return et (440.0, note - 69 + (bend[(size_t) (channel - 1)] - centre) / 8192.0 * range);
    }

    int countSounding() const
    {
        int count = 0;
        for (const auto& channel : sounding)
            for (auto isOn : channel)
                count += isOn ? 1 : 0;
        return count;
    }

    /** The one note sounding, as (channel, note), or none when not exactly one. */
    std::optional<std::pair<int, int>> onlySoundingNote() const
    {
        std::optional<std::pair<int, int>> found;

        // Channels and notes are scanned in order; a second hit returns none at once, and no hits
        // leaves found empty.
        for (int c = 0; c < 16; ++c)
            for (int n = 0; n < 128; ++n)
                if (sounding[(size_t) c][(size_t) n])
                {
                    if (found.has_value())
                        return std::nullopt;
                    found = std::make_pair (c + 1, n);
                }

        return found;
    }

    bool isSounding (int channel, int note) const { return sounding[(size_t) (channel - 1)][(size_t) note]; }

    // Semitones of bend at full deflection of the wheel.
    double range;
    // Last wheel value per channel, indexed from 0.
    std::array<int, 16> bend {};
    std::array<std::array<bool, 128>, 16> sounding {};
};

/** The root state's own tuning is current; each test shapes it, then builds the Tuner. */
class RetunerTest : public ::testing::Test
{
protected:
    // The shared groups are cleared before the root state exists so that no test sees another's
    // tuning. The Tuner and the retuner are built last, over the tuning set here.
    void SetUp() override
    {
        RootData::resetSharedTuningGroupsForTesting();
        rootDataHolder = std::make_unique<RootData> (rootTree, nullptr, nullptr);
        setTwelveEqualSteps();
        setRoot (69, 440.0);
        rebuildTuner();
        makeRetuner();
    }

    // The retuner goes before the root state it was built over, then the shared groups are cleared
    // again for the next test.
    void TearDown() override
    {
        retunerHolder = nullptr;
        rootDataHolder = nullptr;
        RootData::resetSharedTuningGroupsForTesting();
    }

    RootData& root() { return *rootDataHolder; }
    TuningData& tuning() { return *root().currentTuning; }
    PitchBendRetuner& retuner() { return *retunerHolder; }

    void makeRetuner() { retunerHolder = std::make_unique<PitchBendRetuner> (root(), lockedTuner); }
    // Replaces the locked tuner's table with one built from the root state as it is now.
    void rebuildTuner() { lockedTuner.replaceTuner (std::make_unique<Tuner> (root())); }

    void setPitches (const std::vector<juce::String>& texts)
    {
        // Drops every pitch, then sets the period to an octave.
        tuning().scale.state.removeAllChildren (nullptr);
        tuning().scale.period = "2/1";

        for (const auto& text : texts)
            tuning().scale.addEmptyPitch()->expression = text;
    }

    void setTwelveEqualSteps()
    {
        std::vector<juce::String> texts;
        // Steps from 0c to 1100c, one per semitone.
        for (int i = 0; i < 12; ++i)
            texts.push_back (juce::String (i * 100) + "c");
        setPitches (texts);
    }

    void setRoot (int note, double frequency)
    {
        tuning().rootNote = note;
        tuning().rootFrequency = frequency;
    }

    /** Twelve equal steps shifted by some cents, rebuilt into the Tuner. */
    void setShiftedTwelveTone (double cents)
    {
        // A shift of 50 cents gives a root frequency of et (440, 0.5), about 452.89 Hz.
        setRoot (69, et (440.0, cents / 100.0));
        rebuildTuner();
    }

    /** One key per pitch of the twelve steps from root note 60 (shifted by some cents), with
        the listed keys unmapped. */
    void setCustomKeysWithGaps (const std::vector<int>& unmappedKeys, double cents = 0.0)
    {
        // Note 60 sits nine semitones below 440 Hz, about 261.63 Hz, before the shift.
        setRoot (60, et (440.0, -9.0 + cents / 100.0));
        mapTwelveKeysWithGaps (tuning(), unmappedKeys);
        rebuildTuner();
    }

    void setOutputMode (MidiMode mode) { root().setOutputMidiMode (mode); }
    // The range is reached by reference, so assigning to it sets that mode's range.
    void setOutputRange (MidiMode mode, int semitones) { root().getOutputPitchBendRange (mode) = semitones; }

    /** Runs one block; each message at its own sample position (its index unless given). */
    std::vector<std::string> play (const std::vector<juce::MidiMessage>& messages, std::vector<int> positions = {})
    {
        juce::MidiBuffer midi;

        // With three messages and positions {10}, they land at 10, 1 and 2.
        for (size_t i = 0; i < messages.size(); ++i)
            midi.addEvent (messages[i], i < positions.size() ? positions[i] : (int) i);

        juce::AudioBuffer<float> audio (2, 64);
        audio.clear();
        // The retuner rewrites midi in place, so the output is read back from the same buffer.
        retuner().processBlock (audio, midi);

        std::vector<std::string> out;
        // Holds the positions of the last block's output, one per returned line.
        lastPositions.clear();

        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            out.push_back (describe (message));
            lastPositions.push_back (metadata.samplePosition);

            // Each receiver hears the output in buffer order, so pitch bends before a note take
            // effect first.
            for (auto* receiver : receivers)
                receiver->receive (message);
        }

        return out;
    }

    std::vector<std::string> play (const juce::MidiMessage& message) { return play (std::vector<juce::MidiMessage> { message }); }

    juce::ValueTree rootTree { IDs::Data };
    std::unique_ptr<RootData> rootDataHolder;
    LockedTuner lockedTuner;
    std::unique_ptr<PitchBendRetuner> retunerHolder;
    // Not owned: each registered Receiver must outlive the calls to play.
    std::vector<Receiver*> receivers;
    std::vector<int> lastPositions;
};

using Lines = std::vector<std::string>;
} // namespace retunertest
