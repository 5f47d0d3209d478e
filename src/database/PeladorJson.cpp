#include "database/PeladorJson.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
    // The record fields are fixed-width arrays; never read past them even when a
    // caller forgot the terminating NUL.
    template <size_t width>
    std::string fieldText (const char (&field)[width])
    {
        return std::string (field, strnlen (field, width));
    }

    std::string stringMember (const nlohmann::json& object, const char* key)
    {
        if (! object.is_object())
            return {};

        auto member = object.find (key);
        if (member == object.end() || ! member->is_string())
            return {};

        return member->get<std::string>();
    }

    nlohmann::json toJsonObject (const std::string& expression, const std::string& name)
    {
        auto object = nlohmann::json::object();
        object["expression"] = expression;

        if (! name.empty())
            object["name"] = name;

        return object;
    }

    char* mallocCopy (const std::string& text)
    {
        auto* copy = static_cast<char*> (std::malloc (text.size() + 1));
        if (copy != nullptr)
            std::memcpy (copy, text.c_str(), text.size() + 1);
        return copy;
    }
}

std::string peladordb::toPitchJson (const std::vector<Pitch>& pitches)
{
    auto array = nlohmann::json::array();
    for (const auto& pitch : pitches)
        array.push_back (toJsonObject (pitch.expression, pitch.name));

    return array.dump (-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<peladordb::Pitch> peladordb::parsePitchJson (const char* text)
{
    return readPitchJson (text).value_or (std::vector<Pitch>());
}

std::optional<std::vector<peladordb::Pitch>> peladordb::readPitchJson (const char* text)
{
    std::vector<Pitch> pitches;

    if (text == nullptr || *text == 0)
        return pitches;

    const auto parsed = nlohmann::json::parse (text, nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;

    if (! parsed.is_array())
        return pitches;

    pitches.reserve (parsed.size());
    for (const auto& element : parsed)
        pitches.push_back ({ stringMember (element, "expression"), stringMember (element, "name") });

    return pitches;
}

nlohmann::json PeladorDB_PitchToJsonObject (const PeladorDB_Pitch& pitch)
{
    return toJsonObject (fieldText (pitch.expression), fieldText (pitch.name));
}

extern "C" char* PeladorDB_PitchArrayToJsonString (const PeladorDB_Pitch* pitches, size_t count)
{
    try
    {
        auto array = nlohmann::json::array();
        for (size_t i = 0; i < count; ++i)
            array.push_back (PeladorDB_PitchToJsonObject (pitches[i]));

        return mallocCopy (array.dump (-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    catch (...)
    {
        return nullptr;
    }
}

extern "C" PeladorDB_PitchArray PeladorDB_ParsePitchArrayJson (const char* text)
{
    PeladorDB_PitchArray result { 0, nullptr };

    try
    {
        const auto parsed = peladordb::parsePitchJson (text);
        if (parsed.empty())
            return result;

        auto* pitches = static_cast<PeladorDB_Pitch*> (std::calloc (parsed.size(), sizeof (PeladorDB_Pitch)));
        if (pitches == nullptr)
            return result;

        for (size_t i = 0; i < parsed.size(); ++i)
            PeladorDB_CreatePitch (&pitches[i], parsed[i].expression.c_str(), parsed[i].name.c_str());

        result.count = parsed.size();
        result.pitches = pitches;
    }
    catch (...)
    {
        // Nothing escapes into C callers; an unreadable list reads as no pitches.
    }

    return result;
}
