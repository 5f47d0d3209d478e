#pragma once

#include "editions/Edition.h"

/** Makes the process run as the given edition for the life of the object, then restores the
    edition it had before. */
class ScopedEdition
{
public:
    explicit ScopedEdition (const Edition& edition) : previous (Edition::current()) { Edition::select (edition); }
    ~ScopedEdition() { Edition::select (previous); }

private:
    Edition previous;
};
