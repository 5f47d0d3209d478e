#pragma once

// The whole main processor with its plug-in host, under a temporary HOME, and what tests of the
// host share: scanning by path, choosing a plug-in, rendering, the load errors shown.

#include "instrument/SynthTestRig.h"

#include "instrument/MidiEffectPluginHost.h"
#include "instrument/PluginHostProcessor.h"
#include "instrument/SynthProcessor.h"
#include "support/TestPlugins.h"
#include "ui/frame/FrameTestHelpers.h"
#include "support/StudioEdition.h"

namespace pluginhosttest
{
    using frametest::pumpUntil;

    using namespace synthtest;

    class PluginHostTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (testplugins::sineSynthBundle().isDirectory())
                << "the test VST3 is built with the tests: " << testplugins::sineSynthBundle().getFullPathName();
            makeProcessor();
        }

        void TearDown() override
        {
            processor = nullptr;
            EXPECT_TRUE (frametest::runPostedMessages());
        }

        void makeProcessor()
        {
            processor = nullptr;
            processor = std::make_unique<KelvaraStudioAudioProcessor>();
            host().showLoadError = [this] (const juce::String& title, const juce::String& message)
            {
                errors.add (title + " | " + message);
            };
        }

        PluginHostProcessor& host()
        {
            return pluginHostOf (*processor);
        }

        /** Scans the file and returns the identifier of its (first) instrument, or "". */
        juce::String scanForIdentifier (const juce::String& path)
        {
            if (! host().scanAndAddFile (path))
                return {};
            return testplugins::identifierIn (host().knownPlugins, juce::File (path));
        }

        bool choose (const juce::String& identifier)
        {
            processor->rootData.synthMode = SynthMode::RetunedMidi;
            processor->rootData.loadedPlugin = identifier;
            return pumpUntil ([this] { return host().getInstance() != nullptr; });
        }

        /** Prepares the whole processor for stereo blocks, as the audio device would. */
        void prepare()
        {
            processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
            processor->prepareToPlay (sampleRate, blockSize);
        }

        /** The value of the hosted instance's parameter. */
        float instanceParameter (int index)
        {
            return host().getInstance()->getParameters()[index]->getValue();
        }

        /** Changes a parameter of the hosted instance as its editor does, then renders a block:
            a VST3 instrument's processing side (which keeps the state) takes the value then.
            The processor must be prepared. */
        void changeInstanceParameter (int index, float value)
        {
            auto* parameter = host().getInstance()->getParameters()[index];
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (value);
            parameter->endChangeGesture();
            render ({}, (double) blockSize / sampleRate);
        }

        juce::String testSynthPathResolved() const
        {
            return testplugins::sineSynthBundle().getFullPathName();
        }

        /** Renders `seconds` of the whole processor with `midi` at the start; the left channel. */
        Signal render (const juce::MidiBuffer& firstBlock, double seconds)
        {
            Signal left;
            const int length = (int) (seconds * sampleRate);
            for (int done = 0; done < length; done += blockSize)
            {
                juce::AudioBuffer<float> audio (2, blockSize);
                audio.clear();
                juce::MidiBuffer midi;
                if (done == 0)
                    midi = firstBlock;
                processor->processBlock (audio, midi);
                left.insert (left.end(), audio.getReadPointer (0), audio.getReadPointer (0) + blockSize);
            }
            return left;
        }

        TemporaryHome home;
        std::unique_ptr<KelvaraStudioAudioProcessor> processor;
        juce::StringArray errors;
    };
}

