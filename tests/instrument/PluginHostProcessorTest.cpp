/*
 * Runs the host inside a whole main processor built by the host test fixture and checks it against
 * real and recording instruments. A choice is written to the tree and the load it schedules runs
 * as a posted message, so the tests pump messages until an instance appears or goes. Sound is
 * rendered through processBlock and measured for its level and its frequency against the
 * processor's own tuner. A call-order format stands in for a real one and records each call the
 * instrument gets, so that tests can check the order of state, prepare, block and release, and the
 * bytes around the state it is handed.
 */
#include "instrument/PluginHostTestFixture.h"

#include "instrument/AttachableParameter.h"
#include "instrument/CallOrderPlugin.h"
#include "support/AllocationCounter.h"

/*  Hosting real instrument plug-ins inside the whole main processor: the project's own test
    VST3 (one sine voice per channel, following note and pitch wheel) and Debian's third-party
    VST2 instruments. Scanning, loading, the proxies, the saved state, sound at the tuned
    frequencies, failed loads and superseded loads. */
using namespace synthtest;
using namespace pluginhosttest;

TEST_F (PluginHostTest, TheMainProcessorHas500ProxiesThatNameTheirIndexWhileNothingIsLoaded)
{
    const auto& parameters = processor->getParameters();
    // All of the main processor's parameters are the host's proxies, 500 of them.
    ASSERT_EQ (parameters.size(), PluginHostProcessor::numAttachableParameters);
    // A proxy with nothing bound to it names its own index.
    EXPECT_EQ (parameters[0]->getName (100), "unassigned 0");
    EXPECT_EQ (parameters[499]->getName (100), "unassigned 499");
    EXPECT_EQ (host().getAttachableParameters().size(), 500u);
    // The host hands out the very objects the processor lists, compared here by pointer.
    EXPECT_EQ (host().getAttachableParameters()[7], parameters[7]);
}

TEST_F (PluginHostTest, FormatsAreVstAndVst3OnLinux)
{
    juce::StringArray names;
    for (auto* format : host().formatManager.getFormats())
        names.add (format->getName());
    // The comparison also fixes the order of the formats: VST before VST3.
    EXPECT_EQ (names, juce::StringArray ({ "VST", "VST3" }));
}

TEST_F (PluginHostTest, ScanningTheTestVst3AddsItAndLeavesNoCrashRecord)
{
    const auto identifier = scanForIdentifier (testSynthPathResolved());
    ASSERT_TRUE (identifier.isNotEmpty());

    auto type = host().knownPlugins.getTypeForIdentifierString (identifier);
    ASSERT_NE (type, nullptr);
    EXPECT_EQ (type->name, "Test Sine Synth");
    EXPECT_EQ (type->pluginFormatName, "VST3");
    EXPECT_TRUE (type->isInstrument);
    // A scan that finishes leaves no crash record file behind.
    EXPECT_FALSE (PluginCrashRecord::getFile().exists());

    // The list is kept in the application settings for the next start (after its change message).
    ASSERT_TRUE (frametest::runPostedMessages());
    // A fresh processor reads the known list back from the settings.
    makeProcessor();
    EXPECT_NE (host().knownPlugins.getTypeForIdentifierString (identifier), nullptr);
}

TEST_F (PluginHostTest, OwnProductsNeverStayInTheKnownList)
{
    juce::PluginDescription own;
    own.name = "Kelvara Studio";
    own.pluginFormatName = "VST3";
    own.fileOrIdentifier = "/usr/lib/vst3/Kelvara Studio.vst3";
    // A type that names the product itself, by file, is removed.
    host().knownPlugins.addType (own);

    juce::PluginDescription byCode = own;
    byCode.name = "Other";
    byCode.pluginFormatName = "VST";
    // A copy under another name with a VST identifier in place of a file path must go as well.
    byCode.fileOrIdentifier = "vst-1264931700";
    host().knownPlugins.addType (byCode);

    // The test pumps messages until both types are gone from the known list.
    EXPECT_TRUE (pumpUntil ([this] { return host().knownPlugins.getNumTypes() == 0; }));
}

TEST_F (PluginHostTest, LoadsOnlyInSynthMode1AndNamesTheInstrument)
{
    const auto identifier = scanForIdentifier (testSynthPathResolved());
    ASSERT_TRUE (identifier.isNotEmpty());

    // Neither None nor MtsEspMaster loads anything, even once the scheduled load has run.
    processor->rootData.synthMode = SynthMode::None;
    processor->rootData.loadedPlugin = identifier;
    ASSERT_TRUE (frametest::runPostedMessages()) << "the scheduled load has run";
    EXPECT_EQ (host().getInstance(), nullptr);

    processor->rootData.synthMode = SynthMode::MtsEspMaster;
    ASSERT_TRUE (frametest::runPostedMessages()) << "the scheduled load has run";
    EXPECT_EQ (host().getInstance(), nullptr);

    ASSERT_TRUE (choose (identifier));
    EXPECT_EQ (processor->rootData.loadedPluginFormat.get(), "VST3");
    EXPECT_EQ (processor->rootData.loadedPluginName.get(), "Test Sine Synth");
    // Once an instrument is loaded, the proxies take the names of its parameters in its order.
    EXPECT_EQ (processor->getParameters()[0]->getName (100), "Gain");
    EXPECT_EQ (processor->getParameters()[1]->getName (100), "Bend Range");

    // Clear: an empty choice empties the slot and unbinds the proxies.
    processor->rootData.loadedPlugin = "";
    EXPECT_TRUE (pumpUntil ([this] { return host().getInstance() == nullptr; }));
    EXPECT_EQ (processor->getParameters()[0]->getName (100), "unassigned 0");
}

TEST_F (PluginHostTest, ALoadThatALaterLoadSupersededIsThrownAway)
{
    const auto identifier = scanForIdentifier (testSynthPathResolved());
    ASSERT_TRUE (identifier.isNotEmpty());

    processor->rootData.synthMode = SynthMode::RetunedMidi;
    processor->rootData.loadedPlugin = identifier;

    // The scheduled load runs first and asks for the instance; before the instance arrives the
    // user clears the choice, and the clear takes effect at once.
    juce::MessageManager::callAsync ([this]
    {
        processor->rootData.loadedPlugin = "";
        // handlePendingLoadNow makes the clear apply without waiting for its own posted message,
        // so when the instance arrives its load no longer matches the choice.
        host().handlePendingLoadNow();
    });

    // The load, the clear, then the instance's creation and its completion, each a posted message.
    ASSERT_TRUE (frametest::runPostedMessages());
    // The dropped load leaves behind neither an instance nor bound proxies.
    EXPECT_EQ (host().getInstance(), nullptr);
    EXPECT_EQ (processor->getParameters()[0]->getName (100), "unassigned 0");
}

TEST_F (PluginHostTest, AProxyChangeComesBackWithTheSavedState)
{
    const auto identifier = scanForIdentifier (testSynthPathResolved());
    ASSERT_TRUE (choose (identifier));

    auto* gain = processor->getParameters()[0];
    // Setting the proxy reaches the instrument's own parameter at once.
    gain->setValueNotifyingHost (0.75f);
    EXPECT_FLOAT_EQ (host().getInstance()->getParameters()[0]->getValue(), 0.75f);

    // A VST3 instrument's processing side takes the new value with its next block.
    processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    render ({}, 0.05);
    processor->releaseResources();

    // With the history cleared, any undoable step that remains after saving could only come from
    // getStateInformation itself.
    processor->undoManager.clearUndoHistory();
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    EXPECT_FALSE (processor->undoManager.canUndo()) << "saving is no step of the user's";
    // Saving stores the instrument's own state in the tree as loadedPluginState.
    EXPECT_TRUE (processor->rootData.loadedPluginState.get().isNotEmpty());

    // The old processor is destroyed before the new one exists, so only the saved block carries
    // the value across.
    processor = nullptr;
    processor = std::make_unique<KelvaraStudioAudioProcessor>();
    processor->setStateInformation (state.getData(), (int) state.getSize());
    // Restoring the state schedules the load, which the test then waits for.
    ASSERT_TRUE (pumpUntil ([this] { return host().getInstance() != nullptr; }));

    // The value comes back both inside the instrument and on the proxy.
    EXPECT_FLOAT_EQ (host().getInstance()->getParameters()[0]->getValue(), 0.75f);
    EXPECT_FLOAT_EQ (processor->getParameters()[0]->getValue(), 0.75f);
}

TEST_F (PluginHostTest, AMissingPluginGivesTheErrorAndAnEmptySlot)
{
    // A copy of the test VST3 that is scanned and then deleted: known, but gone.
    const auto copy = home.getFolder().getChildFile ("gone/" + testplugins::sineSynthBundle().getFileName());
    ASSERT_TRUE (copy.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (testSynthPathResolved()).copyDirectoryTo (copy));
    const auto identifier = scanForIdentifier (copy.getFullPathName());
    ASSERT_TRUE (identifier.isNotEmpty());
    // The copy is deleted after the scan, so the known list still names a file that is gone.
    ASSERT_TRUE (copy.deleteRecursively());

    processor->rootData.synthMode = SynthMode::RetunedMidi;
    processor->rootData.loadedPlugin = identifier;
    ASSERT_TRUE (pumpUntil ([this] { return ! errors.isEmpty(); }));

    // Only the start of the message is fixed (title, bar, and the load text); the format's own
    // reason after it may vary.
    EXPECT_TRUE (errors[0].startsWith ("Error loading VST3 plugin | We were unable to load " + identifier + ":\n\n"))
        << errors[0];
    EXPECT_EQ (host().getInstance(), nullptr);
    EXPECT_EQ (processor->rootData.loadedPlugin.get(), identifier) << "the choice stays for a later load";
}

TEST_F (PluginHostTest, ABrokenPluginFileIsNotKnownAndNothingCrashes)
{
    const auto broken = home.getFolder().getChildFile ("broken.so");
    ASSERT_TRUE (broken.replaceWithText ("not a plug-in"));
    // A text file is no plug-in, and neither is a VST3 bundle whose library holds no plug-in. Both
    // scans fail without adding a type or leaving a crash record.
    EXPECT_FALSE (host().scanAndAddFile (broken.getFullPathName()));

    const auto brokenBundle = home.getFolder().getChildFile ("Broken.vst3/Contents/x86_64-linux/Broken.so");
    ASSERT_TRUE (brokenBundle.getParentDirectory().createDirectory());
    ASSERT_TRUE (brokenBundle.replaceWithText ("\x7f" "ELF garbage"));
    EXPECT_FALSE (host().scanAndAddFile (home.getFolder().getChildFile ("Broken.vst3").getFullPathName()));

    EXPECT_EQ (host().knownPlugins.getNumTypes(), 0);
    EXPECT_FALSE (PluginCrashRecord::getFile().exists());

    // An identifier nobody knows loads nothing and says nothing.
    processor->rootData.synthMode = SynthMode::RetunedMidi;
    processor->rootData.loadedPlugin = "VST3-Nothing-1234-5678";
    ASSERT_TRUE (frametest::runPostedMessages()) << "the scheduled load has run";
    EXPECT_EQ (host().getInstance(), nullptr);
    EXPECT_TRUE (errors.isEmpty());
}

TEST_F (PluginHostTest, ARetunedNoteSoundsAtItsTunedFrequencyThroughTheTestVst3)
{
    const auto identifier = scanForIdentifier (testSynthPathResolved());
    ASSERT_TRUE (choose (identifier));

    // MPE output gives each note its own channel and pitch wheel, which the test VST3 follows to
    // reach the tuned pitch.
    processor->rootData.outputMidiMode = MidiMode::MPE;
    processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    struct Case { const char* name; juce::StringArray pitches; };
    // Both scales repeat at 2/1 from key 60 at 261.6255653 Hz, so key 60 is the root in each of
    // them.
    const Case cases[] = {
        { "19-tone equal", [] { juce::StringArray p; for (int i = 0; i < 19; ++i) p.add (juce::String (i) + "\\19"); return p; }() },
        { "just major", { "1/1", "9/8", "5/4", "4/3", "3/2", "5/3", "15/8" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& tuning = *processor->rootData.currentTuning;
        // The old pitches are removed without undo before the new ones are added.
        tuning.scale.state.removeAllChildren (nullptr);
        tuning.scale.period = "2/1";
        for (const auto& pitch : c.pitches)
            tuning.scale.addEmptyPitch()->expression = pitch;
        tuning.rootNote = 60;
        tuning.rootFrequency = 261.6255653;
        tuning.mapping.modeEnabled = false;

        for (int key : { 60, 62, 64, 66, 67 })
        {
            SCOPED_TRACE ("key " + std::to_string (key));
            // The expected frequency comes from the tuner, for channel 1 with the pitch wheel
            // centred at 8192.
            const auto expected = processor->lockedTuner.getFrequencyForMidiNote (key, 1, 8192);
            ASSERT_TRUE (expected.has_value());

            juce::MidiBuffer play;
            play.addEvent (on (1, key), 0);
            const auto signal = render (play, 0.5);
            juce::MidiBuffer stop;
            stop.addEvent (off (1, key), 0);
            // The short block with the note-off lets the voice end before the next key is played.
            render (stop, 0.05);

            EXPECT_GT (peakOf (signal), 0.05f) << "the instrument sounds";
            // One cent is a ratio of about 1.000578; at 440 Hz that is about 0.25 Hz either way.
            EXPECT_NEAR (centsBetween (frequencyOf (signal, sampleRate, (size_t) blockSize), *expected), 0.0, 1.0);
        }
    }

    processor->releaseResources();
}

TEST_F (PluginHostTest, PlayingThroughTheTestVst3AddsNoHeapOperationOnTheAudioThread)
{
    const auto identifier = scanForIdentifier (testSynthPathResolved());
    ASSERT_TRUE (choose (identifier));

    processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    // Room is made up front, so adding events inside the counted section needs no allocation.
    midi.ensureSize (4096);

    std::vector<std::int64_t> perBlock;
    // Reserved up front, so the push_back calls inside the counted section never reallocate.
    perBlock.reserve (64);
    const auto operations = kelvara::test::heapOperationsOnAudioThread ([&]
    {
        for (int block = 0; block < 64; ++block)
        {
            kelvara::test::ScopedAllocationCounter blockCounter;
            audio.clear();
            midi.clear();
            // Every eighth block starts eight notes and, four blocks later, stops them, each group
            // one semitone higher: block 0 plays 60 to 67, block 8 plays 61 to 68.
            if (block % 8 == 0)
                for (int i = 0; i < 8; ++i)
                    midi.addEvent (on (1, 60 + i + block / 8), i);
            if (block % 8 == 4)
                for (int i = 0; i < 8; ++i)
                    midi.addEvent (off (1, 60 + i + block / 8), i);
            // The wheel rises by 50 with each block, from 8192 in block 0 to 11342 in block 63.
            midi.addEvent (wheel (1, 8192 + block * 50), 10);
            processor->processBlock (audio, midi);
            perBlock.push_back (blockCounter.getNumHeapOperations());
        }
    });

    // Each block is checked on its own, and then the whole run.
    for (size_t i = 0; i < perBlock.size(); ++i)
        EXPECT_EQ (perBlock[i], 0) << "block " << i;
    EXPECT_EQ (operations, 0);
    processor->releaseResources();
}

TEST_F (PluginHostTest, DebianVst2InstrumentsLoadAndSound)
{
    // VST2 instruments installed on the system.
    for (const auto* path : { "/usr/lib/vst/amsynth_vst.so" })
    {
        SCOPED_TRACE (path);
        ASSERT_TRUE (juce::File (path).existsAsFile()) << "scripts/install-deps.sh installs it";

        const auto identifier = scanForIdentifier (path);
        ASSERT_TRUE (identifier.isNotEmpty());
        ASSERT_TRUE (choose (identifier));
        EXPECT_EQ (processor->rootData.loadedPluginFormat.get(), "VST");

        processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);

        juce::MidiBuffer play;
        for (int key : { 60, 64, 67 })
            play.addEvent (on (1, key, 120), 0);
        const auto signal = render (play, 1.0);
        EXPECT_GT (peakOf (signal), 0.001f) << "the instrument sounds";

        processor->releaseResources();
        // The slot is emptied and the test waits for it before the next path.
        processor->rootData.loadedPlugin = "";
        ASSERT_TRUE (pumpUntil ([this] { return host().getInstance() == nullptr; }));
    }
}

TEST_F (PluginHostTest, DebianVst2InstrumentsOfAnotherMakerLoadAndSoundOnBothChannels)
{
    // Loading a VST2 plug-in hands it speaker arrangements; sized wrongly they overran the heap.
    // Both have a mono output, which the host plays on both channels.
    for (const auto* path : { "/usr/lib/vst/Kars-vst.so", "/usr/lib/vst/Nekobi-vst.so" })
    {
        SCOPED_TRACE (path);
        ASSERT_TRUE (juce::File (path).existsAsFile()) << "scripts/install-deps.sh installs it";

        const auto identifier = scanForIdentifier (path);
        ASSERT_TRUE (identifier.isNotEmpty());
        ASSERT_TRUE (choose (identifier));
        // The name in the tree is the instance's own name.
        EXPECT_EQ (processor->rootData.loadedPluginName.get(), host().getInstance()->getName());

        prepare();
        juce::AudioBuffer<float> audio (2, blockSize);
        // The peak of each channel over all 40 blocks; the note starts in block 0 and ends on the
        // last sample of block 39.
        float peaks[2] {};
        for (int block = 0; block < 40; ++block)
        {
            audio.clear();
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (on (1, 57, 120), 0);
            if (block == 39)
                midi.addEvent (off (1, 57), blockSize - 1);
            processor->processBlock (audio, midi);
            for (int channel = 0; channel < 2; ++channel)
                peaks[channel] = juce::jmax (peaks[channel], audio.getMagnitude (channel, 0, blockSize));
        }
        EXPECT_GT (peaks[0], 0.01f) << "left";
        EXPECT_GT (peaks[1], 0.01f) << "right";
        processor->releaseResources();

        processor->rootData.loadedPlugin = "";
        ASSERT_TRUE (pumpUntil ([this] { return host().getInstance() == nullptr; }));
    }
}

TEST_F (PluginHostTest, ANoteThroughKarsSoundsAtTheTunedPitch)
{
    ASSERT_TRUE (testplugins::kars().existsAsFile()) << "scripts/install-deps.sh installs it";
    ASSERT_TRUE (choose (scanForIdentifier (testplugins::kars().getFullPathName())));
    prepare();

    // Kars takes no pitch wheel, so it plays the twelve-tone notes of the default tuning, with
    // its own string's length a whole number of samples (at 48 kHz these notes sound about
    // 14 cents low; a pitch off by that much is still this note, a semitone is 100 cents).
    for (int key : { 57, 60 })
    {
        SCOPED_TRACE ("key " + std::to_string (key));
        const auto expected = processor->lockedTuner.getFrequencyForMidiNote (key, 1, 8192);
        ASSERT_TRUE (expected.has_value());

        juce::MidiBuffer play;
        play.addEvent (on (1, key, 120), 0);
        const auto signal = render (play, 1.0);
        juce::MidiBuffer stop;
        stop.addEvent (off (1, key), 0);
        render (stop, 0.3);

        EXPECT_GT (peakOf (signal), 0.1f) << "the instrument sounds";
        // The first four blocks are left out, and the rest is windowed before the search.
        const auto windowed = blackmanHarrisWindowed (signal, (size_t) blockSize * 4, signal.size());
        auto loudest = 0.0, loudestFrequency = 0.0;
        // Scans from 0.8 to 1.25 times the expected frequency in steps of 0.25 Hz for the loudest
        // component; for an expected 220 Hz, that is 176 to 275 Hz.
        for (auto f = *expected * 0.8; f < *expected * 1.25; f += 0.25)
            if (const auto magnitude = magnitudeAt (windowed, f, sampleRate); magnitude > loudest)
            {
                loudest = magnitude;
                loudestFrequency = f;
            }
        // 20 cents leaves room for the roughly 14 cents low described above.
        EXPECT_NEAR (centsBetween (loudestFrequency, *expected), 0.0, 20.0);
    }

    processor->releaseResources();
}

TEST_F (PluginHostTest, NoBlockOrReleaseReachesAnInstrumentBeforeItIsPrepared)
{
    juce::StringArray calls;
    // The format records in calls each call the instrument gets; the format manager takes
    // ownership of the raw pointer.
    host().formatManager.addFormat (new callorder::Format (calls));
    host().knownPlugins.addType (callorder::Instrument::describe());
    const auto identifier = callorder::Instrument::describe().createIdentifierString();

    // Loaded with a state while nothing is prepared, then played, stopped and played again.
    processor->rootData.loadedPluginState = juce::MemoryBlock ("state", 5).toBase64Encoding();
    ASSERT_TRUE (choose (identifier));
    for (int round = 0; round < 2; ++round)
    {
        prepare();
        render ({}, 0.05);
        processor->releaseResources();
    }

    // Loaded while prepared.
    prepare();
    processor->rootData.synthMode = SynthMode::None;
    ASSERT_TRUE (pumpUntil ([this] { return host().getInstance() == nullptr; }));
    processor->rootData.synthMode = SynthMode::RetunedMidi;
    ASSERT_TRUE (pumpUntil ([this] { return host().getInstance() != nullptr; }));
    render ({}, 0.05);
    processor->releaseResources();

    EXPECT_EQ (calls.indexOf ("block before prepare"), -1) << calls.joinIntoString (", ");
    EXPECT_EQ (calls.indexOf ("release before prepare"), -1) << calls.joinIntoString (", ");
    // The state comes first, then prepare, and blocks only after that.
    EXPECT_TRUE (calls[0].startsWith ("state of 5 bytes")) << calls[0];
    EXPECT_EQ (calls[1], "prepare");
    EXPECT_GE (calls.indexOf ("block"), 2);
}

TEST_F (PluginHostTest, AnInstrumentFindsAZeroByteAfterTheStateItIsGiven)
{
    // Each size is 8 past a multiple of 16: glibc's allocator keeps its own size word, never
    // zero, right after such a block, so a state handed over without the zero shows here and
    // not only under AddressSanitizer.
    juce::StringArray calls;

    // 24 is 16 + 8, 1000 is 62 × 16 + 8, and 4104 is 256 × 16 + 8.
    for (const int size : { 24, 1000, 4104 })
    {
        SCOPED_TRACE (size);
        calls.clear();
        // Each round builds a fresh processor and registers the format with that processor's own
        // manager again.
        makeProcessor();
        host().formatManager.addFormat (new callorder::Format (calls));
        host().knownPlugins.addType (callorder::Instrument::describe());

        juce::MemoryBlock state ((size_t) size);
        // Filled with 'k', so no byte of the state itself is zero.
        state.fillWith ('k');
        processor->rootData.loadedPluginState = state.toBase64Encoding();
        ASSERT_TRUE (choose (callorder::Instrument::describe().createIdentifierString()));

        EXPECT_EQ (calls[0], "state of " + juce::String (size) + " bytes, then a zero byte");
        // The processor is destroyed before the next round builds its own.
        processor = nullptr;
    }
}
