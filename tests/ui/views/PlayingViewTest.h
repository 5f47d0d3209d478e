#pragma once

// A real processor (its built-in synthesizer on) whose current scale the test shapes, with a
// block renderer and a look at the synthesizer's voices: for views that play notes.

#include <initializer_list>
#include <vector>

#include "instrument/SimpleSynthProcessor.h"
#include "instrument/SynthProcessor.h"
#include "support/CustomMapping.h"
#include "ui/frame/EditorTestFixture.h"
#include "ui/frame/FrameTestHelpers.h"
#include "support/StudioEdition.h"

namespace viewtest
{
    class PlayingViewTest : public editortest::EditorTest
    {
    protected:
        static constexpr double sampleRate = 48000.0;
        static constexpr int blockSize = 512;
        static constexpr double middleC = 261.6255653005986;

        void SetUp() override
        {
            EditorTest::SetUp();
            root().synthMode = SynthMode::None;   // the built-in synthesizer sounds
            processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
            processor->prepareToPlay (sampleRate, blockSize);
        }

        void TearDown() override
        {
            processor->releaseResources();
            EditorTest::TearDown();
        }

        TuningData& tuning() { return *root().currentTuning; }

        /** The current scale becomes these pitch texts in this stored order, period 2/1, with the
            automatic mapping from the given root note at middle C's frequency. */
        void setScale (std::initializer_list<const char*> texts, int rootNote = 60)
        {
            tuning().mapping.modeEnabled = false;
            tuning().scale.state.removeAllChildren (nullptr);
            tuning().scale.period = "2/1";

            for (auto* text : texts)
                tuning().scale.addEmptyPitch()->expression = juce::String (text);

            tuning().rootNote = rootNote;
            tuning().rootFrequency = middleC;
        }

        /** One block through the whole chain, as the audio device would run it. */
        void renderBlock()
        {
            juce::AudioBuffer<float> audio (2, blockSize);
            audio.clear();
            juce::MidiBuffer midi;
            processor->processBlock (audio, midi);
        }

        struct HeldNote
        {
            int note;
            float frequency;
        };

        /** The notes whose keys the built-in synthesizer holds down now, with their frequencies. */
        std::vector<HeldNote> heldNotes()
        {
            std::vector<HeldNote> held;
            auto& synth = synthProcessorOf (*processor)->simpleSynthProcessor->getSynth();

            for (int i = 0; i < SimpleSynth::numVoices; ++i)
            {
                auto& voice = synth.getSimpleSynthVoice (i);

                if (voice.isActive() && ! voice.isPlayingButReleased())
                    held.push_back ({ voice.getCurrentlyPlayingNote().initialNote, voice.getNoteFrequency() });
            }

            return held;
        }
    };
}
