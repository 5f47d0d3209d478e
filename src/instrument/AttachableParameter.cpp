/*
 * Mirrors one parameter of another processor by index, keeping its own atomic value so it still
 * answers while unbound. attachProcessor moves the listener registration and adopts the bound
 * parameter's value. setValue stores the value and forwards it under the spin lock.
 * parameterValueChanged sends changes made on the bound side through setValue to this proxy's
 * listeners.
 */
#include "instrument/AttachableParameter.h"

#include <cmath>

AttachableParameter::AttachableParameter (int indexToMirror)
    : index (indexToMirror)
{
}

AttachableParameter::~AttachableParameter()
{
    // Detaching removes the listener, so the bound parameter cannot call back into a destroyed
    // proxy.
    attachProcessor (nullptr);
}

juce::AudioProcessorParameter* AttachableParameter::attachedParameter() const
{
    if (attachedProcessor == nullptr)
        return nullptr;

    const auto& parameters = attachedProcessor->getParameters();
    // An index past the processor's parameter count yields null, leaving the proxy behaving as
    // unbound.
    return index < parameters.size() ? parameters.getUnchecked (index) : nullptr;
}

void AttachableParameter::attachProcessor (juce::AudioProcessor* newProcessor)
{
    // Only the message thread changes the binding, so it may read it without the lock. The
    // listener calls stay outside the lock: a plug-in notifies its listeners while holding its
    // own lock, and our callback takes ours.
    if (auto* old = attachedParameter())
        old->removeListener (this);

    {
        const juce::SpinLock::ScopedLockType scopedLock (lock);
        // setValue and getName read attachedProcessor under this lock, so the swap takes it too.
        attachedProcessor = newProcessor;
    }

    auto* parameter = attachedParameter();
    if (parameter == nullptr)
        return;

    parameter->addListener (this);

    const float parameterValue = parameter->getValue();

    // Any difference counts, a NaN on either side included.
    if (! (parameterValue == value.load()))
    {
        // The gesture makes the host see the adoption as one edit; setValue also writes the value
        // back to the bound parameter.
        beginChangeGesture();
        setValue (parameterValue);
        // setValue notifies nobody, so the proxy's listeners are told here.
        sendValueChangedMessageToListeners (parameterValue);
        endChangeGesture();
    }
}

float AttachableParameter::getValue() const
{
    return value.load();
}

void AttachableParameter::setValue (float newValue)
{
    const juce::SpinLock::ScopedLockType scopedLock (lock);
    // Stored before forwarding, so getValue reports it whether or not a parameter is bound.
    value.store (newValue);

    if (auto* parameter = attachedParameter())
        parameter->setValue (newValue);
}

float AttachableParameter::getDefaultValue() const
{
    return 0.0f;
}

juce::String AttachableParameter::getName (int maximumStringLength) const
{
    {
        const juce::SpinLock::ScopedLockType scopedLock (lock);
        if (auto* parameter = attachedParameter())
            return parameter->getName (maximumStringLength);
    }

    if (maximumStringLength <= 0)
        return {};

    // With index 7 and a limit of 10, "unassigned 7" is cut to "unassigned".
    return ("unassigned " + juce::String (index)).substring (0, maximumStringLength);
}

juce::String AttachableParameter::getLabel() const
{
    return {};
}

juce::String AttachableParameter::getText (float valueToShow, int maximumStringLength) const
{
    // Two decimals: 0.5 becomes "0.50" before any cut to the limit.
    const juce::String text (valueToShow, 2);
    return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
}

float AttachableParameter::getValueForText (const juce::String& text) const
{
    return text.getFloatValue();
}

void AttachableParameter::parameterValueChanged (int, float newValue)
{
    // Runs on whichever thread the bound plug-in reports from; setValue also writes the value back
    // to that parameter.
    setValue (newValue);
    sendValueChangedMessageToListeners (newValue);
}

void AttachableParameter::parameterGestureChanged (int, bool gestureIsStarting)
{
    if (gestureIsStarting)
        beginChangeGesture();
    else
        endChangeGesture();
}
