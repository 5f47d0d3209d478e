#include "app/StandaloneFilterApp.h"

#include "app/ApplicationSettings.h"
#include "app/StandaloneSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

StandaloneFilterApp::StandaloneFilterApp (const Edition& edition)
{
    Edition::select (edition);

    // The settings menu and the About box ask JUCE whether they run in the desktop shell.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;

    StandaloneSettings::adoptEarlierFile (Edition::current().productName);
    settingsFile = std::make_unique<SettingsFile> (StandaloneSettings::getStorageOptions (Edition::current().productName));
}

const juce::String StandaloneFilterApp::getApplicationName()
{
    return Edition::current().productName;
}

const juce::String StandaloneFilterApp::getApplicationVersion()
{
    return KELVARA_VERSION_STRING;
}

std::unique_ptr<KelvaraStandaloneFilterWindow> StandaloneFilterApp::createWindow()
{
    const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    return std::make_unique<KelvaraStandaloneFilterWindow> (getApplicationName(), background, settingsFile.get());
}

void StandaloneFilterApp::initialise (const juce::String&)
{
    mainWindow = createWindow();
    mainWindow->setVisible (true);
    reportUnreadableSavedState();

    // Without this, SIGTERM would end the process on the spot and lose every change made since
    // the last save; as a quit request it saves the state as closing the window does.
    terminationSignal = std::make_unique<TerminationSignal> ([this] { systemRequestedQuit(); });
}

void StandaloneFilterApp::shutdown()
{
    // A quit that bypassed the close button and the system's quit request (Ctrl+C in the
    // terminal, which JUCE turns into a plain quit) would otherwise lose every change made
    // since the last save.
    terminationSignal = nullptr;

    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    mainWindow = nullptr;
    settingsFile->saveIfNeeded (SettingsFile::SaveOccasion::atQuit);
}

void StandaloneFilterApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        // The dismissed windows go on the next turns of the message loop; ask again then.
        juce::Timer::callAfterDelay (100, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });

        return;
    }

    quitApplication();
}

//==============================================================================
juce::String StandaloneFilterApp::getUnreadableStateMessage()
{
    return "The saved state could not be read; " + getApplicationName() + " started with its defaults.";
}

void StandaloneFilterApp::reportUnreadableSavedState()
{
    const auto stateUnreadable = mainWindow->pluginHolder->wasSavedStateUnreadable();

    // The state stays in the file until the next save replaces it; the copy keeps it for good.
    if (stateUnreadable)
        settingsFile->keepCopyOfFile();

    if (stateUnreadable || settingsFile->startedWithoutItsSettings())
        showStartMessage (getUnreadableStateMessage());
}

void StandaloneFilterApp::showStartMessage (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, getApplicationName(), message, TRANS ("OK"));
}

//==============================================================================
void StandaloneFilterApp::saveEverythingNow()
{
    if (auto* app = dynamic_cast<StandaloneFilterApp*> (juce::JUCEApplicationBase::getInstance()))
    {
        app->saveEverything();
        return;
    }

    juce::SharedResourcePointer<ApplicationSettings> shared;
    shared->userSettings->saveIfNeeded (SettingsFile::SaveOccasion::beforeRiskyWork);
}

void StandaloneFilterApp::saveEverything()
{
    if (mainWindow != nullptr)
    {
        mainWindow->savePosition();
        mainWindow->pluginHolder->saveEverythingNow();
    }

    settingsFile->saveIfNeeded (SettingsFile::SaveOccasion::beforeRiskyWork);

    juce::SharedResourcePointer<ApplicationSettings> shared;
    shared->userSettings->saveIfNeeded (SettingsFile::SaveOccasion::beforeRiskyWork);
}
