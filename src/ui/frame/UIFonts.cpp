/*
 * Builds the shared UIFonts object by loading four typefaces from the embedded font data and
 * deriving every named font from them. Members are initialised in the header's declaration order,
 * so the typefaces must stay declared before the fonts. Otherwise the fonts would be made from
 * typeface pointers that are still null. Names ending in b or c are separate Font objects with the
 * same settings as their siblings.
 */
#include "ui/frame/UIFonts.h"

#include "BinaryData.h"
#include "ui/frame/FontHelper.h"

namespace
{
    // Missing or empty data gives a null typeface rather than a call to JUCE with nothing to read.
    juce::Typeface::Ptr loadTypeface (const char* data, int size)
    {
        if (data == nullptr || size <= 0)
            return nullptr;

        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }
}

UIFonts::UIFonts()
    : lightTypeface (loadTypeface (BinaryData::RubikLight_ttf, BinaryData::RubikLight_ttfSize)),
      regularTypeface (loadTypeface (BinaryData::RubikRegular_ttf, BinaryData::RubikRegular_ttfSize)),
      mediumTypeface (loadTypeface (BinaryData::RubikMedium_ttf, BinaryData::RubikMedium_ttfSize)),
      semiBoldTypeface (loadTypeface (BinaryData::MontserratSemiBold_ttf, BinaryData::MontserratSemiBold_ttfSize)),
      regular10 (FontHelper::makeFont (regularTypeface, 10.0f)),
      regular12 (FontHelper::makeFont (regularTypeface, 12.0f)),
      light18 (FontHelper::makeFont (lightTypeface, 18.0f)),
      regular12b (FontHelper::makeFont (regularTypeface, 12.0f)),
      light13 (FontHelper::makeFont (lightTypeface, 13.0f)),
      light16 (FontHelper::makeFont (lightTypeface, 16.0f)),
      light22 (FontHelper::makeFont (lightTypeface, 22.0f)),
      regular13 (FontHelper::makeFont (regularTypeface, 13.0f)),
      light13b (FontHelper::makeFont (lightTypeface, 13.0f)),
      light16b (FontHelper::makeFont (lightTypeface, 16.0f)),
      light16c (FontHelper::makeFont (lightTypeface, 16.0f))
{
}
