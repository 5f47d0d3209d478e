#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/*  The test programs share one display, and any of them may take the keyboard focus for a
    window of its own at any moment. A test plays its keys into its own windows, as someone at a
    display of their own would: so when another program takes the focus away, the component that
    had it gets it back within this program (the display's focus stays where the other program
    put it). A focus that moves to another window of this program, or that this program gives
    away itself, is left alone. */
class ForeignFocusKeeper : private juce::FocusChangeListener
{
public:
    ForeignFocusKeeper();
    ~ForeignFocusKeeper() override;

private:
    void globalFocusChanged (juce::Component* focusedComponent) override;
    bool isFocusWithAnotherProgram() const;

    struct Connection;
    std::unique_ptr<Connection> connection;
    juce::WeakReference<juce::Component> lastFocused;

    JUCE_DECLARE_NON_COPYABLE (ForeignFocusKeeper)
};
