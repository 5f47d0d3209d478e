/*
 * Starts the standalone app in the MIDI-effect edition, without an instrument stage.
 */
#include "app/StandaloneFilterApp.h"

class KelvaraStudioMidiEffectApp : public StandaloneFilterApp
{
public:
    KelvaraStudioMidiEffectApp() : StandaloneFilterApp (Edition::midiEffect()) {}
};

START_JUCE_APPLICATION (KelvaraStudioMidiEffectApp)
