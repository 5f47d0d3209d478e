#pragma once

#include "engine/InstrumentStage.h"

class SynthProcessor;
class PluginHostProcessor;

/**
    Kelvara Studio's instrument stage: SynthProcessor in the chain's instrument slot (the
    built-in synthesizer beside the retuner and the hosted plug-in), and PluginHostEditor as the
    menu bar's plug-in area with its instrument editor display. Kelvara Studio's entry point
    hands create over with its edition.
*/
class StudioInstrumentStage : public InstrumentStage
{
public:
    explicit StudioInstrumentStage (KelvaraStudioAudioProcessor& processor);
    ~StudioInstrumentStage() override;

    /** The factory that the edition carries. */
    static std::unique_ptr<InstrumentStage> create (KelvaraStudioAudioProcessor& processor);

    std::unique_ptr<juce::AudioProcessor> createProcessor() override;
    void selectBranch (SynthMode mode) override;
    void keepInstanceState() override;
    std::unique_ptr<juce::Component> createPluginArea() override;

    /** The plug-in host inside the chain's SynthProcessor; null before createProcessor. */
    PluginHostProcessor* getPluginHost() const;

    KelvaraStudioAudioProcessor& processor;

    /** Made by createProcessor and owned by the chain's slot, which outlives this stage. */
    SynthProcessor* synthProcessor = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioInstrumentStage)
};
