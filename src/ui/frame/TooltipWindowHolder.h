#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

/**
    Holds the process's shared tooltip window (juce::TooltipWindow, 700 ms before a tip appears)
    while the mouse is in use over a component and its children, and lets it go once the mouse
    has rested there for restMs with no tip showing.

    A juce::TooltipWindow polls the mouse eight times a second and makes the desktop poll it ten
    times a second as long as it exists, so a program left alone would keep waking up for it.
    Any mouse event over the component brings the window back; a tip that is showing keeps it.
    Message thread only.
*/
class TooltipWindowHolder : public juce::MouseListener,
                            private juce::Timer
{
public:
    explicit TooltipWindowHolder (juce::Component& areaToWatch);
    ~TooltipWindowHolder() override;

    /** The shared tooltip window, or nullptr while the mouse rests. */
    juce::TooltipWindow* getWindow() const noexcept;

    /** Lets the window go unless it shows a tip (the rest timer calls this). */
    void releaseIfResting();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    static constexpr int restMs = 2000;

private:
    void mouseActivity();
    void timerCallback() override;

    juce::Component& area;
    std::optional<juce::SharedResourcePointer<juce::TooltipWindow>> window;

    JUCE_DECLARE_NON_COPYABLE (TooltipWindowHolder)
};
