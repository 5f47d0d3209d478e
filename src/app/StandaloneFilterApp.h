#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/KelvaraStandaloneFilterWindow.h"
#include "app/TerminationSignal.h"
#include "editions/Edition.h"

/*  The JUCE application object of both programs; each entry point names its edition.

    It owns the standalone settings file (named after the edition's product name) and the
    main window. Several instances may run at once; a second start leaves the first alone.
*/
class StandaloneFilterApp : public juce::JUCEApplication
{
public:
    explicit StandaloneFilterApp (const Edition& edition);

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    /** Creates the main window and shows it, and from then on takes SIGTERM (logout, shutdown,
        `kill`) as a system quit request. */
    void initialise (const juce::String& commandLine) override;

    /** Saves the state, deletes the main window, then writes the settings file if it has
        unsaved changes. */
    void shutdown() override;

    /** Saves the state, dismisses any open modal window (asking again 100 ms later until none
        is left) and then quits. */
    void systemRequestedQuit() override;

    KelvaraStandaloneFilterWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    juce::ApplicationProperties& getAppProperties() noexcept { return appProperties; }

protected:
    virtual std::unique_ptr<KelvaraStandaloneFilterWindow> createWindow();

    /** Ends the message loop; the last step of a quit request. */
    virtual void quitApplication() { quit(); }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<KelvaraStandaloneFilterWindow> mainWindow;
    std::unique_ptr<TerminationSignal> terminationSignal;
};
