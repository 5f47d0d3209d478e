#include "database/PeladorJson.h"

#include <algorithm>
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

namespace
{
    /** Appends the text as a JSON string, exactly as the JSON library writes it. Pitch texts are
        nearly always plain ASCII without quotes or backslashes, which need no escaping and are
        copied as they are; anything else is left to the library. */
    void appendJsonString (std::string& json, const std::string& text)
    {
        const bool plain = std::all_of (text.begin(), text.end(), [] (char c)
        {
            return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
        });

        if (plain)
        {
            json += '"';
            json += text;
            json += '"';
        }
        else
        {
            json += nlohmann::json (text).dump (-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
    }
}

std::string peladordb::toPitchJson (const std::vector<Pitch>& pitches)
{
    // Written straight into the text: a JSON object per pitch, built and then written out, cost
    // an import of thousands of files more than the rest of storing a row.
    std::string json;
    json.reserve (2 + pitches.size() * 32);
    json += '[';

    for (const auto& pitch : pitches)
    {
        if (json.size() > 1)
            json += ',';

        // The keys in the order the library writes them (sorted).
        json += "{\"expression\":";
        appendJsonString (json, pitch.expression);

        if (! pitch.name.empty())
        {
            json += ",\"name\":";
            appendJsonString (json, pitch.name);
        }

        json += '}';
    }

    json += ']';
    return json;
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
