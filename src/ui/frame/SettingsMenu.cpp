/*
 * Builds the settings pop-up menu under the menu bar's settings button and carries out its items.
 * Every item reaches its member function through a weak reference. File items pass through
 * launchChooser and FileActions, then present, so a result with a report ends in report. The hooks
 * set in the constructor are plain std::function members; every one but launchChooser is checked
 * for null before it is called. Chooser and dialog callbacks can run after the menu is gone, so
 * each one checks the weak reference again.
 */
#include "ui/frame/SettingsMenu.h"

#include "app/ChooserStart.h"
#include "app/KelvaraStandaloneFilterWindow.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "ui/frame/AboutDialog.h"
#include "ui/frame/KelvaraStudioAudioProcessorEditor.h"
#include "ui/frame/PluginEditor.h"
#include "ui/frame/UrlOpener.h"

// An index into this list is the stored midiKeyboardSize value, from 0 for Hidden up to 3 for
// Large.
const juce::StringArray SettingsMenu::keyboardSizeNames { "Hidden", "Small", "Medium", "Large" };
// The choices of the Scaling submenu, in percent.
const juce::Array<int> SettingsMenu::scalingPercentages { 50, 75, 100, 125, 150 };

SettingsMenu::SettingsMenu (KelvaraStudioAudioProcessor& processorToUse, juce::Component& settingsButtonToUse)
    : fileActions (processorToUse),
      processor (processorToUse),
      settingsButton (settingsButtonToUse)
{
    // The default hooks: the real file chooser, native warning boxes, an overwrite question, the
    // shared URL opener, the editor's overlay and the standalone window lookup.
    launchChooser = [this] (const ChooserRequest& request, ChosenCallback onChosen) { launchFileChooser (request, std::move (onChosen)); };
    report = showWarning;
    confirmOverwrite = askBeforeReplacing;
    openUrl = openUrlWith (*this, *UrlOpener::getInstance());
    showDialog = [this] (std::unique_ptr<Dialog> dialog) { showOverlay (std::move (dialog)); };
    findStandaloneHolder = findHolderOfStandaloneWindow;
}

SettingsMenu::~SettingsMenu() = default;

//==============================================================================
void SettingsMenu::show()
{
    auto menu = createMenu();

    // With the nearest PluginEditor as parent, the menu is drawn inside the editor rather than as
    // a window of its own.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&settingsButton)
                             .withParentComponent (settingsButton.findParentComponentOfClass<PluginEditor>())
                             .withStandardItemHeight (standardItemHeight);

    // Asynchronous: items act after show returns, through the callbacks that createMenu built.
    menu.showMenuAsync (options);
}

juce::PopupMenu SettingsMenu::createMenu()
{
    // The items act through a weak reference: a menu still open when the menu bar goes
    // must not reach a deleted object.
    juce::WeakReference<SettingsMenu> self (this);
    // act turns a member-function pointer into an item callback that does nothing once the menu is
    // deleted.
    auto act = [self] (void (SettingsMenu::*action)())
    {
        return [self, action]
        {
            if (auto* menu = self.get())
                (menu->*action)();
        };
    };

    juce::PopupMenu menu;
    menu.setLookAndFeel (&settingsMenuLookAndFeel);

    menu.addItem ("About", act (&SettingsMenu::showAbout));
    menu.addSeparator();
    menu.addItem ("Manual", act (&SettingsMenu::openManual));
    menu.addSeparator();
    menu.addItem ("Save preset", act (&SettingsMenu::savePreset));
    menu.addItem ("Load preset", act (&SettingsMenu::loadPreset));
    menu.addSeparator();
    menu.addItem ("Save tuning XML", act (&SettingsMenu::saveTuningFile));
    menu.addItem ("Load tuning XML", act (&SettingsMenu::loadTuningFile));
    menu.addSeparator();
    menu.addItem ("Export user tunings", act (&SettingsMenu::exportUserTunings));
    menu.addItem ("Import user tunings", act (&SettingsMenu::importUserTunings));
    menu.addSeparator();
    menu.addItem ("Import Scala", act (&SettingsMenu::importScala));
    menu.addItem ("Export Scala", act (&SettingsMenu::exportScala));
    menu.addSeparator();

    // With the default hook, the Audio/MIDI item is offered only in the standalone app, where a
    // window holder is found.
    if (findStandaloneHolder != nullptr && findStandaloneHolder() != nullptr)
        menu.addItem ("Audio/MIDI settings", act (&SettingsMenu::showAudioSettings));

    menu.addSubMenu ("Keyboard size", createKeyboardSizeMenu());
    menu.addSubMenu ("Scaling", createScalingMenu());
    menu.addSeparator();
    // Ticked while the filter is on; choosing the item flips the stored value.
    menu.addItem ("MIDI Ctrl Filter", true, processor.rootData.filterMidiControlMessages.get(),
                  act (&SettingsMenu::toggleMidiControlFilter));

    return menu;
}

juce::PopupMenu SettingsMenu::createKeyboardSizeMenu()
{
    juce::WeakReference<SettingsMenu> self (this);
    juce::PopupMenu menu;
    menu.setLookAndFeel (&settingsMenuLookAndFeel);

    // A stored value outside 0 to 3 ticks no item.
    const int current = processor.rootData.midiKeyboardSize.get();

    for (int index = 0; index < keyboardSizeNames.size(); ++index)
        menu.addItem (keyboardSizeNames[index], true, index == current, [self, index]
        {
            if (auto* settingsMenu = self.get())
                settingsMenu->setKeyboardSize (index);
        });

    return menu;
}

juce::PopupMenu SettingsMenu::createScalingMenu()
{
    juce::WeakReference<SettingsMenu> self (this);
    juce::PopupMenu menu;
    menu.setLookAndFeel (&settingsMenuLookAndFeel);

    // The tick shows the scale the editor applies, which falls back to 100 for a stored
    // value the menu does not offer.
    const int current = settings->userSettings != nullptr
                            ? KelvaraStudioAudioProcessorEditor::getGlobalScalePercent (*settings->userSettings)
                            : 100;

    for (const int percent : scalingPercentages)
        menu.addItem (juce::String (percent) + "%", true, percent == current, [self, percent]
        {
            if (auto* settingsMenu = self.get())
                settingsMenu->setGlobalScale (percent);
        });

    return menu;
}

//==============================================================================
void SettingsMenu::showAbout()
{
    // Does nothing without a showDialog hook.
    if (showDialog != nullptr)
        showDialog (std::make_unique<AboutDialog>());
}

void SettingsMenu::openManual()
{
    if (openUrl != nullptr)
        openUrl (juce::URL (getManualAddress()));
}

void SettingsMenu::savePreset()
{
    // The trimmed preset name is the suggested file name. A blank name falls back to the tuning's
    // title, which is empty without a current tuning.
    const auto presetName = processor.rootData.presetName.get().trim();
    chooseFileToSave ("Save", presetFilePattern, settings->getMostRecentSaveDirectory(),
                      presetName.isNotEmpty() ? presetName : getTuningTitle(), &FileActions::savePreset);
}

void SettingsMenu::loadPreset()
{
    chooseFileToOpen ("Load", presetFilePattern, settings->getMostRecentLoadDirectory(), &FileActions::loadPreset);
}

void SettingsMenu::saveTuningFile()
{
    chooseFileToSave ("Save as XML", tuningFilePattern, settings->getMostRecentSaveDirectory(), getTuningTitle(),
                      &FileActions::saveTuningFile);
}

void SettingsMenu::loadTuningFile()
{
    chooseFileToOpen ("Load", tuningFilePattern, settings->getMostRecentLoadDirectory(), &FileActions::loadTuningFile);
}

void SettingsMenu::exportUserTunings()
{
    chooseFileToSave ("Save as XML", userTuningsFilePattern, settings->getMostRecentSaveDirectory(), userTuningsFileName,
                      &FileActions::exportUserTunings);
}

void SettingsMenu::importUserTunings()
{
    chooseFileToOpen ("Load", userTuningsFilePattern, settings->getMostRecentLoadDirectory(), &FileActions::importUserTunings);
}

void SettingsMenu::importScala()
{
    juce::WeakReference<SettingsMenu> self (this);

    // Several files and folders may be chosen. The import runs once for all the files, and its
    // result is presented once.
    launchChooser (createScalaImportRequest(), [self] (const juce::Array<juce::File>& chosen)
    {
        // A cancelled chooser is the user's choice, not an error. JUCE's own
        // chooser answers Open with nothing selected by the folder it shows: a
        // folder is where the user looked, not a scale, so only files count.
        juce::Array<juce::File> files;

        for (const auto& file : chosen)
            if (file != juce::File() && ! file.isDirectory())
                files.add (file);

        // A choice that held only folders imports nothing and reports nothing.
        if (auto* menu = self.get(); menu != nullptr && ! files.isEmpty())
            menu->present (menu->fileActions.importScala (files));
    });
}

void SettingsMenu::exportScala()
{
    // Starts in getExportFolder's folder, which is an empty File when no absolute export path is
    // stored.
    chooseFileToSave ("Export", scalaFilePattern, getExportFolder(), getTuningTitle(), &FileActions::exportScala);
}

void SettingsMenu::showAudioSettings()
{
    if (findStandaloneHolder == nullptr)
        return;

    // The holder is looked up at the time of the action, not when the menu was built.
    if (auto* holder = findStandaloneHolder())
        holder->showAudioSettingsDialog();
}

void SettingsMenu::setKeyboardSize (int sizeIndex)
{
    // Clamped to a valid index: 7 is stored as 3, and -1 as 0.
    processor.rootData.midiKeyboardSize = juce::jlimit (0, keyboardSizeNames.size() - 1, sizeIndex);
}

void SettingsMenu::setGlobalScale (int percent)
{
    // Without user settings the choice is dropped.
    if (auto* userSettings = settings->userSettings)
        userSettings->setValue (ApplicationSettings::globalScaleKey, percent);
}

void SettingsMenu::toggleMidiControlFilter()
{
    auto& filter = processor.rootData.filterMidiControlMessages;
    // Reads and writes the typed value, so the change goes through the root state.
    filter = ! filter.get();
}

//==============================================================================
void SettingsMenu::chooseFileToSave (const juce::String& title, const juce::String& pattern, juce::File startFolder,
                                     const juce::String& suggestedName, FileAction action)
{
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    juce::WeakReference<SettingsMenu> self (this);
    // ChooserStart gets the text after the pattern's last '*', for example ".xml" for "*.xml".
    const auto start = ChooserStart::forSaving (startFolder, suggestedName, pattern.fromLastOccurrenceOf ("*", false, false));

    launchChooser ({ title, start, pattern, flags }, [self, pattern, action] (const juce::Array<juce::File>& chosen)
    {
        auto* menu = self.get();

        // An empty result or an empty path counts as a cancel and does nothing.
        if (menu == nullptr || chosen.isEmpty() || chosen.getFirst().getFullPathName().isEmpty())
            return;

        // The extension is added here, so the question about replacing a file must be asked
        // here too: the chooser only saw the name without it.
        const auto file = withExtension (chosen.getFirst(), pattern);

        // save checks the weak reference again, since it may only run once the overwrite question
        // has been answered.
        auto save = [self, action, file]
        {
            if (auto* m = self.get())
                m->present ((m->fileActions.*action) (file));
        };

        // With no confirmOverwrite hook, an existing file is replaced without asking.
        if (file.exists() && menu->confirmOverwrite != nullptr)
            menu->confirmOverwrite (file, save);
        else
            save();
    });
}

void SettingsMenu::chooseFileToOpen (const juce::String& title, const juce::String& pattern, juce::File startFolder, FileAction action)
{
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    juce::WeakReference<SettingsMenu> self (this);

    launchChooser ({ title, ChooserStart::getFolder (startFolder), pattern, flags }, [self, action] (const juce::Array<juce::File>& chosen)
    {
        // Only the first chosen file is loaded; an empty choice or an empty path counts as a
        // cancel.
        if (auto* menu = self.get(); menu != nullptr && ! chosen.isEmpty() && chosen.getFirst().getFullPathName().isNotEmpty())
            menu->present ((menu->fileActions.*action) (chosen.getFirst()));
    });
}

void SettingsMenu::present (const FileActionResult& result)
{
    // A result without a report stays silent.
    if (result.hasReport() && report != nullptr)
        report (result.title, result.message);
}

SettingsMenu::ChooserRequest SettingsMenu::createScalaImportRequest()
{
    // Folders and several items may be picked here; importScala filters out the folders
    // afterwards.
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::canSelectDirectories
                     | juce::FileBrowserComponent::canSelectMultipleItems;

    juce::SharedResourcePointer<ApplicationSettings> settings;
    return { "Import", ChooserStart::getFolder (settings->getMostRecentImportDirectory()), scalaFilePattern, flags };
}

juce::File SettingsMenu::withExtension (const juce::File& file, const juce::String& pattern)
{
    const auto extension = pattern.fromLastOccurrenceOf ("*", false, false);

    // "scale" with the pattern "*.scl" becomes the sibling "scale.scl". A name that already has
    // the extension, or an empty extension, is returned unchanged.
    if (extension.isEmpty() || file.hasFileExtension (extension))
        return file;

    return file.getSiblingFile (file.getFileName() + extension);
}

juce::String SettingsMenu::getManualAddress() const
{
    if (auto* userSettings = settings->userSettings)
    {
        // A stored address that is not blank, once trimmed, overrides defaultManualAddress.
        const auto stored = userSettings->getValue (manualAddressKey).trim();

        if (stored.isNotEmpty())
            return stored;
    }

    return defaultManualAddress;
}

juce::String SettingsMenu::getTuningTitle() const
{
    // Without a current tuning the title is empty.
    if (auto* tuning = processor.rootData.currentTuning)
        return tuning->scale.title.get();

    return {};
}

std::function<void (const juce::URL&)> SettingsMenu::openUrlWith (SettingsMenu& menu, UrlOpener& opener)
{
    juce::WeakReference<SettingsMenu> self (&menu);

    // The opener is held by reference and the menu through a weak reference; the address is kept
    // as text for the message.
    return [self, &opener] (const juce::URL& url)
    {
        const auto address = url.toString (true);

        // The callback given to open reports that no browser started, and it does so only while
        // the menu still exists and has a report hook.
        opener.open (url, [self, address]
        {
            if (auto* m = self.get(); m != nullptr && m->report != nullptr)
                m->report (couldNotOpenTitle, "No web browser could be started for\n" + address
                                              + "\n\nOpen this address in a web browser to read the manual.");
        });
    };
}

juce::File SettingsMenu::getExportFolder() const
{
    // Read as the other folder keys are: only an absolute path counts.
    if (auto* userSettings = settings->userSettings)
    {
        const auto path = userSettings->getValue (ApplicationSettings::mostRecentExportDirectoryKey);

        // A relative or empty path gives an empty File.
        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }

    return {};
}

//==============================================================================
void SettingsMenu::launchFileChooser (const ChooserRequest& request, ChosenCallback onChosen)
{
    // Replacing the chooser of an earlier action closes it without a callback.
    fileChooser = std::make_unique<juce::FileChooser> (request.title, request.startFolder, request.pattern, true, false,
                                                       settingsButton.getTopLevelComponent());

    // Only the results are passed on; callers treat an empty array as a cancel.
    fileChooser->launchAsync (request.flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
    {
        onChosen (chooser.getResults());
    });
}

void SettingsMenu::showWarning (const juce::String& title, const juce::String& message)
{
    // Asynchronous, so the call returns before the box is closed.
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

void SettingsMenu::askBeforeReplacing (const juce::File& file, std::function<void()> replace)
{
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "File already exists",
                                        "\"" + file.getFileName() + "\" already exists. Do you want to replace it?",
                                        "Replace", "Cancel", nullptr,
                                        juce::ModalCallbackFunction::create ([replace = std::move (replace)] (int result)
                                        {
                                            // 1 is the first button, Replace. Cancel or closing
                                            // the box gives another result, and nothing is
                                            // written.
                                            if (result == 1)
                                                replace();
                                        }));
}

void SettingsMenu::showOverlay (std::unique_ptr<Dialog> dialog)
{
    // Wraps the dialog in a Dialog::Overlay for the nearest PluginEditor; with no such ancestor
    // the dialog is dropped.
    if (auto* editor = settingsButton.findParentComponentOfClass<PluginEditor>())
        editor->showOverlay (std::make_unique<Dialog::Overlay> (std::move (dialog)));
}

KelvaraStandalonePluginHolder* SettingsMenu::findHolderOfStandaloneWindow()
{
    // Outside the standalone app there is no window holder.
    if (juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_Standalone)
        return nullptr;

    auto& desktop = juce::Desktop::getInstance();

    // Returns the holder of the first desktop window of the standalone window class.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<KelvaraStandaloneFilterWindow*> (desktop.getComponent (i)))
            return window->getPluginHolder();

    return nullptr;
}
