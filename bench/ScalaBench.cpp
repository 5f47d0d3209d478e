// Cost of reading a Scala file (message thread, once per import or drop): each real file of the
// shared test data, from its bytes to a new scale, and the parse of its text alone.

#include "model/ScalaFile.h"
#include "model/ScaleData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    std::string readBytes (const std::filesystem::path& path)
    {
        std::ifstream stream (path, std::ios::binary);
        return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
    }

    /** Bytes of the file to a scale, as an import does once the file is loaded. */
    void BM_ScalaRead (benchmark::State& state, const std::string& bytes)
    {
        for (auto _ : state)
        {
            auto scale = ScaleData::fromScalaSCLFile (ScalaFile::decodeText (bytes.data(), bytes.size()), "bench");
            benchmark::DoNotOptimize (scale);
        }
    }

    /** The text's parse alone, without building the scale's tree. */
    void BM_ScalaParse (benchmark::State& state, const juce::String& text)
    {
        for (auto _ : state)
        {
            auto result = ScalaFile::tryParse (text);
            benchmark::DoNotOptimize (result);
        }
    }

    /** One benchmark per file, registered before the runner starts; without the data, none. */
    const bool registered = []
    {
        namespace fs = std::filesystem;
        const fs::path folder = fs::path (KELVARA_SHARED_TESTDATA_DIR) / "scala";
        std::error_code error;

        if (! fs::is_directory (folder, error))
            return false;

        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator (folder, error))
            if (entry.is_regular_file() && entry.path().extension() == ".scl")
                files.push_back (entry.path());

        std::sort (files.begin(), files.end());

        for (const auto& file : files)
        {
            const auto name = fs::relative (file, folder).generic_string();
            const auto bytes = readBytes (file);
            benchmark::RegisterBenchmark (("BM_ScalaRead/" + name).c_str(), BM_ScalaRead, bytes);
            benchmark::RegisterBenchmark (("BM_ScalaParse/" + name).c_str(), BM_ScalaParse,
                                          ScalaFile::decodeText (bytes.data(), bytes.size()));
        }

        return true;
    }();
}
