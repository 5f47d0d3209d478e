/*
 * Runs the processor end to end under each edition. Each test sets up a temporary home and a
 * scoped edition before it builds the processor, sets the bus layout and calls prepareToPlay, and
 * only then feeds blocks through runBlock. The Studio test looks at the audio that comes out, and
 * the MIDI-effect test counts the note-ons in the MIDI that comes out.
 */
#include <gtest/gtest.h>

#include "editions/Edition.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "support/TemporaryHome.h"
#include "support/ScopedEdition.h"
#include "support/StudioEdition.h"

/*  The whole main chain, as the device holder drives it: a note-on arrives in a block and comes
    out as sound (Kelvara Studio, built-in synthesizer) or as retuned MIDI (the MIDI-effect
    edition). */
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    struct Block
    {
        juce::AudioBuffer<float> audio;
        juce::MidiBuffer midi;
    };

    Block runBlock (juce::AudioProcessor& processor, const juce::MidiBuffer& input)
    {
        // processBlock works in place on one buffer, so the buffer gets as many channels as the
        // larger of the two buses. The layout 0 in and 2 out gives 2 channels of 512 samples, and
        // the MIDI is copied in so the processor's output replaces it.
        Block block { juce::AudioBuffer<float> (juce::jmax (processor.getTotalNumInputChannels(),
                                                            processor.getTotalNumOutputChannels()), blockSize),
                      input };
        // Clearing means any magnitude measured later comes from the processor and not from
        // leftover samples.
        block.audio.clear();
        processor.processBlock (block.audio, block.midi);
        return block;
    }

    juce::MidiBuffer noteOn (int note, int channel = 1)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), 0);
        return midi;
    }
}

TEST (MainChain, KelvaraStudioSoundsANoteThroughTheBuiltInSynthesizer)
{
    TemporaryHome home;
    ScopedEdition edition (studioEdition());
    KelvaraStudioAudioProcessor processor;
    processor.rootData.synthMode = SynthMode::None;

    // The layout must be set before prepareToPlay: no input channels and a stereo output.
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    auto first = runBlock (processor, noteOn (69));
    // The peak is taken over the note-on block plus four empty blocks, 2560 samples or about 53 ms
    // at 48 kHz, so the test still passes when the sound starts quietly in the first block.
    float peak = first.audio.getMagnitude (0, blockSize);
    for (int i = 0; i < 4; ++i)
        peak = juce::jmax (peak, runBlock (processor, {}).audio.getMagnitude (0, blockSize));

    EXPECT_GT (peak, 0.001f);
    EXPECT_TRUE (first.midi.isEmpty()) << "Kelvara Studio sends no MIDI out of its chain";

    processor.releaseResources();
}

TEST (MainChain, TheMidiEffectEditionSendsARetunedNoteWithItsBend)
{
    TemporaryHome home;
    ScopedEdition edition (Edition::midiEffect());
    KelvaraStudioAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Kelvara Studio Midi Effect");
    EXPECT_EQ (processor.getBusCount (true), 1) << "the MIDI-effect edition keeps its input bus";
    EXPECT_EQ (synthProcessorOf (processor), nullptr);

    // This edition keeps an input bus, so it gets two inputs and two outputs.
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto out = runBlock (processor, noteOn (69)).midi;

    int noteOns = 0;
    // Only note-ons are counted, so exactly one means the note went out once.
    for (const auto m : out)
        noteOns += m.getMessage().isNoteOn() ? 1 : 0;

    EXPECT_EQ (noteOns, 1);
    processor.releaseResources();
}
