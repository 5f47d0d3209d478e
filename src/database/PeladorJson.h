#pragma once

/*
    The JSON layer of PeladorDB: the pitch list of a row as JSON text.

    The text is a compact array (no blanks) with one object per pitch, in list
    order: {"expression": text} plus "name" only when the pitch has one. Slashes are
    not escaped, so "3/2" stays 3/2; backslashes and quotes are escaped as JSON
    requires (7\12 is written "7\\12"). The C entry points are declared in
    PeladorDB.h; this header adds the per-pitch object and whole-text pitch lists
    for C++ callers.
*/

#include "database/PeladorDB.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace peladordb
{
    /** One stored pitch with its texts whole (the C record cuts them to fixed widths). */
    struct Pitch
    {
        std::string expression;
        std::string name;

        bool operator== (const Pitch& other) const { return expression == other.expression && name == other.name; }
    };

    /** The Pitches JSON text of the list. Invalid UTF-8 is replaced rather than
        failing: a row without its pitch list could not be stored at all. */
    std::string toPitchJson (const std::vector<Pitch>& pitches);

    /** The pitches of a Pitches JSON text, texts whole; empty when the text is not a
        JSON array. Elements that are not objects, or members that are not strings,
        give empty texts. */
    std::vector<Pitch> parsePitchJson (const char* text);

    /** As parsePitchJson, but nothing when the text is not JSON at all (cut short, or JSON
        that no reader takes, such as an escaped lone surrogate): loading such a list
        as no pitches would let the next save write an empty list over it. An empty text
        holds nothing to lose and reads as no pitches. */
    std::optional<std::vector<Pitch>> readPitchJson (const char* text);
}

/** The JSON object of one pitch: "expression", and "name" when it is not empty. */
nlohmann::json PeladorDB_PitchToJsonObject (const PeladorDB_Pitch& pitch);
