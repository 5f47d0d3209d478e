#pragma once

// A plug-in format of the tests' own whose instrument writes down the order in which a host
// prepares, releases, restores and renders it, and marks every call that reaches it in a state
// it may not take (a block or a release before it was prepared). A restore is written down with
// the size of the state and the byte after it, which the host keeps at zero.

#include <juce_audio_processors/juce_audio_processors.h>

namespace callorder
{
    class Instrument : public juce::AudioPluginInstance
    {
    public:
        explicit Instrument (juce::StringArray& callsToWriteTo)
            : juce::AudioPluginInstance (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo())),
              calls (callsToWriteTo)
        {
        }

        static juce::PluginDescription describe()
        {
            juce::PluginDescription description;
            description.name = description.descriptiveName = "Call Order";
            description.pluginFormatName = formatName;
            description.fileOrIdentifier = "call-order";
            description.category = "Synth";
            description.isInstrument = true;
            description.uniqueId = description.deprecatedUid = 1;
            return description;
        }

        void fillInPluginDescription (juce::PluginDescription& description) const override { description = describe(); }
        const juce::String getName() const override { return "Call Order"; }

        void prepareToPlay (double, int) override
        {
            calls.add ("prepare");
            prepared = true;
        }

        void releaseResources() override
        {
            calls.add (prepared ? "release" : "release before prepare");
            prepared = false;
        }

        void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer&) override
        {
            if (! prepared)
                calls.add ("block before prepare");
            else if (calls.isEmpty() || calls[calls.size() - 1] != "block")
                calls.add ("block");

            audio.clear();
        }

        void getStateInformation (juce::MemoryBlock& destination) override { destination.replaceAll ("state", 5); }
        void setStateInformation (const void* data, int size) override
        {
            // Reading the byte after the state is what plug-ins that read it as a C string do.
            const auto after = static_cast<const unsigned char*> (data)[size];
            calls.add ("state of " + juce::String (size) + " bytes, then "
                       + (after == 0 ? juce::String ("a zero byte") : "byte " + juce::String (after)));
        }

        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}

        static constexpr const char* formatName = "CallOrder";

    private:
        juce::StringArray& calls;
        bool prepared = false;
    };

    /** Makes Instruments, asynchronously as plug-in formats do. */
    class Format : public juce::AudioPluginFormat
    {
    public:
        explicit Format (juce::StringArray& callsToWriteTo) : calls (callsToWriteTo) {}

        juce::String getName() const override { return Instrument::formatName; }
        void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results, const juce::String&) override
        {
            results.add (new juce::PluginDescription (Instrument::describe()));
        }
        bool fileMightContainThisPluginType (const juce::String& file) override { return file == "call-order"; }
        juce::String getNameOfPluginFromIdentifier (const juce::String& file) override { return file; }
        bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
        bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
        bool canScanForPlugins() const override { return false; }
        bool isTrivialToScan() const override { return true; }
        juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
        juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
        bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

    private:
        void createPluginInstance (const juce::PluginDescription&, double, int, PluginCreationCallback callback) override
        {
            callback (std::make_unique<Instrument> (calls), {});
        }

        juce::StringArray& calls;
    };
}
