#pragma once

/*
    Seeding of the public tuning database.

    The public database is not shipped as a file: its rows come from the three
    tuning collections embedded in the program ("KelvaraTunings.xml",
    "QuenbyTunings.xml", "MarrowelTunings.xml"). Each is an XML document with the
    root "PublicTunings" (an optional "author" attribute that every scale of the
    collection takes) holding "Tuning" elements in the state tree's layout. Rows
    keep the ids written in the collections, so public scales have the same ids at
    every start.

    Database runs this right after it has dropped and re-created the public table.
*/

#include <juce_core/juce_core.h>

class Database;

namespace publicDB
{
    /** Adds every tuning of the three embedded collections to the database, in
        collection order. An insert that fails leaves that scale out. */
    void importTuningsFromBinaryData (Database& database);

    /** Adds every tuning of the given collection texts, in order. A text that does
        not parse adds nothing; children of the root that are not "Tuning" elements
        are skipped. */
    void importTunings (Database& database, const juce::StringArray& collectionXmlTexts);
}
