// The test runner: JUCE's message manager and GUI are set up once for all tests.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/ChildTest.h"
#include "app/WindowManagerAtoms.h"
#include "support/ForeignFocusKeeper.h"
#include "support/StudioEdition.h"

#include <cstdlib>
#include <string>

namespace
{
    class JuceEnvironment : public ::testing::Environment
    {
    public:
        explicit JuceEnvironment (std::unique_ptr<WindowManagerAtoms> atomsToKeep) : atoms (std::move (atomsToKeep)) {}

        void SetUp() override
        {
            juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();

            // A display of the child's own has no other program to take the focus; and the
            // keeper would open JUCE's display before the test meets it as a program would.
            if (! childtest::isOnBareDisplay())
                focusKeeper = std::make_unique<ForeignFocusKeeper>();
        }

        void TearDown() override
        {
            focusKeeper = nullptr;
            atoms = nullptr;
            juceInit = nullptr;
        }

    private:
        std::unique_ptr<WindowManagerAtoms> atoms;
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

    // Child processes run the risky parts, among them plug-in editors built on GTK: as the
    // programs do at start, before JUCE opens its display. A child on a display of its own
    // starts without them, as a program that does not make them would.
    std::unique_ptr<WindowManagerAtoms> atoms;
    if (childtest::isChild() && ! childtest::isOnBareDisplay())
        atoms = std::make_unique<WindowManagerAtoms>();

    // As Kelvara Studio's entry point does; tests of the MIDI-effect edition select it themselves.
    Edition::select (studioEdition());

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment (std::move (atoms)));
    return RUN_ALL_TESTS();
}
