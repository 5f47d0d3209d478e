#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

#include "model/ModelEnums.h"

class KelvaraStudioAudioProcessor;

/**
    The sounding end of Kelvara Studio as the processor and the main window reach it: the
    built-in synthesizer and the hosted instrument plug-in in the chain's instrument slot, and
    the plug-in area of the menu bar, which also shows the instrument's editor (through the main
    component's overlay or in a window of its own).

    The stage itself is a library of its own that only Kelvara Studio links. Its entry point
    hands a factory over with its edition (Edition::makeInstrumentStage); the MIDI-effect
    edition hands none, and then the processor puts the retuner into the instrument slot and
    the window shows no plug-in area. So the layers run one way: the stage uses the engine and
    the frame, and they know of it only what this class says.

    A processor makes one stage while it fills its chain and owns it for its life; what the
    stage puts into the chain is owned by the chain's slot. Message thread only.
*/
class InstrumentStage
{
public:
    using Factory = std::unique_ptr<InstrumentStage> (*) (KelvaraStudioAudioProcessor& processor);

    virtual ~InstrumentStage() = default;

    /** The processor of the chain's instrument slot, made once; the slot owns it. */
    virtual std::unique_ptr<juce::AudioProcessor> createProcessor() = 0;

    /** Lets the branch of a synthMode sound and bypasses the other one. */
    virtual void selectBranch (SynthMode mode) = 0;

    /** Writes the hosted instrument's state into the root tree, as a state save begins. */
    virtual void keepInstanceState() = 0;

    /** The menu bar's plug-in area: the eye button and the plug-in menu's button. It is the
        stage's part of one main window and shows the instrument's editor there. */
    virtual std::unique_ptr<juce::Component> createPluginArea() = 0;
};
