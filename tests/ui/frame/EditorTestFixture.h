#pragma once

#include <gtest/gtest.h>

#include "engine/KelvaraStudioAudioProcessor.h"
#include "support/TemporaryHome.h"
#include "ui/frame/KelvaraStudioAudioProcessorEditor.h"

namespace editortest
{
    /** Stands in for the computer's screens for one scope, so that what depends on the display
        (the editor's size is clamped to the primary display's user area) does not depend on
        the screen the tests happen to run on. */
    class ScopedDisplays
    {
    public:
        explicit ScopedDisplays (juce::Array<juce::Displays::Display> replacement)
            : saved (displays().displays)
        {
            displays().displays = std::move (replacement);
        }

        ~ScopedDisplays() { displays().displays = saved; }

        static juce::Displays::Display makeDisplay (juce::Rectangle<int> total, juce::Rectangle<int> user, bool isMain = true)
        {
            juce::Displays::Display display;
            display.totalArea = total;
            display.userArea = user;
            display.isMain = isMain;
            display.scale = 1.0;
            display.dpi = 96.0;
            return display;
        }

        /** A 1920 x 1080 screen with a 25-pixel panel at the top. */
        static juce::Array<juce::Displays::Display> fullHd()
        {
            return { makeDisplay ({ 0, 0, 1920, 1080 }, { 0, 25, 1920, 1055 }) };
        }

    private:
        // Desktop hands out its displays read-only; tests swap the list and put it back.
        static juce::Displays& displays()
        {
            return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
        }

        juce::Array<juce::Displays::Display> saved;
    };

    /** A real processor (its databases and settings under a temporary HOME) and, on demand,
        its editor; each test starts as a fresh process would, without live tuning groups. */
    class EditorTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            screens = std::make_unique<ScopedDisplays> (ScopedDisplays::fullHd());
            RootData::resetSharedTuningGroupsForTesting();
            home = std::make_unique<TemporaryHome>();
            processor = std::make_unique<KelvaraStudioAudioProcessor>();
        }

        void TearDown() override
        {
            // A message box a test left open is modal and would take the next test's mouse
            // presses when the tests share one process.
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            editor = nullptr;
            processor = nullptr;
            home = nullptr;
            RootData::resetSharedTuningGroupsForTesting();
            screens = nullptr;
        }

        KelvaraStudioAudioProcessorEditor& createEditor()
        {
            editor.reset (dynamic_cast<KelvaraStudioAudioProcessorEditor*> (processor->createEditor()));
            return *editor;
        }

        PluginEditor& main() { return *editor->pluginEditor; }
        RootData& root() { return processor->rootData; }
        juce::PropertiesFile& settings() { return *processor->applicationSettings->userSettings; }

        juce::Rectangle<int> userArea() const
        {
            return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        }

        std::unique_ptr<ScopedDisplays> screens;
        std::unique_ptr<TemporaryHome> home;
        std::unique_ptr<KelvaraStudioAudioProcessor> processor;
        std::unique_ptr<KelvaraStudioAudioProcessorEditor> editor;
    };

    /** Sets JUCE's application hook for one scope: with it unset the program counts as not
        standalone and shows its GROUP button. */
    class ScopedApplicationHook
    {
    public:
        explicit ScopedApplicationHook (juce::JUCEApplicationBase* (*hook)())
            : saved (juce::JUCEApplicationBase::createInstance)
        {
            juce::JUCEApplicationBase::createInstance = hook;
        }

        ~ScopedApplicationHook() { juce::JUCEApplicationBase::createInstance = saved; }

    private:
        juce::JUCEApplicationBase* (*saved)();
    };
}
