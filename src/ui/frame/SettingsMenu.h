#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/Dialog.h"
#include "ui/frame/FileActions.h"
#include "ui/frame/SettingsMenuLookAndFeel.h"

class KelvaraStandalonePluginHolder;
class UrlOpener;
class KelvaraStudioAudioProcessor;

/**
    The settings menu behind the menu bar's settings button: About, the manual,
    presets, tuning files, user tunings, Scala import and export, the audio and MIDI
    settings of the standalone program, the on-screen keyboard size, the interface
    scaling and the MIDI control filter.

    The menu bar owns one and calls show() when its settings button is clicked. The
    menu is built anew at every click. Each file action opens a file chooser, keeps
    it in fileChooser until the next action, and hands the chosen file to
    FileActions, whose result is reported in a message box.

    Choosers open in the folder used last, else in Documents; save choosers suggest a
    file name (the tuning's title), add the missing extension and ask before
    replacing an existing file; a cancelled chooser does nothing.

    The members launchChooser, report, confirmOverwrite, openUrl, showDialog and
    findStandaloneHolder are the places where the menu meets the desktop; they are
    set to the real thing by the constructor and may be replaced (tests do).
    Message thread only.
*/
class SettingsMenu
{
public:
    /** What a file chooser is asked for. */
    struct ChooserRequest
    {
        juce::String title;
        juce::File startFolder;
        juce::String pattern;
        int flags = 0;
    };

    using ChosenCallback = std::function<void (const juce::Array<juce::File>& chosen)>;

    SettingsMenu (KelvaraStudioAudioProcessor& processor, juce::Component& settingsButton);
    ~SettingsMenu();

    /** Builds the menu and shows it, asynchronously, at the settings button. */
    void show();

    /** The menu as show() presents it; every item carries its own action. */
    juce::PopupMenu createMenu();

    // What the items do.
    void showAbout();
    void openManual();
    void savePreset();
    void loadPreset();
    void saveTuningFile();
    void loadTuningFile();
    void exportUserTunings();
    void importUserTunings();
    void importScala();
    void exportScala();
    void showAudioSettings();
    void setKeyboardSize (int sizeIndex);
    void setGlobalScale (int percent);
    void toggleMidiControlFilter();

    /** The manual's address: the setting under manualAddressKey, or the default. */
    juce::String getManualAddress() const;

    /** What a Scala import asks its chooser for: titled "Import", Scala files and folders,
        several at once, starting in the folder of the last import or, when that is unset or
        gone, in ChooserStart's default. The browser's import asks for the same. */
    static ChooserRequest createScalaImportRequest();

    /** The file with the pattern's extension appended when it has another one or none. */
    static juce::File withExtension (const juce::File& file, const juce::String& pattern);

    static constexpr const char* manualAddressKey = "manualAddress";
    static constexpr const char* defaultManualAddress = "https://tessaryaudio.com/pdf/manual";

    static constexpr const char* presetFilePattern = "*.preset";
    static constexpr const char* tuningFilePattern = "*.tuning";
    static constexpr const char* userTuningsFilePattern = "*.xml";
    static constexpr const char* scalaFilePattern = "*.scl";

    static constexpr int standardItemHeight = 24;
    static const juce::StringArray keyboardSizeNames;
    static const juce::Array<int> scalingPercentages;

    /** Opens a chooser and calls back with the chosen items (none when cancelled). */
    std::function<void (const ChooserRequest&, ChosenCallback)> launchChooser;

    /** Tells the user something, with a title. */
    std::function<void (const juce::String& title, const juce::String& message)> report;

    /** Asks before a file is replaced; calls replace only when the user agrees. */
    std::function<void (const juce::File& file, std::function<void()> replace)> confirmOverwrite;

    /** Opens a web address; by default in the user's browser, reporting when none starts. */
    std::function<void (const juce::URL&)> openUrl;

    /** The default openUrl: opens the address with the opener and reports to the menu when no
        browser could be started. */
    static std::function<void (const juce::URL&)> openUrlWith (SettingsMenu& menu, UrlOpener& opener);

    static constexpr const char* couldNotOpenTitle = "Couldn't open the manual";
    static constexpr const char* userTuningsFileName = "User tunings";

    /** Shows a dialog as an overlay of the main component. */
    std::function<void (std::unique_ptr<Dialog>)> showDialog;

    /** The device holder of the standalone window, or null when there is none. */
    std::function<KelvaraStandalonePluginHolder*()> findStandaloneHolder;

    FileActions fileActions;
    std::unique_ptr<juce::FileChooser> fileChooser;
    SettingsMenuLookAndFeel settingsMenuLookAndFeel;

private:
    using FileAction = FileActionResult (FileActions::*) (const juce::File&);

    void chooseFileToSave (const juce::String& title, const juce::String& pattern, juce::File startFolder,
                           const juce::String& suggestedName, FileAction action);
    void chooseFileToOpen (const juce::String& title, const juce::String& pattern, juce::File startFolder, FileAction action);
    void present (const FileActionResult& result);

    juce::PopupMenu createKeyboardSizeMenu();
    juce::PopupMenu createScalingMenu();

    void launchFileChooser (const ChooserRequest& request, ChosenCallback onChosen);
    static void showWarning (const juce::String& title, const juce::String& message);
    static void askBeforeReplacing (const juce::File& file, std::function<void()> replace);
    void showOverlay (std::unique_ptr<Dialog> dialog);
    static KelvaraStandalonePluginHolder* findHolderOfStandaloneWindow();

    juce::File getExportFolder() const;
    juce::String getTuningTitle() const;

    KelvaraStudioAudioProcessor& processor;
    juce::Component& settingsButton;
    juce::SharedResourcePointer<ApplicationSettings> settings;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SettingsMenu)
    JUCE_DECLARE_NON_COPYABLE (SettingsMenu)
};
