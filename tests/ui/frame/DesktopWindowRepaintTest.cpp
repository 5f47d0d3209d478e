// Real windows on the display: whatever a window is asked to paint reaches the screen at once,
// without the mouse moving. The build's JUCE runs a window's repaint timer only while something
// waits to be painted; what the X server reports meanwhile must still be painted.

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/WindowPixels.h"
#include "ui/frame/FrameTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
    class SolidWindow : public juce::Component
    {
    public:
        explicit SolidWindow (juce::Colour colourToUse) : colour (colourToUse) { setOpaque (true); }

        void paint (juce::Graphics& g) override { g.fillAll (colour); }

        const juce::Colour colour;
    };

    // The corners and the centre of an area, a pixel inside it.
    juce::Array<juce::Point<int>> cornersAndCentre (juce::Rectangle<int> area)
    {
        const auto inner = area.reduced (1);
        return { inner.getTopLeft(), inner.getTopRight(), inner.getBottomLeft(), inner.getBottomRight(), inner.getCentre() };
    }
}

TEST (DesktopWindowRepaint, AGrownWindowPaintsItsNewAreaWithoutTheMouseMoving)
{
    struct Growth { const char* name; juce::Rectangle<int> bounds; };

    const Growth growths[] = {
        { "wider and taller", { 200, 200, 300, 200 } },
        { "taller only", { 200, 200, 300, 210 } },
        { "wider only", { 200, 200, 320, 210 } },
        { "moved left and wider", { 100, 200, 420, 210 } },
    };

    SolidWindow window (juce::Colour (0xff2a7fc9));
    window.setBounds (200, 200, 140, 90);
    window.addToDesktop (0);
    window.setVisible (true);

    WindowPixels pixels (window);
    ASSERT_TRUE (pixels.isOpen());
    ASSERT_TRUE (frametest::pumpUntil ([&] { return pixels.showColour (cornersAndCentre (window.getLocalBounds()), window.colour); }));

    for (const auto& growth : growths)
    {
        SCOPED_TRACE (growth.name);
        window.setBounds (growth.bounds);

        const auto points = cornersAndCentre (window.getLocalBounds());
        EXPECT_TRUE (frametest::pumpUntil ([&] { return pixels.showColour (points, window.colour); }))
            << "the bottom right corner shows " << pixels.getPixel (points[3]).toDisplayString (false);
    }
}
