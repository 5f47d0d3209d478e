/*
 * Implements the holder as a small state machine driven by mouse events and one timer. Each mouse
 * event over the watched area creates the shared tooltip window if it is absent and restarts the
 * restMs countdown. When the countdown ends, the window is released unless it is showing a tip.
 * The timer is left running in that case, so the check repeats every restMs until the tip is gone.
 */
#include "ui/frame/TooltipWindowHolder.h"

TooltipWindowHolder::TooltipWindowHolder (juce::Component& areaToWatch)
    : area (areaToWatch)
{
    // Passing true also delivers events from the area's children.
    area.addMouseListener (this, true);
}

TooltipWindowHolder::~TooltipWindowHolder()
{
    area.removeMouseListener (this);
}

juce::TooltipWindow* TooltipWindowHolder::getWindow() const noexcept
{
    // get() gives the one window that every SharedResourcePointer of this type shares.
    return window.has_value() ? &window->get() : nullptr;
}

void TooltipWindowHolder::releaseIfResting()
{
    if (auto* tooltipWindow = getWindow(); tooltipWindow != nullptr && tooltipWindow->isVisible())
        return;

    stopTimer();
    // This drops only this holder's reference; the window itself goes once no other holder of it
    // remains.
    window.reset();
}

void TooltipWindowHolder::mouseActivity()
{
    if (! window.has_value())
        window.emplace();

    // Restarting on every event means the countdown measures rest since the last event, not since
    // the first.
    startTimer (restMs);
}

void TooltipWindowHolder::timerCallback()
{
    releaseIfResting();
}

void TooltipWindowHolder::mouseEnter (const juce::MouseEvent&)                                 { mouseActivity(); }
void TooltipWindowHolder::mouseExit (const juce::MouseEvent&)                                  { mouseActivity(); }
void TooltipWindowHolder::mouseMove (const juce::MouseEvent&)                                  { mouseActivity(); }
void TooltipWindowHolder::mouseDown (const juce::MouseEvent&)                                  { mouseActivity(); }
void TooltipWindowHolder::mouseDrag (const juce::MouseEvent&)                                  { mouseActivity(); }
void TooltipWindowHolder::mouseUp (const juce::MouseEvent&)                                    { mouseActivity(); }
void TooltipWindowHolder::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) { mouseActivity(); }
