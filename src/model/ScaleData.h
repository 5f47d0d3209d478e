#pragma once

#include "model/PitchData.h"

#include <memory>
#include <vector>

/**
    Wrapper of a "Scale" node: the scale's metadata, its period text and its pitches, which are
    the node's "Pitch" children in the order the user arranged them (children of other types are
    ignored by the lists, but copied by setState).

    Every read goes to the tree; the wrapper keeps no state of its own. Message thread only.
*/
class ScaleData : public TreeWrapperBase
{
public:
    /** Wraps the node; creates nothing in the tree. */
    ScaleData (juce::ValueTree scaleNode, juce::UndoManager* undoManagerToUse);
    ~ScaleData() override = default;

    /** Makes this scale a copy of the other one: its seven properties (as the other reads them,
        defaults included) and deep copies of all its children, through this scale's undo manager.
        The id travels with the content through undo and redo, so a save after an undo writes to
        the row the shown content came from. */
    void setState (const ScaleData& other);

    /** Appends a new "Pitch" node with a fresh uuid and an empty text (one undoable step) and
        returns its wrapper. The argument is not used: callers may pass an index or nothing. */
    std::shared_ptr<PitchData> addEmptyPitch (int unused = 0);

    /** One new wrapper per "Pitch" child, in tree order or, when sorted, ascending by value.
        Pitches of equal value keep their tree order; pitches whose value is no usable ratio
        (NaN, infinite, 0 or below) go last. Reading adds no undo step and changes nothing. */
    std::vector<std::shared_ptr<PitchData>> getPitches (bool sorted) const;

    /** The value of every pitch in tree order, as PitchData::getValue gives it, read straight
        from the nodes without a wrapper per pitch. */
    std::vector<double> getPitchValues() const;

    /** The positions (in tree order) of pitches with these values, ascending by value as
        getPitches (true) lists them: values without a usable ratio last, equal values in tree
        order. */
    static std::vector<int> getOrderByValue (const std::vector<double>& values);

    /** Puts the values themselves in that order (what getOrderByValue lists, value by value). */
    static void sortByValue (std::vector<double>& values);

    /** Each pitch's place within the period, ln(value) / ln(period): 0 for the unison, 1 for the
        period, 0 where that is not finite; empty when the period ratio is not above 1. */
    std::vector<float> getNormalisedPitchValues (bool sorted) const;

    /** One display colour per normalised value: the value as hue; grey for a pitch that no key
        plays while the tuning's custom mapping is on. */
    std::vector<juce::Colour> getPitchColours (bool sorted, bool dim) const;

    /** The frequency ratio of the period, read as every part reads it: a missing or blank period
        text stands for the default period (see PitchData::getPeriodOfSteps). */
    double getPeriodRatio() const;

    /** The text of a Scala scale file for this scale; its first line is "! " and the name. */
    juce::String toScalaSCLFile (const juce::String& name) const;

    /** A new scale on a detached "Scale" tree without undo manager, read from Scala text; null
        when the text is not a valid Scala scale. */
    static std::unique_ptr<ScaleData> fromScalaSCLFile (const juce::String& text, const juce::String& title);

    /** As above; when the text is not a valid Scala scale, error says why (the reader's reason). */
    static std::unique_ptr<ScaleData> fromScalaSCLFile (const juce::String& text, const juce::String& title,
                                                        juce::String& error);

    TypedValue<DatabaseType> database;
    TypedValue<juce::String> id;
    TypedValue<juce::String> title;
    TypedValue<juce::String> shortTitle;
    TypedValue<juce::String> description;
    TypedValue<juce::String> author;
    TypedValue<juce::String> period;

    /** The period text that a scale node without a "period" property stands for. */
    static constexpr const char* defaultPeriod = "2/1";
};
