#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/GenericAudioProcessor.h"

#include <atomic>
#include <memory>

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

    /** A press and release at a point of a window, delivered through its peer as the window
        system delivers them: the pointer moves there first. Without that move JUCE sends the
        press to whatever lay under the pointer's last position. */
    inline void clickThroughPeer (juce::ComponentPeer& peer, juce::Point<float> at,
                                  juce::ModifierKeys buttons = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        const auto now = juce::Time::currentTimeMillis();
        const auto send = [&] (juce::ModifierKeys mods, juce::int64 time)
        {
            peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                   juce::MouseInputSource::defaultPressure, 0.0f, time);
        };

        send ({}, now);
        send (buttons, now + 1);
        send ({}, now + 10);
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

    /** Runs the message loop until everything posted before the call has been delivered: the
        messages (asynchronous updates and notifications, triggered clicks, callAsync), the ones
        those post in their turn, and the file descriptors that were ready (a MessageThreadWaker's
        wake). A marker goes through the queue once per round, so this is a positive sign that
        the loop ran far enough to show that something did NOT happen, without a fixed time.
        Timers are not messages posted before: wait for their effect with pumpUntil.
        False when that took longer than the generous bound; check the result. */
    [[nodiscard]] inline bool runPostedMessages (int rounds = 3)
    {
        for (int round = 0; round < rounds; ++round)
        {
            // Shared, so that a marker still queued after a timeout writes into live memory.
            auto delivered = std::make_shared<std::atomic<bool>> (false);
            juce::MessageManager::callAsync ([delivered] { delivered->store (true); });

            if (! pumpUntil ([&] { return delivered->load(); }))
                return false;
        }

        return true;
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

    /** Whether two images have the same size and the same pixels. */
    inline bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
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
