#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/*  Watches, through a connection of its own, the windows that programs create and show on the
    display's root from the moment it is made: what a person would see come and go. Other test
    programs share the display, so the windows are told apart by the program that made them. */
class TopLevelWindowWatcher
{
public:
    TopLevelWindowWatcher();
    ~TopLevelWindowWatcher();

    bool isOpen() const noexcept { return connection != nullptr; }

    struct Window
    {
        unsigned long id = 0;
        juce::Point<int> sizeWhenShown;
        int timesShown = 0;
    };

    /** Reads what the server has reported so far. */
    void update();

    /** The top-level windows made by the program that made the component's window, in order. */
    std::vector<Window> getWindowsOfTheProgramOf (const juce::Component& desktopComponent) const;

    /** Whether the component's window has been shown (reported as mapped). */
    bool hasBeenShown (const juce::Component& desktopComponent) const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
    std::vector<Window> windows;

    JUCE_DECLARE_NON_COPYABLE (TopLevelWindowWatcher)
};
