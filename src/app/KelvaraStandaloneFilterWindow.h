#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/KelvaraStandalonePluginHolder.h"

/*  The program's one main window: the processor's editor under a title bar that carries an
    "Options" button (audio and MIDI settings, saving, loading and resetting the state).

    The window owns the device holder, which owns the processor. It opens where it was last
    closed ("windowX"/"windowY" in the standalone settings, pulled onto a display) or centred,
    and writes its position back when it goes.

    When the title bar is the platform's own (the editor asks for that once it is shown), the
    button cannot live in it: the window then keeps a strip of its own under the title bar
    for the button, so the menu stays reachable.
*/
class KelvaraStandaloneFilterWindow : public juce::DocumentWindow,
                                      private juce::Button::Listener
{
public:
    KelvaraStandaloneFilterWindow (const juce::String& title,
                                   juce::Colour backgroundColour,
                                   juce::PropertySet* settingsToUse,
                                   KelvaraStandalonePluginHolder::Services holderServices = {});
    ~KelvaraStandaloneFilterWindow() override;

    juce::AudioProcessor* getAudioProcessor() const noexcept { return pluginHolder->processor.get(); }
    juce::AudioDeviceManager& getDeviceManager() const noexcept { return pluginHolder->deviceManager; }

    /** Deletes the processor and its editor, forgets the saved state and starts a fresh one. */
    void resetToDefaultState();

    /** Writes the window's position to "windowX"/"windowY" (done when the window goes). */
    void savePosition();

    /** Saves the state under "filterState", then quits the application. */
    void closeButtonPressed() override;

    /** Runs the Options menu item with the given id (0 does nothing). */
    void handleMenuResult (int result);
    static void menuCallback (int result, KelvaraStandaloneFilterWindow* window);

    void resized() override;
    juce::BorderSize<int> getContentComponentBorder() override;

    virtual KelvaraStandalonePluginHolder* getPluginHolder() { return pluginHolder.get(); }

    juce::TextButton& getOptionsButton() noexcept { return optionsButton; }

    /** Height of the strip that carries the Options button under a native title bar. */
    static constexpr int optionsStripHeight = 26;

    std::unique_ptr<KelvaraStandalonePluginHolder> pluginHolder;

private:
    class MainContentComponent;

    /*  Lets the window take only sizes that suit the editor: the editor's own constrainer
        decides, with the window's frame, title bar (or Options strip) and notification bar
        added around it. JUCE 7 has no BorderedComponentBoundsConstrainer, hence this one. */
    struct DecoratorConstrainer : public juce::ComponentBoundsConstrainer
    {
        void checkBounds (juce::Rectangle<int>& bounds,
                          const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits,
                          bool isStretchingTop,
                          bool isStretchingLeft,
                          bool isStretchingBottom,
                          bool isStretchingRight) override;

        void setMainContentComponent (MainContentComponent* content) noexcept { contentComponent = content; }

    private:
        MainContentComponent* contentComponent = nullptr;
    };

    void updateContent();
    void deleteContent();
    void placeWindow();
    void buttonClicked (juce::Button*) override;

    juce::TextButton optionsButton;
    DecoratorConstrainer decoratorConstrainer;
    MainContentComponent* mainContent = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvaraStandaloneFilterWindow)
};
