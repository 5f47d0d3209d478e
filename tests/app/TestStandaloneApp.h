#pragma once

#include "app/StandaloneFilterApp.h"
#include "support/StudioEdition.h"

#include <juce_core/juce_core.h>

namespace standalone_test
{
    /** The application object of a test; the edition goes back to Kelvara Studio afterwards.
        Quitting is only counted: ending the message loop would end it for every later test.
        Start messages are kept instead of shown. */
    class TestApp : public StandaloneFilterApp
    {
    public:
        explicit TestApp (const Edition& edition) : StandaloneFilterApp (edition) {}
        ~TestApp() override { Edition::select (studioEdition()); }

        int quitRequests = 0;
        juce::StringArray startMessages;

    protected:
        void quitApplication() override { ++quitRequests; }
        void showStartMessage (const juce::String& message) override { startMessages.add (message); }
    };
}
