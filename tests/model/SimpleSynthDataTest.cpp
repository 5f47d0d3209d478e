/*
 * Tests SimpleSynthData, the wrapper around the SimpleSynth ValueTree that holds ten sound
 * settings. Each setting reads a default when its property is absent, and each write goes through
 * the undo manager. The stored shape is read clamped to the known shapes, while the float values
 * come back as stored, even when out of range. setState copies all ten values into another node.
 */
#include "model/SimpleSynthData.h"

#include "model/IDs.h"

#include <gtest/gtest.h>

TEST (SimpleSynthData, AbsentValuesReadTheirDefaults)
{
    SimpleSynthData synth (juce::ValueTree (IDs::SimpleSynth), nullptr);

    EXPECT_FLOAT_EQ (synth.volume.get(), 0.75f);
    EXPECT_FLOAT_EQ (synth.attack.get(), 0.002f);
    EXPECT_FLOAT_EQ (synth.decay.get(), 0.5f);
    EXPECT_FLOAT_EQ (synth.sustain.get(), 0.5f);
    EXPECT_FLOAT_EQ (synth.release.get(), 0.15f);
    EXPECT_EQ (synth.shape.get(), SynthShape::Sine);
    EXPECT_FLOAT_EQ (synth.tone.get(), 0.0f);
    EXPECT_FLOAT_EQ (synth.delayTime.get(), 0.0f);
    EXPECT_FLOAT_EQ (synth.feedback.get(), 0.0f);
    EXPECT_FLOAT_EQ (synth.delaySend.get(), 0.0f);
}

TEST (SimpleSynthData, EveryValueIsUndoable)
{
    juce::UndoManager undoManager;
    juce::ValueTree node (IDs::SimpleSynth);
    SimpleSynthData synth (node, &undoManager);

    undoManager.beginNewTransaction();
    synth.volume = 0.1f;
    synth.shape = SynthShape::Square;
    synth.delaySend = 0.9f;
    // Each assignment stores its own property, so three writes give three properties on an empty
    // node.
    EXPECT_EQ (node.getNumProperties(), 3);

    // All three writes share one transaction, so one undo removes them all and the volume falls
    // back to its 0.75 default.
    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (node.getNumProperties(), 0);
    EXPECT_FLOAT_EQ (synth.volume.get(), 0.75f);
}

TEST (SimpleSynthData, StoredShapeIsReadClampedAndOtherValuesAreKeptAsStored)
{
    juce::ValueTree node (IDs::SimpleSynth);
    node.setProperty (IDs::shape, 7, nullptr);
    node.setProperty (IDs::volume, 3.5, nullptr);
    SimpleSynthData synth (node, nullptr);

    // 7 is past Square, so the shape is read clamped; the volume of 3.5, far above the default of
    // 0.75, is kept as stored.
    EXPECT_EQ (synth.shape.get(), SynthShape::Square);
    EXPECT_FLOAT_EQ (synth.volume.get(), 3.5f);
}

TEST (SimpleSynthData, SetStateCopiesAllTenValues)
{
    SimpleSynthData source (juce::ValueTree (IDs::SimpleSynth), nullptr);
    source.volume = 0.2f;
    source.attack = 0.3f;
    source.decay = 0.4f;
    source.sustain = 0.6f;
    source.release = 0.7f;
    source.shape = SynthShape::TriSaw;
    source.tone = 0.8f;
    source.delayTime = 0.25f;
    source.feedback = 0.35f;
    source.delaySend = 0.45f;

    juce::ValueTree targetNode (IDs::SimpleSynth);
    SimpleSynthData target (targetNode, nullptr);
    target.setState (source);

    // Equivalence of the whole node shows every property the source holds was written, with no
    // extras.
    EXPECT_TRUE (targetNode.isEquivalentTo (source.state));
}
