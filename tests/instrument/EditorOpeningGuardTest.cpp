#include "instrument/EditorOpeningGuard.h"
#include "instrument/PluginCrashRecord.h"
#include "instrument/PluginHostEditor.h"
#include "support/StudioEdition.h"
#include "support/TestPlugins.h"
#include "ui/frame/EditorTestFixture.h"
#include "ui/frame/FrameTestHelpers.h"

/*  The first opening of a hosted instrument's editor in a run is guarded like its load: the
    state is saved first, and the crash record names the plug-in until the editor has been on
    screen for a while. Later openings run unguarded; an opening that never got that far is
    guarded again. The test VST3's editor opens without harm; what a crash does with the record
    is PluginCrashTest's. */
using namespace editortest;
using Type = InstrumentEditorDisplay::ShowLoadedPluginEditorType;

namespace
{
    class EditorOpeningGuardTest : public EditorTest
    {
    protected:
        void SetUp() override
        {
            EditorTest::SetUp();
            processor->saveEverythingNow = [this] { ++saves; };

            // On screen, where a hosted editor opens.
            createEditor();
            editor->addToDesktop (0);
            editor->setVisible (true);

            ASSERT_TRUE (host().scanAndAddFile (bundle()));
            root().synthMode = SynthMode::RetunedMidi;
            root().loadedPlugin = testplugins::identifierIn (host().knownPlugins, testplugins::sineSynthBundle());
            ASSERT_TRUE (frametest::pumpUntil ([&] { return host().getInstance() != nullptr; }));

            // The load shows the editor itself; each test shows it as it needs.
            ASSERT_TRUE (frametest::runPostedMessages());
            main().showOverlay (nullptr);
            ASSERT_TRUE (frametest::pumpUntil ([&] { return ! guarded(); }));
        }

        PluginHostProcessor& host() { return pluginHostOf (*processor); }
        InstrumentEditorDisplay& display() { return dynamic_cast<PluginHostEditor&> (*main().menuBar.pluginHostEditor).display; }
        static juce::String bundle() { return testplugins::sineSynthBundle().getFullPathName(); }
        static bool guarded() { return PluginCrashRecord::read().contains (bundle()); }

        /** Shows the editor; true once it is on screen. */
        [[nodiscard]] bool showEditor (Type type)
        {
            display().showLoadedPluginEditor (type);
            return frametest::pumpUntil ([&]
            {
                auto* shown = host().getInstance()->getActiveEditor();
                return shown != nullptr && shown->isShowing();
            });
        }

        /** Long enough on screen for the opening to count as done. */
        static constexpr int openingMs = EditorOpeningGuard::checkIntervalMs * EditorOpeningGuard::checksToOpen;

        int saves = 0;
    };
}

TEST_F (EditorOpeningGuardTest, TheFirstOpeningIsGuardedUntilTheEditorHasBeenOnScreenForAWhile)
{
    auto savesBefore = saves;
    ASSERT_TRUE (showEditor (Type::Overlay));
    EXPECT_TRUE (guarded());
    EXPECT_GT (saves, savesBefore) << "saved before the plug-in's editor code ran";

    // Closed at once: its opening did not count, the record lets go.
    display().close();
    ASSERT_TRUE (frametest::pumpUntil ([&] { return ! guarded(); }));

    // Still the first opening, now in a window of its own; it stays on screen.
    savesBefore = saves;
    ASSERT_TRUE (showEditor (Type::Detached));
    const auto shownAt = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (guarded());
    EXPECT_GT (saves, savesBefore);
    EXPECT_TRUE (frametest::pumpUntil ([&] { return ! guarded(); }, frametest::generousWaitMs + openingMs));
    EXPECT_GE (juce::Time::getMillisecondCounter() - shownAt, (juce::uint32) (openingMs - EditorOpeningGuard::checkIntervalMs));

    // Opened once: later openings run unguarded and save nothing.
    savesBefore = saves;
    ASSERT_TRUE (showEditor (Type::Overlay));
    EXPECT_FALSE (guarded());
    EXPECT_EQ (saves, savesBefore);
}
