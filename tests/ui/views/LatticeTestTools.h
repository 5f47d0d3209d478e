/*
 * Turns a juce::Path into plain point lists so tests can compare drawn lines with expected
 * vectors: each new sub-path starts a list, each lineTo appends its end rounded to whole pixels,
 * and any other element, or a lineTo before any sub-path, is skipped.
 */
#pragma once

#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace latticetest
{
    using Polyline = std::vector<juce::Point<int>>;

    /** A path of straight lines as its sub-paths, each the list of its points. */
    inline std::vector<Polyline> polylinesOf (const juce::Path& path)
    {
        std::vector<Polyline> lines;
        juce::Path::Iterator it (path);

        while (it.next())
        {
            const juce::Point<int> end (juce::roundToInt (it.x1), juce::roundToInt (it.y1));

            if (it.elementType == juce::Path::Iterator::startNewSubPath)
                lines.push_back ({ end });
            else if (it.elementType == juce::Path::Iterator::lineTo && ! lines.empty())
                lines.back().push_back (end);
        }

        return lines;
    }
}
