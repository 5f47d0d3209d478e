/*
 * Paints the settings menu's popup as a rounded panel in the settings-menu background with a thin
 * dark outline. Each item is forced to white text and handed to the base look's font-height
 * routine at itemFontHeight.
 */
#include "ui/frame/SettingsMenuLookAndFeel.h"

#include "ui/frame/UIColours.h"

void SettingsMenuLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                                  const juce::PopupMenu::Options&)
{
    g.setColour (UIColours::settingsMenuBackground);
    // The fill and the half-pixel outline use the same full bounds and 5-pixel corner radius, so
    // the border follows the panel's edge exactly.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
    g.setColour (UIColours::buttonBackgroundBlack);
    g.drawRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f, 0.5f);
}

void SettingsMenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                 bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                                 bool hasSubMenu, const juce::String& text,
                                                 const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                                 const juce::Colour*)
{
    // Whatever colour the menu asks for, its items are white on this panel.
    const auto white = UIColours::textWhite;
    drawPopupMenuItemWithFontHeight (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                     text, shortcutKeyText, icon, &white, itemFontHeight);
}
