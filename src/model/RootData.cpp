#include "model/RootData.h"

#include "editions/Edition.h"
#include "model/ChangeBatch.h"
#include "model/IDs.h"
#include "model/ListenerCalls.h"

#include <utility>

namespace
{
    SynthMode defaultSynthMode()
    {
        // The MIDI-effect edition has no synthesizer of its own to sound.
        return Edition::current().isMidiEffect() ? SynthMode::RetunedMidi : SynthMode::None;
    }

    std::unique_ptr<TypedValue<int>> makeRange (juce::ValueTree& node, const juce::Identifier& id,
                                                juce::UndoManager* undoManager, int defaultRange)
    {
        // A range from a damaged or hand-edited file must not reach the retuning arithmetic:
        // 96 semitones is the most that MIDI and MPE devices accept.
        auto range = std::make_unique<TypedValue<int>> (node, id, undoManager, defaultRange);
        range->limitReadsTo (0, RootData::maxPitchBendRange);
        return range;
    }
}

juce::ValueTree& RootData::sharedTuningGroupsTree()
{
    // Lives until the process ends: the live groups outlast every RootData, so a
    // restored or re-created state finds them as the user left them.
    static juce::ValueTree tree;
    return tree;
}

void RootData::resetSharedTuningGroupsForTesting()
{
    sharedTuningGroupsTree() = juce::ValueTree();
}

RootData::RootData (juce::ValueTree rootNode, juce::UndoManager* undoManagerToUse, const TuningData* initialTuning)
    : TreeWrapperBase (std::move (rootNode), undoManagerToUse),
      windowSize (state, IDs::windowSize, nullptr, { 1100, 600 }),
      browserExpanded (state, IDs::browserExpanded, nullptr, true),
      scaleExpanded (state, IDs::scaleExpanded, nullptr, false),
      radialGraphToolsExpanded (state, IDs::radialGraphToolsExpanded, nullptr, false),
      latticeLegendExpanded (state, IDs::latticeLegendExpanded, nullptr, false),
      midiKeyboardSize (state, IDs::midiKeyboardSize, nullptr, 1),
      currentTab (state, IDs::currentTab, nullptr, 0),
      visibleDatabase (state, IDs::visibleDatabase, nullptr, DatabaseType::Public),
      pluginShown (state, IDs::pluginShown, nullptr, false),
      presetName (state, IDs::presetName, undoManager, {}),
      loadedPlugin (state, IDs::loadedPlugin, undoManager, {}),
      loadedPluginState (state, IDs::loadedPluginState, undoManager, {}),
      loadedPluginFormat (state, IDs::loadedPluginFormat, undoManager, "internal"),
      loadedPluginName (state, IDs::loadedPluginName, undoManager, "Simple Synth"),
      inputMidiMode (state, IDs::inputMidiMode, undoManager, MidiMode::MIDI),
      filterMidiControlMessages (state, IDs::filterMidiControlMessages, undoManager, false),
      mpeZoneIsUpper (state, IDs::mpeZoneIsUpper, undoManager, false),
      mpeNumMemberChannels (state, IDs::mpeNumMemberChannels, undoManager, 15),
      multiChannelStartChannel (state, IDs::multiChannelStartChannel, undoManager, 1),
      multiChannelEndChannel (state, IDs::multiChannelEndChannel, undoManager, 16),
      snapMode (state, IDs::snapMode, undoManager, SnapMode::Off),
      dragAsCents (state, IDs::dragAsCents, undoManager, true),
      showIntervalArc (state, IDs::showIntervalArc, undoManager, false),
      showHarmonics (state, IDs::showHarmonics, undoManager, false),
      numberOfHarmonics (state, IDs::numberOfHarmonics, undoManager, 12),
      edoCount (state, IDs::edoCount, undoManager, 12),
      primeLimit (state, IDs::primeLimit, undoManager, 5),
      synthMode (state, IDs::synthMode, undoManager, defaultSynthMode()),
      whiteKeysOnly (state, IDs::whiteKeysOnly, undoManager, false),
      tuningGroupIndex (state, IDs::tuningGroupIndex, undoManager, -1),
      // Created without undo: undoing must never remove the nodes the wrappers are built on.
      simpleSynth (state.getOrCreateChildWithName (IDs::SimpleSynth, nullptr), undoManager),
      tuning (state.getOrCreateChildWithName (IDs::Tuning, nullptr), undoManager),
      tuningGroups (state.getOrCreateChildWithName (IDs::TuningGroups, nullptr), undoManager, nullptr),
      outputMidiMode (state, IDs::outputMidiMode, undoManager, MidiMode::MPE)
{
    inputPitchBendRanges[MidiMode::MIDI] = makeRange (state, IDs::inputPitchBendRangeMIDI, undoManager, 2);
    inputPitchBendRanges[MidiMode::MPE] = makeRange (state, IDs::inputPitchBendRangeMPE, undoManager, 48);
    outputPitchBendRanges[MidiMode::MIDI] = makeRange (state, IDs::outputPitchBendRangeMIDI, undoManager, 2);
    outputPitchBendRanges[MidiMode::MPE] = makeRange (state, IDs::outputPitchBendRangeMPE, undoManager, 48);
    outputPitchBendRanges[MidiMode::MultiChannel] = makeRange (state, IDs::outputPitchBendRangeMultiChannel, undoManager, 2);

    auto& liveGroupsTree = sharedTuningGroupsTree();

    if (liveGroupsTree.isValid())
    {
        sharedTuningGroups = std::make_unique<TuningGroupsData> (liveGroupsTree, undoManager, nullptr);
    }
    else
    {
        liveGroupsTree = juce::ValueTree (IDs::TuningGroups);
        sharedTuningGroups = std::make_unique<TuningGroupsData> (liveGroupsTree, undoManager, initialTuning);
    }

    if (initialTuning != nullptr)
        tuning.setState (*initialTuning);

    selectCurrentTuning();
    state.addListener (this);
    ChangeBatch::addListener (this);
}

RootData::~RootData()
{
    ChangeBatch::removeListener (this);
    state.removeListener (this);

    if (currentTuning != nullptr)
        currentTuning->tuningListeners.remove (this);
}

//==============================================================================
void RootData::addCurrentTuningListener (CurrentTuningListener* listener)
{
    if (listener != nullptr)
        currentTuningListeners.add (listener);
}

void RootData::removeCurrentTuningListener (CurrentTuningListener* listener)
{
    if (listener != nullptr)
        currentTuningListeners.remove (listener);
}

void RootData::tuningChanged()
{
    // A load reports every property and pitch it copies; the views would each rebuild that often.
    if (ChangeBatch::isOpen())
        changeHeldBack = true;
    else
        notifyChanged();
}

void RootData::tuningLoaded()
{
    if (ChangeBatch::isOpen())
        loadHeldBack = true;
    else
        notifyLoaded();
}

void RootData::changeBatchEnded()
{
    // Cleared first: a listener may start (and end) a batch of its own while it is told.
    const auto changed = std::exchange (changeHeldBack, false);
    const auto loaded = std::exchange (loadHeldBack, false);

    if (changed)
        notifyChanged();

    if (loaded)
        notifyLoaded();
}

void RootData::notifyChanged()
{
    callInRegistrationOrder (currentTuningListeners, [] (CurrentTuningListener& l) { l.currentTuningChanged(); });
}

void RootData::notifyLoaded()
{
    callInRegistrationOrder (currentTuningListeners, [] (CurrentTuningListener& l) { l.currentTuningLoaded(); });
}

void RootData::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (node == state && property == IDs::tuningGroupIndex)
        selectCurrentTuning();
}

TuningData& RootData::getTuningForGroupIndex (int groupIndex)
{
    if (groupIndex == -1)
        return tuning;

    return *sharedTuningGroups->tunings[(size_t) juce::jlimit (0, TuningGroupsData::numGroups - 1, groupIndex)];
}

void RootData::selectCurrentTuning()
{
    if (currentTuning != nullptr)
        currentTuning->tuningListeners.remove (this);

    currentTuning = &getTuningForGroupIndex (tuningGroupIndex.get());
    currentTuning->tuningListeners.add (this);

    tuningChanged();
    tuningLoaded();
}

//==============================================================================
void RootData::setOutputMidiMode (MidiMode mode)
{
    outputMidiMode.setValue (mode, nullptr);
}

MidiMode RootData::getOutputMidiMode() const
{
    if (inputMidiMode.get() == MidiMode::MPE)
        return MidiMode::MPE;

    return outputMidiMode.get();
}

TypedValue<int>& RootData::getInputPitchBendRange (MidiMode mode)
{
    // Input is read as MIDI or MPE only; a stored multichannel input mode (2, from a restored
    // state) is read as plain MIDI, so it uses that mode's range.
    const auto entry = inputPitchBendRanges.find (mode);
    return entry != inputPitchBendRanges.end() ? *entry->second : *inputPitchBendRanges.at (MidiMode::MIDI);
}

TypedValue<int>& RootData::getOutputPitchBendRange (MidiMode mode)
{
    const auto entry = outputPitchBendRanges.find (mode);
    return entry != outputPitchBendRanges.end() ? *entry->second : *outputPitchBendRanges.at (MidiMode::MIDI);
}

//==============================================================================
void RootData::setState (const RootData& other)
{
    if (&other == this)
        return;

    const juce::MessageManagerLock lock;
    const ChangeBatch batch;   // what derives from the state is rebuilt once, at the end

    copyRootPropertiesFrom (other);
    simpleSynth.setState (other.simpleSynth);
    copyTuningsFrom (other);

    // Last, so that the tree listeners that derive the output routing see the
    // input mode and ranges of the restored state already in place.
    outputMidiMode = other.outputMidiMode.get();
}

void RootData::copyWindowLayoutFrom (const RootData& other)
{
    latticeLegendExpanded = other.latticeLegendExpanded.get();
    midiKeyboardSize = other.midiKeyboardSize.get();
}

void RootData::copyRootPropertiesFrom (const RootData& other)
{
    // latticeLegendExpanded and midiKeyboardSize are deliberately kept: they
    // describe this window, not the restored state.
    windowSize = other.windowSize.get();
    browserExpanded = other.browserExpanded.get();
    scaleExpanded = other.scaleExpanded.get();
    radialGraphToolsExpanded = other.radialGraphToolsExpanded.get();
    currentTab = other.currentTab.get();
    visibleDatabase = other.visibleDatabase.get();
    pluginShown = other.pluginShown.get();
    presetName = other.presetName.get();

    copyLoadedPluginFrom (other);
    loadedPluginFormat = other.loadedPluginFormat.get();
    loadedPluginName = other.loadedPluginName.get();
    inputMidiMode = other.inputMidiMode.get();
    filterMidiControlMessages = other.filterMidiControlMessages.get();

    for (auto& [mode, range] : inputPitchBendRanges)
        if (const auto source = other.inputPitchBendRanges.find (mode); source != other.inputPitchBendRanges.end())
            *range = source->second->get();

    for (auto& [mode, range] : outputPitchBendRanges)
        if (const auto source = other.outputPitchBendRanges.find (mode); source != other.outputPitchBendRanges.end())
            *range = source->second->get();

    mpeZoneIsUpper = other.mpeZoneIsUpper.get();
    mpeNumMemberChannels = other.mpeNumMemberChannels.get();
    multiChannelStartChannel = other.multiChannelStartChannel.get();
    multiChannelEndChannel = other.multiChannelEndChannel.get();
    snapMode = other.snapMode.get();
    dragAsCents = other.dragAsCents.get();
    showIntervalArc = other.showIntervalArc.get();
    showHarmonics = other.showHarmonics.get();
    numberOfHarmonics = other.numberOfHarmonics.get();
    edoCount = other.edoCount.get();
    primeLimit = other.primeLimit.get();
    synthMode = other.synthMode.get();
    whiteKeysOnly = other.whiteKeysOnly.get();

    // A changed index re-selects the current tuning here, before the tunings are
    // copied, so the listeners of the new current tuning see the copy as a load.
    tuningGroupIndex = other.tuningGroupIndex.get();
}

void RootData::copyLoadedPluginFrom (const RootData& other)
{
    // The same plug-in must still be loaded again (its saved state may differ), so
    // an unchanged identifier is announced as if it had changed.
    if (other.loadedPlugin.get() == loadedPlugin.get())
        state.sendPropertyChangeMessage (IDs::loadedPlugin);
    else
        loadedPlugin = other.loadedPlugin.get();

    // Its state too, so that the host takes the restored state even where it is unchanged
    // (the running instance may have moved on from it).
    if (other.loadedPluginState.get() == loadedPluginState.get())
        state.sendPropertyChangeMessage (IDs::loadedPluginState);
    else
        loadedPluginState = other.loadedPluginState.get();
}

void RootData::copyTuningsFrom (const RootData& other)
{
    tuning.setState (other.tuning);

    for (size_t i = 0; i < tuningGroups.tunings.size(); ++i)
        tuningGroups.tunings[i]->setState (*other.tuningGroups.tunings[i]);

    for (size_t i = 0; i < sharedTuningGroups->tunings.size(); ++i)
        sharedTuningGroups->tunings[i]->setState (*other.tuningGroups.tunings[i]);
}

SynthMode RootData::getEffectiveSynthMode() const
{
    if (Edition::current().isMidiEffect())
        return SynthMode::RetunedMidi;

    return synthMode.get();
}
