/*
 * Checks the colour constants in UIColours and SimpleSynthUIColours against expected ARGB values,
 * and latticeGrey's brightness relative to two other greys. Further tests cover the four typefaces
 * and the fonts that UIFonts builds from them. They also pin how juce::SharedResourcePointer
 * shares one UIFonts among holders and builds a new one once all holders are gone. A last test
 * covers FontHelper::makeFont with a null typeface.
 */
#include <gtest/gtest.h>

#include "ui/frame/FontHelper.h"
#include "ui/frame/UIColours.h"
#include "ui/frame/UIFonts.h"

TEST (UIColours, ConstantsReadTheirHexTexts)
{
    struct Case { const char* name; juce::Colour colour; juce::uint32 argb; };
    // Each case pairs a constant with its expected 0xAARRGGBB value. The bracketed remarks in the
    // names only help identify a failing case, and SCOPED_TRACE reports that name.
    const Case cases[] = {
        { "blue", UIColours::blue, 0xFF376DB3 },
        { "mainBackground", UIColours::mainBackground, 0xFF16181A },
        { "textLightGrey", UIColours::textLightGrey, 0xFFB8BFCF },
        { "popupBackground", UIColours::popupBackground, 0xFF32343F },
        { "settingsMenuSeperator", UIColours::settingsMenuSeperator, 0xFF565F71 },
        { "warningIconBackgroundRed (leading #)", UIColours::warningIconBackgroundRed, 0xFFFF5D5D },
        { "alertWindowButtonBackgroundBlue (leading #)", UIColours::alertWindowButtonBackgroundBlue, 0xFF376DB3 },
        { "sliderBackgroundTopColor (transparent)", SimpleSynthUIColours::sliderBackgroundTopColor, 0x00000000 },
        { "gradientEndColour (leading #)", SimpleSynthUIColours::gradientEndColour, 0xFFFFF0C9 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.colour.getARGB(), c.argb);
    }
}

TEST (UIColours, LatticeGreyIsAnOpaqueQuietGrey)
{
    // latticeGrey must be fully opaque and lie strictly between toolPanelBackground and textGrey
    // in brightness.
    EXPECT_TRUE (UIColours::latticeGrey.isOpaque());
    EXPECT_LT (UIColours::latticeGrey.getBrightness(), UIColours::textGrey.getBrightness());
    EXPECT_GT (UIColours::latticeGrey.getBrightness(), UIColours::toolPanelBackground.getBrightness());
}

TEST (UIFonts, LoadsTheFourEmbeddedTypefaces)
{
    juce::SharedResourcePointer<UIFonts> fonts;

    // ASSERT stops the test at the first null typeface, because the checks below dereference these
    // pointers.
    ASSERT_NE (fonts->lightTypeface, nullptr);
    ASSERT_NE (fonts->regularTypeface, nullptr);
    ASSERT_NE (fonts->mediumTypeface, nullptr);
    ASSERT_NE (fonts->semiBoldTypeface, nullptr);

    EXPECT_EQ (fonts->regularTypeface->getName(), "Rubik");
    EXPECT_EQ (fonts->semiBoldTypeface->getName(), "Montserrat");
    // The light and regular typefaces must differ in style.
    EXPECT_NE (fonts->lightTypeface->getStyle(), fonts->regularTypeface->getStyle());
}

TEST (UIFonts, FontsHaveTheirTypefacesAndHeights)
{
    juce::SharedResourcePointer<UIFonts> fonts;

    // The references point into the shared UIFonts object and stay valid only while fonts holds
    // it.
    struct Case { const char* name; const juce::Font& font; const juce::Typeface::Ptr& typeface; float height; };
    const Case cases[] = {
        { "regular10", fonts->regular10, fonts->regularTypeface, 10.0f },
        { "regular12", fonts->regular12, fonts->regularTypeface, 12.0f },
        { "light18", fonts->light18, fonts->lightTypeface, 18.0f },
        { "regular12b", fonts->regular12b, fonts->regularTypeface, 12.0f },
        { "light13", fonts->light13, fonts->lightTypeface, 13.0f },
        { "light16", fonts->light16, fonts->lightTypeface, 16.0f },
        { "light22", fonts->light22, fonts->lightTypeface, 22.0f },
        { "regular13", fonts->regular13, fonts->regularTypeface, 13.0f },
        { "light13b", fonts->light13b, fonts->lightTypeface, 13.0f },
        { "light16b", fonts->light16b, fonts->lightTypeface, 16.0f },
        { "light16c", fonts->light16c, fonts->lightTypeface, 16.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        EXPECT_EQ (c.font.getTypefaceName(), c.typeface->getName());
        EXPECT_EQ (c.font.getTypefaceStyle(), c.typeface->getStyle());
        // Beyond a matching name and style, the font must hold the very same typeface object as
        // UIFonts, compared by pointer.
        EXPECT_EQ (c.font.getTypefacePtr().get(), c.typeface.get());
    }
}

TEST (UIFonts, HoldersShareOneObjectWhichIsMadeAgainAfterTheLastHolder)
{
    const UIFonts* first = nullptr;

    {
        // Two holders alive at once get the same object.
        juce::SharedResourcePointer<UIFonts> a, b;
        EXPECT_EQ (&a.getObject(), &b.getObject());
        first = &a.getObject();
        EXPECT_NE (first->regularTypeface, nullptr);
    }

    juce::SharedResourcePointer<UIFonts> later;
    // After a and b have gone out of scope, a new holder has a reference count of 1, so it is the
    // only holder, and the new object again has its typefaces loaded.
    EXPECT_EQ (later.getReferenceCount(), 1);
    EXPECT_NE (later->regularTypeface, nullptr);
}

TEST (FontHelper, NullTypefaceGivesTheDefaultTypefaceAtTheHeight)
{
    // A null typeface still yields a font of the requested height, falling back to the default
    // sans-serif typeface name.
    const auto font = FontHelper::makeFont (nullptr, 17.0f);
    EXPECT_FLOAT_EQ (font.getHeight(), 17.0f);
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}
