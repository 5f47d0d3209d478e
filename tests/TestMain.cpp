// The test runner: JUCE's message manager and GUI are set up once for all tests.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/ForeignFocusKeeper.h"

namespace
{
    class JuceEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
            focusKeeper = std::make_unique<ForeignFocusKeeper>();
        }

        void TearDown() override
        {
            focusKeeper = nullptr;
            juceInit = nullptr;
        }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
        std::unique_ptr<ForeignFocusKeeper> focusKeeper;
    };
}

int main (int argc, char** argv)
{
    // Without an application instance JUCE installs its own X error handler, so
    // a harmless X error on a bare Xvfb does not end the test run.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
