#pragma once

#include <memory>

#include "model/IDs.h"
#include "model/ScaleData.h"
#include "model/TuningData.h"

/*  Big scales for the loading benchmarks, cents and ratios mixed as in the Scala archive's big
    files (its largest scale has 612 notes). */
namespace bigscales
{
    /** The text of a Scala file of the given number of notes. */
    inline juce::String makeScalaText (int numNotes)
    {
        juce::StringArray lines { "! big.scl", "A big scale", juce::String (numNotes) };

        for (int i = 1; i < numNotes; ++i)
            lines.add (i % 2 == 0 ? juce::String (1200.0 * i / numNotes, 5)
                                  : juce::String (numNotes + i) + "/" + juce::String (numNotes));

        lines.add ("2/1");
        return lines.joinIntoString ("\n");
    }

    /** A detached tuning (as the library's loadScale gives one) with the given number of pitches. */
    inline std::unique_ptr<TuningData> makeTuning (int numPitches)
    {
        auto tuning = std::make_unique<TuningData> (juce::ValueTree (IDs::Tuning), nullptr);
        const auto scale = ScaleData::fromScalaSCLFile (makeScalaText (numPitches), "Big " + juce::String (numPitches));
        tuning->scale.setState (*scale);
        tuning->rootNote = 60;
        return tuning;
    }
}
