/*
 * Gives the standalone-shell tests controllable replacements for the machine: a temporary HOME, a
 * guard for the global wrapper type, a processor whose state and played blocks can be inspected, a
 * device type and device that make audio only on demand, and a scripted MIDI input list. A test
 * builds FakeDeviceType with a reference to its own FakeAudioDevice pointer, and that pointer is
 * set when the device is created. Each render call then pushes one block through whatever callback
 * was started on the device, which is where RecordingProcessor's blockSizes and loudestInput grow.
 * FakeMidiInputs logs every open and close request in order, so tests can check what was switched.
 */
#pragma once

// Stand-ins for what the desktop shell meets on a real machine: a home folder, a processor,
// an audio device the test drives block by block, and a list of MIDI inputs that come and go.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "app/KelvaraStandalonePluginHolder.h"
#include "app/MidiInputDevices.h"
#include "support/TemporaryHome.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace standalone_test
{
    /** Points HOME at a fresh folder for the object's life, so no real settings are touched. */
    class ScopedTemporaryHome : public TemporaryHome
    {
    public:
        // Exposes the temporary folder so tests can build the paths where they expect settings to
        // appear.
        const juce::File& get() const noexcept { return getFolder(); }
    };

    /** The desktop shell marks the process as a standalone application; put back what other
        tests expect when done. */
    class ScopedWrapperTypeRestorer
    {
    public:
        // Copies the process-wide wrapper type at construction and writes it back in the
        // destructor. It must therefore be constructed before anything that changes the value, so
        // that any change made in between is undone when the scope ends.
        ScopedWrapperTypeRestorer() : previous (juce::PluginHostType::jucePlugInClientCurrentWrapperType) {}
        ~ScopedWrapperTypeRestorer() { juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous; }

    private:
        juce::AudioProcessor::WrapperType previous;
    };

    /** A fixed-size editor that says it cannot be resized. */
    class FixedEditor : public juce::AudioProcessorEditor
    {
    public:
        // Sizes itself in the constructor, so a window hosting it has non-zero bounds from the
        // start.
        explicit FixedEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (400, 300); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    };

    /** A processor that records what it is played and keeps one attribute as its state blob. */
    class RecordingProcessor : public juce::AudioProcessor
    {
    public:
        // Chooses only whether a stereo input bus exists; the output bus is stereo either way.
        enum class Input { none, stereo };

        // With the default Input::none there are no input channels, so every entry in loudestInput
        // is 0.
        explicit RecordingProcessor (Input input = Input::none)
            : juce::AudioProcessor (makeBuses (input))
        {
        }

        using juce::AudioProcessor::processBlock;

        const juce::String getName() const override { return "Recording"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            // One entry per call, so tests can see how device blocks were split or passed on.
            blockSizes.push_back (buffer.getNumSamples());

            // Peak absolute sample over the input channels only; for example, a block holding -0.5
            // on both channels records 0.5. Output channels are not written here.
            float loudest = 0.0f;

            for (int channel = 0; channel < getTotalNumInputChannels(); ++channel)
                loudest = juce::jmax (loudest, buffer.getMagnitude (channel, 0, buffer.getNumSamples()));

            loudestInput.push_back (loudest);
        }

        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return true; }

        bool hasEditor() const override { return true; }
        juce::AudioProcessorEditor* createEditor() override { return new FixedEditor (*this); }

        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}

        // Same XML shape as makeState, so a saved blob can be compared with makeState (marker)
        // byte for byte.
        void getStateInformation (juce::MemoryBlock& destData) override
        {
            juce::XmlElement xml ("Data");
            xml.setAttribute ("marker", marker);
            copyXmlToBinary (xml, destData);
        }

        void setStateInformation (const void* data, int sizeInBytes) override
        {
            // Counted before parsing, so an unreadable blob still counts as a restore but leaves
            // marker unchanged. A readable blob with no marker attribute sets marker to an empty
            // string, and the root tag is not checked.
            ++stateRestores;

            if (auto xml = getXmlFromBinary (data, sizeInBytes))
                marker = xml->getStringAttribute ("marker");
        }

        /** The blob this processor would write with the given marker. */
        static juce::MemoryBlock makeState (const juce::String& markerText)
        {
            juce::XmlElement xml ("Data");
            xml.setAttribute ("marker", markerText);
            juce::MemoryBlock block;
            copyXmlToBinary (xml, block);
            return block;
        }

        // Starts as initial, so a test can tell whether any restore replaced it.
        juce::String marker { "initial" };
        int stateRestores = 0;
        std::vector<int> blockSizes;
        std::vector<float> loudestInput;

    private:
        // Builds the bus layout handed to the AudioProcessor constructor: an optional stereo
        // input, then a stereo output, both enabled.
        static BusesProperties makeBuses (Input input)
        {
            BusesProperties buses;

            if (input == Input::stereo)
                buses = buses.withInput ("Input", juce::AudioChannelSet::stereo(), true);

            return buses.withOutput ("Output", juce::AudioChannelSet::stereo(), true);
        }
    };

    /** An audio device that only plays when the test asks it to render a block. */
    class FakeAudioDevice : public juce::AudioIODevice
    {
    public:
        // Every channel starts active until open narrows the set to what was asked for.
        FakeAudioDevice (int numInputs, int numOutputs, int bufferSize)
            : juce::AudioIODevice ("Fake Device", "Fake"),
              inputCount (numInputs), outputCount (numOutputs), bufferSizeSamples (bufferSize)
        {
            activeInputs.setRange (0, numInputs, true);
            activeOutputs.setRange (0, numOutputs, true);
        }

        // Stopping here gives a started callback its audioDeviceStopped before the device is
        // deleted.
        ~FakeAudioDevice() override { stop(); }

        juce::StringArray getOutputChannelNames() override { return names (outputCount); }
        juce::StringArray getInputChannelNames() override { return names (inputCount); }
        juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
        // Both clamp to at least 1, so a zero buffer size still offers one valid choice;
        // getCurrentBufferSizeSamples reports the raw value.
        juce::Array<int> getAvailableBufferSizes() override { return { juce::jmax (1, bufferSizeSamples) }; }
        int getDefaultBufferSize() override { return juce::jmax (1, bufferSizeSamples); }

        // Never fails: the sample rate and buffer size arguments are ignored, and requested
        // channels beyond the device's count are dropped. For example, with two inputs a request
        // for bits 0, 1 and 3 opens 0 and 1.
        juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
        {
            activeInputs = onlyExisting (inputs, inputCount);
            activeOutputs = onlyExisting (outputs, outputCount);
            opened = true;
            return {};
        }

        void close() override { stop(); opened = false; }
        bool isOpen() override { return opened; }

        // A null callback is ignored. audioDeviceAboutToStart runs before the pointer is stored,
        // so render cannot reach a callback that has not been prepared.
        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            if (newCallback == nullptr)
                return;

            newCallback->audioDeviceAboutToStart (this);
            callback = newCallback;
        }

        void stop() override
        {
            // exchange clears the pointer before notifying, so a second stop, or the destructor
            // after close, sends no second audioDeviceStopped.
            if (auto* previous = std::exchange (callback, nullptr))
                previous->audioDeviceStopped();
        }

        bool isPlaying() override { return callback != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return bufferSizeSamples; }
        double getCurrentSampleRate() override { return 48000.0; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

        /** Plays one device block whose input channels all hold the given value; returns the
            loudest output sample. */
        float render (int numSamples, float inputValue)
        {
            // Only active channels are counted and passed on; for example, after opening one of
            // two outputs numOuts is 1.
            const auto numIns = activeInputs.countNumberOfSetBits();
            const auto numOuts = activeOutputs.countNumberOfSetBits();
            // Each buffer keeps at least one channel, so the fill and getMagnitude (0, ...) below
            // stay valid when no channels are active. The callback still receives the real counts,
            // which may be zero.
            juce::AudioBuffer<float> input (juce::jmax (1, numIns), numSamples);
            juce::AudioBuffer<float> output (juce::jmax (1, numOuts), numSamples);

            for (int channel = 0; channel < input.getNumChannels(); ++channel)
                juce::FloatVectorOperations::fill (input.getWritePointer (channel), inputValue, numSamples);

            // Cleared so that a block with no callback, or one that writes nothing, returns 0.
            output.clear();

            if (callback != nullptr)
                callback->audioDeviceIOCallbackWithContext (input.getArrayOfReadPointers(), numIns,
                                                            output.getArrayOfWritePointers(), numOuts,
                                                            numSamples, {});

            // Only channel 0 is measured, so output on other channels does not change the result.
            return output.getMagnitude (0, numSamples);
        }

    private:
        // Keeps only the requested bits below count; bits at or above it are dropped.
        static juce::BigInteger onlyExisting (const juce::BigInteger& requested, int count)
        {
            juce::BigInteger result;

            for (int i = 0; i < count; ++i)
                if (requested[i])
                    result.setBit (i);

            return result;
        }

        // Names are numbered from 1: count 2 gives Channel 1 and Channel 2.
        static juce::StringArray names (int count)
        {
            juce::StringArray result;

            for (int i = 0; i < count; ++i)
                result.add ("Channel " + juce::String (i + 1));

            return result;
        }

        int inputCount, outputCount, bufferSizeSamples;
        // Bit i set means channel i is in use; render derives its channel counts from these.
        juce::BigInteger activeInputs, activeOutputs;
        // Not owned; start sets it and stop clears it.
        juce::AudioIODeviceCallback* callback = nullptr;
        bool opened = false;
    };

    /** A device type with one fake device; remembers the device it made last. */
    class FakeDeviceType : public juce::AudioIODeviceType
    {
    public:
        // lastCreated is held by reference, so the pointer variable it names must outlive this
        // type.
        FakeDeviceType (int numInputs, int numOutputs, int bufferSize, FakeAudioDevice*& lastCreated)
            : juce::AudioIODeviceType ("Fake"),
              inputs (numInputs), outputs (numOutputs), bufferSizeSamples (bufferSize), created (lastCreated)
        {
        }

        void scanForDevices() override {}
        juce::StringArray getDeviceNames (bool) const override { return { "Fake Device" }; }
        int getDefaultDeviceIndex (bool) const override { return 0; }
        // Any non-null device maps to index 0, the only entry in getDeviceNames.
        int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
        // One name list serves both directions, so input and output pick the same device.
        bool hasSeparateInputsAndOutputs() const override { return false; }

        // Names are ignored. Every call makes a new device with the counts given here and
        // overwrites the caller's pointer with it.
        juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override
        {
            created = new FakeAudioDevice (inputs, outputs, bufferSizeSamples);
            return created;
        }

    private:
        int inputs, outputs, bufferSizeSamples;
        FakeAudioDevice*& created;
    };

    /** MIDI inputs the test plugs in and out; records which ones the holder switched. */
    class FakeMidiInputs : public MidiInputDevices
    {
    public:
        // Returns whatever the test has put in available, so plugging a device in or out means
        // editing that array.
        juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return available; }

        // calls keeps the full order of requests as text such as open id-Keys. enabledState keeps
        // only the latest state per identifier, so a repeated request appears twice in calls but
        // once in the map.
        void setDeviceEnabled (const juce::String& identifier, bool enabled) override
        {
            calls.push_back ((enabled ? "open " : "close ") + identifier);
            enabledState[identifier] = enabled;
        }

        juce::Array<juce::MidiDeviceInfo> available;
        std::vector<juce::String> calls;
        std::map<juce::String, bool> enabledState;
    };

    // Builds a device whose identifier is the name prefixed with id-; for example, Keys becomes
    // id-Keys, matching the strings recorded in calls.
    inline juce::MidiDeviceInfo midiDevice (const juce::String& name)
    {
        return { name, "id-" + name };
    }
}
