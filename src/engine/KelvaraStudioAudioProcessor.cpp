#include "engine/KelvaraStudioAudioProcessor.h"

#include "app/SettingsFolder.h"

#include <cmath>
#include <limits>

#include "editions/Edition.h"
#include "engine/MidiClearer.h"
#include "engine/MidiControlCopier.h"
#include "engine/MidiFilter.h"
#include "engine/MidiKeyboardInputState.h"
#include "engine/MtsEspLibrary.h"
#include "engine/Muter.h"
#include "engine/PitchBendRetuner.h"
#include "engine/PitchUpdater.h"
#include "engine/RootNoteLearner.h"
#include "model/FileText.h"
#include "model/IDs.h"
#include "model/Tuner.h"
#include "ui/frame/KelvaraStudioAudioProcessorEditor.h"

namespace
{
    enum ChainSlot : size_t
    {
        inputFilterSlot = 0,
        muterSlot,
        keyboardInputSlot,
        rootNoteLearnerSlot,
        pitchUpdaterSlot,
        controlCopierSlot,
        instrumentSlot,
        clearerSlot,
        outputFilterSlot
    };

    bool isBlackKey (int note)
    {
        switch (note % 12)
        {
            case 1: case 3: case 6: case 8: case 10: return true;
            default: return false;
        }
    }

    // Index of a note's pitch class among the seven white keys from C.
    constexpr int whiteKeyIndexOfPitchClass[12] = { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };

    int floorDivide (int numerator, int denominator)
    {
        return (int) std::floor ((float) numerator / (float) denominator);
    }
}

//==============================================================================
KelvaraStudioAudioProcessor::MtsEspMasterInstance::MtsEspMasterInstance()
{
    MtsEspLibrary::getInstance().registerMaster();
}

KelvaraStudioAudioProcessor::MtsEspMasterInstance::~MtsEspMasterInstance()
{
    MtsEspLibrary::getInstance().deregisterMaster();
}

//==============================================================================
juce::File KelvaraStudioAudioProcessor::getDefaultAppDataFolder()
{
    const auto folder = SettingsFolder::getShared();

   #if JUCE_LINUX || JUCE_BSD
    // Earlier versions kept the user's library in ~/.config whatever $XDG_CONFIG_HOME said.
    const auto earlier = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                             .getChildFile (".config/Tessary Audio/Kelvara Studio/user.sqlite3");
    SettingsFolder::adoptEarlierFile (earlier, folder.getChildFile ("user.sqlite3"));
   #endif

    return folder;
}

std::shared_ptr<TuningData> KelvaraStudioAudioProcessor::loadInitialTuning (const Database& database)
{
    // The third scale in title order; with fewer scales there is no initial tuning.
    const auto scales = database.getScales ({});

    if (scales.size() < 3)
        return {};

    return database.loadScale (juce::String (scales[2].id));
}

KelvaraStudioAudioProcessor::KelvaraStudioAudioProcessor()
    : appDataFolder (getDefaultAppDataFolder()),
      userDatabase (true, appDataFolder.getChildFile ("user.sqlite3").getFullPathName()),
      publicDatabase (false, appDataFolder.getChildFile ("public.sqlite3").getFullPathName()),
      rootData (juce::ValueTree (IDs::Data), &undoManager, loadInitialTuning (publicDatabase).get())
{
    if (! rootData.filterMidiControlMessages.isPresent())
    {
        // Logic sends control messages that would reset a hosted instrument; only there are they
        // filtered by default. The standalone programs always start unfiltered.
        const bool insideLogic = wrapperType == wrapperType_AudioUnit
                                 && juce::PluginHostType().isLogic();
        rootData.filterMidiControlMessages = insideLogic;
    }

    fillChainSlots();

    rootData.addCurrentTuningListener (this);
    ChangeBatch::addListener (this);
    updateTuner();

    applySynthMode();
    rootData.state.addListener (this);

    // Kelvara Studio makes sound from MIDI alone; the MIDI-effect edition keeps its input bus.
    if (! Edition::current().isMidiEffect() && getBusCount (true) > 0 && canRemoveBus (true))
        removeBus (true);

    resetIONodes();

    // Setting up wrote a few defaults through the undo manager (the control filter, uuids of
    // pitches that had none); none of them is a step the user took, so none is offered as one.
    undoManager.clearUndoHistory();
}

KelvaraStudioAudioProcessor::~KelvaraStudioAudioProcessor()
{
    // Members go in reverse order of declaration: the MTS-ESP registration ends before the
    // model, and the chain (the base class) goes last. The chain processors outlive the root
    // state they refer to and never touch it while they are destroyed.
    ChangeBatch::removeListener (this);
    mtsEspMasterInstance = nullptr;
}

const juce::String KelvaraStudioAudioProcessor::getName() const
{
    return Edition::current().productName;
}

bool KelvaraStudioAudioProcessor::isAudioOutputAlwaysSilent() const
{
    return Edition::current().isMidiEffect();
}

juce::AudioProcessorEditor* KelvaraStudioAudioProcessor::createEditor()
{
    return new KelvaraStudioAudioProcessorEditor (*this);
}

//==============================================================================
void KelvaraStudioAudioProcessor::fillChainSlots()
{
    auto& filterFlag = rootData.filterMidiControlMessages;

    setProcessor (inputFilterSlot, std::make_unique<MidiFilter<TypedValue<bool>>> (filterFlag));
    setProcessor (muterSlot, std::make_unique<Muter>());

    auto keyboardInput = std::make_unique<MidiKeyboardInputState> (rootData);
    midiKeyboardInputState = keyboardInput.get();
    setProcessor (keyboardInputSlot, std::move (keyboardInput));

    setProcessor (rootNoteLearnerSlot, std::make_unique<RootNoteLearner> (lockedTuner, rootData));

    auto updater = std::make_unique<PitchUpdater> (rootData);
    pitchUpdater = updater.get();
    setProcessor (pitchUpdaterSlot, std::move (updater));

    setProcessor (controlCopierSlot, std::make_unique<MidiControlCopier> (rootData));

    if (const auto makeInstrumentStage = Edition::current().makeInstrumentStage)
    {
        instrumentStage = makeInstrumentStage (*this);
        setProcessor (instrumentSlot, instrumentStage->createProcessor());
        setProcessor (clearerSlot, std::make_unique<MidiClearer>());
    }
    else
    {
        // The retuner is the output stage: its MIDI leaves the graph for the MIDI output.
        setProcessor (instrumentSlot, std::make_unique<PitchBendRetuner> (rootData, lockedTuner));
    }

    setProcessor (outputFilterSlot, std::make_unique<MidiFilter<TypedValue<bool>>> (filterFlag));
}

//==============================================================================
void KelvaraStudioAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Saving is no user step: nothing here goes through the undo manager, and the saved copy
    // of the groups is made on a copy of the tree, so no tuning is marked dirty by a save.
    if (instrumentStage != nullptr)
        instrumentStage->keepInstanceState();

    auto savedState = rootData.state.createCopy();

    // The live groups are process-wide; the root carries a copy of them into the blob.
    const auto groupsIndex = savedState.indexOf (savedState.getChildWithName (IDs::TuningGroups));
    savedState.removeChild (groupsIndex, nullptr);
    savedState.addChild (rootData.sharedTuningGroups->state.createCopy(), groupsIndex, nullptr);

    if (auto xml = savedState.createXml())
        copyXmlToBinary (*xml, destData);
}

void KelvaraStudioAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

KelvaraStudioAudioProcessor::StateCheck KelvaraStudioAudioProcessor::checkState (const void* data, size_t sizeInBytes)
{
    std::unique_ptr<juce::XmlElement> xml;
    return readState (data, sizeInBytes, xml);
}

KelvaraStudioAudioProcessor::StateCheck KelvaraStudioAudioProcessor::readState (const void* data, size_t sizeInBytes,
                                                                                std::unique_ptr<juce::XmlElement>& xml)
{
    // The container: magic, the text's length, the text, normally a closing NUL. A length that
    // runs past the data means the blob was cut short; another root is another program's state.
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > (size_t) std::numeric_limits<int>::max())
        return StateCheck::notAState;

    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != stateBlobMagic)
        return StateCheck::notAState;

    const auto textLength = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (textLength == 0 || textLength > sizeInBytes - 8)
        return StateCheck::notAState;

    // JUCE's reader trusts the text: invalid UTF-8 would make it read past the blob, and some
    // XML would keep it reading for ever.
    if (! FileText::isValidUtf8 (bytes + 8, textLength)
        || ! FileText::isReadableXml (reinterpret_cast<const char*> (bytes + 8), textLength))
        return StateCheck::notAState;

    xml = getXmlFromBinary (data, (int) sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (IDs::Data.toString()))
        return StateCheck::notAState;

    // The instrument's state is a blob inside the blob: one that does not decode would reach
    // the plug-in host later (and JUCE's own reader aborts on a size such as "-1.AAAA"). The
    // state is refused whole rather than restored without it, so nothing changes. The
    // MIDI-effect edition reads nothing of it: it keeps the text as it came and saves it again.
    if (Edition::current().isMidiEffect())
        return StateCheck::state;

    const auto instrumentState = xml->getStringAttribute (IDs::loadedPluginState);

    if (instrumentState.isNotEmpty() && ! FileText::isWholeBase64 (instrumentState))
        return StateCheck::unreadableInstrumentState;

    return StateCheck::state;
}

bool KelvaraStudioAudioProcessor::isStateOfThisProgram (const void* data, size_t sizeInBytes)
{
    return checkState (data, sizeInBytes) == StateCheck::state;
}

bool KelvaraStudioAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    return restoreState (data, sizeInBytes, false);
}

bool KelvaraStudioAudioProcessor::restoreLastSession (const void* data, int sizeInBytes)
{
    return restoreState (data, sizeInBytes, true);
}

bool KelvaraStudioAudioProcessor::restoreState (const void* data, int sizeInBytes, bool withWindowLayout)
{
    // Anything but a complete state of this program would reset the whole state to defaults.
    std::unique_ptr<juce::XmlElement> xml;

    if (sizeInBytes <= 0 || readState (data, (size_t) sizeInBytes, xml) != StateCheck::state)
        return false;

    FileText::makeSafe (*xml);
    const RootData restored (juce::ValueTree::fromXml (*xml), nullptr, nullptr);
    rootData.setState (restored);

    if (withWindowLayout)
        rootData.copyWindowLayoutFrom (restored);

    undoManager.clearUndoHistory();
    return true;
}

//==============================================================================
std::optional<juce::String> KelvaraStudioAudioProcessor::getNameForMidiNoteNumber (int note, int) const
{
    if (! juce::isPositiveAndBelow (note, 128))
        return std::nullopt;

    // Names are replaced on the message thread while a host may ask from another thread:
    // the copy is taken under the lock so that a reader never sees a half-written string.
    const juce::SpinLock::ScopedLockType lock (noteNamesLock);
    return midiNoteNames[(size_t) note];
}

void KelvaraStudioAudioProcessor::currentTuningChanged()
{
    requestTunerUpdate();

    // The updater was told before the table was replaced (it listens from an earlier slot) and
    // may already have re-sent the pitch wheels from the old table in a block in between: once
    // more, now that the new one is in use.
    if (! tunerUpdatePending && pitchUpdater != nullptr)
        pitchUpdater->currentTuningChanged();
}

void KelvaraStudioAudioProcessor::requestTunerUpdate()
{
    // A load reports every property and child it copies; rebuilding the table, the names and the
    // publication after each of them grew with the square of the scale's size. Inside a batch the
    // rebuild waits for its end, which comes before the load returns to its caller.
    if (ChangeBatch::isOpen())
        tunerUpdatePending = true;
    else
        updateTuner();
}

void KelvaraStudioAudioProcessor::changeBatchEnded()
{
    if (! tunerUpdatePending)
        return;

    updateTuner();

    // The updater heard of the batch's changes before the table was replaced and may already
    // have re-sent the pitch wheels from an old table in a block in between: once more, now.
    if (pitchUpdater != nullptr)
        pitchUpdater->currentTuningChanged();
}

void KelvaraStudioAudioProcessor::updateTuner()
{
    tunerUpdatePending = false;
    lockedTuner.replaceTuner (std::make_unique<Tuner> (rootData, tunerTextCache));

    replaceNoteNamesIfChanged (computeNoteNames());

    if (mtsEspMasterInstance != nullptr)
        publishTuningToMtsEsp();
}

std::array<juce::String, 128> KelvaraStudioAudioProcessor::computeNoteNames()
{
    std::array<juce::String, 128> names;

    const auto& tuning = *rootData.currentTuning;

    // The texts are read from the nodes: a wrapper per pitch costs more than the names.
    juce::StringArray expressions;

    for (const auto& child : tuning.scale.state)
        if (child.hasType (IDs::Pitch))
            expressions.add (child[IDs::expression].toString());

    const auto numPitches = expressions.size();

    if (numPitches == 0)
        return names;

    // A custom mapping repeats after its keys, not after the scale's pitches.
    int numKeys = 0;

    for (const auto& child : tuning.mapping.state)
        if (child.hasType (IDs::Key))
            ++numKeys;

    const int cycleLength = tuning.mapping.modeEnabled.get() && numKeys > 0 ? numKeys : numPitches;

    const auto scaleIndexes = tuning.getScaleIndexesPerNote (&tunerTextCache);
    const int root = tuning.getRootNoteSnapped();
    const bool whiteKeysOnly = tuning.ignoreBlackKeys.get();
    const int rootWhiteKey = 7 * (root / 12) + whiteKeyIndexOfPitchClass[root % 12];

    int whiteKeyCount = 0;

    for (int note = 0; note < 128; ++note)
    {
        std::optional<int> period;

        if (! whiteKeysOnly)
            period = floorDivide (note - root, cycleLength);
        else if (! isBlackKey (note))
            period = floorDivide (whiteKeyCount++ - rootWhiteKey, cycleLength);

        const auto& index = scaleIndexes[(size_t) note];

        if (period.has_value() && index.has_value() && juce::isPositiveAndBelow (*index, numPitches))
            names[(size_t) note] = juce::String (*period) + " | " + expressions[*index];
    }

    return names;
}

void KelvaraStudioAudioProcessor::replaceNoteNamesIfChanged (const std::array<juce::String, 128>& newNames)
{
    if (newNames == midiNoteNames)
        return;

    for (size_t note = 0; note < newNames.size(); ++note)
    {
        const juce::SpinLock::ScopedLockType lock (noteNamesLock);
        midiNoteNames[note] = newNames[note];
    }

    updateHostDisplay();
}

//==============================================================================
void KelvaraStudioAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != rootData.state)
        return;

    if (property == IDs::synthMode)
    {
        applySynthMode();
        return;
    }

    if (property == IDs::inputMidiMode)
    {
        requestTunerUpdate();
        return;
    }

    // Only the bend range of the current input mode shapes the Tuner (a stored multichannel
    // input reads the MIDI range).
    if (rootData.getInputPitchBendRange (rootData.inputMidiMode.get()).getPropertyID() == property)
        requestTunerUpdate();
}

void KelvaraStudioAudioProcessor::applySynthMode()
{
    const auto mode = rootData.synthMode.get();

    if (instrumentStage != nullptr)
        instrumentStage->selectBranch (mode);

    // The MIDI-effect edition never publishes: its retuner only keeps the played note numbers.
    if (mode != SynthMode::MtsEspMaster || Edition::current().isMidiEffect())
    {
        mtsEspMasterInstance = nullptr;
        return;
    }

    // Already the master (a restored state repeats the value): asking the library now would
    // find ourselves registered and offer to take over from ourselves.
    if (mtsEspMasterInstance != nullptr)
    {
        requestTunerUpdate();
        return;
    }

    auto& library = MtsEspLibrary::getInstance();

    if (library.canRegisterMaster())
    {
        registerAsMtsEspMaster();
        return;
    }

    if (library.hasIpc())
    {
        juce::WeakReference<KelvaraStudioAudioProcessor> weakThis (this);

        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon,
                                            "MTS-ESP",
                                            "An MTS-ESP Master instance already exists. Attempt to reinitialize?",
                                            {}, {}, nullptr,
                                            juce::ModalCallbackFunction::create ([weakThis] (int result)
                                            {
                                                if (weakThis == nullptr)
                                                    return;

                                                if (result != 0)
                                                {
                                                    MtsEspLibrary::getInstance().reinitialize();
                                                    weakThis->registerAsMtsEspMaster();
                                                }
                                                else
                                                {
                                                    weakThis->writeSynthModeBack (SynthMode::None);
                                                }
                                            }));
        return;
    }

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                            "MTS-ESP",
                                            "Cannot create a new MTS-ESP Master instance, one already exists.");
    writeSynthModeBack (SynthMode::RetunedMidi);
}

void KelvaraStudioAudioProcessor::writeSynthModeBack (SynthMode fallback)
{
    // This may run inside an undo or redo, when the undo manager refuses new actions and the
    // write would be lost: it is made from the message loop, if master mode is still refused.
    juce::WeakReference<KelvaraStudioAudioProcessor> weakThis (this);

    juce::MessageManager::callAsync ([weakThis, fallback]
    {
        if (weakThis == nullptr)
            return;

        auto& mode = weakThis->rootData.synthMode;

        if (mode.get() == SynthMode::MtsEspMaster && weakThis->mtsEspMasterInstance == nullptr)
            mode = fallback;
    });
}

void KelvaraStudioAudioProcessor::registerAsMtsEspMaster()
{
    // Resetting first deregisters any previous instance before the new one registers.
    mtsEspMasterInstance = nullptr;
    mtsEspMasterInstance = std::make_unique<MtsEspMasterInstance>();
    requestTunerUpdate();
}

void KelvaraStudioAudioProcessor::publishTuningToMtsEsp()
{
    auto& library = MtsEspLibrary::getInstance();
    library.clearNoteFilter();

    for (int note = 0; note < 128; ++note)
    {
        const auto frequency = lockedTuner.getFrequencyForMidiNote (note, 1, 8192);

        if (frequency.has_value())
            library.setNoteTuning (*frequency, note);
        else
            library.filterNote (true, note, -1);
    }

    library.setScaleName (rootData.currentTuning->scale.title.get());
}
