/*
 * Builds a row of radio tabs from names and SVG icon texts and lays them out in equal shares, each
 * overlapping its left neighbour. Each tab gets a rounded outline that serves both for painting
 * and as its hit area. The group owns the buttons in left-to-right order, and each TabButton reads
 * that vector to learn whether it is first. Selection runs through radio group 1, with the first
 * tab toggled on.
 */
#include "ui/frame/TabButtonGroup.h"

#include "ui/frame/UIColours.h"

namespace
{
    // Returns null when the text is not well-formed XML; the tab then draws without an icon, which
    // paintButton allows for.
    std::unique_ptr<juce::Drawable> parseIcon (const juce::String& svgText)
    {
        if (auto xml = juce::XmlDocument::parse (svgText))
            return juce::Drawable::createFromSVG (*xml);

        return nullptr;
    }

    // If the two points coincide, it returns from instead of dividing by zero. Example: from (0,0)
    // to (10,0) at distance 5 gives (5,0).
    juce::Point<float> towards (juce::Point<float> from, juce::Point<float> to, float distance)
    {
        const auto length = from.getDistanceFrom (to);

        if (length <= 0.0f)
            return from;

        return from + (to - from) * (distance / length);
    }
}

TabButtonGroup::TabButtonGroup (const juce::StringArray& names, const juce::StringArray& svgTexts)
{
    const int count = juce::jmin (names.size(), svgTexts.size());

    // Built from the last to the first; each earlier tab goes behind the later
    // ones, so every tab's rounded left end is drawn over its left neighbour.
    for (int i = count - 1; i >= 0; --i)
    {
        auto button = std::make_unique<TabButton> (*this, names[i], parseIcon (svgTexts[i]));

        int connected = 0;

        if (i > 0)
            connected |= juce::Button::ConnectedOnLeft;

        if (i < count - 1)
            connected |= juce::Button::ConnectedOnRight;

        button->setConnectedEdges (connected);
        button->setClickingTogglesState (true);
        button->setRadioGroupId (1);
        button->setToggleState (i == 0, juce::dontSendNotification);
        addAndMakeVisible (*button, 0);

        // Inserting at the front keeps the vector in left-to-right order even though the loop runs
        // backwards.
        buttons.insert (buttons.begin(), std::move (button));
    }
}

TabButtonGroup::~TabButtonGroup()
{
    while (! buttons.empty())
        buttons.pop_back();
}

void TabButtonGroup::resized()
{
    if (buttons.empty())
        return;

    // Example: a width of 300 with three tabs gives a share of 100. Tab 0 spans 0 to 100, tab 1
    // spans 95 to 200, and tab 2 spans 195 to 300.
    const auto share = (float) getWidth() / (float) buttons.size();
    const auto height = (float) getHeight();

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto x = share * (float) i;
        auto width = share;

        // Later tabs reach 5 pixels over their left neighbour, so the row reads
        // as one strip without gaps.
        if (i > 0)
        {
            x -= 5.0f;
            width += 5.0f;
        }

        buttons[i]->setBounds (juce::roundToInt (x), 0, juce::roundToInt (width), juce::roundToInt (height));
    }
}

//==============================================================================
TabButton::TabButton (TabButtonGroup& owner, const juce::String& tabName, std::unique_ptr<juce::Drawable> tabIcon)
    : juce::Button ({}), group (owner), name (tabName), icon (std::move (tabIcon))
{
}

bool TabButton::isFirstOfGroup() const
{
    // While the group's vector is still empty, a tab counts as first when it is not connected on
    // its left.
    return ! group.buttons.empty() ? group.buttons.front().get() == this
                                   : ! isConnectedOnLeft();
}

void TabButton::resized()
{
    if (getWidth() == 0 || getHeight() == 0)
        return;

    const auto W = (float) getWidth() - 1.0f;
    const auto H = (float) getHeight() - 1.0f;
    const auto s = (isConnectedOnLeft() || isFirstOfGroup()) ? 1.0f : -1.0f;
    // The tab not connected on its left gets nearly square right corners (0.5), which the next
    // tab's 5-pixel overlap covers. The other tabs round all four corners at 5.
    const auto rightRadius = isConnectedOnLeft() ? 5.0f : 0.5f;

    const juce::Point<float> corners[] = { { 1.0f, H }, { s, 1.0f }, { W, 1.0f }, { W, H } };
    const float radii[] = { 5.0f, 5.0f, rightRadius, rightRadius };

    // Each corner is cut at its radius along both of its edges and joined by a
    // quadratic curve through the corner point.
    auto before = [&] (int i) { return towards (corners[i], corners[(i + 3) % 4], radii[i]); };
    auto after = [&] (int i) { return towards (corners[i], corners[(i + 1) % 4], radii[i]); };

    shape.clear();
    shape.startNewSubPath (after (0));

    // Steps 1 to 4 visit corners 1, 2, 3 and then 0, so the path, which starts just after corner
    // 0, ends by rounding corner 0 itself.
    for (int step = 1; step <= 4; ++step)
    {
        const int i = step % 4;
        shape.lineTo (before (i));
        shape.quadraticTo (corners[i], after (i));
    }

    shape.closeSubPath();
}

bool TabButton::hitTest (int x, int y)
{
    return shape.contains ((float) x, (float) y);
}

void TabButton::paintButton (juce::Graphics& g, bool, bool)
{
    const bool on = getToggleState();

    g.setColour (on ? UIColours::blue : UIColours::buttonBackgroundLightGrey);
    g.fillPath (shape);
    g.setColour (UIColours::buttonBorder);
    g.strokePath (shape, juce::PathStrokeType (1.0f));

    const int available = juce::jmax (getWidth(), 0);
    // Tabs connected on the left indent the icon to 24 instead of 17, clearing the overlap. The
    // jmin clamps keep the icon, gap and text widths from going negative on narrow tabs.
    const int iconX = juce::jmin (available, isConnectedOnLeft() ? 24 : 17);
    const int iconWidth = juce::jmin (available - iconX, 13);

    if (icon != nullptr)
        icon->drawWithin (g, juce::Rectangle<int> (iconX, 0, iconWidth, getHeight()).toFloat(),
                          juce::RectanglePlacement::centred, 1.0f);

    const int gap = juce::jmin (available - iconX - iconWidth, 5);
    g.setColour (on ? UIColours::textWhite : UIColours::textLightGrey);
    g.setFont (fonts->regular10);
    g.drawText (name, iconX + iconWidth + gap, 0, available - iconX - iconWidth - gap, getHeight(),
                juce::Justification::centredLeft, true);
}
