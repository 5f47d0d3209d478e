/*
 * Declares the identifiers under which the state tree's nodes and properties are looked up and
 * stored; each is an inline variable, so every file that includes this header shares one object
 * rather than holding its own.
 */
#pragma once

#include <juce_core/juce_core.h>

/*
    The vocabulary of the state tree: node types and property names.

    Each identifier's text is its own name, and these texts are the element and
    attribute names of every saved form of the tree (state blobs, tuning files,
    user-tunings files, the embedded tuning collections): never rename one.

    pluginLoaded, midiInputMode and centsMode are reserved: no node uses them, but
    older files may still carry them.
*/
namespace IDs
{
    /* juce::Identifier keeps its text in a shared pool, so two Identifiers of the same text
       compare equal by pointer, and a property lookup by one of these compares no characters. */
    inline const juce::Identifier Data { "Data" };
    /* These are built at startup like any namespace-scope object with a constructor. A static
       initialiser in another source file that reads one may run before it is built, since C++
       leaves that order unspecified. */
    inline const juce::Identifier Tuning { "Tuning" };
    inline const juce::Identifier TuningGroups { "TuningGroups" };
    inline const juce::Identifier Scale { "Scale" };
    /* Matching is by exact text, case included: Pitch and pitchUuid, or Scale and scaleExpanded,
       are unrelated names. */
    inline const juce::Identifier Pitch { "Pitch" };
    inline const juce::Identifier Mapping { "Mapping" };
    inline const juce::Identifier Key { "Key" };
    inline const juce::Identifier SimpleSynth { "SimpleSynth" };
    inline const juce::Identifier UserTunings { "UserTunings" };
    inline const juce::Identifier PublicTunings { "PublicTunings" };
    /* Every text is plain ASCII letters, which keeps it a valid XML element or attribute name in
       the saved forms. */
    inline const juce::Identifier windowSize { "windowSize" };
    inline const juce::Identifier browserExpanded { "browserExpanded" };
    inline const juce::Identifier scaleExpanded { "scaleExpanded" };
    inline const juce::Identifier radialGraphToolsExpanded { "radialGraphToolsExpanded" };
    inline const juce::Identifier latticeLegendExpanded { "latticeLegendExpanded" };
    inline const juce::Identifier midiKeyboardSize { "midiKeyboardSize" };
    inline const juce::Identifier currentTab { "currentTab" };
    inline const juce::Identifier visibleDatabase { "visibleDatabase" };
    inline const juce::Identifier pluginShown { "pluginShown" };
    inline const juce::Identifier presetName { "presetName" };
    inline const juce::Identifier loadedPlugin { "loadedPlugin" };
    inline const juce::Identifier loadedPluginState { "loadedPluginState" };
    inline const juce::Identifier loadedPluginFormat { "loadedPluginFormat" };
    inline const juce::Identifier loadedPluginName { "loadedPluginName" };
    /* A value stored under pluginLoaded is never found through loadedPlugin, since lookups compare
       the whole text. */
    inline const juce::Identifier pluginLoaded { "pluginLoaded" };
    inline const juce::Identifier inputMidiMode { "inputMidiMode" };
    inline const juce::Identifier filterMidiControlMessages { "filterMidiControlMessages" };
    inline const juce::Identifier outputMidiMode { "outputMidiMode" };
    inline const juce::Identifier inputPitchBendRangeMIDI { "inputPitchBendRangeMIDI" };
    inline const juce::Identifier inputPitchBendRangeMPE { "inputPitchBendRangeMPE" };
    inline const juce::Identifier outputPitchBendRangeMIDI { "outputPitchBendRangeMIDI" };
    inline const juce::Identifier outputPitchBendRangeMPE { "outputPitchBendRangeMPE" };
    inline const juce::Identifier outputPitchBendRangeMultiChannel { "outputPitchBendRangeMultiChannel" };
    /* Holds the same words as inputMidiMode in another order; the texts differ, so an older file's
       midiInputMode value is not read as inputMidiMode. */
    inline const juce::Identifier midiInputMode { "midiInputMode" };
    inline const juce::Identifier mpeZoneIsUpper { "mpeZoneIsUpper" };
    inline const juce::Identifier mpeNumMemberChannels { "mpeNumMemberChannels" };
    inline const juce::Identifier multiChannelStartChannel { "multiChannelStartChannel" };
    inline const juce::Identifier multiChannelEndChannel { "multiChannelEndChannel" };
    inline const juce::Identifier snapMode { "snapMode" };
    inline const juce::Identifier dragAsCents { "dragAsCents" };
    inline const juce::Identifier showIntervalArc { "showIntervalArc" };
    inline const juce::Identifier showHarmonics { "showHarmonics" };
    inline const juce::Identifier numberOfHarmonics { "numberOfHarmonics" };
    inline const juce::Identifier edoCount { "edoCount" };
    inline const juce::Identifier primeLimit { "primeLimit" };
    inline const juce::Identifier synthMode { "synthMode" };
    inline const juce::Identifier whiteKeysOnly { "whiteKeysOnly" };
    inline const juce::Identifier tuningGroupIndex { "tuningGroupIndex" };
    inline const juce::Identifier rootFrequency { "rootFrequency" };
    inline const juce::Identifier rootFreqLearning { "rootFreqLearning" };
    inline const juce::Identifier ignoreBlackKeys { "ignoreBlackKeys" };
    /* dragAsCents is a separate name and does not pick up a value stored under this one. */
    inline const juce::Identifier centsMode { "centsMode" };
    inline const juce::Identifier expression { "expression" };
    inline const juce::Identifier dirty { "dirty" };
    inline const juce::Identifier rootNote { "rootNote" };
    inline const juce::Identifier rootNoteLearning { "rootNoteLearning" };
    inline const juce::Identifier modeEnabled { "modeEnabled" };
    inline const juce::Identifier name { "name" };
    inline const juce::Identifier pitchUuid { "pitchUuid" };
    inline const juce::Identifier database { "database" };
    inline const juce::Identifier id { "id" };
    /* uuid and pitchUuid are distinct property names; a value under one is not seen through the
       other. */
    inline const juce::Identifier uuid { "uuid" };
    inline const juce::Identifier title { "title" };
    inline const juce::Identifier shortTitle { "shortTitle" };
    inline const juce::Identifier description { "description" };
    inline const juce::Identifier author { "author" };
    inline const juce::Identifier period { "period" };
    inline const juce::Identifier volume { "volume" };
    inline const juce::Identifier attack { "attack" };
    inline const juce::Identifier decay { "decay" };
    inline const juce::Identifier sustain { "sustain" };
    inline const juce::Identifier release { "release" };
    inline const juce::Identifier shape { "shape" };
    inline const juce::Identifier tone { "tone" };
    inline const juce::Identifier delayTime { "delayTime" };
    inline const juce::Identifier feedback { "feedback" };
    inline const juce::Identifier delaySend { "delaySend" };
}
