/*
 * Checks how WindowPlacement reads a saved window position from a PropertySet and picks a window's
 * first bounds from its size, that position and a list of displays. The displays are built here by
 * makeDisplay, so no result depends on a real screen, and twoDisplays is the layout most cases
 * share. Rectangles are compared as text through text(), so a failing check prints both sides
 * readably.
 */
#include "app/WindowPlacement.h"
#include "app/StandaloneSettings.h"

#include <gtest/gtest.h>

namespace
{
    juce::Displays::Display makeDisplay (juce::Rectangle<int> total, juce::Rectangle<int> user, bool isMain)
    {
        juce::Displays::Display display {};
        display.isMain = isMain;
        display.totalArea = total;
        display.userArea = user;
        // A scale of 1 keeps the display areas in the same pixels as the window sizes the tests
        // pass.
        display.scale = 1.0;
        display.dpi = 96.0;
        return display;
    }

    // A 1920 x 1080 main display with a 30-pixel panel at the top, and a 1280 x 1024 one to its right.
    juce::Array<juce::Displays::Display> twoDisplays()
    {
        return { makeDisplay ({ 0, 0, 1920, 1080 }, { 0, 30, 1920, 1050 }, true),
                 makeDisplay ({ 1920, 0, 1280, 1024 }, { 1920, 0, 1280, 1024 }, false) };
    }

    juce::String text (juce::Rectangle<int> r) { return r.toString(); }
}

TEST (WindowPlacement, ReadsTheSavedPositionOnlyWhenBothCoordinatesAreSet)
{
    struct Case { const char* x; const char* y; std::optional<juce::Point<int>> expected; };
    // Numbers out of range are clamped to ±1048576 (1 << 20), and text that is no number reads as
    // 0. One negative coordinate beside a positive one gives no position, while two negative ones
    // are kept.
    const Case cases[] = {
        { nullptr, nullptr, std::nullopt },
        { "-100", "200", std::nullopt },
        { "200", "-100", std::nullopt },
        { "200", "300", juce::Point<int> { 200, 300 } },
        { "-50", "-60", juce::Point<int> { -50, -60 } },
        { "2147483647", "-2147483648", juce::Point<int> { 1 << 20, -(1 << 20) } },
        { "left", "top", juce::Point<int> { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x == nullptr ? "absent" : c.x) + ", " + (c.y == nullptr ? "absent" : c.y));
        juce::PropertySet settings;

        if (c.x != nullptr) settings.setValue (StandaloneSettings::windowXKey, c.x);
        if (c.y != nullptr) settings.setValue (StandaloneSettings::windowYKey, c.y);

        EXPECT_EQ (WindowPlacement::readSavedPosition (settings), c.expected);
    }
}

TEST (WindowPlacement, PlacesTheWindowOnADisplay)
{
    const juce::Point<int> size { 1100, 600 };

    struct Case { const char* name; std::optional<juce::Point<int>> saved; juce::Rectangle<int> expected; };
    // Worked for 1100 x 600. Unset: x = (1920 - 1100) / 2 = 410 and y = 30 + (1050 - 600) / 2 =
    // 255. At (1800, 500) the window covers 980 x 524 of the second display against 120 x 580 of
    // the main one, so it moves there with y = 1024 - 600 = 424. On no display at all it goes to
    // the last one, with x at most 3200 - 1100 = 2100.
    const Case cases[] = {
        { "unset: centred on the main display's user area", std::nullopt, { 410, 255, 1100, 600 } },
        { "inside the main display", juce::Point<int> { 100, 200 }, { 100, 200, 1100, 600 } },
        { "above the panel", juce::Point<int> { 100, 0 }, { 100, 30, 1100, 600 } },
        { "over the right edge of the main display", juce::Point<int> { 1000, 100 }, { 820, 100, 1100, 600 } },
        { "mostly on the second display", juce::Point<int> { 1800, 500 }, { 1920, 424, 1100, 600 } },
        { "outside every display: the last one", juce::Point<int> { 9000, 9000 }, { 2100, 424, 1100, 600 } },
        { "far off to the left", juce::Point<int> { -5000, 100 }, { 1920, 100, 1100, 600 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (text (WindowPlacement::getInitialBounds (c.saved, size, twoDisplays())), text (c.expected));
    }
}

TEST (WindowPlacement, AWindowLargerThanTheDisplayKeepsItsTopLeftOnIt)
{
    // At (500, 500) a 2500 x 1500 window overlaps the main display most (1420 x 580). Too big to
    // fit, it keeps the top-left of that display's user area, (0, 30).
    const auto bounds = WindowPlacement::getInitialBounds (juce::Point<int> { 500, 500 }, { 2500, 1500 }, twoDisplays());
    EXPECT_EQ (text (bounds), text ({ 0, 30, 2500, 1500 }));
}

TEST (WindowPlacement, CopesWithoutAPrimaryDisplayOrWithoutAnyDisplay)
{
    const juce::Point<int> size { 400, 300 };

    juce::Array<juce::Displays::Display> noPrimary { makeDisplay ({ 0, 0, 800, 600 }, { 0, 0, 800, 600 }, false),
                                                     makeDisplay ({ 800, 0, 800, 600 }, { 800, 0, 800, 600 }, false) };
    // With no display marked main, the first one is used: (800 - 400) / 2 = 200 and (600 - 300) /
    // 2 = 150.
    EXPECT_EQ (text (WindowPlacement::getInitialBounds (std::nullopt, size, noPrimary)), text ({ 200, 150, 400, 300 }));

    const juce::Array<juce::Displays::Display> none;
    // With no displays the window goes to (0, 0), unless a position was saved; a saved position is
    // then used unchanged.
    EXPECT_EQ (text (WindowPlacement::getInitialBounds (std::nullopt, size, none)), text ({ 0, 0, 400, 300 }));
    EXPECT_EQ (text (WindowPlacement::getInitialBounds (juce::Point<int> { 70, 80 }, size, none)), text ({ 70, 80, 400, 300 }));
}
