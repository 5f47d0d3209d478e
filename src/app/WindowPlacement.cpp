/*
 * Computes where the main window first opens. readSavedPosition turns the stored
 * "windowX"/"windowY" pair into an optional point with both coordinates clamped. getInitialBounds
 * then either pulls that point onto the display the window overlaps most, or centres the window on
 * the primary display. The helpers in the anonymous namespace score overlap, pick a display and
 * clamp one axis.
 */
#include "app/WindowPlacement.h"

#include "app/StandaloneSettings.h"

namespace
{
    // Far beyond any desktop, small enough that adding a window size cannot overflow.
    constexpr int coordinateLimit = 1 << 20;

    // The product is taken in 64 bits because the width times the height of a large area can
    // exceed int. An empty intersection gives 0.
    juce::int64 overlapArea (juce::Rectangle<int> a, juce::Rectangle<int> b)
    {
        const auto overlap = a.getIntersection (b);
        return (juce::int64) overlap.getWidth() * (juce::int64) overlap.getHeight();
    }

    const juce::Displays::Display* findMostOverlapping (const juce::Array<juce::Displays::Display>& displays,
                                                        juce::Rectangle<int> window)
    {
        const juce::Displays::Display* found = nullptr;
        // Starting below zero lets a display with no overlap still be chosen, and >= makes the
        // later display win a tie.
        juce::int64 largest = -1;

        for (const auto& display : displays)
        {
            const auto area = overlapArea (display.totalArea, window);

            if (area >= largest)
            {
                largest = area;
                found = &display;
            }
        }

        return found;
    }

    const juce::Displays::Display* findPrimary (const juce::Array<juce::Displays::Display>& displays)
    {
        for (const auto& display : displays)
            if (display.isMain)
                return &display;

        return displays.isEmpty() ? nullptr : &displays.getReference (0);
    }

    int limitToSpan (int value, int start, int end, int length)
    {
        // The upper bound is never below start, so a window longer than the span is pinned to its
        // start. With span 0–1920 and length 800, 1500 becomes 1120; with length 2500 the result
        // is 0.
        return juce::jlimit (start, juce::jmax (start, end - length), value);
    }
}

std::optional<juce::Point<int>> WindowPlacement::readSavedPosition (const juce::PropertySet& settings)
{
    const auto unset = StandaloneSettings::unsetWindowCoordinate;
    const auto x = settings.getIntValue (StandaloneSettings::windowXKey, unset);
    const auto y = settings.getIntValue (StandaloneSettings::windowYKey, unset);

    if (x == unset || y == unset)
        return std::nullopt;

    return juce::Point<int> { juce::jlimit (-coordinateLimit, coordinateLimit, x),
                              juce::jlimit (-coordinateLimit, coordinateLimit, y) };
}

juce::Rectangle<int> WindowPlacement::getInitialBounds (std::optional<juce::Point<int>> savedPosition,
                                                        juce::Point<int> windowSize,
                                                        const juce::Array<juce::Displays::Display>& displays)
{
    // Negative sizes become 0 here, which keeps the rectangle arithmetic below valid.
    const auto width = juce::jlimit (0, coordinateLimit, windowSize.x);
    const auto height = juce::jlimit (0, coordinateLimit, windowSize.y);

    if (savedPosition.has_value())
    {
        const juce::Rectangle<int> saved { savedPosition->x, savedPosition->y, width, height };

        if (const auto* display = findMostOverlapping (displays, saved))
        {
            const auto user = display->userArea;
            return { limitToSpan (saved.getX(), user.getX(), user.getRight(), width),
                     limitToSpan (saved.getY(), user.getY(), user.getBottom(), height),
                     width, height };
        }

        return saved;
    }

    if (const auto* primary = findPrimary (displays))
    {
        const auto user = primary->userArea;
        // For a user area of 0,0,1920,1080 and a 800×600 window, the result is 560,240.
        return { user.getCentreX() - width / 2, user.getCentreY() - height / 2, width, height };
    }

    return { 0, 0, width, height };
}
