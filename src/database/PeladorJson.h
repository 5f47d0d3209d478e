#pragma once

/*
    The JSON layer of PeladorDB: the pitch list of a row as JSON text.

    The text is a compact array (no blanks) with one object per pitch, in list
    order: {"expression": text} plus "name" only when the pitch has one. Slashes are
    not escaped, so "3/2" stays 3/2; backslashes and quotes are escaped as JSON
    requires (7\12 is written "7\\12"). The C entry points are declared in
    PeladorDB.h; this header adds the per-pitch object for C++ callers.
*/

#include "database/PeladorDB.h"

#include <nlohmann/json.hpp>

/** The JSON object of one pitch: "expression", and "name" when it is not empty. */
nlohmann::json PeladorDB_PitchToJsonObject (const PeladorDB_Pitch& pitch);
