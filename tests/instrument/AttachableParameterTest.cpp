/*
 * Tests AttachableParameter, a proxy parameter with a fixed index. The index is its only link to a
 * processor's parameter. Unattached, it names itself by that index and keeps its own value.
 * Attached, it takes the matching parameter's name and value and forwards changes both ways.
 * HostEar stands in for the host and turns listener calls into strings, so the tests can compare
 * the exact sequence of value and gesture events. TwoParameterProcessor gives indexes 0 and 1, so
 * index 2 checks a proxy with nothing to reach.
 */
#include "engine/GenericAudioProcessor.h"
#include "instrument/AttachableParameter.h"

#include <gtest/gtest.h>

#include <vector>

/*  The proxy parameters on their own, against a small processor with two parameters. */
namespace
{
    // Parameter 0 defaults to 0.25 and parameter 1 to 0.0; the raw pointers are kept after
    // addParameter so the tests can move and read the parameters directly.
    struct TwoParameterProcessor : GenericAudioProcessor
    {
        TwoParameterProcessor()
        {
            addParameter (first = new juce::AudioParameterFloat ({ "first", 1 }, "First", 0.0f, 1.0f, 0.25f));
            addParameter (second = new juce::AudioParameterFloat ({ "second", 1 }, "Second", 0.0f, 1.0f, 0.0f));
        }

        juce::AudioParameterFloat* first = nullptr;
        juce::AudioParameterFloat* second = nullptr;
    };

    /** Records what a host would hear of a proxy. */
    struct HostEar : juce::AudioProcessorParameter::Listener
    {
        // Values are written with two decimals, so 0.5 is recorded as "value 0.50".
        void parameterValueChanged (int, float v) override { events.push_back ("value " + juce::String (v, 2)); }
        void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }
        std::vector<juce::String> events;
    };
}

TEST (AttachableParameter, UnattachedProxiesNameTheirIndexAndKeepTheirValue)
{
    AttachableParameter proxy (12);
    // The argument is a maximum length: 5 cuts the name to "unass", and 0 or -1 give an empty
    // name.
    EXPECT_EQ (proxy.getName (100), "unassigned 12");
    EXPECT_EQ (proxy.getName (5), "unass");
    EXPECT_EQ (proxy.getName (0), "");
    EXPECT_EQ (proxy.getName (-1), "");
    EXPECT_EQ (proxy.getDefaultValue(), 0.0f);
    EXPECT_EQ (proxy.getLabel(), "");
    // Here a length of 0 leaves the two-decimal text "0.26" whole, while 3 cuts it to "0.2".
    EXPECT_EQ (proxy.getText (0.256f, 0), "0.26");
    EXPECT_EQ (proxy.getText (0.256f, 3), "0.2");
    // Only the leading number is read; the words after it are ignored.
    EXPECT_FLOAT_EQ (proxy.getValueForText ("0.75 and more"), 0.75f);

    proxy.setValue (0.4f);
    EXPECT_FLOAT_EQ (proxy.getValue(), 0.4f);
}

TEST (AttachableParameter, AttachingTakesOverADifferentValueAsOneGesture)
{
    TwoParameterProcessor instrument;
    // The instrument's parameter is moved to 0.5 before attaching, while the proxy still holds its
    // default of 0.
    instrument.first->setValueNotifyingHost (0.5f);

    AttachableParameter proxy (0);
    HostEar ear;
    proxy.addListener (&ear);

    // Index 0 maps to "First"; taking over 0.5 from 0 reaches the host as one gesture: begin,
    // value, end.
    proxy.attachProcessor (&instrument);
    EXPECT_EQ (proxy.getName (100), "First");
    EXPECT_FLOAT_EQ (proxy.getValue(), 0.5f);
    EXPECT_EQ (ear.events, (std::vector<juce::String> { "begin", "value 0.50", "end" }));

    // The same value again: no gesture.
    ear.events.clear();
    // Detaching and attaching again with both sides still at 0.5 produces no events at all.
    proxy.attachProcessor (nullptr);
    proxy.attachProcessor (&instrument);
    EXPECT_TRUE (ear.events.empty());

    proxy.removeListener (&ear);
}

TEST (AttachableParameter, ForwardsBothWaysWhileAttachedAndNotAfter)
{
    TwoParameterProcessor instrument;
    AttachableParameter proxy (1);
    HostEar ear;
    proxy.addListener (&ear);
    proxy.attachProcessor (&instrument);

    proxy.setValue (0.3f);
    // The cast to the base class reaches its public getValue, which gives the normalised value.
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (instrument.second)->getValue(), 0.3f);

    // The instrument's editor moves its parameter: the host hears it through the proxy.
    instrument.second->beginChangeGesture();
    // The instrument moves its own parameter inside a gesture, and all three events reach the host
    // through the proxy.
    instrument.second->setValueNotifyingHost (0.8f);
    instrument.second->endChangeGesture();
    EXPECT_FLOAT_EQ (proxy.getValue(), 0.8f);
    EXPECT_EQ (ear.events, (std::vector<juce::String> { "begin", "value 0.80", "end" }));

    // After detaching, setValue stays in the proxy: the instrument keeps 0.8, and the name falls
    // back to "unassigned 1".
    proxy.attachProcessor (nullptr);
    proxy.setValue (0.1f);
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (instrument.second)->getValue(), 0.8f);
    EXPECT_EQ (proxy.getName (100), "unassigned 1");

    proxy.removeListener (&ear);
}

TEST (AttachableParameter, AProxyBeyondTheInstrumentsParametersReachesNothing)
{
    TwoParameterProcessor instrument;
    // Index 2 is past the instrument's two parameters, so attaching leaves the proxy unassigned
    // and both parameters keep their defaults.
    AttachableParameter proxy (2);
    proxy.attachProcessor (&instrument);

    EXPECT_EQ (proxy.getName (100), "unassigned 2");
    proxy.setValue (0.9f);
    EXPECT_FLOAT_EQ (proxy.getValue(), 0.9f);
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (instrument.first)->getValue(), 0.25f);
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (instrument.second)->getValue(), 0.0f);
}
