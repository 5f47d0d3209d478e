#pragma once

#include <gtest/gtest.h>

#include "engine/KelvaraStudioAudioProcessor.h"
#include "support/TemporaryHome.h"
#include "ui/frame/KelvaraStudioAudioProcessorEditor.h"

namespace editortest
{
    /** A real processor (its databases and settings under a temporary HOME) and, on demand,
        its editor; each test starts as a fresh process would, without live tuning groups. */
    class EditorTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            RootData::resetSharedTuningGroupsForTesting();
            home = std::make_unique<TemporaryHome>();
            processor = std::make_unique<KelvaraStudioAudioProcessor>();
        }

        void TearDown() override
        {
            editor = nullptr;
            processor = nullptr;
            home = nullptr;
            RootData::resetSharedTuningGroupsForTesting();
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
