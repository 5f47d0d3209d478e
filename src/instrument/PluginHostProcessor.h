#pragma once

#include "engine/ProcessorChainGraph.h"
#include "instrument/AsyncCallback.h"

#include <functional>
#include <vector>

class RootData;
class KelvaraStudioAudioProcessor;
class AttachableParameter;

/**
    The place of the hosted instrument plug-in: a one-slot serial graph whose slot holds the
    plug-in instance while one is loaded and is empty otherwise (getProcessor (0) is then
    null). An empty slot is skipped, so without an instrument MIDI and audio pass straight
    through.

    The instrument is the one that the root property loadedPlugin names (an identifier of a
    known plug-in description). Every change notification of loadedPlugin or synthMode, also
    by undo, redo or a state restore, schedules one load on the message loop; only synthMode 1
    loads an instance, anything else empties the slot. A load restores the instance's saved
    state from loadedPluginState and binds the main processor's 500 proxy parameters to it.

    Loads complete asynchronously. Each carries a generation, so a completion that a later
    load (or a Clear) has superseded is thrown away with its instance. The proxies are
    detached and the instrument's editors closed right before every change of the slot, so
    neither outlives its instance.

    Message thread only, except processing (audio thread, through the graph) and
    audioProcessorChanged (any thread; it only triggers an update).
*/
class PluginHostProcessor : public ProcessorChainGraph<1, false>,
                            private juce::AudioProcessorListener,
                            private juce::ChangeListener,
                            private juce::ValueTree::Listener
{
public:
    PluginHostProcessor (RootData& rootData, KelvaraStudioAudioProcessor& processor);
    ~PluginHostProcessor() override;

    // The instrument's own editor is shown by the main window, not through this processor.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    /** Prepares the graph with its instrument, then lets the instrument process one silent
        block on the message thread (see warmUpInstance). */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    /** Adds the plug-in formats this platform can host, in the order the menus list them. */
    static void addPluginFormats (juce::AudioPluginFormatManager& formats);

    /** The scanner's crash record beside the application settings file: a plug-in file whose
        scan killed the program stays named there, and the Plugin Manager blacklists it. */
    static juce::File getCrashRecordFile();

    /** Scans one plug-in file (or VST3 bundle) with every format that may contain it and adds
        what it finds to knownPlugins. While the scan runs the file is named in the crash
        record, so a crash inside the plug-in's code is remembered. Returns true when at least
        one type was found. */
    bool scanAndAddFile (const juce::String& fileOrIdentifier);

    /** Runs a scheduled load at once instead of on the message loop (message thread). */
    void handlePendingLoadNow() { loadPluginCallback.handleUpdateNowIfNeeded(); }

    /** The state tree this host loads from. */
    RootData& getRootData() const noexcept { return rootData; }

    /** The hosted instance, or nullptr while the slot is empty. */
    juce::AudioPluginInstance* getInstance() const;

    /** The proxies in index order; the main processor owns them. */
    const std::vector<AttachableParameter*>& getAttachableParameters() const { return attachableParameters; }

    juce::KnownPluginList knownPlugins;
    juce::AudioPluginFormatManager formatManager;

    /** Runs after every successful load (set by the plug-in menu while it exists). */
    std::function<void()> onPluginLoaded;

    /** Shows a failed load to the user; replaceable so tests can read the texts. */
    std::function<void (const juce::String& title, const juce::String& message)> showLoadError;

    static constexpr int numAttachableParameters = 500;
    static constexpr const char* crashRecordFileName = "RecentlyCrashedPluginsList";

private:
    void loadPlugin();
    void completeLoad (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error,
                       const juce::String& savedState);
    void reattachParameters();

    /** JUCE's plug-in hosting sizes some of its per-block storage (the VST3 channel lists) in
        the first block it processes. One silent block here, with the audio thread kept out,
        moves that work off the audio thread. */
    void warmUpInstance();

    void detachParameters();
    void attachParameters();

    /** Detaches the proxies, then replaces the slot's instance (its editors close with it). */
    void replaceInstance (std::unique_ptr<juce::AudioPluginInstance> instance);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    void removeOwnProducts();
    void saveKnownPlugins();

    KelvaraStudioAudioProcessor& processor;
    RootData& rootData;
    std::vector<AttachableParameter*> attachableParameters;

    AsyncCallback loadPluginCallback;
    AsyncCallback reattachParametersCallback;

    // Counts requested loads: a completion that finds a newer number was superseded.
    juce::uint64 loadGeneration = 0;
    bool loadPending = false;
    bool prepared = false;
    static constexpr int warmUpEvents = 1024;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginHostProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHostProcessor)
};
