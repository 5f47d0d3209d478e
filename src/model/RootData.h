#pragma once

#include <map>
#include <memory>

#include "model/ChangeBatch.h"
#include "model/SimpleSynthData.h"
#include "model/TuningData.h"
#include "model/TuningGroupsData.h"

/**
    The root "Data" node of the application state.

    Holds typed access to every application-wide property, the built-in
    synthesizer's parameters, the program's own tuning and the saved copy of the
    four tuning groups, and wraps the four live groups, which sit on one
    process-wide "TuningGroups" tree shared by every RootData of the process.
    tuningGroupIndex chooses the current tuning: -1 the own tuning, 0..3 a group
    (other values are clamped to a group).

    Parts that follow the current tuning register a CurrentTuningListener: they
    hear of every change inside the current tuning, of the end of every load into
    it, and of every switch to another tuning. Changes made inside a ChangeBatch (a
    load of hundreds of pitches, an undo, a restore) reach them as one: a single
    currentTuningChanged() when the batch ends, then currentTuningLoaded() when the
    batch held a load or a switch, so that no view rebuilds once per pitch. Callers
    must ask for currentTuning at each use, since a switch replaces it.

    The processor owns one instance with its undo manager and an initial tuning.
    Restoring a state builds a temporary instance without undo manager over the
    restored tree and copies it into the live one with setState(). Message thread
    only, except setState(), which takes the message manager lock itself.
*/
class RootData : public TreeWrapperBase,
                 private juce::ValueTree::Listener,
                 private TuningData::TuningListener,
                 private ChangeBatch::Listener
{
public:
    class CurrentTuningListener
    {
    public:
        virtual ~CurrentTuningListener() {}

        /** After every change inside the current tuning made outside a ChangeBatch, once at the
            end of a batch that changed it, and after a switch to another one. */
        virtual void currentTuningChanged() = 0;

        /** Once after a whole tuning was loaded into the current tuning, and after a switch
            (at the end of the batch, after currentTuningChanged, when it happened in one). */
        virtual void currentTuningLoaded() {}
    };

    /** Creates the missing "SimpleSynth", "Tuning" and "TuningGroups" children (without undo).
        The first instance of the process creates the live groups as copies of the initial
        tuning; later ones share them as they are. The own tuning takes the initial tuning. */
    RootData (juce::ValueTree rootNode, juce::UndoManager* undoManagerToUse, const TuningData* initialTuning);
    ~RootData() override;

    /** Copies another state into this one: every root property but latticeLegendExpanded and
        midiKeyboardSize, the synthesizer, the own tuning, the other's saved groups into both the
        saved and the live groups, and outputMidiMode last (with undo). Holds the message manager
        lock throughout, so any thread may call it. */
    void setState (const RootData& other);

    /** Copies the two properties that describe the window rather than the state
        (latticeLegendExpanded, midiKeyboardSize), which setState keeps. For the program's own
        state coming back at start, when the window is again the one it was saved from. */
    void copyWindowLayoutFrom (const RootData& other);

    void addCurrentTuningListener (CurrentTuningListener* listener);
    void removeCurrentTuningListener (CurrentTuningListener* listener);

    /** Writes outputMidiMode without the undo manager. */
    void setOutputMidiMode (MidiMode mode);

    /** MPE whenever the input is MPE; otherwise the stored output mode. */
    MidiMode getOutputMidiMode() const;

    /** The pitch-bend range property of an input or output mode; a mode without an entry
        (multichannel input, which a restored state may hold) gives plain MIDI's. Every range
        reads clamped to 0..maxPitchBendRange, whatever a file stored. */
    TypedValue<int>& getInputPitchBendRange (MidiMode mode);
    TypedValue<int>& getOutputPitchBendRange (MidiMode mode);

    /** Forgets the process-wide live groups, as if the process had just started, so that the
        next RootData creates them anew. For tests only, and only while no RootData exists. */
    static void resetSharedTuningGroupsForTesting();

    /** The widest pitch-bend range in semitones that is read from the tree. */
    static constexpr int maxPitchBendRange = 96;

    TypedValue<juce::Point<int>> windowSize;
    TypedValue<bool> browserExpanded;
    TypedValue<bool> scaleExpanded;
    TypedValue<bool> radialGraphToolsExpanded;
    TypedValue<bool> latticeLegendExpanded;
    TypedValue<int> midiKeyboardSize;
    TypedValue<int> currentTab;
    TypedValue<DatabaseType> visibleDatabase;
    TypedValue<bool> pluginShown;
    TypedValue<juce::String> presetName;
    TypedValue<juce::String> loadedPlugin;
    TypedValue<juce::String> loadedPluginState;
    TypedValue<juce::String> loadedPluginFormat;
    TypedValue<juce::String> loadedPluginName;
    TypedValue<MidiMode> inputMidiMode;
    TypedValue<bool> filterMidiControlMessages;
    std::map<MidiMode, std::unique_ptr<TypedValue<int>>> inputPitchBendRanges;
    std::map<MidiMode, std::unique_ptr<TypedValue<int>>> outputPitchBendRanges;
    TypedValue<bool> mpeZoneIsUpper;
    TypedValue<int> mpeNumMemberChannels;
    TypedValue<int> multiChannelStartChannel;
    TypedValue<int> multiChannelEndChannel;
    TypedValue<SnapMode> snapMode;
    TypedValue<bool> dragAsCents;
    TypedValue<bool> showIntervalArc;
    TypedValue<bool> showHarmonics;
    TypedValue<int> numberOfHarmonics;
    TypedValue<int> edoCount;
    TypedValue<int> primeLimit;
    TypedValue<SynthMode> synthMode;

    /** The output the program acts on. In Kelvara Studio that is synthMode itself. The
        MIDI-effect edition always sends retuned MIDI: it has no synthesizer to fall back on and
        is never MTS-ESP master, so a stored 0 or 2 (a Kelvara Studio preset, say) retunes as 1
        and stays stored as it was. */
    SynthMode getEffectiveSynthMode() const;
    TypedValue<bool> whiteKeysOnly;
    TypedValue<int> tuningGroupIndex;
    SimpleSynthData simpleSynth;
    TuningData tuning;
    TuningGroupsData tuningGroups;
    std::unique_ptr<TuningGroupsData> sharedTuningGroups;
    TuningData* currentTuning = nullptr;
    TypedValue<MidiMode> outputMidiMode;
    juce::ListenerList<CurrentTuningListener> currentTuningListeners;

private:
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void tuningChanged() override;
    void tuningLoaded() override;
    void changeBatchEnded() override;

    void notifyChanged();
    void notifyLoaded();

    /** Points currentTuning at the tuning tuningGroupIndex names and reports the switch. */
    void selectCurrentTuning();
    TuningData& getTuningForGroupIndex (int groupIndex);

    void copyRootPropertiesFrom (const RootData& other);
    void copyLoadedPluginFrom (const RootData& other);
    void copyTuningsFrom (const RootData& other);

    static juce::ValueTree& sharedTuningGroupsTree();

    bool changeHeldBack = false, loadHeldBack = false;

    JUCE_DECLARE_NON_COPYABLE (RootData)
};
