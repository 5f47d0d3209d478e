/*
 * Checks how the standalone settings are stored: where getStorageOptions puts each program's file,
 * including under an XDG_CONFIG_HOME override, how a file from an earlier location is taken over
 * once, how filter state round-trips as MemoryBlock text, and which byte blocks isProcessorState
 * accepts. Each test that touches files first installs a ScopedTemporaryHome, so every path is
 * built under a throwaway HOME and compared against it.
 */
#include "app/SettingsFile.h"
#include "app/StandaloneSettings.h"
#include "StandaloneTestDoubles.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace standalone_test;

namespace
{
    // Serialises a one-attribute XML element with JUCE's copyXmlToBinary. The block holds four
    // marker bytes, then the text length in four bytes, then the UTF-8 text and a closing NUL. The
    // root tag is the only thing the tests vary.
    juce::MemoryBlock makeBlob (const juce::String& rootTag)
    {
        juce::MemoryBlock block;
        juce::XmlElement xml (rootTag);
        xml.setAttribute ("synthMode", 1);
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    // Writes a 32-bit value as little-endian bytes whatever the host order. It goes through
    // memcpy, so a destination such as offset 4 of a block needs no alignment. The tests use it to
    // overwrite the marker or the length in a copied blob.
    void putLittleEndian (void* destination, juce::uint32 value)
    {
        const auto stored = juce::ByteOrder::swapIfBigEndian (value);
        std::memcpy (destination, &stored, sizeof (stored));
    }
}

TEST (StandaloneSettings, UsesTheProgramsOwnFileInTheConfigurationFolder)
{
    ScopedTemporaryHome home;
    const auto options = StandaloneSettings::getStorageOptions ("Kelvara Studio");

    EXPECT_EQ (options.applicationName, "Kelvara Studio");
    EXPECT_EQ (options.filenameSuffix, ".settings");
    // Both programs share this one folder; only the file name changes per program, as the next
    // test shows.
    EXPECT_EQ (options.folderName, home.get().getChildFile (".config/Tessary Audio/Kelvara Studio/Standalone").getFullPathName());
    EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (options.commonToAllUsers);
    // Changes are written three seconds after the last edit rather than at once, which is why the
    // tests call saveIfNeeded before reading the file.
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
}

TEST (StandaloneSettings, EachProgramWritesItsOwnFileUnderHome)
{
    ScopedTemporaryHome home;

    for (const auto* product : { "Kelvara Studio", "Kelvara Studio Midi Effect" })
    {
        SCOPED_TRACE (product);
        const juce::String name (product);

        // A fresh SettingsFile per product, so nothing written for the first one is still pending
        // when the second is checked.
        auto file = std::make_unique<SettingsFile> (StandaloneSettings::getStorageOptions (name));

        const auto expected = home.get().getChildFile (".config/Tessary Audio/Kelvara Studio/Standalone").getChildFile (name + ".settings");
        EXPECT_EQ (file->getFile(), expected);

        file->setValue (StandaloneSettings::shouldMuteInputKey, false);
        file->setValue (StandaloneSettings::windowXKey, 12);
        file->setValue (StandaloneSettings::windowYKey, 34);
        file->setValue (StandaloneSettings::lastStateFileKey, "/tmp/a.state");
        file->setValue (StandaloneSettings::filterStateKey, StandaloneSettings::encodeState (makeBlob ("Data")));
        // saveIfNeeded writes now instead of waiting for the save delay. Both asserts end the test
        // before it parses a file that is not there.
        ASSERT_TRUE (file->saveIfNeeded());
        ASSERT_TRUE (expected.existsAsFile());

        const auto xml = juce::parseXML (expected);
        ASSERT_NE (xml, nullptr);
        juce::StringArray keys;

        // The XML form stores each property as a VALUE element whose name attribute is the key, so
        // collecting those names shows exactly which keys reached the disk.
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            keys.add (value->getStringAttribute ("name"));

        // Case-sensitive sort, so the check does not depend on the order the file lists them in.
        // The exact match also proves no extra keys were written.
        keys.sort (false);
        EXPECT_EQ (keys, juce::StringArray ({ "filterState", "lastStateFile", "shouldMuteInput", "windowX", "windowY" }));
    }
}

TEST (StandaloneSettings, FollowsXdgConfigHome)
{
    ScopedTemporaryHome home;
    // The variable is set before getStorageOptions is called, so the options must read it at call
    // time. The expected path then has no .config segment, just the vendor, product and Standalone
    // folders under the chosen folder.
    const auto config = home.get().getChildFile ("elsewhere");
    ::setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);

    EXPECT_EQ (StandaloneSettings::getStorageOptions ("Kelvara Studio").getDefaultFile(),
               config.getChildFile ("Tessary Audio/Kelvara Studio/Standalone/Kelvara Studio.settings"));
}

TEST (StandaloneSettings, AFileAtTheEarlierPlaceIsAdoptedOnceAndKept)
{
    ScopedTemporaryHome home;

    for (const auto* product : { "Kelvara Studio", "Kelvara Studio Midi Effect" })
    {
        SCOPED_TRACE (product);
        const juce::String name (product);
        // The earlier place is a hidden folder named after the program directly under HOME,
        // holding a file with the same name as the new one.
        const auto earlier = home.get().getChildFile ("." + name).getChildFile (name + ".settings");
        ASSERT_TRUE (earlier.getParentDirectory().createDirectory());

        {
            // Same storage options, so the old file is written in the same XML form. The inner
            // scope ends this PropertiesFile before adoption reads the file.
            juce::PropertiesFile old (earlier, StandaloneSettings::getStorageOptions (name));
            old.setValue (StandaloneSettings::windowXKey, 321);
            ASSERT_TRUE (old.save());
        }

        // Adoption runs before the SettingsFile is built, so the new file opens holding the
        // earlier value 321.
        StandaloneSettings::adoptEarlierFile (name);
        auto file = std::make_unique<SettingsFile> (StandaloneSettings::getStorageOptions (name));
        EXPECT_EQ (file->getIntValue (StandaloneSettings::windowXKey), 321);
        EXPECT_TRUE (earlier.existsAsFile()) << "the earlier file is left alone";

        // Once the file has its new place, the earlier one is never read again.
        file->setValue (StandaloneSettings::windowXKey, 5);
        // Saving creates the file at the new place. The second adoptEarlierFile below must then
        // leave it alone, so the value read back is 5, not 321.
        ASSERT_TRUE (file->saveIfNeeded());
        StandaloneSettings::adoptEarlierFile (name);
        // A plain PropertiesFile built from the options reads the default file back from disk.
        juce::PropertiesFile again (StandaloneSettings::getStorageOptions (name));
        EXPECT_EQ (again.getIntValue (StandaloneSettings::windowXKey), 5);
    }
}

TEST (StandaloneSettings, FilterStateRoundTripsInMemoryBlockText)
{
    const auto blob = makeBlob ("Data");
    const auto text = StandaloneSettings::encodeState (blob);

    // JUCE's own form: the byte count, a dot, then its 6-bit characters (not standard base64).
    EXPECT_TRUE (text.startsWith (juce::String ((int) blob.getSize()) + "."));
    EXPECT_EQ (text, blob.toBase64Encoding());
    // decodeState must give back a block equal byte for byte to the original.
    EXPECT_EQ (StandaloneSettings::decodeState (text), blob);
}

TEST (StandaloneSettings, TextThatDoesNotDecodeGivesAnEmptyBlock)
{
    // Empty text and text without the size-and-dot prefix both decode to an empty block rather
    // than failing.
    EXPECT_TRUE (StandaloneSettings::decodeState ({}).isEmpty());
    EXPECT_TRUE (StandaloneSettings::decodeState ("no dot and no size").isEmpty());
}

TEST (StandaloneSettings, RecognisesOnlyCompleteProcessorStates)
{
    // good is a complete blob with the Data root. foreign has the same layout under another root
    // tag, so it tests the root check alone.
    const auto good = makeBlob ("Data");
    const auto foreign = makeBlob ("PLUGINSTATE");

    // Copy of good with bytes 4 to 7, the text length, replaced.
    auto withLength = [&] (juce::uint32 length)
    {
        auto copy = good;
        putLittleEndian (static_cast<char*> (copy.getData()) + 4, length);
        return copy;
    };

    // Copy of good with bytes 0 to 3, the marker, replaced.
    auto withMagic = [&] (juce::uint32 magic)
    {
        auto copy = good;
        putLittleEndian (copy.getData(), magic);
        return copy;
    };

    // A hand-built block laid out as marker, length and text, where the text is not XML; length +
    // 1 copies the closing NUL too.
    const juce::String notXmlText ("this is not xml at all");
    juce::MemoryBlock notXml;
    notXml.append ("VC2!", 4);
    const auto length = (juce::uint32) notXmlText.getNumBytesAsUTF8();
    notXml.append (&length, 4);
    notXml.append (notXmlText.toRawUTF8(), length + 1);

    struct Case { const char* name; juce::MemoryBlock bytes; bool accepted; };
    // Worked example for the length cases: a blob of 8 header bytes plus n text bytes plus a NUL
    // claims length n. Claiming good.getSize(), which is n + 9, asks for more text than follows
    // the header. 0xffffffff exceeds any block and would wrap if added to 8 in 32 bits. Dropping
    // the NUL is still accepted because the claimed n text bytes are all present.
    const Case cases[] = {
        { "complete", good, true },
        { "without the closing NUL", juce::MemoryBlock (good.getData(), good.getSize() - 1), true },
        { "cut in the text", juce::MemoryBlock (good.getData(), good.getSize() / 2), false },
        { "header only", juce::MemoryBlock (good.getData(), 8), false },
        { "empty", {}, false },
        { "other magic", withMagic (0x12345678), false },
        { "zero length", withLength (0), false },
        { "length beyond the data", withLength ((juce::uint32) good.getSize()), false },
        { "huge length", withLength (0xffffffffu), false },
        { "foreign root", foreign, false },
        { "not XML", notXml, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (StandaloneSettings::isProcessorState (c.bytes.getData(), c.bytes.getSize()), c.accepted);
    }

    // A null pointer is refused even with a non-zero size, so the check never reads through it.
    EXPECT_FALSE (StandaloneSettings::isProcessorState (nullptr, 100));
}
