#pragma once

#include <optional>
#include "ui/views/ParsableLabel.h"

/** The look shared by every validated row, apart from the label's template. */
namespace RowLook
{
    /** Background, border and the tab on the left, filled with the tab colour darkened. */
    void paint (juce::Graphics& g, int width, int height, std::optional<juce::Colour> tabColour);

    /** Where the label goes: 30 pixels are left for the tab and 30 for a button on the right. */
    juce::Rectangle<int> labelBounds (int width, int height);

    /** Transparent backgrounds and outlines, and the look's label text colour. */
    void styleLabel (juce::Label& label);

    /** The same colours given by a look, for a list that holds thousands of rows: setting them
        on every label would cost more than building the label. */
    void styleLook (juce::LookAndFeel& look);
}

/**
    A row of the scale editor: a rounded box with a coloured tab on its left and a
    label that validates what is typed into it (see ParsableLabel). The label opens
    for typing on a single click and commits when it loses the focus. The owner
    decides what an accepted text does and sets the tab colour. Message thread only.
*/
template <typename... Parsers>
class Row : public juce::Component
{
public:
    Row() : Row (ColoursFromLook {})
    {
        RowLook::styleLabel (label);
    }

    /** A row whose label takes its colours from the look of a parent styled by RowLook::styleLook. */
    struct ColoursFromLook {};

    explicit Row (ColoursFromLook)
    {
        label.setEditable (true, false, false);
        addAndMakeVisible (label);
    }

    void paint (juce::Graphics& g) override
    {
        RowLook::paint (g, getWidth(), getHeight(), tabColour);
    }

    void resized() override
    {
        label.setBounds (RowLook::labelBounds (getWidth(), getHeight()));
    }

    ParsableLabel<Parsers...> label;
    std::optional<juce::Colour> tabColour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
};

using PeriodRow = Row<Number, Ratio, Cents, Expression>;
