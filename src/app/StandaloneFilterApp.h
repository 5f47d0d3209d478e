#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "editions/Edition.h"

/** The JUCE application object of both programs; each entry point names its edition. */
class StandaloneFilterApp : public juce::JUCEApplication
{
public:
    explicit StandaloneFilterApp (const Edition& edition);

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    std::unique_ptr<juce::DocumentWindow> mainWindow;
};
