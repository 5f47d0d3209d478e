/*
 * Parses tuning collection XML texts into TuningData objects and adds each one to the given
 * database as a row. All collections are parsed before any row is added, and
 * importTuningsFromBinaryData feeds in the three embedded collections in a fixed order.
 */
#include "database/PublicDB.h"

#include "BinaryData.h"
#include "database/Database.h"
#include "model/IDs.h"
#include "model/TuningData.h"

#include <memory>
#include <vector>

namespace
{
    // The embedded resources are read with their byte counts, so no terminating zero is needed.
    juce::String textOf (const char* data, int size)
    {
        return juce::String::fromUTF8 (data, size);
    }
}

void publicDB::importTunings (Database& database, const juce::StringArray& collectionXmlTexts)
{
    // Every collection is read before anything is stored, so that the rows go in
    // in collection order whatever the parsing meets.
    std::vector<std::unique_ptr<TuningData>> tunings;

    for (const auto& xmlText : collectionXmlTexts)
    {
        const auto collection = juce::ValueTree::fromXml (xmlText);
        // A text that does not parse gives an invalid tree, with an empty author and no children,
        // so it adds nothing.
        const auto author = collection[IDs::author].toString();

        for (auto tuningNode : collection)
        {
            if (! tuningNode.hasType (IDs::Tuning))
                continue;

            // The collection's author overwrites any author already in the tuning's Scale child,
            // which is created if missing. An empty author leaves the tuning as written.
            if (author.isNotEmpty())
                tuningNode.getOrCreateChildWithName (IDs::Scale, nullptr).setProperty (IDs::author, author, nullptr);

            tunings.push_back (std::make_unique<TuningData> (tuningNode, nullptr));
        }
    }

    for (const auto& tuning : tunings)
    {
        const auto& scale = tuning->scale;
        database.addScale (*tuning, scale.title.get(), scale.shortTitle.get(), scale.description.get(),
                           scale.author.get(), true);
    }
}

void publicDB::importTuningsFromBinaryData (Database& database)
{
    importTunings (database, { textOf (BinaryData::KelvaraTunings_xml, BinaryData::KelvaraTunings_xmlSize),
                               textOf (BinaryData::QuenbyTunings_xml, BinaryData::QuenbyTunings_xmlSize),
                               textOf (BinaryData::MarrowelTunings_xml, BinaryData::MarrowelTunings_xmlSize) });
}
