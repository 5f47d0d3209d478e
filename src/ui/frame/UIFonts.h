#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The program's typefaces, made once from the embedded TrueType files, and the
    fonts the widgets draw with.

    Always reach it through juce::SharedResourcePointer<UIFonts>: all holders share
    one object, which lives as long as the last holder, so the typefaces are
    loaded once however many widgets draw text. A typeface that cannot be loaded
    stays null and the fonts that would use it keep the default typeface.
    Message thread only.
*/
class UIFonts
{
public:
    UIFonts();

    juce::Typeface::Ptr lightTypeface;     // Rubik Light
    juce::Typeface::Ptr regularTypeface;   // Rubik Regular
    juce::Typeface::Ptr mediumTypeface;    // Rubik Medium
    juce::Typeface::Ptr semiBoldTypeface;  // Montserrat SemiBold

    juce::Font regular10;   // tab buttons
    juce::Font regular12;   // popup menus (drawn at 14)
    juce::Font light18;     // the current tuning's name in the menu bar
    juce::Font regular12b;
    juce::Font light13;     // combo boxes, slider text boxes
    juce::Font light16;
    juce::Font light22;     // increment and decrement buttons of number fields
    juce::Font regular13;   // text and toggle buttons
    juce::Font light13b;    // text and toggle buttons whose "Font" property is "light"
    juce::Font light16b;
    juce::Font light16c;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIFonts)
};
