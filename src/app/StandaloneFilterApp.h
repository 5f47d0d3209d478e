#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/KelvaraStandaloneFilterWindow.h"
#include "app/SettingsFile.h"
#include "app/TerminationSignal.h"
#include "app/WindowManagerAtoms.h"
#include "editions/Edition.h"

/*  The JUCE application object of both programs; each entry point names its edition.

    It owns the standalone settings file (named after the edition's product name) and the
    main window. Several instances may run at once; a second start leaves the first alone.

    On an X server without a window manager it first makes the atoms that a window manager
    would have made (WindowManagerAtoms), before JUCE opens its display.

    A saved state that cannot be restored (an unreadable "filterState", or a damaged settings
    file with no good copy to take its place) is said once at start, and the file that held it
    is kept beside the new one.
*/
class StandaloneFilterApp : public juce::JUCEApplication
{
public:
    explicit StandaloneFilterApp (const Edition& edition);

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    /** Creates the main window and shows it, says when the saved state could not be read, and
        from then on takes SIGTERM (logout, shutdown, `kill`) as a system quit request. */
    void initialise (const juce::String& commandLine) override;

    /** Saves the state, deletes the main window, then writes the settings file if it has
        unsaved changes. */
    void shutdown() override;

    /** Saves the state, dismisses any open modal window (asking again 100 ms later until none
        is left) and then quits. */
    void systemRequestedQuit() override;

    /** Saves now what quitting saves: the processor state, the device set-up and the window's
        place, then both settings files (this program's and the shared one). For work that may
        end the process, such as scanning or loading a plug-in. Without a running program (tests)
        only the shared settings file is saved. */
    static void saveEverythingNow();

    KelvaraStandaloneFilterWindow* getMainWindow() const noexcept { return mainWindow.get(); }
    SettingsFile* getSettings() const noexcept { return settingsFile.get(); }

    /** "The saved state could not be read; <product name> started with its defaults." */
    juce::String getUnreadableStateMessage();

protected:
    virtual std::unique_ptr<KelvaraStandaloneFilterWindow> createWindow();

    /** Ends the message loop; the last step of a quit request. */
    virtual void quitApplication() { quit(); }

    /** Shows a message of the start without waiting for it (a warning box). */
    virtual void showStartMessage (const juce::String& message);

    void saveEverything();

    // Made first: before anything opens JUCE's display, and kept while the program runs.
    WindowManagerAtoms windowManagerAtoms;
    std::unique_ptr<SettingsFile> settingsFile;
    std::unique_ptr<KelvaraStandaloneFilterWindow> mainWindow;
    std::unique_ptr<TerminationSignal> terminationSignal;

private:
    void reportUnreadableSavedState();
};
