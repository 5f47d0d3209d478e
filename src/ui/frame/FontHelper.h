#pragma once

#include <juce_graphics/juce_graphics.h>

/*
    The one place where fonts are constructed, so the JUCE version's font API is
    named only here (JUCE 8 builds fonts from juce::FontOptions; this JUCE has the
    older constructors).
*/
namespace FontHelper
{
    /** A plain font of the given height in the look and feel's default typeface. */
    inline juce::Font makeFont (float height)
    {
        return juce::Font (height, juce::Font::plain);
    }

    /** A font of the given height in this typeface, or the default typeface when
        the typeface is null (an embedded font that failed to load). */
    inline juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height)
    {
        if (typeface == nullptr)
            return makeFont (height);

        return juce::Font (typeface).withHeight (height);
    }
}
