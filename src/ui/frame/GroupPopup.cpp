/*
 * Shows five toggles, Off and A to D, whose clicks write tuningGroupIndex; the toggles never
 * change on their own and are set only from the model through the current-tuning listener.
 */
#include "ui/frame/GroupPopup.h"

namespace
{
    juce::String groupButtonText (int groupIndex)
    {
        // Index -1 gives "Off", and 0 to 3 give the letters A to D.
        return groupIndex < 0 ? juce::String ("Off") : juce::String::charToString ((juce::juce_wchar) ('A' + groupIndex));
    }
}

GroupPopup::GroupPopup (RootData& rootDataToUse)
    : rootData (rootDataToUse)
{
    for (int groupIndex = -1; groupIndex <= 3; ++groupIndex)
    {
        auto button = std::make_unique<juce::ToggleButton> (groupButtonText (groupIndex));
        button->setClickingTogglesState (false);
        button->onClick = [this, groupIndex] { rootData.tuningGroupIndex = groupIndex; };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    rootData.addCurrentTuningListener (this);
    currentTuningChanged();

    // Five rows of 20 pixels plus 20 give a height of 120.
    setSize (110, 20 * (int) buttons.size() + 20);
}

GroupPopup::~GroupPopup()
{
    rootData.removeCurrentTuningListener (this);
}

std::vector<juce::Component*> GroupPopup::getComponents()
{
    std::vector<juce::Component*> components;

    for (auto& button : buttons)
        components.push_back (button.get());

    return components;
}

void GroupPopup::currentTuningChanged()
{
    // RootData reports a change of tuningGroupIndex as a change of the current tuning.
    const int selected = rootData.tuningGroupIndex.get() + 1;

    // Button i stands for group i - 1: group -1 checks button 0 (Off), and group 2 checks button 3
    // (C).
    for (int i = 0; i < (int) buttons.size(); ++i)
        buttons[(size_t) i]->setToggleState (i == selected, juce::dontSendNotification);
}
