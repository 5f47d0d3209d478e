/*
 * Checks that every identifier in IDs turns into exactly its own name and that no two share a
 * text. It pairs each of the 77 listed identifiers with a literal written out by hand, so a
 * renamed constant or a duplicated string shows up as a named failure rather than as a file that
 * silently reads or writes the wrong element or attribute.
 */
#include "model/IDs.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

// The identifiers' texts are the element and attribute names of every saved file, so each must be
// exactly its own name and no two may share a text.
TEST (IDs, EveryIdentifierIsNamedByItsOwnText)
{
    // Each row holds the identifier by reference next to the literal it must equal, so the table
    // adds no second source of the text.
    struct Case { const juce::Identifier& id; const char* text; };
    const Case cases[] = {
        { IDs::Data, "Data" }, { IDs::Tuning, "Tuning" }, { IDs::TuningGroups, "TuningGroups" },
        { IDs::Scale, "Scale" }, { IDs::Pitch, "Pitch" }, { IDs::Mapping, "Mapping" },
        { IDs::Key, "Key" }, { IDs::SimpleSynth, "SimpleSynth" }, { IDs::UserTunings, "UserTunings" },
        { IDs::PublicTunings, "PublicTunings" }, { IDs::windowSize, "windowSize" }, { IDs::browserExpanded, "browserExpanded" },
        { IDs::scaleExpanded, "scaleExpanded" }, { IDs::radialGraphToolsExpanded, "radialGraphToolsExpanded" }, { IDs::latticeLegendExpanded, "latticeLegendExpanded" },
        { IDs::midiKeyboardSize, "midiKeyboardSize" }, { IDs::currentTab, "currentTab" }, { IDs::visibleDatabase, "visibleDatabase" },
        { IDs::pluginShown, "pluginShown" }, { IDs::presetName, "presetName" }, { IDs::loadedPlugin, "loadedPlugin" },
        { IDs::loadedPluginState, "loadedPluginState" }, { IDs::loadedPluginFormat, "loadedPluginFormat" }, { IDs::loadedPluginName, "loadedPluginName" },
        { IDs::pluginLoaded, "pluginLoaded" }, { IDs::inputMidiMode, "inputMidiMode" }, { IDs::filterMidiControlMessages, "filterMidiControlMessages" },
        { IDs::outputMidiMode, "outputMidiMode" }, { IDs::inputPitchBendRangeMIDI, "inputPitchBendRangeMIDI" }, { IDs::inputPitchBendRangeMPE, "inputPitchBendRangeMPE" },
        { IDs::outputPitchBendRangeMIDI, "outputPitchBendRangeMIDI" }, { IDs::outputPitchBendRangeMPE, "outputPitchBendRangeMPE" }, { IDs::outputPitchBendRangeMultiChannel, "outputPitchBendRangeMultiChannel" },
        { IDs::midiInputMode, "midiInputMode" }, { IDs::mpeZoneIsUpper, "mpeZoneIsUpper" }, { IDs::mpeNumMemberChannels, "mpeNumMemberChannels" },
        { IDs::multiChannelStartChannel, "multiChannelStartChannel" }, { IDs::multiChannelEndChannel, "multiChannelEndChannel" }, { IDs::snapMode, "snapMode" },
        { IDs::dragAsCents, "dragAsCents" }, { IDs::showIntervalArc, "showIntervalArc" }, { IDs::showHarmonics, "showHarmonics" },
        { IDs::numberOfHarmonics, "numberOfHarmonics" }, { IDs::edoCount, "edoCount" }, { IDs::primeLimit, "primeLimit" },
        { IDs::synthMode, "synthMode" }, { IDs::whiteKeysOnly, "whiteKeysOnly" }, { IDs::tuningGroupIndex, "tuningGroupIndex" },
        { IDs::rootFrequency, "rootFrequency" }, { IDs::rootFreqLearning, "rootFreqLearning" }, { IDs::ignoreBlackKeys, "ignoreBlackKeys" },
        { IDs::centsMode, "centsMode" }, { IDs::expression, "expression" }, { IDs::dirty, "dirty" },
        { IDs::rootNote, "rootNote" }, { IDs::rootNoteLearning, "rootNoteLearning" }, { IDs::modeEnabled, "modeEnabled" },
        { IDs::name, "name" }, { IDs::pitchUuid, "pitchUuid" }, { IDs::database, "database" },
        { IDs::id, "id" }, { IDs::uuid, "uuid" }, { IDs::title, "title" },
        { IDs::shortTitle, "shortTitle" }, { IDs::description, "description" }, { IDs::author, "author" },
        { IDs::period, "period" }, { IDs::volume, "volume" }, { IDs::attack, "attack" },
        { IDs::decay, "decay" }, { IDs::sustain, "sustain" }, { IDs::release, "release" },
        { IDs::shape, "shape" }, { IDs::tone, "tone" }, { IDs::delayTime, "delayTime" },
        { IDs::feedback, "feedback" }, { IDs::delaySend, "delaySend" },
    };

    // Pins the table at 77 rows, so adding or removing a row shows up here and the count has to be
    // changed on purpose.
    ASSERT_EQ (std::size (cases), 77u);
    std::set<juce::String> texts;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Catches a constant whose text has drifted from the name it is declared under.
        EXPECT_EQ (c.id.toString(), juce::String (c.text));
        // insert reports false in second when the text is already in the set, so any two
        // identifiers with the same text fail here, and SCOPED_TRACE names the later one.
        EXPECT_TRUE (texts.insert (c.id.toString()).second);
    }
}
