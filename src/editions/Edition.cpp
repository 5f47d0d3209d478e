#include "editions/Edition.h"

Edition Edition::studio()
{
    return { Kind::studio, "Kelvara Studio" };
}

Edition Edition::midiEffect()
{
    return { Kind::midiEffect, "Kelvara Studio Midi Effect" };
}

static Edition& currentEdition()
{
    static Edition edition = Edition::studio();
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
