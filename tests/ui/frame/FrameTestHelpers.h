#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/GenericAudioProcessor.h"

namespace frametest
{
    /** A mouse event on a component as the mouse would deliver it: pressed at
        downPosition, now at position. */
    inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<int> position,
                                        juce::Point<int> downPosition, bool dragged = false)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(),
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &component, &component, now, downPosition.toFloat(), now, 1, dragged);
    }

    inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<int> position)
    {
        return mouseEvent (component, position, position);
    }

    /** How long a test waits for something the message loop should bring about: long enough
        for a machine busy with other work, so a wait only runs out when the thing never comes. */
    constexpr int generousWaitMs = 10000;

    /** Runs the message loop until the condition holds or the time is up; check the result. */
    template <typename Condition>
    [[nodiscard]] bool pumpUntil (Condition condition, int timeoutMs = generousWaitMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return true;
    }

    /** Runs the message loop briefly, so posted messages (asynchronous slider
        notifications, triggered clicks) are delivered. */
    inline void pump (int ms = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    inline juce::Image snapshot (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    /** The folder of the gallery pictures: "snapshots" in the tests' build folder, so
        every run leaves pictures to look at beside the binary (never in the sources). */
    inline juce::File snapshotFolder()
    {
        return juce::File (juce::String (KELVARA_TEST_BINARY_DIR)).getChildFile ("snapshots");
    }

    /** Writes the image as a PNG file of that name into snapshotFolder(), replacing an
        older one; returns the file written, or a default File when writing failed. */
    inline juce::File writeSnapshot (const juce::Image& image, const juce::String& fileName)
    {
        const auto folder = snapshotFolder();

        if (! folder.createDirectory())
            return {};

        const auto file = folder.getChildFile (fileName);
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
            return {};

        return file;
    }

    /** Whether two colours agree within a small tolerance per channel (anti-aliasing
        and blending may move a channel by a step or two). */
    inline bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance
            && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance
            && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }

    /** The minimal processor an editor needs; it passes its block on and makes no sound. */
    class SilentProcessor : public GenericAudioProcessor
    {
    public:
        const juce::String getName() const override { return "Silent"; }
    };

    /** A top-level editor to host components that put pop-ups there. */
    class HostEditor : public juce::AudioProcessorEditor
    {
    public:
        explicit HostEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (800, 600); }
    };
}
