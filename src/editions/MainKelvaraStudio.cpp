#include "app/StandaloneFilterApp.h"

class KelvaraStudioApp : public StandaloneFilterApp
{
public:
    KelvaraStudioApp() : StandaloneFilterApp (Edition::studio()) {}
};

START_JUCE_APPLICATION (KelvaraStudioApp)
