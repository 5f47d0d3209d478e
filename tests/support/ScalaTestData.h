#pragma once

#include <juce_core/juce_core.h>

/*  The real Scala files kept with the tests (tests/data/scala: the scale archive's and a tuning
    library's test files, with their sources and licences in SOURCES.md). They belong to the
    repository, so a test that cannot find them fails instead of skipping. */
namespace scalatestdata
{
    inline juce::File folder() { return juce::File (KELVARA_TESTDATA_DIR).getChildFile ("scala"); }

    inline juce::Array<juce::File> allScalaFiles()
    {
        auto files = folder().findChildFiles (juce::File::findFiles, true, "*.scl");
        files.sort();
        return files;
    }
}
