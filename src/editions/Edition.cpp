/*
 * Builds the two editions and keeps the process's current one in a function-local static, so it
 * exists before its first use.
 */
#include "editions/Edition.h"

Edition Edition::studio (InstrumentStage::Factory makeInstrumentStage)
{
    jassert (makeInstrumentStage != nullptr);
    return { "Kelvara Studio", makeInstrumentStage };
}

Edition Edition::midiEffect()
{
    return { "Kelvara Studio Midi Effect", nullptr };
}

static Edition& currentEdition()
{
    // Until select runs, the process counts as the MIDI-effect edition.
    static Edition edition = Edition::midiEffect();
    return edition;
}

const Edition& Edition::current()
{
    return currentEdition();
}

void Edition::select (const Edition& edition)
{
    currentEdition() = edition;
}
