/*
 * Gives the program's widgets one dark look: the constructor registers the colour scheme and
 * default typeface, and the overrides redraw buttons, toggles, alert windows, popup menus, labels,
 * window title bars and plug-in editor frames. Most drawing reads fixed UIColours, while some asks
 * the component through findColour, so a colour a component sets for itself still wins. Alert
 * windows are built by the base look, then made non-opaque and have their buttons laid out again.
 * Menu items pass through drawPopupMenuItem, which picks a font height, into
 * drawPopupMenuItemWithFontHeight. paintEditorWrapper centres the title in the area getTitleArea
 * leaves between the logo and the buttons.
 */
#include "ui/frame/CustomLookAndFeel.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include "BinaryData.h"
#include "ui/frame/FontHelper.h"
#include "ui/frame/Icons.h"
#include "ui/frame/UIColours.h"

// Colours registered here are what findColour returns for any component drawn with this look,
// unless the component sets its own.
CustomLookAndFeel::CustomLookAndFeel()
{
    // Fully transparent, used to hide outlines and backgrounds that would otherwise show.
    const auto transparent = juce::Colour (0x00000000);

    setColour (juce::Label::textColourId, UIColours::textLightGrey);
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour::fromString ("#ff546077"));
    setColour (juce::TooltipWindow::textColourId, juce::Colours::white);
    setColour (juce::BubbleComponent::backgroundColourId, UIColours::buttonBackgroundLightGrey);
    setColour (juce::CaretComponent::caretColourId, UIColours::textGrey);
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::black);
    setColour (juce::ComboBox::arrowColourId, UIColours::blue);
    // drawButtonBackground strokes every non-alert button with this outline colour, so transparent
    // here means buttons show no outline unless they set one themselves.
    setColour (juce::ComboBox::outlineColourId, transparent);
    setColour (juce::ComboBox::textColourId, UIColours::textLightGrey);
    setColour (juce::ListBox::backgroundColourId, transparent);
    setColour (juce::ListBox::outlineColourId, UIColours::rowBorder);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::black);
    setColour (juce::PopupMenu::textColourId, UIColours::textLightGrey);
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Slider::textBoxBackgroundColourId, UIColours::menuBarBackground);
    setColour (juce::Slider::textBoxTextColourId, UIColours::textBlue);
    setColour (juce::Slider::backgroundColourId, UIColours::mainBackground);
    setColour (juce::Slider::thumbColourId, UIColours::blue);
    setColour (juce::TableHeaderComponent::textColourId, UIColours::textBlue);
    setColour (juce::TableHeaderComponent::backgroundColourId, UIColours::sectionHeaderBackground);
    setColour (juce::TextButton::buttonColourId, UIColours::buttonBackgroundLightGrey);
    setColour (juce::TextButton::buttonOnColourId, UIColours::blue);
    setColour (juce::TextEditor::backgroundColourId, UIColours::rowBackground);
    setColour (juce::TextEditor::textColourId, UIColours::textLightGrey);
    setColour (juce::ToggleButton::textColourId, UIColours::textBlue);
    setColour (juce::ScrollBar::thumbColourId, UIColours::scrollbar);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, UIColours::blue);
    // Hovered and pressed keys get the same overlay, so hovering a key looks the same as playing
    // it.
    setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, UIColours::buttonBackgroundLightGrey);
    setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, UIColours::buttonBackgroundLightGrey);

    // Fonts that name no typeface are drawn in Rubik Regular wherever this look
    // (or one derived from it) draws; without it the system's sans-serif stays.
    if (fonts->regularTypeface != nullptr)
        setDefaultSansSerifTypeface (fonts->regularTypeface);
}

//==============================================================================
void CustomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    constexpr float cornerSize = 5.0f;
    // Inset by half a pixel so that the 1-pixel outline stroke, centred on the edge, stays inside
    // the button's bounds.
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);

    // Alert windows keep one button look whatever colour their buttons were given.
    if (dynamic_cast<juce::AlertWindow*> (button.getParentComponent()) != nullptr)
    {
        g.setColour (UIColours::alertWindowButtonBackgroundBlue);
        g.fillRoundedRectangle (bounds, cornerSize);
        g.setColour (UIColours::buttonBackgroundBlack);
        g.drawRoundedRectangle (bounds, cornerSize, 1.0f);
        return;
    }

    // Saturation drops to 90% when neither the button nor any child has keyboard focus, and a
    // disabled button draws at half its alpha.
    auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.0f : 0.9f)
                                  .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Pressed wins over hovered: the colour moves 20% toward its contrasting colour when down,
    // only 5% when merely highlighted.
    if (shouldDrawButtonAsDown)
        colour = colour.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.contrasting (0.05f);

    const bool left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

    if (left || right || top || bottom)
    {
        juce::Path path;
        // A corner is rounded only when neither of its two edges is connected; for example, a
        // button connected on the left only gets square top-left and bottom-left corners and keeps
        // its right corners round.
        path.addRoundedRectangle (0.5f, 0.5f, (float) button.getWidth() - 1.0f, (float) button.getHeight() - 1.0f,
                                  cornerSize, cornerSize,
                                  ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
        g.setColour (colour);
        g.fillPath (path);
        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.strokePath (path, juce::PathStrokeType (1.0f));
        return;
    }

    // An unconnected button gets a plain rounded rectangle with the same fill and outline.
    g.setColour (colour);
    g.fillRoundedRectangle (bounds, cornerSize);
    g.setColour (button.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (bounds, cornerSize, 1.0f);
}

juce::Font CustomLookAndFeel::getButtonFont (juce::Button& button) const
{
    // A button opts into the light font by holding a "Font" property with the string "light"; no
    // property, a non-string or any other text gives the regular 13 font.
    const auto* fontProperty = button.getProperties().getVarPointer ("Font");
    const bool light = fontProperty != nullptr && fontProperty->isString() && fontProperty->toString() == "light";
    return light ? fonts->light13b : fonts->regular13;
}

juce::Font CustomLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    // The height JUCE passes is ignored, so text buttons keep the same font whatever their size.
    return getButtonFont (button);
}

void CustomLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The font follows the button height but is capped at 15: a 16-pixel button gets 12, a
    // 30-pixel one gets 15 (22.5 capped), and the tick box is 10% wider than the font, 13.2 for
    // the 16-pixel case.
    const auto fontSize = juce::jmin (0.75f * (float) button.getHeight(), 15.0f);
    const auto tickWidth = 1.1f * fontSize;

    // The tick sits right at the left edge so toggles line up with labels above them.
    drawTickBox (g, button, 0.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (getButtonFont (button).withHeight (fontSize));

    // Only the text dims when disabled; drawTickBox ignores the enabled, highlighted and down
    // flags.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // The text starts 10 pixels right of the tick box, at x 23 for a tick width of 13.2. It keeps
    // 2 pixels free at the right and its width drops to 0 once fewer than 3 pixels remain, so it
    // never goes negative.
    const int left = juce::roundToInt (tickWidth) + 10;
    const int width = button.getWidth() - left >= 3 ? button.getWidth() - left - 2 : 0;

    g.drawFittedText (button.getButtonText(), left, 0, width, button.getHeight(),
                      juce::Justification::centredLeft, 10, 0.0f);
}

void CustomLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                     bool ticked, bool, bool, bool)
{
    // The tick box is drawn as a round dot, inset 2 pixels; a ticked one gets a filled circle a
    // further 2.5 pixels in.
    const auto box = juce::Rectangle<float> (x, y, w, h).reduced (2.0f);

    g.setColour (UIColours::menuBarBackground);
    g.fillEllipse (box);
    g.setColour (UIColours::toggleBorder);
    g.drawEllipse (box, 1.0f);

    if (ticked)
    {
        g.setColour (UIColours::toggleFill);
        g.fillEllipse (box.reduced (2.5f));
    }
}

//==============================================================================
juce::AlertWindow* CustomLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                         const juce::String& button1, const juce::String& button2,
                                                         const juce::String& button3, juce::MessageBoxIconType iconType,
                                                         int numButtons, juce::Component* associatedComponent)
{
    // The base window supplies the text, the buttons and the size; only opacity and button
    // placement change afterwards.
    auto* window = juce::LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3,
                                                            iconType, numButtons, associatedComponent);
    // Not opaque, so the rounded corners drawn by drawAlertBox show what lies behind.
    window->setOpaque (false);
    // Runs after the window has its final size, because the layout reads its width and height.
    layOutAlertWindowButtons (*window);
    return window;
}

void CustomLookAndFeel::layOutAlertWindowButtons (juce::AlertWindow& window)
{
    // The window brings its buttons to the front in the order they were added,
    // so its children hold them in the order of the message box's texts.
    juce::Array<juce::TextButton*> buttons;

    // Only text buttons are moved; other children stay where the base look put them.
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.add (button);

    // A box without buttons keeps its layout, and count below is then at least 1, so the divisions
    // are safe.
    if (buttons.isEmpty())
        return;

    const int w = window.getWidth(), h = window.getHeight();
    const int count = buttons.size();

    // One button: a third of the window wide, centred near the bottom. Several
    // buttons: side by side in one centred row with the same gaps, each at most a
    // third of the window wide, so none lies on top of another.
    constexpr int gap = 10, sideMargin = 20;
    const int available = w - 2 * sideMargin - (count - 1) * gap;
    // Example: a 400-pixel window with 3 buttons has available = 400 - 40 - 20 = 340, so each
    // button is min(133, 113) = 113 wide, the row 3·113 + 20 = 359 wide, starting at x (400 - 359)
    // / 2 = 20. A single button is w/3 wide at x w/3, so it is centred.
    const int buttonWidth = count == 1 ? w / 3 : juce::jmax (0, juce::jmin (w / 3, available / count));
    const int rowWidth = count * buttonWidth + (count - 1) * gap;
    int x = count == 1 ? w / 3 : (w - rowWidth) / 2;

    for (auto* button : buttons)
    {
        // Every button is 27 pixels tall, its top 51 pixels above the window's bottom, which
        // leaves it 24 pixels clear of the edge.
        button->setBounds (x, h - 51, buttonWidth, 27);
        x += buttonWidth + gap;
    }
}

void CustomLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                      const juce::Rectangle<int>& textArea, juce::TextLayout& layout)
{
    g.setColour (UIColours::sectionHeaderBackground);
    // The rounded fill covers the whole window with 11-pixel corners; createAlertWindow made the
    // window non-opaque so the corners show what lies behind.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) alert.getWidth(), (float) alert.getHeight(), 11.0f);

    // The icon sits in a 20-pixel circle at (20, 20). A warning draws an exclamation mark from two
    // white rectangles, and every other icon type gets a green circle with a tick.
    const juce::Rectangle<float> iconCircle (20.0f, 20.0f, 20.0f, 20.0f);

    if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
    {
        g.setColour (UIColours::warningIconBackgroundRed);
        g.fillEllipse (iconCircle);
        g.setColour (UIColours::buttonBackgroundBlack);
        g.drawEllipse (iconCircle, 1.0f);
        g.setColour (UIColours::textWhite);
        g.fillRect (28, 24, 2, 8);
        g.fillRect (28, 34, 2, 2);
    }
    else
    {
        g.setColour (UIColours::confirmationIconBackgroundGreen);
        g.fillEllipse (iconCircle);
        g.setColour (UIColours::buttonBackgroundBlack);
        g.drawEllipse (iconCircle, 1.0f);

        juce::Path tick;
        tick.startNewSubPath (25.0f, 30.0f);
        tick.lineTo (29.0f, 34.0f);
        tick.lineTo (35.0f, 27.0f);
        g.setColour (UIColours::textWhite);
        g.strokePath (tick, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // An empty layout has no title line to split off.
    if (layout.getNumLines() == 0)
        return;

    // The window puts its title on the first line; it moves right, clear of the
    // icon, while the message lines keep their places.
    juce::TextLayout titleLayout, messageLayout;
    // The first line goes into its own layout so it can be drawn 40 pixels right of the text area,
    // past the icon circle that ends at x 40. The remaining lines move only 10 pixels right, and
    // both move 10 pixels down.
    titleLayout.addLine (std::make_unique<juce::TextLayout::Line> (layout.getLine (0)));

    for (int i = 1; i < layout.getNumLines(); ++i)
        messageLayout.addLine (std::make_unique<juce::TextLayout::Line> (layout.getLine (i)));

    titleLayout.draw (g, textArea.toFloat().translated (40.0f, 10.0f));
    messageLayout.draw (g, textArea.toFloat().translated (10.0f, 10.0f));
}

//==============================================================================
void CustomLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                            const juce::PopupMenu::Options&)
{
    // A rounded panel with a thin dark edge; preparePopupMenuWindow makes the window non-opaque so
    // the area outside the corners stays see-through.
    g.setColour (UIColours::popupBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
    g.setColour (UIColours::buttonBackgroundBlack);
    g.drawRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f, 0.5f);
}

void CustomLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                           bool hasSubMenu, const juce::String& text,
                                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                           const juce::Colour* textColour)
{
    // The 14-pixel menu font is capped so it fits the item: a 20-pixel item keeps 14 (20/1.3 ≈
    // 15.4), while an 18-pixel one gets 13 (13.8 truncated).
    const auto fontHeight = (int) juce::jmin ((double) area.getHeight() / 1.3, (double) getPopupMenuFont().getHeight());
    drawPopupMenuItemWithFontHeight (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                     text, shortcutKeyText, icon, textColour, fontHeight);
}

juce::Path CustomLookAndFeel::createTickMark (juce::Rectangle<float> area)
{
    // A three-point tick that fills the given square: from the left edge at 55% of the height,
    // down to 38% across and 10% above the bottom, then up to the right edge 10% below the top.
    juce::Path tick;
    tick.startNewSubPath (area.getX(), area.getY() + area.getHeight() * 0.55f);
    tick.lineTo (area.getX() + area.getWidth() * 0.38f, area.getBottom() - area.getHeight() * 0.1f);
    tick.lineTo (area.getRight(), area.getY() + area.getHeight() * 0.1f);
    return tick;
}

void CustomLookAndFeel::drawPopupMenuItemWithFontHeight (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                         bool isSeparator, bool isActive, bool isHighlighted,
                                                         bool isTicked, bool hasSubMenu, const juce::String& text,
                                                         const juce::String& shortcutKeyText,
                                                         const juce::Drawable* icon, const juce::Colour* textColour,
                                                         int fontHeight)
{
    if (isSeparator)
    {
        auto r = area.reduced (10, 0);
        // Takes about half the height off the top so the 1-pixel line sits mid-item; in a 9-pixel
        // area, 4 rows are removed and the line is drawn on the middle row.
        r.removeFromTop (juce::jmin (r.getHeight(), juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f)));
        // A separator in an item whose font height is 16 gets the settings-menu colour; every
        // other separator gets a faint grey.
        g.setColour (fontHeight == 16 ? UIColours::settingsMenuSeperator
                                      : UIColours::textGrey.withAlpha ((juce::uint8) 0x4C));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    // The ticked and highlighted backgrounds are inset 5 pixels horizontally and 1 vertically, so
    // they stay clear of the menu's edge.
    auto r = area.reduced (5, 1);

    // A ticked item is marked by a faint background rather than a tick mark.
    if (isTicked)
    {
        g.setColour (UIColours::textGrey.withAlpha ((juce::uint8) 0x26));
        g.fillRoundedRectangle (r.toFloat(), 3.0f);
    }

    // Only an active item shows the highlight; the colour set in either branch is the one the
    // arrow, the tick and the texts below are drawn in.
    if (isActive && isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle (r.toFloat(), 3.0f);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // A further inset of a twentieth of the item's width, at most 5 pixels: a 60-pixel item loses
    // 3 on each side.
    r.reduce (juce::jmin (area.getWidth() / 20, 5), 0);

    auto font = getPopupMenuFont().withHeight ((float) fontHeight);
    g.setFont (font);

    if (icon != nullptr)
    {
        // The icon gets a square one font height wide (or the whole remaining width if that is
        // narrower), followed by half a font height of space before the text.
        const auto iconWidth = juce::jmin (r.getWidth(), fontHeight);
        icon->drawWithin (g, r.withWidth (iconWidth).toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (iconWidth);
        r.removeFromLeft (juce::jmin (r.getWidth(), juce::roundToInt ((float) fontHeight * 0.5f)));
    }

    if (hasSubMenu)
    {
        // The arrow's size follows the menu font's ascent rather than fontHeight, and its width
        // comes off the right end of r, so the text cannot run under it.
        const auto arrowH = 0.75f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight (juce::jmin (r.getWidth(), (int) arrowH)).getX();
        const auto y = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, y - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.5f, y);
        arrow.lineTo (x, y + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (1.0f));

        // A ticked sub-menu (the category of the chosen plug-in) shows both marks: side by
        // side, apart, not one over the other.
        if (isTicked)
            r.removeFromRight (juce::jmin (r.getWidth(), juce::roundToInt ((float) fontHeight * 0.4f)));
    }

    if (isTicked)
    {
        // The faint background alone is too faint to tell the chosen item: a tick in the
        // text's colour at the right end marks it, as menus do everywhere.
        const auto tickSize = juce::jmin ((float) r.getHeight() * 0.6f, (float) fontHeight * 0.7f);
        // The tick gets its own slot at the right end: its side is the smaller of 60% of r's
        // height and 70% of the font height, the slot is 2 pixels wider, and the tick is centred
        // in it.
        const auto tickArea = r.removeFromRight (juce::jmin (r.getWidth(), (int) std::ceil (tickSize) + 2))
                                  .toFloat().withSizeKeepingCentre (tickSize, tickSize);
        g.strokePath (createTickMark (tickArea), juce::PathStrokeType (1.5f, juce::PathStrokeType::curved,
                                                                       juce::PathStrokeType::rounded));
    }

    // Three more pixels keep the text off whatever was drawn at the right end.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1, 0.0f);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut shares the text's rectangle, right-aligned, at three quarters of the font
        // height and 95% of its width.
        g.setFont (font.withHeight (font.getHeight() * 0.75f).withHorizontalScale (0.95f));
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font CustomLookAndFeel::getPopupMenuFont()
{
    // Every menu item starts from the regular face at 14 pixels; drawPopupMenuItem shrinks it
    // further for short items.
    return fonts->regular12.withHeight (14.0f);
}

void CustomLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                   int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // A separator is half a standard item tall, or 10 pixels when the menu gives no standard
        // height: a 24-pixel standard height gives 12.
        idealHeight = standardMenuItemHeight > 0 ? (int) ((double) standardMenuItemHeight * 0.5) : 10;
        return;
    }

    juce::LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

void CustomLookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    // Non-opaque, so the rounded corners drawn by drawPopupMenuBackgroundWithOptions show what
    // lies behind.
    window.setOpaque (false);
}

int CustomLookAndFeel::getPopupMenuBorderSize()
{
    // A 5-pixel border keeps the items inside the background's rounded corners, which also have a
    // 5-pixel radius.
    return 5;
}

juce::Font CustomLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return fonts->light13;
}

//==============================================================================
void CustomLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The background and outline are one rounded rectangle, inset half a pixel like the buttons,
    // so the stroke stays inside the label.
    const auto bounds = label.getLocalBounds().toFloat().reduced (0.5f);

    g.setColour (label.findColour (juce::Label::backgroundColourId));
    g.fillRoundedRectangle (bounds, 5.0f);

    // While the label's editor is open, the editor shows the text, so only the frame is drawn
    // here.
    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // The line limit is how many font heights fit the text area, but at least one: a 40-pixel
        // area with a 13-pixel font allows 3 lines.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRoundedRectangle (bounds, 5.0f, 1.0f);
}

juce::Label* CustomLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);

    // Slider text boxes always end up in the light 13 font; the check only skips setting a font
    // that is already in place.
    if (label->getFont() != fonts->light13)
        label->setFont (fonts->light13);

    return label;
}

// Call-out boxes and resizable frames are drawn by their contents: the popups
// paint their own rounded panels, so the look adds neither frame nor arrow.
void CustomLookAndFeel::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&) {}
void CustomLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) {}
// With no border and no corner radius, the content fills the whole call-out box.
int CustomLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox&) { return 0; }
float CustomLookAndFeel::getCallOutBoxCornerSize (const juce::CallOutBox&) { return 0.0f; }

//==============================================================================
void CustomLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                    int titleSpaceX, int titleSpaceW, const juce::Image*, bool)
{
    // Plain document windows get a black bar with a 1-pixel border and a centred title at 65% of
    // the bar's height, for example 19.5 for a 30-pixel bar.
    g.fillAll (juce::Colours::black);
    g.setColour (UIColours::pluginBorder);
    g.drawRect (0, 0, w, h, 1);

    g.setColour (UIColours::textLightGrey);
    g.setFont (FontHelper::makeFont (0.65f * (float) h));
    g.drawText (window.getName(), titleSpaceX, 0, titleSpaceW, h, juce::Justification::centred, true);

    if (w > 0)
    {
        // A 1-pixel line along the bar's bottom row separates the bar from the content.
        g.setColour (UIColours::pluginBorder);
        g.fillRect (0, h - 1, w, 1);
    }
}

juce::Button* CustomLookAndFeel::createDocumentWindowButton (int buttonType)
{
    auto makeButton = [] (const char* name, const char* svgData, int svgSize) -> juce::Button*
    {
        auto* button = new juce::DrawableButton (name, juce::DrawableButton::ImageFitted);
        auto image = Icons::fromSVG (svgData, svgSize);
        button->setImages (image.get());
        return button;
    };

    // Only the close and minimise buttons get their own images; every other type, such as
    // maximise, falls back to the V4 look.
    if (buttonType == juce::DocumentWindow::closeButton)
        return makeButton ("close", BinaryData::x_close2_svg, BinaryData::x_close2_svgSize);

    if (buttonType == juce::DocumentWindow::minimiseButton)
        return makeButton ("minimise", BinaryData::attach_svg, BinaryData::attach_svgSize);

    return juce::LookAndFeel_V4::createDocumentWindowButton (buttonType);
}

void CustomLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                       int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                                       juce::Button* maximiseButton, juce::Button* closeButton,
                                                       bool positionTitleBarButtonsOnLeft)
{
    // On the right, the first button starts one bar height from the right end and each next one
    // steps left by the bar height less a pixel. On the left, the first starts 3 pixels in and the
    // buttons step right. For a 24-pixel bar at x 0 and 500 wide, the right side starts at 477 and
    // steps by -23.
    int x = positionTitleBarButtonsOnLeft ? titleBarX + 3 : titleBarX + titleBarW - titleBarH + 1;
    const int step = positionTitleBarButtonsOnLeft ? titleBarH - 1 : 1 - titleBarH;

    // The buttons are a little larger than the bar and overlap their neighbours
    // by 3 pixels, so their round images sit close together.
    auto place = [&] (juce::Button* button)
    {
        if (button == nullptr)
            return;

        // A 24-pixel bar gives buttons 26 wide and 30 tall, shifted 3 pixels up and left, with
        // each placed 23 pixels from its neighbour.
        button->setBounds (x - 3, titleBarY - 3, juce::jmax (0, titleBarH + 2), juce::jmax (0, titleBarH + 6));
        x += step;
    };

    // Close is always the outermost button: on the right, the order inwards is close, maximise,
    // minimise; on the left it is close, minimise, maximise. A null button is skipped and takes no
    // step.
    place (closeButton);
    place (positionTitleBarButtonsOnLeft ? minimiseButton : maximiseButton);
    place (positionTitleBarButtonsOnLeft ? maximiseButton : minimiseButton);
}

//==============================================================================
static juce::Rectangle<int> getTitleBarLogoArea (juce::Rectangle<int> titleBar)
{
    // The logo is a square inset 4 pixels from the bar's top-left, its side the bar height less 8:
    // a 24-pixel bar gives a 16-pixel logo. Bars shorter than 8 pixels give an empty area.
    const int side = juce::jmax (0, titleBar.getHeight() - 8);
    return { titleBar.getX() + 4, titleBar.getY() + 4, side, side };
}

juce::Rectangle<int> CustomLookAndFeel::getTitleArea (const EditorWrapperPaintContext& context)
{
    const auto titleBar = context.titleBarBounds;
    // endSpace ends up as the most room either end needs: the logo's right edge, and for each
    // button its distance from whichever end of the bar it lies nearer.
    int endSpace = context.drawLogo ? getTitleBarLogoArea (titleBar).getRight() - titleBar.getX() : 0;

    for (const auto& button : context.titleBarButtons)
        endSpace = juce::jmax (endSpace, button.getCentreX() < titleBar.getCentreX() ? button.getRight() - titleBar.getX()
                                                                                     : titleBar.getRight() - button.getX());

    // A few pixels more, so that the title (or its ellipsis) never touches a button.
    constexpr int gap = 4;
    // The same amount comes off both sides, so the title stays centred on the bar. For example, a
    // logo ending 20 pixels in and a button 30 pixels from the right end take 34 off each side.
    return titleBar.reduced (endSpace > 0 ? endSpace + gap : 0, 0);
}

void CustomLookAndFeel::paintEditorWrapper (juce::Graphics& g, EditorWrapperPaintContext& context)
{
    const auto frame = context.frameBounds.toFloat();
    const auto titleBar = context.titleBarBounds;

    // An outline-only frame draws just a 1-pixel border, with no fill and no title-bar background;
    // the logo, title and bottom line follow as usual.
    if (context.outlineOnly)
    {
        g.setColour (juce::Colours::black);
        g.drawRect (context.frameBounds, 1);
        g.setColour (UIColours::pluginBorder);
        g.drawRect (context.frameBounds, 1);
    }
    else
    {
        if (context.overlayStyle)
        {
            // Taller than the frame by the corner size, so only the top corners
            // show round and the frame stays open at the bottom.
            g.setColour (UIColours::pluginBorder);
            g.fillRoundedRectangle (frame.getX(), frame.getY(), frame.getWidth(), frame.getHeight() + 6.0f, 6.0f);
            g.setColour (juce::Colours::black);
            g.fillRoundedRectangle (frame.getX() + 1.0f, frame.getY() + 1.0f,
                                    juce::jmax (0.0f, frame.getWidth() - 2.0f),
                                    juce::jmax (0.0f, frame.getHeight() + 4.0f), 6.0f);
        }
        else
        {
            g.setColour (UIColours::pluginBorder);
            g.fillRoundedRectangle (frame, 6.0f);
            // The normal frame is rounded only at the top: the rectangle filled from 6 pixels down
            // squares off the bottom corners.
            g.fillRect (frame.getX(), frame.getY() + 6.0f, frame.getWidth(), juce::jmax (0.0f, frame.getHeight() - 6.0f));
        }

        juce::Graphics::ScopedSaveState saved (g);
        g.setColour (juce::Colours::black);
        // The title bar is filled 6 pixels taller than itself, so only its top corners show round
        // and its bottom meets the content squarely.
        g.fillRoundedRectangle ((float) titleBar.getX(), (float) titleBar.getY(),
                                (float) titleBar.getWidth(), (float) titleBar.getHeight() + 6.0f, 6.0f);
    }

    if (context.drawLogo)
    {
        // The logo comes from the image cache; if the image fails to load or the logo area is
        // empty, nothing is drawn.
        const auto logo = juce::ImageCache::getFromMemory (BinaryData::Kelvara_logo_png, BinaryData::Kelvara_logo_pngSize);
        const auto logoArea = getTitleBarLogoArea (titleBar);

        if (logo.isValid() && ! logoArea.isEmpty())
        {
            juce::Graphics::ScopedSaveState saved (g);
            // An inactive window dims the logo to 60%; the saved state puts full opacity back
            // before the title is drawn.
            g.setOpacity (context.windowActive ? 1.0f : 0.6f);
            g.drawImage (logo, logoArea.toFloat(), juce::RectanglePlacement::centred);
        }
    }

    g.setColour (UIColours::textLightGrey);
    g.setFont (FontHelper::makeFont (0.65f * (float) titleBar.getHeight()));
    // Drawn with ellipses inside getTitleArea, so a long title is shortened before it reaches the
    // logo or a button.
    g.drawText (context.titleText, getTitleArea (context), juce::Justification::centred, true);

    if (context.frameBounds.getWidth() > 0)
    {
        g.setColour (UIColours::pluginBorder);
        // A 1-pixel line in the border colour along the title bar's bottom row, across the frame's
        // whole width.
        g.fillRect (context.frameBounds.getX(), titleBar.getBottom() - 1, context.frameBounds.getWidth(), 1);
    }
}
