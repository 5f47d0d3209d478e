// Scala scale files: decoded, parsed (every note with a finite ratio above zero), made into a scale
// and written back as Scala text, which must read again.

#include "FuzzSupport.h"

#include "model/ScaleData.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = ScalaFile::decodeText (data, size);
    const auto parsed = ScalaFile::tryParse (text);

    if (! parsed)
        return 0;

    // A note that the reader takes has a frequency: no key mapped to it may go silent.
    for (const auto& note : parsed.scale->notes)
        if (const auto ratio = note.getRatio(); ! (std::isfinite (ratio) && ratio > 0.0))
            std::abort();

    auto scale = ScaleData::fromScalaSCLFile (text, "fuzz");

    if (scale == nullptr)
        return 0;

    juce::ignoreUnused (scale->getNormalisedPitchValues (true));

    if (! ScalaFile::tryParse (scale->toScalaSCLFile ("fuzz")))
        std::abort();   // an exported scale must import again

    return 0;
}
