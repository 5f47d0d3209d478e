// Scala scale files: decoded, parsed, made into a scale and written back as Scala text, which must
// read again.

#include "FuzzSupport.h"

#include "model/ScaleData.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = ScalaFile::decodeText (data, size);
    const auto parsed = ScalaFile::tryParse (text);

    if (! parsed)
        return 0;

    for (const auto& note : parsed.scale->notes)
        juce::ignoreUnused (note.getRatio());

    auto scale = ScaleData::fromScalaSCLFile (text, "fuzz");

    if (scale == nullptr)
        return 0;

    juce::ignoreUnused (scale->getNormalisedPitchValues (true));

    if (! ScalaFile::tryParse (scale->toScalaSCLFile ("fuzz")))
        std::abort();   // an exported scale must import again

    return 0;
}
