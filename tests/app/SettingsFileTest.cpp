// A settings file shared by programs that run at the same time, written on a nearly full disk,
// and found damaged at start.

#include "app/SettingsFile.h"
#include "app/SettingsFolderLock.h"
#include "support/ChildTestProcess.h"
#include "support/NearlyFullDisk.h"
#include "support/TemporaryHome.h"
#include "ui/frame/FrameTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
    // Every SettingsFile and JUCE PropertiesFile in these tests uses these options: XML storage
    // and a 3000 ms delay before the timed save, the delay the timer test waits out.
    juce::PropertiesFile::Options testOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Test";
        options.millisecondsBeforeSaving = 3000;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return options;
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    // Lets expected text be compared with a file's bytes as one MemoryBlock, with no text
    // conversion in between.
    juce::MemoryBlock bytesOf (const std::string& text)
    {
        return { text.data(), text.size() };
    }

    // Values are decoded as UTF-8, so the multi-byte test strings reach the settings as text and
    // not as raw bytes.
    juce::StringPairArray pairs (std::initializer_list<std::pair<const char*, const char*>> list)
    {
        juce::StringPairArray result;

        for (const auto& [key, value] : list)
            result.set (key, juce::String::fromUTF8 (value));

        return result;
    }

    /** A plug-in list as the instrument stage stores it: big enough that a file holding it is
        several kilobytes, as a real one is. */
    juce::String knownPluginList (int numPlugins)
    {
        juce::XmlElement list ("KNOWNPLUGINS");

        for (int i = 0; i < numPlugins; ++i)
        {
            auto* plugin = list.createNewChildElement ("PLUGIN");
            plugin->setAttribute ("name", "Instrument " + juce::String (i));
            plugin->setAttribute ("format", "VST3");
            plugin->setAttribute ("file", "/usr/lib/vst3/Instrument" + juce::String (i) + ".vst3");
            // The hex id counts up from 0x1000, so each entry differs and a lost or reordered
            // entry changes the value.
            plugin->setAttribute ("uniqueId", juce::String::toHexString (0x1000 + i));
        }

        // Single line with no header, so the whole list is one XML string that a settings value
        // can hold.
        return list.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    class SettingsFileTest : public ::testing::Test
    {
    protected:
        // Each call builds a new, independent SettingsFile on the same path, as a separate program
        // reading the shared file would.
        std::unique_ptr<SettingsFile> open() const { return std::make_unique<SettingsFile> (file, testOptions()); }

        /** The lock as another program saving into the folder holds it. */
        std::unique_ptr<SettingsFolderLock> lockAsAnotherProgram() const
        {
            auto lock = std::make_unique<SettingsFolderLock> (home.getFolder(), 0);
            // Null means the lock could not be taken; the callers treat that as a failed
            // precondition rather than a test result.
            return lock->isLocked() ? std::move (lock) : nullptr;
        }

        /** Writes a file with a plug-in list and a few other keys, and its last good copy. */
        void writeGoodFile (const juce::String& pluginList) const
        {
            auto settings = open();
            settings->setValue ("knownPluginList", pluginList);
            settings->setValue ("globalScale", 125);
            settings->setValue ("mostRecentLoadDirectory", "/home/me/old");
            // ASSERT_TRUE inside this void helper returns only from the helper, so a failed save
            // here shows as a failure but the calling test still runs on.
            ASSERT_TRUE (settings->save());
        }

        void damageFile (const std::string& damaged) const
        {
            // Writing through SafeFileWriter puts the damaged bytes in place whole, without
            // touching the backup copy beside the file.
            ASSERT_TRUE (SafeFileWriter::replaceWithData (file, damaged.data(), damaged.size()));
        }

        int savedIntValue (const char* key) const
        {
            auto bytes = bytesOf (file);
            const auto values = SettingsFile::parse (bytes.getData(), bytes.getSize());
            // -1 stands for both an unreadable file and a missing key, so the polling loops keep
            // waiting in either case.
            return values.has_value() ? values->getValue (key, "-1").getIntValue() : -1;
        }

        juce::StringArray namesInFolder() const
        {
            juce::StringArray names;

            for (const auto& entry : juce::RangedDirectoryIterator (home.getFolder(), false, "*", juce::File::findFiles))
                names.add (entry.getFile().getFileName());

            names.sort (false);
            return names;
        }

        TemporaryHome home;
        const juce::File file = home.getFolder().getChildFile ("Shared.settings");
    };
}

//==============================================================================
TEST_F (SettingsFileTest, TwoProgramsChangingDifferentKeysBothKeepTheirChange)
{
    {
        // Sets both keys up front, so the later removal by one program and the change by the other
        // each alter a key the file already holds.
        auto first = open();
        first->setValue ("globalScale", 100);
        first->setValue ("mostRecentLoadDirectory", "/home/me/old");
        ASSERT_TRUE (first->save());
    }

    // Both read the file at start; then each changes keys of its own and saves in turn.
    auto studio = open();
    auto midiEffect = open();

    studio->setValue ("knownPluginList", knownPluginList (3));
    studio->removeValue ("mostRecentLoadDirectory");
    ASSERT_TRUE (studio->save());

    midiEffect->setValue ("globalScale", 150);
    // midiEffect read the file before studio's save, yet its save must keep studio's new key and
    // removal and add only its own change.
    ASSERT_TRUE (midiEffect->save());

    const auto written = open();
    EXPECT_EQ (written->getValue ("knownPluginList"), knownPluginList (3)) << "the later save keeps the earlier one's key";
    EXPECT_EQ (written->getIntValue ("globalScale"), 150);
    EXPECT_FALSE (written->containsKey ("mostRecentLoadDirectory")) << "a removal is a change too";

    // Each also sees the other's change now, without starting again.
    EXPECT_EQ (studio->getIntValue ("globalScale"), 150);
    EXPECT_EQ (midiEffect->getValue ("knownPluginList"), knownPluginList (3));
}

TEST_F (SettingsFileTest, AKeyReadAfterAnotherProgramsSaveIsCurrent)
{
    auto reader = open();
    auto writer = open();
    // Checked before the writer saves, so the key's later presence can only come from the writer's
    // save.
    EXPECT_FALSE (reader->containsKey ("knownPluginList"));

    writer->setValue ("knownPluginList", knownPluginList (1));
    ASSERT_TRUE (writer->save());
    EXPECT_EQ (reader->getValue ("knownPluginList"), knownPluginList (1));

    writer->removeValue ("knownPluginList");
    ASSERT_TRUE (writer->save());
    EXPECT_FALSE (reader->containsKey ("knownPluginList"));
    // After the removal, the XML form of the key must be gone as well, not just the text form.
    EXPECT_EQ (reader->getXmlValue ("knownPluginList"), nullptr);

    // A change of the reader's own that is not saved yet stays while the file changes.
    reader->setValue ("mostRecentSaveDirectory", "/home/me/presets");
    writer->setValue ("globalScale", 125);
    ASSERT_TRUE (writer->save());
    EXPECT_EQ (reader->getIntValue ("globalScale"), 125);
    EXPECT_EQ (reader->getValue ("mostRecentSaveDirectory"), "/home/me/presets");
    // The reader's unsaved key survives the reload caused by the other save, and it is still
    // marked for saving.
    EXPECT_TRUE (reader->needsToBeSaved());
}

TEST_F (SettingsFileTest, ChangesMadeThroughJucesOwnInterfacesAreSavedAsWell)
{
    auto settings = open();
    // Held through the JUCE base class, so setValue below goes through the base-class interface
    // only.
    juce::PropertiesFile& asJuce = *settings;   // as JUCE's plug-in list component holds it

    asJuce.setValue ("lastPluginScanPath_VST3", "/opt/vst3");
    EXPECT_TRUE (settings->needsToBeSaved());
    EXPECT_FALSE (asJuce.saveIfNeeded()) << "JUCE's own writer never runs";
    EXPECT_FALSE (file.exists());

    // The same call through SettingsFile itself does write, so the change made through the base
    // interface is not lost.
    ASSERT_TRUE (settings->saveIfNeeded());
    EXPECT_EQ (open()->getValue ("lastPluginScanPath_VST3"), "/opt/vst3");
}

TEST_F (SettingsFileTest, ASingleChangeIsSavedByTheDelayedTimerAndOnDestruction)
{
    auto settings = open();
    settings->setValue ("globalScale", 125);
    EXPECT_FALSE (file.exists()) << "nothing is written at the moment of the change";

    // The timer fires after 3000 ms; the loop runs until the file appears.
    ASSERT_TRUE (frametest::pumpUntil ([&] { return file.existsAsFile(); }));
    EXPECT_FALSE (settings->needsToBeSaved());

    settings->setValue ("globalScale", 150);
    // Destroying the object with an unsaved change must write it, and the fresh open below reads
    // 150.
    settings = nullptr;
    EXPECT_EQ (open()->getIntValue ("globalScale"), 150);
}

TEST_F (SettingsFileTest, ReadingAloneWritesNothing)
{
    auto settings = open();
    EXPECT_EQ (settings->getValue ("anything", "default"), "default");
    // With no change, saveIfNeeded reports success without creating a file; the folder check below
    // shows that not even a backup or lock file is made.
    EXPECT_TRUE (settings->saveIfNeeded());
    settings = nullptr;
    EXPECT_TRUE (namesInFolder().isEmpty());
}

//==============================================================================
TEST_F (SettingsFileTest, ASaveOnANearlyFullDiskKeepsTheOldFileAndTriesAgainLater)
{
    {
        auto settings = open();
        // 70 entries push the file past the 8000 bytes asserted below, well over the 4096 the
        // nearly full disk is built with.
        settings->setValue ("knownPluginList", knownPluginList (70));
        settings->setValue ("audioSetup", "<DEVICESETUP deviceType=\"ALSA\"/>");
        ASSERT_TRUE (settings->save());
    }

    const auto before = bytesOf (file);
    ASSERT_GT (before.getSize(), 8000u);

    auto settings = open();
    settings->setValue ("globalScale", 150);

    {
        NearlyFullDisk disk (4096);
        const SafeFileWriter::ScopedFileSystem scope (disk);
        // The failed save happens inside the scope; once the block ends, later saves go through
        // the normal file system again.
        EXPECT_FALSE (settings->save());
    }

    EXPECT_EQ (bytesOf (file), before) << "the file is never cut short";
    // The backup exists from the first save in this test; only the temporary file of the failed
    // save must be missing.
    EXPECT_EQ (namesInFolder(), juce::StringArray ({ "Shared.settings", "Shared.settings.backup" })) << "no temporary file is left";
    EXPECT_TRUE (settings->needsToBeSaved());

    // Once there is room again, the change is written.
    ASSERT_TRUE (settings->saveIfNeeded());
    const auto reread = open();
    EXPECT_EQ (reread->getIntValue ("globalScale"), 150);
    EXPECT_EQ (reread->getValue ("knownPluginList"), knownPluginList (70));
}

//==============================================================================
TEST_F (SettingsFileTest, ASessionSaveWhileAnotherProgramHoldsTheLockWritesNothingAndSavesOnceItIsFree)
{
    using Occasion = SettingsFile::SaveOccasion;
    // Both occasions are expected to behave alike: no write while another program holds the lock,
    // and a later write once it is free.
    const struct { const char* name; Occasion occasion; } cases[] = {
        { "a change saved during the session", Occasion::duringSession },
        { "the save before a plug-in scan or load", Occasion::beforeRiskyWork },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeGoodFile (knownPluginList (3));
        const auto before = bytesOf (file);

        auto settings = open();
        settings->setValue ("globalScale", 150);
        // Taken after opening, so settings read the file freely and meet the lock only at save
        // time.
        auto otherProgram = lockAsAnotherProgram();
        ASSERT_NE (otherProgram, nullptr);

        // A second try, as the second file or the next plug-in file brings, finds the same.
        EXPECT_FALSE (settings->saveIfNeeded (c.occasion));
        EXPECT_FALSE (settings->saveIfNeeded (c.occasion));
        EXPECT_EQ (bytesOf (file), before) << "nothing is written without the lock";
        EXPECT_TRUE (settings->needsToBeSaved());
        EXPECT_EQ (settings->getIntValue ("globalScale"), 150) << "the change is kept";

        otherProgram = nullptr;
        // No further save call is made here, so the write must come from a retry that runs on its
        // own while the loop is pumped.
        EXPECT_TRUE (frametest::pumpUntil ([&] { return savedIntValue ("globalScale") == 150; }))
            << "written by a later try once the lock is free";
        EXPECT_FALSE (settings->needsToBeSaved());
        EXPECT_EQ (open()->getValue ("knownPluginList"), knownPluginList (3));

        settings = nullptr;
        // Removing the file lets the next case start again from a freshly written good file.
        ASSERT_TRUE (file.deleteFile());
    }
}

TEST_F (SettingsFileTest, TheSaveAtQuitGoesAheadWhenTheLockStaysWithAnotherProgram)
{
    writeGoodFile (knownPluginList (3));

    auto settings = open();
    settings->setValue ("globalScale", 150);
    const auto otherProgram = lockAsAnotherProgram();
    ASSERT_NE (otherProgram, nullptr);

    // A stalled holder never lets go; the last save waits for it, then writes anyway.
    settings = nullptr;
    EXPECT_EQ (savedIntValue ("globalScale"), 150);
    EXPECT_EQ (open()->getValue ("knownPluginList"), knownPluginList (3));
}

TEST_F (SettingsFileTest, ADamagedFileFoundWhileAnotherProgramHoldsTheLockIsReplacedOnceItIsFree)
{
    writeGoodFile (knownPluginList (3));
    // The backup written by writeGoodFile still holds globalScale 125, which is why 125 is
    // expected when the damaged file is read.
    const std::string damaged ("<PROPERTIES><?p?>t");
    damageFile (damaged);

    auto otherProgram = lockAsAnotherProgram();
    ASSERT_NE (otherProgram, nullptr);
    auto settings = open();
    EXPECT_EQ (settings->getIntValue ("globalScale"), 125) << "the last good copy is read at once";
    EXPECT_EQ (bytesOf (file), bytesOf (damaged)) << "but not written without the lock";

    otherProgram = nullptr;
    EXPECT_TRUE (frametest::pumpUntil ([&] { return savedIntValue ("globalScale") == 125; }));
    // Once the lock is free, the damaged bytes are moved aside under the .unreadable name and the
    // file is rewritten from the good copy.
    EXPECT_EQ (bytesOf (file.getSiblingFile ("Shared.settings.unreadable")), bytesOf (damaged));
}

TEST_F (SettingsFileTest, AfterARecoveryWhoseWriteFailedOnlyThisProgramsOwnChangesAreMerged)
{
    // Three cases: a local change with no read in between, a local change after reading the other
    // program's save, and no change at all. In each, the first program's final save must not undo
    // anything the second program did.
    const struct { const char* name; bool changesAKey; bool readsTheOthersSaveFirst; } cases[] = {
        { "changes a key of its own, then saves", true, false },
        { "changes a key, reads the other program's save, then saves", true, true },
        { "changes nothing and quits", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeGoodFile (knownPluginList (40));
        const std::string damaged ("<PROPERTIES><?p?>t");
        damageFile (damaged);

        // The first program finds the file damaged on a disk with room for the damaged bytes'
        // copy, but not for the mended file.
        std::unique_ptr<SettingsFile> first;
        {
            NearlyFullDisk disk (4096);
            const SafeFileWriter::ScopedFileSystem scope (disk);
            // Opened while the nearly full disk is in place: the assertion below shows the file is
            // still the damaged bytes afterwards, while the .unreadable copy deleted at the end of
            // each case exists.
            first = open();
        }

        ASSERT_EQ (bytesOf (file), bytesOf (damaged));
        EXPECT_EQ (first->getIntValue ("globalScale"), 125);

        if (c.changesAKey)
            first->setValue ("mostRecentSaveDirectory", "/home/me/presets");

        // The other program mends the file and saves changes of its own meanwhile.
        {
            auto second = open();
            second->setValue ("globalScale", 150);
            second->removeValue ("mostRecentLoadDirectory");
            // The second program saves a changed value and a removal while the first still holds
            // the values it recovered from the backup.
            ASSERT_TRUE (second->save());
        }

        if (c.readsTheOthersSaveFirst)
        {
            EXPECT_EQ (first->getIntValue ("globalScale"), 150);
        }

        // Destroying first runs its final save, whose merge must carry only keys the first program
        // itself changed.
        first = nullptr;

        const auto written = open();
        EXPECT_EQ (written->getIntValue ("globalScale"), 150) << "the recovered value does not undo the other's";
        EXPECT_FALSE (written->containsKey ("mostRecentLoadDirectory")) << "nor come back after the other removed it";
        EXPECT_EQ (written->getValue ("knownPluginList"), knownPluginList (40));
        // getValue gives an empty string for an absent key, so the case without a change expects
        // the key never to appear.
        EXPECT_EQ (written->getValue ("mostRecentSaveDirectory"), c.changesAKey ? "/home/me/presets" : "");

        ASSERT_TRUE (file.deleteFile());
        // Deleting both files lets the next case find its damage under the plain .unreadable name
        // again.
        ASSERT_TRUE (file.getSiblingFile ("Shared.settings.unreadable").deleteFile());
    }
}

//==============================================================================
TEST_F (SettingsFileTest, AFileThatCannotBeReadIsKeptAndTheLastGoodCopyTakesItsPlace)
{
    const auto pluginList = knownPluginList (40);
    std::string good;
    {
        auto settings = open();
        settings->setValue ("knownPluginList", pluginList);
        settings->setValue ("globalScale", 125);
        ASSERT_TRUE (settings->save());
        good = file.loadFileAsString().toStdString();
    }

    struct Case { const char* name; std::string bytes; };
    // Every case is written over the good file in turn, and each must be read from the backup made
    // by the save above.
    const Case cases[] = {
        { "processing instruction inside the root", "<PROPERTIES><?p?>t" },
        { "cut at 4096 bytes", good.substr (0, 4096) },
        { "cut after a complete element", good.substr (0, good.rfind ("</PROPERTIES>")) },
        { "empty", "" },
        { "invalid UTF-8", "<PROPERTIES><VALUE name=\"globalScale\" val=\"\xff\xfe\"/></PROPERTIES>" },
        { "overlong NUL", "<PROPERTIES><VALUE name=\"a\" val=\"\xc0\x80\"/></PROPERTIES>" },
        { "lone surrogate by reference", "<PROPERTIES><VALUE name=\"a\" val=\"&#xD800;\"/></PROPERTIES>" },
        { "code point past U+10FFFF by reference", "<PROPERTIES><VALUE name=\"a\" val=\"x&#x1000000;y\"/></PROPERTIES>" },
        { "entity declarations", "<!DOCTYPE p [<!ENTITY a \"&a;&a;\">]><PROPERTIES><VALUE name=\"a\" val=\"&a;\"/></PROPERTIES>" },
        { "another root", "<SETTINGS/>" },
        { "text beside elements in a value",
          "<PROPERTIES><VALUE name=\"k\"><KNOWNPLUGINS>( <PLUGIN name=\"a\"><X/></PLUGIN></KNOWNPLUGINS></VALUE></PROPERTIES>" },
        { "not XML", "PROP\x01\x02\x03\x04" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (SafeFileWriter::replaceWithData (file, c.bytes.data(), c.bytes.size()));   // an empty file too

        auto settings = open();
        // A good copy existed, so these settings count as found even though the file itself was
        // unreadable.
        EXPECT_FALSE (settings->startedWithoutItsSettings());
        EXPECT_EQ (settings->getValue ("knownPluginList"), pluginList) << "the last good copy is read instead";
        EXPECT_EQ (settings->getIntValue ("globalScale"), 125);

        const auto kept = settings->getUnreadableCopy();
        EXPECT_EQ (kept, file.getSiblingFile ("Shared.settings.unreadable"));
        EXPECT_EQ (bytesOf (kept), bytesOf (c.bytes)) << "the damaged bytes are kept as they were";
        // A second, independent open reads the rewritten main file, showing the file was mended
        // and not just read around.
        EXPECT_EQ (open()->getValue ("knownPluginList"), pluginList) << "the file is whole again";

        settings = nullptr;
        // Deleting the copy keeps the next case's copy on the plain .unreadable name instead of a
        // numbered one.
        ASSERT_TRUE (kept.deleteFile());
    }
}

TEST_F (SettingsFileTest, WithoutAGoodCopyADamagedFileGivesEmptySettingsAndIsStillKept)
{
    const std::string damaged ("<PROPERTIES><VALUE name=\"globalScale\" val=");
    // Written with JUCE directly and never saved by a SettingsFile, so no backup exists to recover
    // from.
    ASSERT_TRUE (file.replaceWithData (damaged.data(), damaged.size()));

    auto settings = open();
    EXPECT_TRUE (settings->startedWithoutItsSettings());
    EXPECT_EQ (settings->getIntValue ("globalScale", 100), 100);
    EXPECT_EQ (bytesOf (settings->getUnreadableCopy()), bytesOf (damaged));

    // Later good saves never touch the kept copy; damage found again is kept under a new name.
    settings->setValue ("globalScale", 150);
    ASSERT_TRUE (settings->save());
    EXPECT_EQ (bytesOf (settings->getUnreadableCopy()), bytesOf (damaged));

    const std::string other ("<PROPERTIES><?p?>t");
    ASSERT_TRUE (file.replaceWithData (other.data(), other.size()));
    // The first kept copy still exists, so the new damage is kept under the -2 name and the first
    // copy is left unchanged.
    EXPECT_EQ (open()->getUnreadableCopy(), file.getSiblingFile ("Shared.settings.unreadable-2"));
    EXPECT_EQ (bytesOf (settings->getUnreadableCopy()), bytesOf (damaged));
}

TEST_F (SettingsFileTest, AFileDamagedWhileTheProgramRunsIsKeptAndRewrittenFromWhatItHad)
{
    auto settings = open();
    settings->setValue ("knownPluginList", knownPluginList (2));
    ASSERT_TRUE (settings->save());

    const std::string damaged ("<PROPERTIES><?p?>t");
    // The file is damaged behind the open SettingsFile's back, after it has already read the good
    // values.
    ASSERT_TRUE (file.replaceWithData (damaged.data(), damaged.size()));
    EXPECT_EQ (settings->getValue ("knownPluginList"), knownPluginList (2)) << "what was read stays";

    settings->setValue ("globalScale", 175);
    ASSERT_TRUE (settings->save());
    // The save finds the damage, keeps those bytes aside, then writes the values the object
    // already held together with the new change.
    EXPECT_EQ (bytesOf (file.getSiblingFile ("Shared.settings.unreadable")), bytesOf (damaged));

    const auto reread = open();
    EXPECT_EQ (reread->getValue ("knownPluginList"), knownPluginList (2));
    EXPECT_EQ (reread->getIntValue ("globalScale"), 175);
}

TEST_F (SettingsFileTest, AnXmlValueThatJucesReaderWouldNotFinishIsNoXml)
{
    auto settings = open();
    // Text that starts like XML but that JUCE's reader would not finish must be stored and read
    // back as plain text.
    settings->setValue ("audioSetup", "<DEVICESETUP><?p?>t");
    settings->setValue ("knownPluginList", "<!DOCTYPE k [<!ENTITY a \"&a;&a;\">]><KNOWNPLUGINS>&a;</KNOWNPLUGINS>");
    ASSERT_TRUE (settings->save());

    const auto reread = open();
    EXPECT_EQ (reread->getValue ("audioSetup"), "<DEVICESETUP><?p?>t") << "kept as text";
    EXPECT_EQ (reread->getXmlValue ("audioSetup"), nullptr);
    EXPECT_EQ (reread->getXmlValue ("knownPluginList"), nullptr);
}

//==============================================================================
TEST (SettingsFileText, EveryValueComesBackAsItWasSet)
{
    // Covers XML that reads back differently from how it was written, partial XML, markup
    // characters, line ends, control characters, multi-byte letters, and a key and value padded
    // with spaces.
    const auto values = pairs ({
        { "plain", "150" },
        { "empty", "" },
        { "element", "<KNOWNPLUGINS><PLUGIN name=\"A &amp; B\"/></KNOWNPLUGINS>" },
        { "element that reads back otherwise", "<a  x='1'/>" },
        { "XML with text after it", "<a/> and more" },
        { "unclosed", "<a>" },
        { "text beside elements", "<a>t<b><c/></b></a>" },
        { "quotes and marks", "\"'<>&;" },
        { "line ends and tabs", "one\ntwo\r\nthree\tfour" },
        { "control characters", "\x01\x1f" },
        { "letters", "caf\xc3\xa9 \xe2\x99\xaf \xf0\x9d\x84\x9e" },
        { "  spaced key  ", "  spaced value  " },
    });

    const auto text = SettingsFile::format (values);
    const auto parsed = SettingsFile::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
    ASSERT_TRUE (parsed.has_value()) << text;

    for (int i = 0; i < values.size(); ++i)
    {
        SCOPED_TRACE (values.getAllKeys()[i]);
        EXPECT_EQ (parsed->getValue (values.getAllKeys()[i], "absent"), values.getAllValues()[i]);
    }

    // Equal sizes, so no key was lost, added or split, and the spaced key kept its spaces.
    EXPECT_EQ (parsed->size(), values.size());
    // The first value holds well-formed XML, so the format must store it as a child element and
    // not as escaped text.
    EXPECT_TRUE (text.contains ("<KNOWNPLUGINS>")) << "an XML value is stored as an element, as JUCE does";
}

TEST (SettingsFileText, ReadsWhatJucesOwnWriterWrote)
{
    const TemporaryHome home;
    const auto file = home.getFolder().getChildFile ("juce.settings");
    {
        juce::PropertiesFile written (file, testOptions());
        written.setValue ("globalScale", 125);
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        // Stored from an XmlElement, so the file holds it as an element that SettingsFile must
        // read back as XML.
        written.setValue ("audioSetup", &setup);
        ASSERT_TRUE (written.save());
    }

    SettingsFile settings (file, testOptions());
    EXPECT_EQ (settings.getIntValue ("globalScale"), 125);
    ASSERT_NE (settings.getXmlValue ("audioSetup"), nullptr);
    EXPECT_EQ (settings.getXmlValue ("audioSetup")->getStringAttribute ("deviceType"), "ALSA");
}

TEST (SettingsFileText, MergeAppliesOnlyTheKeysThisProgramChanged)
{
    // Worked through the merge: "kept" stays 1; "changed here" goes from 1 to 2 locally, so 2 wins
    // over fresh's 1; "removed here" is gone locally, so it is dropped even though fresh still has
    // it; "changed there" is unchanged locally, so fresh's 3 wins; "added there" comes from fresh;
    // "added here" is appended after fresh's keys.
    const auto lastRead = pairs ({ { "kept", "1" }, { "changed here", "1" }, { "removed here", "1" }, { "changed there", "1" } });
    const auto current = pairs ({ { "kept", "1" }, { "changed here", "2" }, { "changed there", "1" }, { "added here", "1" } });
    const auto fresh = pairs ({ { "kept", "1" }, { "changed here", "1" }, { "removed here", "1" }, { "changed there", "3" }, { "added there", "1" } });

    const auto merged = SettingsFile::merge (fresh, lastRead, current);

    EXPECT_EQ (merged, pairs ({ { "kept", "1" }, { "changed here", "2" }, { "changed there", "3" },
                                { "added there", "1" }, { "added here", "1" } }));
}

//==============================================================================
namespace
{
    constexpr const char* sharingFileVariable = "KELVARA_SETTINGS_SHARING_FILE";
    // Each process saves 60 keys of its own, so a lost key shows up in the check of all 120 at the
    // end.
    constexpr int savesPerProcess = 60;

    /** Sets its own keys one by one, saving after each, as a program does over a session; after
        the first it waits for the other program's first, so the two really save at once. */
    bool saveKeysInTurn (const juce::File& file, const juce::String& prefix, const juce::String& otherPrefix)
    {
        SettingsFile settings (file, testOptions());
        // One 60-second limit covers both waiting loops, so a process that can never save or never
        // sees the other's key fails instead of hanging.
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;

        for (int i = 0; i < savesPerProcess; ++i)
        {
            // Each key is the prefix plus the index, with the index as its value, so the final
            // check can tell exactly which save was lost.
            settings.setValue (prefix + juce::String (i), i);

            // While the other program saves, this one's save is put off; it tries again.
            while (! settings.save())
            {
                if (juce::Time::getMillisecondCounter() > deadline)
                    return false;

                juce::Thread::yield();
            }

            // Only after its first save does each side wait for the other's first key, so both are
            // inside the loop and saving at the same time from then on.
            while (i == 0 && ! settings.containsKey (otherPrefix + "0"))
            {
                if (juce::Time::getMillisecondCounter() > deadline)
                    return false;

                juce::Thread::sleep (1);
            }
        }

        return true;
    }
}

// The other program. Runs only when started by the test below.
TEST (SettingsFileSharingChild, DISABLED_SavesItsOwnKeys)
{
    const auto* path = std::getenv (sharingFileVariable);

    // Without the variable, the file path is unknown, so a run not started by the parent test
    // skips; the DISABLED_ prefix already keeps gtest from running this test by default.
    if (path == nullptr)
        GTEST_SKIP() << "started only by SettingsFileSharing";

    EXPECT_TRUE (saveKeysInTurn (juce::File (juce::String::fromUTF8 (path)), "midiEffect", "studio"));
}

TEST (SettingsFileSharing, TwoProcessesSavingAtOnceLoseNoKey)
{
    const TemporaryHome home;
    const auto file = home.getFolder().getChildFile ("Shared.settings");

    ::setenv (sharingFileVariable, file.getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess child;
    const auto started = startChildTests (child, "SettingsFileSharingChild.*");
    ::unsetenv (sharingFileVariable);
    ASSERT_TRUE (started);

    EXPECT_TRUE (saveKeysInTurn (file, "studio", "midiEffect"));

    // ChildProcess keeps the exit code only from the call that first sees the process gone.
    bool childFinished = false;
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;

    // Polls every 10 ms for up to 120 seconds, recording the result of each check so the exit code
    // below is read only after the process is seen gone.
    while (! (childFinished = ! child.isRunning()) && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (10);

    ASSERT_TRUE (childFinished);
    EXPECT_EQ (child.getExitCode(), 0u);

    SettingsFile written (file, testOptions());

    // Every key from both processes must be present with its own index, so none of the 120 saves
    // was overwritten by the other program.
    for (int i = 0; i < savesPerProcess; ++i)
    {
        EXPECT_EQ (written.getIntValue ("studio" + juce::String (i), -1), i);
        EXPECT_EQ (written.getIntValue ("midiEffect" + juce::String (i), -1), i);
    }
}
