#include "app/StandaloneFilterApp.h"

namespace
{
    struct PlainWindow : public juce::DocumentWindow
    {
        explicit PlainWindow (const juce::String& title)
            : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::allButtons)
        {
            setUsingNativeTitleBar (false);
            setResizable (true, false);
            centreWithSize (1100, 530);
            setVisible (true);
        }

        void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
    };
}

StandaloneFilterApp::StandaloneFilterApp (const Edition& edition)
{
    Edition::select (edition);
}

const juce::String StandaloneFilterApp::getApplicationName()
{
    return Edition::current().productName;
}

const juce::String StandaloneFilterApp::getApplicationVersion()
{
    return KELVARA_VERSION_STRING;
}

void StandaloneFilterApp::initialise (const juce::String&)
{
    mainWindow = std::make_unique<PlainWindow> (getApplicationName());
}

void StandaloneFilterApp::shutdown()
{
    mainWindow = nullptr;
}

void StandaloneFilterApp::systemRequestedQuit()
{
    quit();
}
