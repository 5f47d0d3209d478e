#pragma once

#include "engine/ProcessorChainGraph.h"
#include "engine/AsyncCallback.h"
#include "instrument/PluginCrashRecord.h"

#include <functional>
#include <map>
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

    An instance's sound is never lost by unloading it: before the slot changes, the outgoing
    instance's state is kept, in loadedPluginState (without an undo step) while the tree still
    names it, and in a list of the last state of each plug-in used since the start. A plug-in
    that comes back by undo, redo or a new choice comes back as it was left; a state that was
    set from outside (a restored state or preset) is taken as it is.

    Loads complete asynchronously. Each carries a generation, so a completion that a later
    load (or a Clear) has superseded is thrown away with its instance. The proxies are
    detached and the instrument's editors closed right before every change of the slot, so
    neither outlives its instance.

    Running a plug-in's code may kill the program. Before a scan, a load or the first opening
    of its editor the program's state and settings are saved, and while the plug-in's code runs
    its file is named in the crash record (PluginCrashRecord); a plug-in the record names at
    start is blacklisted and not loaded until it is turned on again in the Plugin Manager. Once
    opened, a plug-in's library stays loaded (PluginLibraries).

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

    /** Scans one plug-in file (or VST3 bundle) with every format that may contain it and adds
        what it finds to knownPlugins. Everything is saved first, and while the scan runs the
        file is named in the crash record, so a crash inside the plug-in's code costs no work
        and is remembered. Returns true when at least one type was found. */
    bool scanAndAddFile (const juce::String& fileOrIdentifier);

    /** Saves the state and the settings as a quit would (through the main processor's
        saveEverythingNow), right before the program runs a plug-in's code. */
    void saveBeforeRunningPluginCode();

    /** Call right before the instance's editor is made. The first time in this run that an
        editor of the instance's plug-in opens, everything is saved and its file is named in the
        crash record, as for a load: an editor that ends the program keeps its plug-in off at
        the next start. Returns the file named, to be given to leaveEditorOpening(), or "" when
        nothing was named (no instance, or its editor has opened before). */
    juce::String enterFirstEditorOpening();

    /** Ends an enterFirstEditorOpening(). When the editor has opened (it was shown long enough
        for whatever it does on screen to have run), later openings of that plug-in's editor are
        not guarded again. */
    void leaveEditorOpening (const juce::String& file, bool opened);

    /** Keeps the state of the instrument that the tree names in loadedPluginState, without an
        undo step: the running instance's state while the slot holds it, otherwise the last
        state of that plug-in (a load on its way is not waited for). The main processor calls it
        before it saves its state. */
    void keepInstanceState();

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

    /** What a failed load says after "We were unable to load <identifier>:". */
    static constexpr const char* crashedBeforeMessage =
        "It crashed the program when it last ran. Turn it on again in the Plugin Manager to try it once more.";
    static constexpr const char* damagedStateMessage = "Its saved state is damaged and was not used.";

protected:
    /** Joins like the chain, and plays a mono instrument on every channel of the output: the
        chain joins channels of equal type only, and a mono bus shares none with a stereo one. */
    void connect (Node::Ptr sourceMidi, Node::Ptr sourceAudio, Node::Ptr destinationMidi, Node::Ptr destinationAudio) override;

private:
    void loadPlugin();
    void completeLoad (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error,
                       const juce::MemoryBlock& savedState, const juce::String& identifier);
    void reportLoadError (const juce::String& error);
    void reattachParameters();

    /** Brings loadedPluginState in line with the plug-in the tree names, once per change of
        the choice: keeps the outgoing instance's state, then, unless the state was set from
        outside, gives the named plug-in its last state of this session. */
    void settleStateOfNamedPlugin();
    juce::String keepStateOfInstance();
    void writeStateWithoutUndo (const juce::String& stateText);

    /** JUCE's plug-in hosting sizes some of its per-block storage (the VST3 channel lists) in
        the first block it processes. One silent block here, with the audio thread kept out,
        moves that work off the audio thread. */
    void warmUpInstance();

    void detachParameters();
    void attachParameters();

    /** Detaches the proxies, then replaces the slot's instance (its editors close with it). */
    void replaceInstance (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& identifier = {});

    /** Files named in the crash record when the program started, blacklisted. */
    void blacklistPluginsThatCrashed();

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

    // The identifier of the instance in the slot ("" while it is empty).
    juce::String loadedIdentifier;

    // The state each plug-in had when it last left the slot, by identifier (this session).
    std::map<juce::String, juce::String> lastStates;

    // Whether loadedPluginState was set from outside (not by undo, redo or this host) since
    // the choice was last settled, and whether it has been settled since the last change.
    bool stateSetFromOutside = false;
    bool stateSettled = true;
    bool writingState = false;

    // The last load found the named plug-in unknown or blacklisted: it loads once it is there.
    bool namedPluginUnavailable = false;

    PluginCrashRecord crashRecord;

    // The plug-in files whose editor has opened in this run.
    juce::StringArray editorsOpened;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginHostProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHostProcessor)
};
