#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*
    The icons are embedded SVG files. They are parsed when the component that
    shows them is built; a resource that does not parse gives no drawable rather
    than a crash, and the button simply shows no image.
*/
namespace Icons
{
    inline std::unique_ptr<juce::Drawable> fromSVG (const char* svgData, int svgSize)
    {
        if (svgData == nullptr || svgSize <= 0)
            return nullptr;

        if (auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (svgData, svgSize)))
            return juce::Drawable::createFromSVG (*xml);

        return nullptr;
    }
}
