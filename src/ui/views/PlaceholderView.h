#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "model/TypedValue.h"
#include "ui/frame/MinimisedPanel.h"

/**
    A stand-in for a view that is not built yet: a quiet panel that shows the
    view's name, so that the centre's columns, collapse strips and tabs can be
    laid out and used.

    A side panel's stand-in carries the panel's collapse button in its header;
    the button writes false to the bound property, as the real panel's does.
*/
class PlaceholderView : public juce::Component
{
public:
    /** A tab's stand-in: the name only. */
    explicit PlaceholderView (const juce::String& viewName);

    /** A side panel's stand-in with the collapse button of the given side. */
    PlaceholderView (const juce::String& viewName, bool isRightSide, TypedValue<bool>& expanded);

    void paint (juce::Graphics&) override;
    void resized() override;

    std::unique_ptr<MinimisedPanel::Button> collapseButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaceholderView)
};
