/*
 * Builds scale descriptions for the view tests and loads them into the root's current tuning. Each
 * generator fills a ScaleDescription with text pitch expressions and metadata. loadScale copies
 * that description into a fresh tuning tree and hands it to the current tuning in a single
 * setState call.
 */
#pragma once

#include "model/IDs.h"
#include "model/RootData.h"
#include "model/TuningData.h"

namespace graphtest
{
    struct ScaleDescription
    {
        // Period used unless a test overrides it, as the period tests do.
        juce::String period = "2/1";
        juce::StringArray pitches;
        juce::String title, author, description;
    };

    /** Loads a scale into the current tuning as the browser would (one load). */
    inline void loadScale (RootData& root, const ScaleDescription& scale)
    {
        // Built on a separate new Tuning tree with no undo manager, so the live tuning receives
        // only the final setState.
        TuningData tuning (juce::ValueTree (IDs::Tuning), nullptr);
        tuning.scale.period = scale.period;
        tuning.scale.title = scale.title;
        tuning.scale.author = scale.author;
        tuning.scale.description = scale.description;

        for (const auto& text : scale.pitches)
            tuning.scale.addEmptyPitch()->expression = text;

        root.currentTuning->setState (tuning);
    }

    /** 0\n to (n-1)\n. */
    inline ScaleDescription equalScale (int n)
    {
        ScaleDescription scale;
        scale.title = juce::String (n) + "-tone equal temperament";

        // For n = 12 this gives the expressions 0\12 up to 11\12; the backslash is escaped in the
        // literal.
        for (int i = 0; i < n; ++i)
            scale.pitches.add (juce::String (i) + "\\" + juce::String (n));

        return scale;
    }

    /** A just major scale. */
    inline ScaleDescription justScale()
    {
        ScaleDescription scale;
        scale.title = "Just major";
        scale.author = "Ptolemy";
        scale.description = "The syntonic diatonic: pure thirds and fifths over the tonic.";
        scale.pitches = { "1/1", "9/8", "5/4", "4/3", "3/2", "5/3", "15/8" };
        return scale;
    }

    /** n equal steps written in cents, stored in a scrambled order. */
    inline ScaleDescription centsScale (int n)
    {
        ScaleDescription scale;
        scale.title = juce::String (n) + " equal steps in cents";
        scale.description = "A large scale to show how the views cope with many pitches.";

        for (int i = 0; i < n; ++i)
        {
            // For n = 1000, i = 1 gives step 919; the largest product, 999 * 7919, stays well
            // within int.
            const auto step = (i * 7919) % n;   // 7919 is prime: every step once
            // Written with three decimals and a c suffix: step 919 of 1000 gives 1102.800c.
            scale.pitches.add (juce::String (1200.0 * step / n, 3) + "c");
        }

        return scale;
    }
}
