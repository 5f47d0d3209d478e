// The benchmark runner: JUCE is set up once, then Google Benchmark runs every registered case.
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "editions/Edition.h"
#include "instrument/StudioInstrumentStage.h"

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    // The processor is measured as Kelvara Studio builds it, with its instrument stage.
    Edition::select (Edition::studio (&StudioInstrumentStage::create));
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
