/*
 * Starts the standalone app in the studio edition, handing over the studio instrument stage's
 * factory.
 */
#include "app/StandaloneFilterApp.h"
#include "instrument/StudioInstrumentStage.h"

class KelvaraStudioApp : public StandaloneFilterApp
{
public:
    KelvaraStudioApp() : StandaloneFilterApp (Edition::studio (&StudioInstrumentStage::create)) {}
};

START_JUCE_APPLICATION (KelvaraStudioApp)
