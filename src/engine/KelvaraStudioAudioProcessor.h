#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <optional>

#include "app/ApplicationSettings.h"
#include "database/Database.h"
#include "database/StoredTuningCheck.h"
#include "engine/InstrumentStage.h"
#include "engine/LockedTuner.h"
#include "engine/ProcessorChainGraph.h"
#include "engine/UndoTransactionTimer.h"
#include "model/BatchedUndoManager.h"
#include "model/ChangeBatch.h"
#include "model/RootData.h"
#include "model/TunerTextCache.h"

class MidiKeyboardInputState;
class PitchUpdater;

/**
    The program's one audio processor: it owns the model (data folder, the user
    and public tuning databases, the undo manager, the root state and the current
    frequency table) and is itself the nine-slot main chain that every block of
    MIDI runs through:

        0 MidiFilter, 1 Muter, 2 MidiKeyboardInputState, 3 RootNoteLearner,
        4 PitchUpdater, 5 MidiControlCopier, 6 the instrument stage's processor
        (the retuner in the MIDI-effect edition), 7 MidiClearer (empty in the
        MIDI-effect edition), 8 MidiFilter.

    It rebuilds the Tuner on every change of the current tuning (once per batch of
    changes, such as a load, an undo step or a restored state, when the batch ends; a
    single edit at once, so it sounds from the next block on), publishes the tuning
    while it is the MTS-ESP master, switches the instrument branches by
    synthMode, groups undo steps, and gives and takes the state blob.
    Everything but the chain's processing runs on the message thread.
*/
class KelvaraStudioAudioProcessor : public ProcessorChainGraph<9, false>,
                                    private juce::ValueTree::Listener,
                                    private RootData::CurrentTuningListener,
                                    private ChangeBatch::Listener
{
public:
    KelvaraStudioAudioProcessor();
    ~KelvaraStudioAudioProcessor() override;

    const juce::String getName() const override;
    bool supportsDoublePrecisionProcessing() const override { return false; }
    bool supportsMPE() const override { return true; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** True in the MIDI-effect edition: its chain clears the audio (slot 1) and nothing renders
        into it, so its output is silent whatever reaches its input bus. */
    bool isAudioOutputAlwaysSilent() const;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Restores a state blob of this program; anything else (another container, a blob cut
        short, a root that is not "Data") changes nothing and gives false. */
    bool restoreState (const void* data, int sizeInBytes);

    /** restoreState for the state the program saved when it was last closed: the window that
        comes back is the one it was saved from, so its keyboard size and lattice legend come
        back too (a preset or a state file loaded later keeps those of the window). */
    bool restoreLastSession (const void* data, int sizeInBytes);

    /** What some bytes are to this program, for a reader that tells the user why it refused them. */
    enum class StateCheck
    {
        state,                      // a complete state of this program
        notAState,                  // another container or root, a blob cut short, text that is not valid
        unreadableInstrumentState   // a state whose hosted instrument's state does not decode
    };

    /** Whether the bytes are a complete state blob of this program: JUCE's binary XML container
        (magic, a length within the data, valid UTF-8 text) holding a "Data" root whose hosted
        instrument's state, if any, decodes. Only the edition that hosts an instrument reads that
        state; the MIDI-effect edition keeps it as it came, so it does not check it. Every reader
        of a blob (preset, state file, the settings' saved state, a host) goes through this check. */
    static StateCheck checkState (const void* data, size_t sizeInBytes);

    /** checkState (data, sizeInBytes) == StateCheck::state. */
    static bool isStateOfThisProgram (const void* data, size_t sizeInBytes);
    static constexpr juce::uint32 stateBlobMagic = 0x21324356;

    /** The published name of a note ("period | expression"), an empty name for a note that
        plays no pitch, nothing outside 0..127. Any thread. */
    std::optional<juce::String> getNameForMidiNoteNumber (int note, int midiChannel) const;

    /** Rebuilds the Tuner and the note names, and republishes while the master. */
    void updateTuner();

    /** updateTuner() now, or once at the end of the batch of changes that is under way. */
    void requestTunerUpdate();

    /** True while the program counts itself the MTS-ESP master. */
    bool isMtsEspMaster() const noexcept { return mtsEspMasterInstance != nullptr; }

    /** Registration as MTS-ESP master lasts as long as one of these exists. */
    class MtsEspMasterInstance
    {
    public:
        MtsEspMasterInstance();
        ~MtsEspMasterInstance();
        JUCE_DECLARE_NON_COPYABLE (MtsEspMasterInstance)
    };

    /** Saves the state and the settings at once, as a quit does; set by whoever keeps them on
        disk (the standalone holder), empty otherwise. Run before the program runs code that
        may kill it (a plug-in's scan or load), so that such a crash costs no work. */
    std::function<void()> saveEverythingNow;

    juce::File appDataFolder;
    Database userDatabase;
    Database publicDatabase;

    /** What the current tuning's texts read as, kept from one change to the next: the frequency
        table's rebuilds and the saved-state check share it, so a change is read once. */
    TunerTextCache tunerTextCache;

    /** Whether the current tuning is stored exactly as shown: what the " *" marks ask. */
    StoredTuningCheck storedTuningCheck { userDatabase, publicDatabase, tunerTextCache };
    BatchedUndoManager undoManager;
    RootData rootData;
    juce::SharedResourcePointer<ApplicationSettings> applicationSettings;
    LockedTuner lockedTuner;
    MidiKeyboardInputState* midiKeyboardInputState = nullptr;

    /** Kelvara Studio's instrument stage, made by the edition's factory while the chain is
        filled; none in the MIDI-effect edition. Its processor lives in slot 6. */
    std::unique_ptr<InstrumentStage> instrumentStage;
    UndoTransactionTimer undoTransactionTimer { undoManager };
    std::unique_ptr<MtsEspMasterInstance> mtsEspMasterInstance;

    /** The folder both programs keep their tuning databases in: "Tessary Audio/Kelvara Studio"
        under $XDG_CONFIG_HOME (default ~/.config). A user library that earlier versions kept
        under ~/.config is copied there once when the variable points elsewhere. */
    static juce::File getDefaultAppDataFolder();

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void currentTuningChanged() override;
    void changeBatchEnded() override;

    void fillChainSlots();
    void applySynthMode();
    void registerAsMtsEspMaster();
    void writeSynthModeBack (SynthMode fallback);
    void publishTuningToMtsEsp();
    std::array<juce::String, 128> computeNoteNames();
    void replaceNoteNamesIfChanged (const std::array<juce::String, 128>& newNames);

    bool restoreState (const void* data, int sizeInBytes, bool withWindowLayout);

    /** checkState, keeping the element it read (null unless the bytes hold one). */
    static StateCheck readState (const void* data, size_t sizeInBytes, std::unique_ptr<juce::XmlElement>& xml);

    static std::shared_ptr<TuningData> loadInitialTuning (const Database& publicDatabase);

    bool tunerUpdatePending = false;
    PitchUpdater* pitchUpdater = nullptr;   // slot 4, owned by the chain

    mutable juce::SpinLock noteNamesLock;
    std::array<juce::String, 128> midiNoteNames;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KelvaraStudioAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvaraStudioAudioProcessor)
};
