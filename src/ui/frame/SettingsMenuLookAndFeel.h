#pragma once

#include "ui/frame/CustomLookAndFeel.h"

/**
    The look of the settings menu: a lighter rounded panel with white items at a
    larger font height, and separators in the menu's own separator colour.
*/
class SettingsMenuLookAndFeel : public CustomLookAndFeel
{
public:
    SettingsMenuLookAndFeel() = default;

    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    /** The font height of every item of the settings menu. */
    static constexpr int itemFontHeight = 16;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsMenuLookAndFeel)
};
