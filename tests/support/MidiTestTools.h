#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>
#include <ostream>
#include <vector>

/*
    Small helpers for tests that push MIDI through a processor and compare what comes out.
    An event is its raw bytes and its sample position, so expectations read like the stream.
*/
namespace kelvara::test
{
    struct MidiEvent
    {
        std::vector<juce::uint8> bytes;
        int position = 0;

        bool operator== (const MidiEvent& other) const { return bytes == other.bytes && position == other.position; }
    };

    inline std::ostream& operator<< (std::ostream& out, const MidiEvent& event)
    {
        out << "@" << event.position << " [";
        for (size_t i = 0; i < event.bytes.size(); ++i)
            out << (i > 0 ? " " : "") << juce::String::toHexString ((int) event.bytes[i]).toStdString();
        return out << "]";
    }

    inline MidiEvent at (int position, std::initializer_list<int> bytes)
    {
        MidiEvent event;
        event.position = position;
        for (auto b : bytes)
            event.bytes.push_back ((juce::uint8) b);
        return event;
    }

    inline juce::MidiBuffer toBuffer (const std::vector<MidiEvent>& events)
    {
        juce::MidiBuffer buffer;
        for (const auto& e : events)
            buffer.addEvent (e.bytes.data(), (int) e.bytes.size(), e.position);
        return buffer;
    }

    inline std::vector<MidiEvent> toEvents (const juce::MidiBuffer& buffer)
    {
        std::vector<MidiEvent> events;
        for (const auto m : buffer)
            events.push_back ({ std::vector<juce::uint8> (m.data, m.data + m.numBytes), m.samplePosition });
        return events;
    }

    /** Runs one block through a processor: `numSamples` of silent stereo audio and the events. */
    template <typename Processor>
    std::vector<MidiEvent> runBlock (Processor& processor, const std::vector<MidiEvent>& events, int numSamples = 64)
    {
        juce::AudioBuffer<float> audio (2, numSamples);
        audio.clear();
        auto midi = toBuffer (events);
        processor.processBlock (audio, midi);
        return toEvents (midi);
    }
}
