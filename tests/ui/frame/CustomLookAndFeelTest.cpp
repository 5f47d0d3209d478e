/*
 * Tests CustomLookAndFeel and SettingsMenuLookAndFeel in two ways: by asking them for colours,
 * fonts and sizes, and by having them paint into transparent ARGB images whose pixels are checked
 * with frametest::near and samePixels. renderMenuItem draws one popup menu item, either with the
 * look's own font choice or with an explicit font height, so the two results can be compared.
 * buttonsOf collects an AlertWindow's text buttons in child order. The DefaultLook fixture
 * installs a look as the process default for the alert window tests. Tests that attach a look to a
 * component detach it again at the end.
 */
#include <gtest/gtest.h>

#include "FrameTestHelpers.h"
#include "ui/frame/CustomLookAndFeel.h"
#include "ui/frame/SettingsMenuLookAndFeel.h"
#include "ui/frame/UIColours.h"

#include <juce_audio_utils/juce_audio_utils.h>

using frametest::near;
using frametest::samePixels;

namespace
{
    /** Installs a look as the process default for one test, as the editor does. */
    class DefaultLook : public ::testing::Test
    {
    protected:
        // TearDown clears the default so that no later test finds a pointer to this fixture's look
        // after the look has been destroyed.
        void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

        // As a member, look is destroyed only after TearDown has stopped it being the default.
        CustomLookAndFeel look;
    };

    juce::Image renderMenuItem (CustomLookAndFeel& look, juce::Rectangle<int> area, bool separator,
                                int fontHeight = -1)
    {
        // The image starts fully transparent, so any pixel the look leaves untouched has alpha 0
        // and can be told apart from drawn ones.
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);

        // A negative fontHeight selects the plain call, letting tests compare the look's own font
        // choice with an explicitly given height.
        if (fontHeight < 0)
            look.drawPopupMenuItem (g, area, separator, true, false, false, false, "Load Preset", {}, nullptr, nullptr);
        else
            look.drawPopupMenuItemWithFontHeight (g, area, separator, true, false, false, false, "Load Preset", {},
                                                  nullptr, nullptr, fontHeight);
        return image;
    }

    std::vector<juce::TextButton*> buttonsOf (juce::AlertWindow& window)
    {
        std::vector<juce::TextButton*> buttons;

        // Only direct children that are TextButtons are collected, kept in the window's child
        // order.
        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.push_back (button);

        return buttons;
    }
}

TEST (CustomLookAndFeel, SetsTheProgramsColours)
{
    CustomLookAndFeel look;

    struct Case { const char* name; int id; juce::uint32 argb; };
    // Each colour id is paired with the ARGB value the look must give it. Some values are
    // literals, others come from UIColours.
    const Case cases[] = {
        { "label text", juce::Label::textColourId, UIColours::textLightGrey.getARGB() },
        { "tooltip background", juce::TooltipWindow::backgroundColourId, 0xff546077 },
        { "combo outline", juce::ComboBox::outlineColourId, 0x00000000 },
        { "popup background", juce::PopupMenu::backgroundColourId, 0xff000000 },
        { "popup highlight", juce::PopupMenu::highlightedBackgroundColourId, UIColours::blue.getARGB() },
        { "text button", juce::TextButton::buttonColourId, UIColours::buttonBackgroundLightGrey.getARGB() },
        { "text button on", juce::TextButton::buttonOnColourId, UIColours::blue.getARGB() },
        { "toggle text", juce::ToggleButton::textColourId, UIColours::textBlue.getARGB() },
        { "scrollbar thumb", juce::ScrollBar::thumbColourId, UIColours::scrollbar.getARGB() },
        { "key down overlay", juce::MidiKeyboardComponent::keyDownOverlayColourId,
          UIColours::buttonBackgroundLightGrey.getARGB() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (look.findColour (c.id).getARGB(), c.argb);
    }
}

TEST (CustomLookAndFeel, FontsWithoutTypefaceAreDrawnInRubikRegular)
{
    CustomLookAndFeel look;
    // A font made from a height alone must resolve to the very typeface object held in look.fonts
    // as regularTypeface.
    const auto typeface = look.getTypefaceForFont (juce::Font (12.0f));
    EXPECT_EQ (typeface.get(), look.fonts->regularTypeface.get());
}

TEST (CustomLookAndFeel, ButtonFontIsLightOnlyForTheExactPropertyText)
{
    CustomLookAndFeel look;

    struct Case { const char* name; juce::var property; bool light; };
    // The light font is used only for the exact text "light" under the "Font" property. A
    // capitalised text, a missing property or a number all give regular13, and either way the
    // height is 13, whatever button height is passed.
    const Case cases[] = {
        { "light", "light", true },
        { "Light (capital L)", "Light", false },
        { "no property", juce::var(), false },
        { "a number", 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton button ("b");

        // A void var stands for the case where the button has no Font property at all.
        if (! c.property.isVoid())
            button.getProperties().set ("Font", c.property);

        const auto font = look.getTextButtonFont (button, 40);
        const auto& expected = c.light ? look.fonts->light13b : look.fonts->regular13;
        EXPECT_EQ (font.getTypefaceStyle(), expected.getTypefaceStyle());
        EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
    }
}

TEST (CustomLookAndFeel, ComboBoxAndSliderTextBoxUseLight13)
{
    CustomLookAndFeel look;
    juce::ComboBox box;
    EXPECT_EQ (look.getComboBoxFont (box).getTypefaceStyle(), look.fonts->light13.getTypefaceStyle());

    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
    // The slider builds its text box label through its look, so the look is set before the label
    // is searched for. textBox ends up as the last Label child found.
    slider.setLookAndFeel (&look);

    juce::Label* textBox = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            textBox = label;

    ASSERT_NE (textBox, nullptr);
    EXPECT_FLOAT_EQ (textBox->getFont().getHeight(), 13.0f);
    EXPECT_EQ (textBox->getFont().getTypefaceStyle(), look.fonts->light13.getTypefaceStyle());
    // Detaches the look so the slider holds no pointer to it once the test ends.
    slider.setLookAndFeel (nullptr);
}

TEST (CustomLookAndFeel, PopupMenuSizes)
{
    CustomLookAndFeel look;
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_EQ (look.getPopupMenuBorderSize(), 5);

    struct Case { int standardHeight; int idealHeight; };
    // The cases map a standard height of 0 to 10, 24 and 25 to 12, and 1 to 0, while the width
    // stays 50 in every case.
    const Case cases[] = { { 0, 10 }, { 25, 12 }, { 24, 12 }, { 1, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.standardHeight);
        int width = 0, height = 0;
        look.getIdealPopupMenuItemSize ({}, true, c.standardHeight, width, height);
        EXPECT_EQ (width, 50);
        EXPECT_EQ (height, c.idealHeight);
    }
}

TEST (CustomLookAndFeel, MenuItemFontHeightFollowsTheItemHeightUpTo14)
{
    CustomLookAndFeel look;

    struct Case { int itemHeight; int fontHeight; };
    // The item's font height follows the item height up to 14: 13 gives 10, 15 gives 11, 19 gives
    // 14, and 30 stays at 14. Each case requires the default drawing to match the given height
    // pixel for pixel and to differ from a height two less.
    const Case cases[] = { { 13, 10 }, { 19, 14 }, { 30, 14 }, { 15, 11 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.itemHeight);
        const juce::Rectangle<int> area (0, 0, 160, c.itemHeight);
        EXPECT_TRUE (samePixels (renderMenuItem (look, area, false), renderMenuItem (look, area, false, c.fontHeight)));
        EXPECT_FALSE (samePixels (renderMenuItem (look, area, false), renderMenuItem (look, area, false, c.fontHeight - 2)));
    }
}

TEST (CustomLookAndFeel, SeparatorColourDependsOnTheMenu)
{
    CustomLookAndFeel look;
    SettingsMenuLookAndFeel settingsLook;
    const juce::Rectangle<int> area (0, 0, 100, 10);

    // The separator row is 4 pixels down: half the height less a half, rounded to even.
    const auto plain = renderMenuItem (look, area, true);
    // The separator is textGrey at alpha 0x4C on row 4, with nothing drawn on row 5. At x 5 it is
    // still transparent, so the line starts further in than the left end.
    EXPECT_TRUE (near (plain.getPixelAt (50, 4), UIColours::textGrey.withAlpha ((juce::uint8) 0x4C)));
    EXPECT_EQ (plain.getPixelAt (50, 5).getAlpha(), 0);
    EXPECT_EQ (plain.getPixelAt (5, 4).getAlpha(), 0);

    juce::Image settings (juce::Image::ARGB, 100, 10, true);
    {
        juce::Graphics g (settings);
        const auto anyColour = juce::Colours::red;
        // The colour passed for the text is red, yet the settings look draws its separator in
        // settingsMenuSeperator.
        settingsLook.drawPopupMenuItem (g, area, true, true, false, false, false, {}, {}, nullptr, &anyColour);
    }
    EXPECT_TRUE (near (settings.getPixelAt (50, 4), UIColours::settingsMenuSeperator));
}

TEST (CustomLookAndFeel, MenuBackgrounds)
{
    CustomLookAndFeel look;
    SettingsMenuLookAndFeel settingsLook;

    auto centreOf = [] (juce::LookAndFeel& lf)
    {
        juce::Image image (juce::Image::ARGB, 80, 60, true);
        juce::Graphics g (image);
        // Only the centre pixel is sampled, so any border or corner shape does not affect the
        // result.
        lf.drawPopupMenuBackgroundWithOptions (g, 80, 60, juce::PopupMenu::Options());
        return image.getPixelAt (40, 30);
    };

    EXPECT_TRUE (near (centreOf (look), UIColours::popupBackground));
    EXPECT_TRUE (near (centreOf (settingsLook), UIColours::settingsMenuBackground));
}

TEST (CustomLookAndFeel, DocumentWindowButtonsOverlapFromTheRight)
{
    CustomLookAndFeel look;
    juce::DocumentWindow window ("w", juce::Colours::black, 0, false);
    juce::TextButton minimise, maximise, close;

    look.positionDocumentWindowButtons (window, 0, 0, 300, 20, &minimise, &maximise, &close, false);
    // Each button is 22 by 26 and placed at y -3, so it overhangs the 20-high bar by 3 above and
    // below. Close sits at the right edge (300 - 22 = 278), and each next button steps 19 to the
    // left, so neighbours overlap by 3.
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (278, -3, 22, 26));
    EXPECT_EQ (maximise.getBounds(), juce::Rectangle<int> (259, -3, 22, 26));
    EXPECT_EQ (minimise.getBounds(), juce::Rectangle<int> (240, -3, 22, 26));

    // When the buttons go on the left, close sits at x 0 and minimise 19 to its right. The null
    // maximise button is skipped without leaving a gap.
    look.positionDocumentWindowButtons (window, 0, 0, 300, 20, &minimise, nullptr, &close, true);
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (0, -3, 22, 26));
    EXPECT_EQ (minimise.getBounds(), juce::Rectangle<int> (19, -3, 22, 26));
}

TEST (CustomLookAndFeel, DocumentWindowButtonsUseTheEmbeddedIcons)
{
    CustomLookAndFeel look;

    struct Case { int type; const char* name; };
    const Case cases[] = { { juce::DocumentWindow::closeButton, "close" },
                           { juce::DocumentWindow::minimiseButton, "minimise" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The caller owns the returned button.
        std::unique_ptr<juce::Button> button (look.createDocumentWindowButton (c.type));
        auto* drawable = dynamic_cast<juce::DrawableButton*> (button.get());
        ASSERT_NE (drawable, nullptr);
        EXPECT_EQ (drawable->getName(), c.name);
        EXPECT_EQ (drawable->getStyle(), juce::DrawableButton::ImageFitted);
        ASSERT_NE (drawable->getNormalImage(), nullptr);
        // The icon drawable must be about 16 wide, within 1.
        EXPECT_NEAR (drawable->getNormalImage()->getDrawableBounds().getWidth(), 16.0f, 1.0f);
    }

    // The maximise button only has to exist and not be named "close".
    std::unique_ptr<juce::Button> maximise (look.createDocumentWindowButton (juce::DocumentWindow::maximiseButton));
    ASSERT_NE (maximise, nullptr);
    EXPECT_NE (maximise->getName(), "close");
}

TEST (CustomLookAndFeel, TickBoxShowsTheToggleState)
{
    CustomLookAndFeel look;
    juce::ToggleButton toggle ("Relative intervals");
    toggle.setLookAndFeel (&look);
    toggle.setSize (150, 20);

    // The box starts at the left edge: 16.5 wide, reduced by 2, centred at (8.25, 10).
    toggle.setToggleState (true, juce::dontSendNotification);
    // Pixel (8, 10) lies inside the box. It shows toggleFill when the toggle is on and
    // menuBarBackground when it is off.
    EXPECT_TRUE (near (frametest::snapshot (toggle).getPixelAt (8, 10), UIColours::toggleFill));

    toggle.setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (near (frametest::snapshot (toggle).getPixelAt (8, 10), UIColours::menuBarBackground));
    toggle.setLookAndFeel (nullptr);
}

TEST (CustomLookAndFeel, ButtonBackgroundFollowsColourAndEnablement)
{
    CustomLookAndFeel look;
    juce::TextButton button;
    button.setLookAndFeel (&look);
    button.setSize (80, 30);

    // The expected fill is buttonBackgroundLightGrey with its saturation multiplied by 0.9;
    // disabling the button halves its alpha. Pixel (6, 15) sits inside the left part of the
    // button.
    const auto expected = UIColours::buttonBackgroundLightGrey.withMultipliedSaturation (0.9f);
    EXPECT_TRUE (near (frametest::snapshot (button).getPixelAt (6, 15), expected));

    button.setEnabled (false);
    EXPECT_TRUE (near (frametest::snapshot (button).getPixelAt (6, 15), expected.withMultipliedAlpha (0.5f)));
    button.setLookAndFeel (nullptr);
}

TEST_F (DefaultLook, AlertWindowWithOneButtonCentresItNearTheBottom)
{
    std::unique_ptr<juce::AlertWindow> window (look.createAlertWindow ("Error whilst loading", "Couldn't read from the specified file!",
                                                                       "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr));
    EXPECT_FALSE (window->isOpaque());

    const auto buttons = buttonsOf (*window);
    ASSERT_EQ (buttons.size(), 1u);
    const int w = window->getWidth(), h = window->getHeight();
    // The single button is one third of the window wide, starts at w / 3 and is 27 tall with its
    // top 51 above the bottom edge. For example, a window 300 wide puts it at x 100 with width
    // 100.
    EXPECT_EQ (buttons[0]->getBounds(), juce::Rectangle<int> (w / 3, h - 51, w / 3, 27));
}

TEST_F (DefaultLook, AlertWindowWithSeveralButtonsLaysThemOutSideBySide)
{
    for (int count : { 2, 3 })
    {
        SCOPED_TRACE (count);
        // The same three button texts are passed each time, and count decides how many are made,
        // so a count of 2 leaves out "Later".
        std::unique_ptr<juce::AlertWindow> window (look.createAlertWindow ("Scan", "Scan this plug-in folder?", "Yes", "No", "Later",
                                                                           juce::MessageBoxIconType::QuestionIcon, count, nullptr));
        const auto buttons = buttonsOf (*window);
        ASSERT_EQ ((int) buttons.size(), count);
        EXPECT_EQ (buttons[0]->getButtonText(), "Yes");
        EXPECT_EQ (buttons[1]->getButtonText(), "No");

        for (size_t i = 0; i < buttons.size(); ++i)
        {
            const auto bounds = buttons[i]->getBounds();
            EXPECT_EQ (bounds.getY(), window->getHeight() - 51);
            EXPECT_EQ (bounds.getHeight(), 27);
            EXPECT_GT (bounds.getWidth(), 40);
            EXPECT_TRUE (window->getLocalBounds().contains (bounds));

            // Strictly greater, so at least one pixel separates neighbouring buttons.
            if (i > 0)
                EXPECT_GT (bounds.getX(), buttons[i - 1]->getBounds().getRight());
        }

        const auto left = buttons.front()->getX(), right = window->getWidth() - buttons.back()->getRight();
        // The left and right margins differ by at most one pixel, which allows for rounding when
        // the row is centred.
        EXPECT_LE (std::abs (left - right), 1);
    }
}

TEST_F (DefaultLook, AlertBoxIconAndButtonColours)
{
    struct Case { juce::MessageBoxIconType type; juce::Colour circle; };
    const Case cases[] = { { juce::MessageBoxIconType::WarningIcon, UIColours::warningIconBackgroundRed },
                           { juce::MessageBoxIconType::InfoIcon, UIColours::confirmationIconBackgroundGreen },
                           { juce::MessageBoxIconType::QuestionIcon, UIColours::confirmationIconBackgroundGreen },
                           { juce::MessageBoxIconType::NoIcon, UIColours::confirmationIconBackgroundGreen } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.type);
        std::unique_ptr<juce::AlertWindow> window (look.createAlertWindow ("Title", "Message", "OK", {}, {}, c.type, 1, nullptr));
        const auto image = frametest::snapshot (*window);
        // (23, 30) lies inside the icon circle: red for a warning and green for every other type,
        // including no icon. (w / 2, 5) lies in the header band.
        EXPECT_TRUE (near (image.getPixelAt (23, 30), c.circle));
        EXPECT_TRUE (near (image.getPixelAt (window->getWidth() / 2, 5), UIColours::sectionHeaderBackground));

        auto* button = buttonsOf (*window).front();
        // Setting the button's colour to red has no effect, because the button is painted in
        // alertWindowButtonBackgroundBlue.
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::red);
        EXPECT_TRUE (near (frametest::snapshot (*button).getPixelAt (4, 13), UIColours::alertWindowButtonBackgroundBlue));
    }
}

TEST (CustomLookAndFeel, EditorWrapperFrames)
{
    // Paints the wrapper frame on a 200 by 150 image with a 24-high title bar; the four flags go
    // straight into the context.
    auto paint = [] (bool outlineOnly, bool overlayStyle, bool drawLogo, bool active)
    {
        juce::Image image (juce::Image::ARGB, 200, 150, true);
        juce::Graphics g (image);
        CustomLookAndFeel::EditorWrapperPaintContext context;
        context.frameBounds = { 0, 0, 200, 150 };
        context.titleBarBounds = { 0, 0, 200, 24 };
        context.outlineOnly = outlineOnly;
        context.overlayStyle = overlayStyle;
        context.drawLogo = drawLogo;
        context.windowActive = active;
        CustomLookAndFeel::paintEditorWrapper (g, context);
        return image;
    };

    const auto window = paint (false, false, false, true);
    // For a plain window the title bar is black, while the bar's last row (23), the body centre
    // and the bottom row all show pluginBorder.
    EXPECT_TRUE (near (window.getPixelAt (100, 12), juce::Colours::black));
    EXPECT_TRUE (near (window.getPixelAt (100, 23), UIColours::pluginBorder));
    EXPECT_TRUE (near (window.getPixelAt (100, 100), UIColours::pluginBorder));
    EXPECT_TRUE (near (window.getPixelAt (100, 149), UIColours::pluginBorder));

    const auto overlay = paint (false, true, false, true);
    EXPECT_TRUE (near (overlay.getPixelAt (100, 100), juce::Colours::black));
    EXPECT_TRUE (near (overlay.getPixelAt (0, 100), UIColours::pluginBorder));
    // In the overlay style the body is black and the left column is pluginBorder, but the bottom
    // row stays black.
    EXPECT_TRUE (near (overlay.getPixelAt (100, 149), juce::Colours::black));   // open at the bottom

    const auto outline = paint (true, true, false, true);
    // With outlineOnly both the body and the title bar stay transparent, and only the edge is
    // drawn.
    EXPECT_EQ (outline.getPixelAt (100, 100).getAlpha(), 0);
    EXPECT_EQ (outline.getPixelAt (100, 12).getAlpha(), 0);
    EXPECT_TRUE (near (outline.getPixelAt (0, 100), UIColours::pluginBorder));

    const auto activeLogo = paint (false, false, true, true);
    const auto inactiveLogo = paint (false, false, true, false);
    // Drawing the logo changes the pixels, and the logo looks different when the window is
    // inactive.
    EXPECT_FALSE (samePixels (activeLogo, window));
    EXPECT_FALSE (samePixels (activeLogo, inactiveLogo));
}

TEST (CustomLookAndFeel, TheTitleKeepsClearOfTheTitleBarsButtonsAndLogoAndStaysCentred)
{
    const juce::Rectangle<int> bar (10, 5, 400, 22);
    struct Case { const char* what; bool logo; std::vector<juce::Rectangle<int>> buttons; juce::Rectangle<int> title; };
    // The title area is the bar reduced equally on both sides by the larger clearance needed at
    // either end, plus 4. With two buttons, the leftmost starts at 366 and the bar ends at 410, so
    // 44 are taken from both sides. The logo takes 18. A button at 12 that is 18 wide ends at 30,
    // which is 20 from the bar's left edge at 10.
    const Case cases[] = {
        { "nothing on the bar",        false, {},                                          bar },
        { "close and detach buttons",  false, { { 388, 7, 18, 18 }, { 366, 7, 18, 18 } }, bar.reduced (44 + 4, 0) },
        { "the logo alone",            true,  {},                                          bar.reduced (18 + 4, 0) },
        { "a button at the left end",  false, { { 12, 7, 18, 18 } },                       bar.reduced (20 + 4, 0) },
        { "the logo and two buttons",  true,  { { 388, 7, 18, 18 }, { 366, 7, 18, 18 } }, bar.reduced (44 + 4, 0) },
    };

    for (const auto& c : cases)
    {
        CustomLookAndFeel::EditorWrapperPaintContext context;
        context.titleBarBounds = bar;
        context.drawLogo = c.logo;
        // Copies the case's button rectangles into the context's titleBarButtons.
        context.titleBarButtons.addArray (c.buttons.data(), (int) c.buttons.size());
        EXPECT_EQ (CustomLookAndFeel::getTitleArea (context), c.title) << c.what;
    }
}

TEST (SettingsMenuLookAndFeel, ItemsAreWhiteWhateverColourTheMenuAsksFor)
{
    SettingsMenuLookAndFeel look;
    juce::Image image (juce::Image::ARGB, 200, 24, true);
    {
        juce::Graphics g (image);
        const auto red = juce::Colours::red;
        look.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, false, false, "Save Preset", {}, nullptr, &red);
    }

    // Counts near-white and strongly red pixels, so the test can require white text despite the
    // red colour that was passed.
    int whitePixels = 0, redPixels = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200)
                ++whitePixels;
            if (c.getAlpha() > 100 && c.getRed() - c.getGreen() > 80)
                ++redPixels;
        }

    EXPECT_GT (whitePixels, 20);
    EXPECT_EQ (redPixels, 0);
}

TEST (CustomLookAndFeel, DocumentWindowTitleBarIsBlackWithABorderLine)
{
    CustomLookAndFeel look;
    juce::DocumentWindow window ("Instrument", juce::Colours::black, 0, false);
    juce::Image image (juce::Image::ARGB, 300, 20, true);
    {
        juce::Graphics g (image);
        // The title bar is drawn as active, 300 by 20, with no icon.
        look.drawDocumentWindowTitleBar (window, g, 300, 20, 0, 300, nullptr, true);
    }

    EXPECT_TRUE (near (image.getPixelAt (10, 10), juce::Colours::black));
    EXPECT_TRUE (near (image.getPixelAt (150, 19), UIColours::pluginBorder));
    // The title bar is filled black, with pluginBorder on its bottom row and its left column.
    EXPECT_TRUE (near (image.getPixelAt (0, 10), UIColours::pluginBorder));
}

TEST (SettingsMenuLookAndFeel, ATickedItemShowsATickAtItsRightEnd)
{
    // The control filter, keyboard size and scaling items mark the chosen one with a tick.
    SettingsMenuLookAndFeel look;

    // Counts bright, mostly opaque pixels in the rightmost 40 columns (x 160 to 199). There must
    // be none when the item is unticked and more than 5 when it is ticked.
    auto brightPixelsAtTheRight = [&look] (bool ticked)
    {
        juce::Image image (juce::Image::ARGB, 200, 24, true);
        {
            juce::Graphics g (image);
            look.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, ticked, false, "150%", {}, nullptr, nullptr);
        }

        int bright = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 160; x < image.getWidth(); ++x)
                bright += image.getPixelAt (x, y).getAlpha() > 150 && image.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;

        return bright;
    };

    EXPECT_EQ (brightPixelsAtTheRight (false), 0);
    EXPECT_GT (brightPixelsAtTheRight (true), 5);
}

TEST (CustomLookAndFeelTest, TheTickAndTheArrowOfATickedSubMenuStandApartAtEveryScale)
{
    // The category of the chosen plug-in is ticked and opens a sub-menu.
    CustomLookAndFeel look;

    for (const float scale : { 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (scale);
        const juce::Rectangle<int> area (0, 0, 150, 25);
        // The image is scaled together with the transform, so the whole 150 by 25 item fits at
        // every scale.
        juce::Image image (juce::Image::ARGB, juce::roundToInt (150 * scale), juce::roundToInt (25 * scale), true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            // The item is both ticked and has a sub-menu, so both a tick and an arrow are drawn.
            look.drawPopupMenuItem (g, area, false, true, false, true, true, "Synth", {}, nullptr, nullptr);
        }

        // Columns holding a mark's strokes, right to left from the end of the text's reach: the
        // arrow, then the tick, with empty columns between them.
        auto inked = [&image] (int x)
        {
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() > 40 && image.getPixelAt (x, y).getBrightness() > 0.5f)
                    return true;
            return false;
        };

        std::vector<std::pair<int, int>> runs;   // inked columns as [first, last], right to left
        // Scans from the right edge to the middle, grouping adjacent inked columns into runs.
        // runs[0] is the rightmost mark and runs[1] the next one to its left.
        for (int x = image.getWidth() - 1; x >= image.getWidth() / 2; --x)
        {
            if (! inked (x))
                continue;
            // Because x decreases, a column extends the current run only if it sits directly left
            // of the run's first column; otherwise it starts a new run.
            if (runs.empty() || runs.back().first != x + 1)
                runs.push_back ({ x, x });
            else
                runs.back().first = x;
        }

        ASSERT_GE (runs.size(), 2u) << "an arrow and a tick, apart";
        // The gap counts the empty columns between the two runs. It must be at least 3 scaled, for
        // example 3 at 1.0 and 4 at 1.25.
        const auto gap = runs[0].first - runs[1].second - 1;
        EXPECT_GE (gap, juce::roundToInt (3 * scale)) << "columns between the tick and the arrow";
    }
}
