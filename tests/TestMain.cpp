// The test runner: JUCE's message manager and GUI are set up once for all tests.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/ChildTest.h"
#include "support/ForeignFocusKeeper.h"
#include "support/WindowManagerAtoms.h"
#include "support/StudioEdition.h"

#include <cstdlib>
#include <string>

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

    /** Under scripts/run-tests.sh ctest lends every running test an X display of its own (a
        resource of the type "displays" whose id is the display's number), so that no other
        test's window takes the keyboard focus from this one's. */
    void useTheDisplayLentByCTest()
    {
        const auto* lent = std::getenv ("CTEST_RESOURCE_GROUP_0_DISPLAYS");   // "id:99,slots:1"

        if (lent == nullptr)
            return;

        const std::string text (lent);
        const auto start = text.find ("id:");

        if (start == std::string::npos)
            return;

        const auto number = text.substr (start + 3, text.find (',', start) - start - 3);
        ::setenv ("DISPLAY", (":" + number).c_str(), 1);
    }
}

int main (int argc, char** argv)
{
    useTheDisplayLentByCTest();

    // Without an application instance JUCE installs its own X error handler, so
    // a harmless X error on a bare Xvfb does not end the test run.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };

    // Child processes run the risky parts, among them plug-in editors built on GTK.
    if (childtest::isChild())
        windowmanageratoms::keep();

    // As Kelvara Studio's entry point does; tests of the MIDI-effect edition select it themselves.
    Edition::select (studioEdition());

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
