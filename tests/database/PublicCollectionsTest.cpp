/*
 * Loads three XML collections compiled into the binary as raw byte blocks, turns each into a juce
 * ValueTree, and checks them with gtest. The collections table drives everything: helpers parse an
 * entry afresh on each call and pick out a tuning's Scale and Mapping children, and forEachTuning
 * walks every tuning of every entry in table order. Pitch texts go through the model's Parser and
 * getPeriodFromMathString, with EDO steps raised as exponents of the period, so the ratio checks
 * and the cents references share one conversion. The tests share no state beyond the constant
 * table.
 */
#include "BinaryData.h"
#include "model/IDs.h"
#include "model/StringParser.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

/*  The three tuning collections embedded in the program seed the public database at every start.
    They are product data written by hand, so these tests check what the importer and the rest of
    the system rely on: the element layout, the counts, the fixed ids, the widths of the database
    fields, and that every pitch and period text converts to a sensible ratio. */

namespace
{
    // One entry per embedded collection: its file name for traces, its bytes and byte count, the
    // expected root author, and how many Tuning children the root must hold.
    struct Collection
    {
        const char* fileName;
        const char* data;
        int size;
        const char* author;   // nullptr: the root has no "author" attribute
        // Expected child count of the root; the three entries sum to 72, the total the id test
        // checks.
        int tunings;
    };

    // Order matters: MakersCollectionHoldsItsThreeScales reads entry 0 by index, and forEachTuning
    // and findScale visit files in this order.
    const Collection collections[] = {
        { "KelvaraTunings.xml", BinaryData::KelvaraTunings_xml, BinaryData::KelvaraTunings_xmlSize, nullptr, 3 },
        { "QuenbyTunings.xml", BinaryData::QuenbyTunings_xml, BinaryData::QuenbyTunings_xmlSize, "Quenby", 18 },
        { "MarrowelTunings.xml", BinaryData::MarrowelTunings_xml, BinaryData::MarrowelTunings_xmlSize, "Marrowel", 51 },
    };

    juce::String textOf (const Collection& c)
    {
        // Builds the text from an explicit byte count, so the embedded data needs no terminating
        // zero.
        return juce::String::createStringFromData (c.data, c.size);
    }

    juce::ValueTree parse (const Collection& c)
    {
        // Parses again on every call, so each caller gets its own tree; the first test asserts
        // validity so later tests can rely on it.
        return juce::ValueTree::fromXml (textOf (c));
    }

    bool isLowercaseHexId (const juce::String& text)
    {
        // Exactly 32 characters of digits and a to f only; uppercase hex or hyphenated UUID text
        // fails.
        return text.length() == 32 && text.containsOnly ("0123456789abcdef");
    }

    // getChildWithName gives an invalid tree when no such child exists, and reading properties
    // from it yields void values, which the tests then see as empty or zero.
    juce::ValueTree scaleOf (const juce::ValueTree& tuning) { return tuning.getChildWithName (IDs::Scale); }
    juce::ValueTree mappingOf (const juce::ValueTree& tuning) { return tuning.getChildWithName (IDs::Mapping); }

    double periodRatio (const juce::ValueTree& scale)
    {
        // Uses the model's own period conversion rather than a test parser, so the checks see the
        // value the program would use.
        return getPeriodFromMathString (scale[IDs::period].toString());
    }

    // The pitch conversion of the model: an EDO step is an exponent of the period.
    double pitchRatio (const juce::String& expression, double period)
    {
        const double parsed = Parser<Ratio, Cents, EDO, Expression>().parse (expression);
        // A backslash marks an EDO step, whose parsed value is used as an exponent: with period 2
        // and a result of 7/12 for "7\12", the ratio is about 1.4983, or 700 cents; "3/2" has no
        // backslash and its parsed 1.5 is the ratio itself.
        return expression.containsChar ('\\') ? std::pow (period, parsed) : parsed;
    }

    // Ratio 2 gives 1200 cents, ratio 1.5 about 701.955.
    double centsOf (double ratio) { return 1200.0 * std::log2 (ratio); }

    // Returns the first scale with an exactly equal title in table order, or an invalid tree when
    // none matches; titles are tested to be unique, so the first match is the only one.
    juce::ValueTree findScale (const juce::String& title)
    {
        for (const auto& c : collections)
            for (const auto& tuning : parse (c))
                if (scaleOf (tuning)[IDs::title].toString() == title)
                    return scaleOf (tuning);

        return {};
    }

    template <typename Visit>
    int forEachTuning (Visit&& visit)
    {
        // Returned so callers can check that the walk reached every tuning, not just that no visit
        // failed.
        int visited = 0;

        for (const auto& c : collections)
            for (const auto& tuning : parse (c))
            {
                // Every failure raised inside visit carries the file name and scale title; the
                // trace ends with this loop body.
                SCOPED_TRACE (juce::String (c.fileName) + ": " + scaleOf (tuning)[IDs::title].toString());
                // The visitor receives the entry so it can branch on its author or file name.
                visit (c, tuning);
                ++visited;
            }

        return visited;
    }
}

// Checks the raw bytes first, then the XML element tree, then the ValueTree built from the same
// text.
TEST (PublicCollections, AreAsciiXmlDocumentsWithThePublicTuningsRoot)
{
    for (const auto& c : collections)
    {
        SCOPED_TRACE (c.fileName);
        const auto text = textOf (c);

        EXPECT_TRUE (text.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?>)"));
        // Any byte outside ASCII fails here, even though the declaration above allows UTF-8.
        EXPECT_TRUE (juce::CharPointer_ASCII::isValidString (c.data, c.size));

        juce::XmlDocument document (text);
        const auto root = document.getDocumentElement();
        // ASSERT returns from the whole test, so a collection that fails to parse stops the later
        // ones from being checked; root is dereferenced below.
        ASSERT_NE (root, nullptr) << document.getLastParseError();
        EXPECT_TRUE (document.getLastParseError().isEmpty());
        EXPECT_TRUE (root->hasTagName ("PublicTunings"));

        const auto tree = parse (c);
        ASSERT_TRUE (tree.isValid());
        EXPECT_EQ (tree.getType(), IDs::PublicTunings);

        // The makers' entry must lack the attribute entirely; an empty author attribute would
        // fail.
        if (c.author == nullptr)
            EXPECT_FALSE (tree.hasProperty (IDs::author));
        else
            EXPECT_EQ (tree[IDs::author].toString(), c.author);
    }
}

TEST (PublicCollections, HoldTheExpectedNumberOfTuningsEachWithOneScaleAndOneMapping)
{
    for (const auto& c : collections)
    {
        SCOPED_TRACE (c.fileName);
        const auto tree = parse (c);
        EXPECT_EQ (tree.getNumChildren(), c.tunings);

        for (const auto& tuning : tree)
        {
            EXPECT_EQ (tuning.getType(), IDs::Tuning);
            // ASSERT because getChild (1) below needs a second child; a third child fails too.
            ASSERT_EQ (tuning.getNumChildren(), 2);
            EXPECT_EQ (tuning.getChild (0).getType(), IDs::Scale);
            EXPECT_EQ (tuning.getChild (1).getType(), IDs::Mapping);

            for (const auto& pitch : scaleOf (tuning))
                EXPECT_EQ (pitch.getType(), IDs::Pitch);

            for (const auto& key : mappingOf (tuning))
                EXPECT_EQ (key.getType(), IDs::Key);
        }
    }
}

TEST (PublicCollections, ScaleIdsAreFixedLowercaseHexAndUniqueOverAllCollections)
{
    std::set<juce::String> ids;

    const int visited = forEachTuning ([&] (const Collection&, const juce::ValueTree& tuning)
    {
        const auto id = scaleOf (tuning)[IDs::id].toString();
        EXPECT_TRUE (isLowercaseHexId (id)) << id;
        // insert reports false when the id is already in the set, which catches a repeat within or
        // across files.
        EXPECT_TRUE (ids.insert (id).second) << "duplicate id " << id;
    });

    // 3 + 18 + 51 tunings; the set size then confirms every visited id was kept.
    EXPECT_EQ (visited, 72);
    EXPECT_EQ (ids.size(), 72u);
}

TEST (PublicCollections, PitchUuidsAreLowercaseHexAndUnique)
{
    std::set<juce::String> uuids;
    int pitches = 0;

    forEachTuning ([&] (const Collection&, const juce::ValueTree& tuning)
    {
        for (const auto& pitch : scaleOf (tuning))
        {
            const auto uuid = pitch[IDs::uuid].toString();
            EXPECT_TRUE (isLowercaseHexId (uuid)) << uuid;
            EXPECT_TRUE (uuids.insert (uuid).second) << "duplicate uuid " << uuid;
            ++pitches;
        }
    });

    // A lower bound only: 72 tunings must hold at least 73 pitches, which an empty walk or empty
    // scales would fail.
    EXPECT_GT (pitches, 72);
}

// The database stores its rows in fixed-width fields: texts longer
// than these would come back cut from the public database.
TEST (PublicCollections, TextsFitTheDatabaseFields)
{
    // Counts UTF-8 bytes, not characters, since the limits are byte widths; a missing property
    // reads as empty and gives 0.
    const auto bytes = [] (const juce::var& v) { return (int) v.toString().getNumBytesAsUTF8(); };

    forEachTuning ([&] (const Collection& c, const juce::ValueTree& tuning)
    {
        const auto scale = scaleOf (tuning);

        EXPECT_GT (bytes (scale[IDs::title]), 0);
        EXPECT_LE (bytes (scale[IDs::title]), 31);
        EXPECT_GT (bytes (scale[IDs::shortTitle]), 0);
        EXPECT_LE (bytes (scale[IDs::shortTitle]), 15);
        EXPECT_GT (bytes (scale[IDs::description]), 0);
        EXPECT_LE (bytes (scale[IDs::description]), 511);
        // No lower bound for the period here; an empty or bad period fails the ratio test, which
        // needs it to convert above 1.
        EXPECT_LE (bytes (scale[IDs::period]), 31);

        // The collection author is held to 15 bytes like the short title.
        if (c.author != nullptr)
            EXPECT_LE ((int) std::strlen (c.author), 15);

        for (const auto& pitch : scale)
            EXPECT_LE (bytes (pitch[IDs::expression]), 31) << pitch[IDs::expression].toString();
    });
}

TEST (PublicCollections, TuningsHaveUsableRootsAndClearFlags)
{
    forEachTuning ([&] (const Collection&, const juce::ValueTree& tuning)
    {
        // A missing rootNote reads as 0, which passes the range check, hence the hasProperty check
        // below; a missing rootFrequency reads as 0 and fails the positive check.
        const int rootNote = tuning[IDs::rootNote];
        const double rootFrequency = tuning[IDs::rootFrequency];

        EXPECT_TRUE (tuning.hasProperty (IDs::rootNote));
        EXPECT_GE (rootNote, 0);
        EXPECT_LE (rootNote, 127);
        EXPECT_TRUE (std::isfinite (rootFrequency));
        EXPECT_GT (rootFrequency, 0.0);
        // An absent flag defaults to false, so both absent and explicit false pass.
        EXPECT_FALSE ((bool) tuning.getProperty (IDs::dirty, false));
        // The attribute must be written even when false.
        EXPECT_TRUE (mappingOf (tuning).hasProperty (IDs::modeEnabled));
    });
}

TEST (PublicCollections, EveryPeriodAndPitchConvertsToAnAscendingRatioWithinThePeriod)
{
    // Pitches may also be EDO steps, periods may not; the accepted alternatives are listed in
    // different order from the ones in pitchRatio.
    const Parser<Cents, Ratio, EDO, Expression, Number> pitchInput;
    const Parser<Number, Ratio, Cents, Expression> periodInput;

    forEachTuning ([&] (const Collection& c, const juce::ValueTree& tuning)
    {
        const auto scale = scaleOf (tuning);
        const auto periodText = scale[IDs::period].toString();
        const double period = periodRatio (scale);

        // What the scale editor would accept from the user, the collections hold too.
        EXPECT_TRUE (periodInput.accepts (periodText)) << periodText;
        EXPECT_TRUE (std::isfinite (period));
        EXPECT_GT (period, 1.0);

        ASSERT_GT (scale.getNumChildren(), 0);
        // Starting at 0 leaves the first pitch bound only by the 1.0 floor; every later pitch must
        // strictly exceed its predecessor.
        double previous = 0.0;

        for (int i = 0; i < scale.getNumChildren(); ++i)
        {
            const auto expression = scale.getChild (i)[IDs::expression].toString();
            SCOPED_TRACE (expression);
            EXPECT_TRUE (pitchInput.accepts (expression));

            const double ratio = pitchRatio (expression, period);
            EXPECT_TRUE (std::isfinite (ratio));
            EXPECT_GE (ratio, 1.0);
            // A pitch equal to the period, such as "2/1" in an octave scale, fails: the period
            // closes the scale.
            EXPECT_LT (ratio, period);
            EXPECT_GT (ratio, previous) << "pitches are stored in ascending order";
            previous = ratio;
        }

        // The contributors' scales start on the unison, so the root key plays the root frequency.
        if (c.author != nullptr)
            EXPECT_DOUBLE_EQ (pitchRatio (scale.getChild (0)[IDs::expression].toString(), period), 1.0);
    });
}

TEST (PublicCollections, SelectedPitchesHaveTheirTheoreticalCents)
{
    struct Case
    {
        const char* title;
        int pitch;
        double cents;
    };

    // Reference values computed from the definitions of the tunings.
    const Case cases[] = {
        { "12-tone Equal Temperament", 7, 700.0 },
        { "Pythagorean 12-tone", 6, 1200.0 * std::log2 (729.0 / 512.0) },
        { "7-limit Hexany", 0, 1200.0 * std::log2 (35.0 / 32.0) },
        { "Harmonics 8-16", 3, 1200.0 * std::log2 (11.0 / 8.0) },
        { "Bohlen-Pierce Equal", 1, 1200.0 * std::log2 (3.0) / 13.0 },
        { "Bohlen-Pierce Just", 12, 1200.0 * std::log2 (25.0 / 9.0) },
        { "53-tone Equal, Just Major", 31, 1200.0 * 31.0 / 53.0 },
        { "Quarter-comma Meantone", 7, 1200.0 * std::log2 (std::pow (5.0, 0.25)) },
        { "Quarter-comma Meantone", 4, 1200.0 * std::log2 (5.0 / 4.0) },
        { "Third-comma Meantone", 3, 1200.0 * std::log2 (6.0 / 5.0) },
        { "Werckmeister III", 2, 2.0 * 1200.0 * std::log2 (1.5) - 1200.0 - 0.5 * 1200.0 * std::log2 (531441.0 / 524288.0) },
        { "Kirnberger III", 4, 1200.0 * std::log2 (5.0 / 4.0) },
        { "Vallotti", 10, 1000.0 },
        { "Jing Fang 53", 52, 41.0 * 1200.0 * std::log2 (3.0) - 64.0 * 1200.0 },
        { "Safi al-Din 17-tone", 2, 2.0 * 1200.0 * std::log2 (256.0 / 243.0) },
        { "Partch 43-tone", 42, 1200.0 * std::log2 (160.0 / 81.0) },
        { "Ptolemy Enharmonic", 1, 1200.0 * std::log2 (46.0 / 45.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.title) + " pitch " + juce::String (c.pitch));
        const auto scale = findScale (c.title);
        ASSERT_TRUE (scale.isValid());
        // Guards the getChild index below; an out-of-range index would read from an invalid tree.
        ASSERT_LT (c.pitch, scale.getNumChildren());

        const auto expression = scale.getChild (c.pitch)[IDs::expression].toString();
        // Tolerance is 0.001 cents: "7\12" in the 12-tone scale must land within that of 700.
        EXPECT_NEAR (centsOf (pitchRatio (expression, periodRatio (scale))), c.cents, 0.001) << expression;
    }
}

TEST (PublicCollections, MakersCollectionHoldsItsThreeScales)
{
    struct Expected
    {
        const char* title;
        const char* shortTitle;
        const char* period;
        juce::StringArray pitches;
    };

    // Listed in the child order of the makers' file; "Pythagorean 12-" is 15 bytes, the full
    // short-title width.
    const Expected expected[] = {
        { "12-tone Equal Temperament", "A440 12TET", "2/1",
          { "0\\12", "1\\12", "2\\12", "3\\12", "4\\12", "5\\12", "6\\12", "7\\12", "8\\12", "9\\12", "10\\12", "11\\12" } },
        { "7-limit Hexany", "7-limit Hexany", "2", { "35/32", "5/4", "21/16", "3/2", "7/4", "15/8" } },
        { "Pythagorean 12-tone", "Pythagorean 12-", "2",
          { "1", "256/243", "9/8", "32/27", "81/64", "4/3", "729/512", "3/2", "128/81", "27/16", "16/9", "243/128" } },
    };

    // Entry 0 is the makers' collection, the one without a root author.
    const auto tree = parse (collections[0]);
    ASSERT_EQ (tree.getNumChildren(), 3);

    for (int i = 0; i < 3; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.title);
        const auto tuning = tree.getChild (i);
        const auto scale = scaleOf (tuning);

        EXPECT_EQ ((int) tuning[IDs::rootNote], 60);
        // EXPECT_DOUBLE_EQ allows only a few ULPs, so the stored text must convert to this double.
        EXPECT_DOUBLE_EQ ((double) tuning[IDs::rootFrequency], 261.6255653005986);
        EXPECT_FALSE ((bool) tuning[IDs::ignoreBlackKeys]);
        EXPECT_FALSE ((bool) mappingOf (tuning)[IDs::modeEnabled]);
        EXPECT_EQ (mappingOf (tuning).getNumChildren(), 0);

        EXPECT_EQ (scale[IDs::title].toString(), e.title);
        EXPECT_EQ (scale[IDs::shortTitle].toString(), e.shortTitle);
        EXPECT_EQ (scale[IDs::period].toString(), e.period);
        // The scale carries an empty author attribute, while the root carries none.
        EXPECT_TRUE (scale.hasProperty (IDs::author));
        EXPECT_TRUE (scale[IDs::author].toString().isEmpty());

        juce::StringArray pitches;
        for (const auto& pitch : scale)
            pitches.add (pitch[IDs::expression].toString());
        EXPECT_EQ (pitches, e.pitches);
    }
}

// A new user starts with the third public scale in title order, and the database sorts titles
// byte by byte: the contributors' titles must leave the makers' 12-tone scale in that place.
TEST (PublicCollections, TheThirdTitleInByteOrderIsTheMakersTwelveToneScale)
{
    std::vector<std::string> titles;

    forEachTuning ([&] (const Collection&, const juce::ValueTree& tuning)
    {
        titles.push_back (scaleOf (tuning)[IDs::title].toString().toStdString());
    });

    // std::string ordering compares byte by byte, the same as the database, so digits and hyphens
    // sort before letters.
    std::sort (titles.begin(), titles.end());
    ASSERT_GE (titles.size(), 3u);
    EXPECT_EQ (titles[2], "12-tone Equal Temperament");
    // After sorting, equal titles sit side by side, so adjacent_find finds any repeat; this also
    // keeps findScale's first match unambiguous.
    EXPECT_EQ (std::adjacent_find (titles.begin(), titles.end()), titles.end()) << "titles repeat";
}

TEST (PublicCollections, ExactlyOneTuningHasACustomMappingOfSevenKeys)
{
    int customMappings = 0;

    forEachTuning ([&] (const Collection& c, const juce::ValueTree& tuning)
    {
        const auto mapping = mappingOf (tuning);

        // An absent modeEnabled converts to false, and such a mapping must then have no keys.
        if (! (bool) mapping[IDs::modeEnabled])
        {
            EXPECT_EQ (mapping.getNumChildren(), 0);
            return;
        }

        ++customMappings;
        // Only the second collection may hold the custom mapping.
        EXPECT_STREQ (c.fileName, "QuenbyTunings.xml");
        ASSERT_EQ (mapping.getNumChildren(), 7);

        std::set<juce::String> pitchUuids;
        for (const auto& pitch : scaleOf (tuning))
            pitchUuids.insert (pitch[IDs::uuid].toString());

        std::set<juce::String> keyTargets;
        for (const auto& key : mapping)
        {
            const auto target = key[IDs::pitchUuid].toString();
            // count is 0 or 1 on a set; 1 means the key targets a pitch of this same scale.
            EXPECT_EQ (pitchUuids.count (target), 1u) << "key plays no pitch of its scale: " << target;
            keyTargets.insert (target);
        }

        // Seven distinct targets: no two keys play the same pitch.
        EXPECT_EQ (keyTargets.size(), 7u);
    });

    EXPECT_EQ (customMappings, 1);
}
