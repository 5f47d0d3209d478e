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

    const char* stringMember (const nlohmann::json& object, const char* key)
    {
        if (! object.is_object())
            return nullptr;

        auto member = object.find (key);
        if (member == object.end() || ! member->is_string())
            return nullptr;

        return member->get_ref<const std::string&>().c_str();
    }
}

nlohmann::json PeladorDB_PitchToJsonObject (const PeladorDB_Pitch& pitch)
{
    auto object = nlohmann::json::object();
    object["expression"] = fieldText (pitch.expression);

    if (auto name = fieldText (pitch.name); ! name.empty())
        object["name"] = std::move (name);

    return object;
}

extern "C" char* PeladorDB_PitchArrayToJsonString (const PeladorDB_Pitch* pitches, size_t count)
{
    try
    {
        auto array = nlohmann::json::array();
        for (size_t i = 0; i < count; ++i)
            array.push_back (PeladorDB_PitchToJsonObject (pitches[i]));

        // Invalid UTF-8 in a record is replaced rather than failing the whole row:
        // a row without its pitch list could not be stored at all.
        const auto text = array.dump (-1, ' ', false, nlohmann::json::error_handler_t::replace);

        auto* copy = static_cast<char*> (std::malloc (text.size() + 1));
        if (copy != nullptr)
            std::memcpy (copy, text.c_str(), text.size() + 1);

        return copy;
    }
    catch (...)
    {
        return nullptr;
    }
}

extern "C" PeladorDB_PitchArray PeladorDB_ParsePitchArrayJson (const char* text)
{
    PeladorDB_PitchArray result { 0, nullptr };

    if (text == nullptr)
        return result;

    try
    {
        const auto parsed = nlohmann::json::parse (text, nullptr, false);
        if (parsed.is_discarded() || ! parsed.is_array() || parsed.empty())
            return result;

        auto* pitches = static_cast<PeladorDB_Pitch*> (std::calloc (parsed.size(), sizeof (PeladorDB_Pitch)));
        if (pitches == nullptr)
            return result;

        size_t index = 0;
        for (const auto& element : parsed)
        {
            PeladorDB_CopyText (pitches[index].expression, sizeof (pitches[index].expression), stringMember (element, "expression"));
            PeladorDB_CopyText (pitches[index].name, sizeof (pitches[index].name), stringMember (element, "name"));
            ++index;
        }

        result.count = index;
        result.pitches = pitches;
    }
    catch (...)
    {
        // Nothing escapes into C callers; an unreadable list reads as no pitches.
    }

    return result;
}
