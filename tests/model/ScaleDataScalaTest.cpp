// The tree that a Scala import builds, compared node by node with one built the plain way (parse
// with every text kept, then one setProperty per property), which is what the rest of the program
// relies on: same node types, same properties in the same order, same values and var types.

#include "model/IDs.h"
#include "model/ScalaFile.h"
#include "model/ScaleData.h"
#include "support/ScalaTestData.h"

#include <gtest/gtest.h>

#include <charconv>
#include <set>

namespace
{
    /** The pitch text of a note: a ratio's value as written; cents in the shortest fixed notation
        that reads back as the same number, with "c". */
    juce::String plainPitchText (const ScalaFile::Note& note)
    {
        if (note.kind == ScalaFile::Note::Kind::ratio)
            return note.valueText;

        char buffer[400];
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), note.cents, std::chars_format::fixed);
        return juce::String (buffer, (size_t) (result.ptr - buffer)) + "c";
    }

    /** The scale node an import should give, uuids left empty; invalid for a text that is no scale. */
    juce::ValueTree plainImport (const juce::String& text, const juce::String& title)
    {
        const auto parsed = ScalaFile::tryParse (text);

        if (! parsed)
            return {};

        const auto& notes = parsed.scale->notes;
        const auto scaleTitle = title.isNotEmpty() ? title : juce::String (ScalaFile::defaultScaleName);

        juce::ValueTree scale (IDs::Scale);
        scale.setProperty (IDs::period, plainPitchText (notes.back()), nullptr);
        scale.setProperty (IDs::title, scaleTitle, nullptr);
        scale.setProperty (IDs::shortTitle, scaleTitle.substring (0, 15), nullptr);
        scale.setProperty (IDs::description, parsed.scale->description, nullptr);

        auto addPitch = [&scale] (const juce::String& expression)
        {
            juce::ValueTree pitch (IDs::Pitch);
            pitch.setProperty (IDs::uuid, juce::String(), nullptr);
            pitch.setProperty (IDs::expression, expression, nullptr);
            scale.appendChild (pitch, nullptr);
        };

        addPitch ("1/1");

        for (size_t i = 0; i + 1 < notes.size(); ++i)
            addPitch (plainPitchText (notes[i]));

        return scale;
    }

    juce::String describeVar (const juce::var& value)
    {
        const auto type = value.isString() ? "string" : value.isInt() ? "int" : value.isDouble() ? "double" : "other";
        return juce::String (type) + ":" + value.toString();
    }

    /** The node as text, each uuid replaced by "?": in an imported tree once it is found well
        formed and not seen before (the plain tree's uuids are left empty). */
    juce::String describe (const juce::ValueTree& node, std::set<juce::String>* uuidsSeen)
    {
        auto text = node.getType().toString() + " {";

        for (int i = 0; i < node.getNumProperties(); ++i)
        {
            const auto name = node.getPropertyName (i);
            const auto& value = node[name];
            text << " " << name.toString() << "=";

            if (name == IDs::uuid && value.isString() && uuidsSeen == nullptr)
            {
                text << "string:?";
            }
            else if (name == IDs::uuid)
            {
                const auto uuid = value.toString();
                EXPECT_TRUE (value.isString());
                EXPECT_EQ (uuid.length(), 32);
                EXPECT_TRUE (uuid.containsOnly ("0123456789abcdef")) << uuid;
                EXPECT_EQ (uuid[12], '4') << uuid;                        // random version
                EXPECT_TRUE (juce::String ("89ab").containsChar (uuid[16])) << uuid;  // RFC 4122 variant
                EXPECT_TRUE (uuidsSeen->insert (uuid).second) << uuid;
                text << "string:?";
            }
            else
            {
                text << describeVar (value);
            }
        }

        for (const auto& child : node)
            text << " " << describe (child, uuidsSeen);

        return text + " }";
    }

    void expectImportAsPlain (const juce::String& text, const juce::String& title)
    {
        const auto expected = plainImport (text, title);
        const auto imported = ScaleData::fromScalaSCLFile (text, title);

        ASSERT_EQ (imported != nullptr, expected.isValid());

        if (imported == nullptr)
            return;

        std::set<juce::String> uuids;
        EXPECT_EQ (describe (imported->state, &uuids), describe (expected, nullptr));
        EXPECT_EQ ((int) uuids.size(), expected.getNumChildren());
        EXPECT_EQ (imported->undoManager, nullptr);
        EXPECT_FALSE (imported->state.getParent().isValid());
    }
}

TEST (ScaleDataScalaTree, EveryRealFileGivesThePlainTree)
{
    const auto files = scalatestdata::allScalaFiles();
    ASSERT_GT (files.size(), 20);

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        expectImportAsPlain (ScalaFile::decodeText (bytes.getData(), bytes.getSize()), file.getFileNameWithoutExtension());
    }
}

TEST (ScaleDataScalaTree, EveryNoteFormGivesThePlainTree)
{
    // Each line is the one note before the period, or a text that is no scale at all.
    const char* const notes[] = {
        "100.0", "701.955", "-88.0", "-0.0", "0.0", "+5.5", ".5", "5.", "261.", "007.50", "-.25",
        "1206.54826", "0.000001", "0.0000001", "123456789.5", "999999999.999999", "1000000000.5",
        "1234567.1234567", "123456789012345.", "1234567890123456.", "1.5e3", "1.e-2", "1e400.",
        "1.0e308", "100.0 ! comment", "100.0!comment", "   -12.5   (x)", "3/2", "3 / 2 ! fifth",
        "5", "-5", "+7/4", "9223372036854775807/1", "1/0", "0/1", "abc", "1..2", ".", "-", "+.",
        "12.5.6", "99999999999999999999/1",
    };

    for (const auto* note : notes)
    {
        SCOPED_TRACE (note);
        expectImportAsPlain (juce::String ("! x.scl\nDesc\n2\n") + note + "\n2/1\n", "t");
        expectImportAsPlain (juce::String ("d\n1\n") + note + "\n", "t");
    }
}

TEST (ScaleDataScalaTree, TitlesAndDescriptionsGiveThePlainTree)
{
    const juce::String texts[] = {
        "! x\n\n1\n2/1",
        "  Desc with blanks  \n2\n3/2\n2/1",
        "!\r\n! c\r\nCRLF text\r\n\r\n3\r\n\r\n9/8\r\n  \r\n100.0\r\n2/1\r\n",
        juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xe2\x99\xaf\n2\n3/2\n1200.\n"),
        "d\n13\n100.\n200.\n300.\n400.\n500.\n600.\n700.\n800.\n900.\n1000.\n1100.\n1150.\n2/1\ntrailing junk\n",
    };

    const juce::String titles[] = { "", "bench", "A title of more than fifteen characters",
                                    juce::CharPointer_UTF8 ("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9") };

    for (const auto& text : texts)
        for (const auto& title : titles)
        {
            SCOPED_TRACE (text + " / " + title);
            expectImportAsPlain (text, title);
        }
}

TEST (ScaleDataScalaTree, ImportedTreesShareNoNodeOrValue)
{
    const juce::String text ("d\n3\n100.0\n3/2\n2/1\n");
    const auto first = ScaleData::fromScalaSCLFile (text, "t");
    const auto second = ScaleData::fromScalaSCLFile (text, "t");
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Every node and every value of one import is its own: changing it leaves the other import,
    // and every later one, as it was read.
    first->state.setProperty (IDs::description, "changed", nullptr);
    first->state.getChild (1).setProperty (IDs::expression, "5/4", nullptr);
    first->state.getChild (2).setProperty (IDs::uuid, "0", nullptr);
    first->state.getChild (2).setProperty (IDs::pitchUuid, "new property", nullptr);
    first->state.appendChild (juce::ValueTree (IDs::Pitch), nullptr);

    EXPECT_EQ (second->state[IDs::description].toString(), "d");
    EXPECT_EQ (second->state.getChild (1)[IDs::expression].toString(), "100c");
    EXPECT_EQ (second->state.getChild (2).getNumProperties(), 2);
    EXPECT_EQ (second->state.getNumChildren(), 3);

    expectImportAsPlain (text, "t");
}
