#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A small button drawn as an X on a dark translucent background, for deleting
    list entries. The owner sets onClick (and onStateChange when it wants to
    follow hovering). It never takes the keyboard focus, so clicking it does not
    steal the focus from a list being edited.
*/
class DeleteButton : public juce::DrawableButton
{
public:
    DeleteButton();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeleteButton)
};
