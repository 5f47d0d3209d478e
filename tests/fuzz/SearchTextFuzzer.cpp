// The search text of the tuning browser, run against a small user library.

#include "FuzzSupport.h"

#include "database/Database.h"
#include "model/IDs.h"
#include "model/TuningData.h"

namespace
{
    // Builds the library once per process through a function-local static, so every input searches
    // the same five scales; the Database is made with new and is never deleted, so it lasts the
    // whole run.
    Database& library()
    {
        static auto* database = []
        {
            // The file sits under the fuzz run's private home, and the callback passed here
            // ignores both strings it is given.
            auto* db = new Database (true, fuzz::usePrivateHome().getChildFile ("search.sqlite3").getFullPathName(),
                                     [] (const juce::String&, const juce::String&) {});

            // The titles hold a quote pair, parentheses, a hyphen and digits, so searches meet
            // stored text with such characters.
            const char* titles[] = { "12-tone equal temperament", "Pythagorean \"just\" (3-limit)", "Bohlen-Pierce",
                                     "Slendro", "Wendy Carlos alpha" };

            for (auto* title : titles)
            {
                TuningData tuning (juce::ValueTree (IDs::Tuning), nullptr);
                tuning.scale.title = juce::String::fromUTF8 (title);
                tuning.scale.description = "A scale for the search test: " + juce::String::fromUTF8 (title);
                db->addScale (tuning);
            }

            return db;
        }();

        return *database;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::usePrivateHome();
    // Building the library here makes its setup run before the first input instead of inside it.
    library();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = fuzz::toText (data, size);
    // The same text goes both to the query conversion on its own and to a full search of the
    // library.
    juce::ignoreUnused (Database::toFullTextQuery (text), library().getScales (text));
    return 0;
}
