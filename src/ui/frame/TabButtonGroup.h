#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "ui/frame/UIFonts.h"

class TabButtonGroup;

/**
    One tab of a TabButtonGroup: a rounded tab outline with an icon and a name.
    Presses outside the rounded outline fall through to what lies below.
*/
class TabButton : public juce::Button
{
public:
    TabButton (TabButtonGroup& group, const juce::String& name, std::unique_ptr<juce::Drawable> icon);

    void resized() override;
    bool hitTest (int x, int y) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    TabButtonGroup& group;
    juce::String name;
    std::unique_ptr<juce::Drawable> icon;
    juce::Path shape;

private:
    bool isFirstOfGroup() const;

    juce::SharedResourcePointer<UIFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabButton)
};

/**
    A row of radio tab buttons, each with a name and an icon, drawn as adjoining
    rounded tabs; the first starts selected. The owner sets each button's onClick
    and may set toggle states without notification.
*/
class TabButtonGroup : public juce::Component
{
public:
    /** One tab per name; svgTexts holds the icon of each tab as SVG text. */
    TabButtonGroup (const juce::StringArray& names, const juce::StringArray& svgTexts);
    ~TabButtonGroup() override;

    void resized() override;

    std::vector<std::unique_ptr<juce::Button>> buttons;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabButtonGroup)
};
