// Cost of reading a Scala file (message thread, once per import or drop): each real file of the
// Scala test data kept with the tests, from its bytes to a new scale, and the parse of its text
// alone; and the whole set as files per second.

#include "model/ScalaFile.h"
#include "model/ScaleData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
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

    /** Every real Scala file kept with the tests, in name order. */
    std::vector<std::filesystem::path> findScalaFiles (const std::filesystem::path& folder)
    {
        namespace fs = std::filesystem;
        std::error_code error;
        std::vector<fs::path> files;

        for (const auto& entry : fs::recursive_directory_iterator (folder, error))
            if (entry.is_regular_file() && entry.path().extension() == ".scl")
                files.push_back (entry.path());

        std::sort (files.begin(), files.end());
        return files;
    }

    /** The whole set, each file imported 31 times in a row: the median wall time of each file,
        summed over the set, gives files per second (and the median file its own figure), the
        statistic to set beside other Scala readers timed the same way over the same folder. */
    void BM_ScalaReadAllFiles (benchmark::State& state, const std::vector<std::string>& files)
    {
        using Clock = std::chrono::steady_clock;
        constexpr int runsPerFile = 31;
        double sumOfMedians = 0.0;
        std::vector<double> fileMedians;

        for (auto _ : state)
        {
            sumOfMedians = 0.0;
            fileMedians.clear();

            for (const auto& bytes : files)
            {
                std::array<double, runsPerFile> seconds {};

                for (auto& run : seconds)
                {
                    const auto start = Clock::now();
                    auto scale = ScaleData::fromScalaSCLFile (ScalaFile::decodeText (bytes.data(), bytes.size()), "bench");
                    benchmark::DoNotOptimize (scale);
                    scale.reset();
                    run = std::chrono::duration<double> (Clock::now() - start).count();
                }

                std::nth_element (seconds.begin(), seconds.begin() + runsPerFile / 2, seconds.end());
                fileMedians.push_back (seconds[runsPerFile / 2]);
                sumOfMedians += seconds[runsPerFile / 2];
            }
        }

        std::nth_element (fileMedians.begin(), fileMedians.begin() + (long) fileMedians.size() / 2, fileMedians.end());
        state.counters["files"] = (double) files.size();
        state.counters["files_per_second"] = (double) files.size() / sumOfMedians;
        state.counters["median_file_us"] = fileMedians[fileMedians.size() / 2] * 1.0e6;
    }

    /** One benchmark per file and one over all of them, registered before the runner starts. The
        files belong to the repository: without them the run reports an error instead of leaving
        the cases out. */
    const bool registered = []
    {
        namespace fs = std::filesystem;
        const fs::path folder = fs::path (KELVARA_TESTDATA_DIR) / "scala";
        const auto files = findScalaFiles (folder);

        if (files.empty())
        {
            const auto message = "no Scala files in " + folder.string();
            benchmark::RegisterBenchmark ("BM_ScalaReadAllFiles", [message] (benchmark::State& state)
            {
                for (auto _ : state)
                    state.SkipWithError (message.c_str());
            });
            return false;
        }

        std::vector<std::string> allBytes;

        for (const auto& file : files)
        {
            const auto name = fs::relative (file, folder).generic_string();
            const auto bytes = readBytes (file);
            allBytes.push_back (bytes);
            benchmark::RegisterBenchmark (("BM_ScalaRead/" + name).c_str(), BM_ScalaRead, bytes);
            benchmark::RegisterBenchmark (("BM_ScalaParse/" + name).c_str(), BM_ScalaParse,
                                          ScalaFile::decodeText (bytes.data(), bytes.size()));
        }

        benchmark::RegisterBenchmark ("BM_ScalaReadAllFiles", BM_ScalaReadAllFiles, allBytes);
        return true;
    }();
}
