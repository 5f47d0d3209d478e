#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

#include "model/ModelEnums.h"

class KelvaraStudioAudioProcessor;

/**
    The sounding end of Kelvara Studio as the processor and the main window reach it: the
    built-in synthesizer and the hosted instrument plug-in in the chain's instrument slot, the
    plug-in area of the menu bar and the instrument's editor.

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

    /** The menu bar's plug-in area: the eye button and the plug-in menu's button. */
    virtual std::unique_ptr<juce::Component> createPluginArea() = 0;

    /** The instrument's editor as it would be shown now: the built-in synthesizer's panel while
        synthMode is None, else the hosted instance's own editor; none without an instance or
        when the instance has no editor. */
    virtual std::unique_ptr<juce::Component> createInstrumentEditor() = 0;
};
