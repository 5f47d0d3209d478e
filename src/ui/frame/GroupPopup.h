#pragma once

#include "model/RootData.h"
#include "ui/frame/Popup.h"

/**
    The GROUP popup: chooses the current tuning, the program's own ("Off") or
    one of the tuning groups "A" to "D", by writing tuningGroupIndex. The toggles
    follow every switch of the current tuning, so undo and restores show at once.
*/
class GroupPopup : public Popup,
                   private RootData::CurrentTuningListener
{
public:
    explicit GroupPopup (RootData& rootData);
    ~GroupPopup() override;

    std::vector<juce::Component*> getComponents() override;

    RootData& rootData;
    std::vector<std::unique_ptr<juce::ToggleButton>> buttons;

private:
    void currentTuningChanged() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupPopup)
};
