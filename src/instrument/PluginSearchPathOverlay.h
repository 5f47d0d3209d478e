#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "app/ApplicationSettings.h"

/**
    Edits one plug-in format's search path over the Plugin Manager's list. The path is saved
    when the overlay closes (a click on its backdrop): an empty path removes the stored one,
    so the format's default locations apply again.
*/
class PluginSearchPathOverlay : public juce::Component
{
public:
    explicit PluginSearchPathOverlay (juce::AudioPluginFormat& format);
    ~PluginSearchPathOverlay() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Runs after the path is saved, when the overlay goes. */
    std::function<void()> onClose;
    juce::AudioPluginFormat& format;
    juce::SharedResourcePointer<ApplicationSettings> settings;
    juce::FileSearchPathListComponent pathList;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSearchPathOverlay)
};
