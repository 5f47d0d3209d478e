#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/**
    One of the main processor's 500 proxy parameters: it mirrors parameter number `index`
    of the hosted instrument, so a host (or the standalone program's automation) sees the
    instrument's parameters as the program's own.

    While attached, a change of the proxy reaches the instrument's parameter, and a change of
    the instrument's parameter (from its editor, on whatever thread the plug-in uses) is
    reported to the proxy's listeners. Unattached, the proxy keeps its last value and calls
    itself "unassigned <index>".

    The binding is guarded by a spin lock of its own that is held only for one forwarding
    call; the value is atomic. The audio-thread path (setValue, getValue) allocates nothing.
*/
class AttachableParameter : public juce::AudioProcessorParameter,
                            private juce::AudioProcessorParameter::Listener
{
public:
    explicit AttachableParameter (int index);
    ~AttachableParameter() override;

    /** Message thread: binds the proxy to parameter `index` of the processor, or unbinds it
        (nullptr). A bound parameter whose value differs from the proxy's is taken over as a
        user change would be: one gesture with one value change. */
    void attachProcessor (juce::AudioProcessor* newProcessor);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    juce::String getText (float value, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

    const int index;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    /** The instrument's parameter this proxy mirrors, or nullptr; call with the lock held. */
    juce::AudioProcessorParameter* attachedParameter() const;

    juce::AudioProcessor* attachedProcessor = nullptr;
    mutable juce::SpinLock lock;
    std::atomic<float> value { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AttachableParameter)
};
