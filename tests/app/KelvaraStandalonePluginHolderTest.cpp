/*
 * Tests the holder that owns the processor, the audio device manager, the player and the settings
 * kept between runs. The holder restores state and the mute choice from settings at construction
 * and writes them back when saving or when destroyed. It polls the MIDI input list, splits
 * oversized device blocks and silences input while muted. It also reads and writes state files,
 * showing an alert on failure, and opens the Audio/MIDI settings dialog. makeHolder injects a
 * RecordingProcessor, FakeMidiInputs that log each open and close, and, when asked, a fake audio
 * device type. TearDown removes the holder and then any alert boxes it left open.
 */
#include "app/KelvaraStandalonePluginHolder.h"
#include "app/StandaloneSettings.h"
#include "StandaloneTestDoubles.h"
#include "support/DamagedStateText.h"
#include "support/ScopedEdition.h"
#include "ui/frame/FrameTestHelpers.h"

#include <gtest/gtest.h>

using namespace standalone_test;

namespace
{
    class KelvaraStandalonePluginHolderTest : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            // The holder goes first, and its settings window goes with it. The alert boxes still
            // open after that are cancelled and their callbacks run before the next test.
            holder = nullptr;
            closeModalWindows();
        }

        /** A holder over `settings` with a recording processor, the fake MIDI list and, when
            asked, the fake audio device. */
        void makeHolder (RecordingProcessor::Input input = RecordingProcessor::Input::none,
                         bool withFakeDevice = false, int numDeviceInputs = 2, int bufferSize = 256)
        {
            KelvaraStandalonePluginHolder::Services services;
            // The processor's bus layout comes from `input`: none gives no audio input, and stereo
            // gives the input that makes a feedback loop possible.
            services.createProcessor = [input] { return std::make_unique<RecordingProcessor> (input); };
            // Keeps a pointer to the created inputs so tests can read their logged calls. The
            // available list is copied from initialMidiDevices when the holder is built, so tests
            // must fill that list before calling makeHolder.
            services.createMidiInputs = [this] (juce::AudioDeviceManager&)
            {
                auto inputs = std::make_unique<FakeMidiInputs>();
                midi = inputs.get();
                midi->available = initialMidiDevices;
                return inputs;
            };

            // Without this step the device manager has no device type to open, so the holder
            // starts with no audio device. With it, the fake device type stores the device it
            // creates in `device`.
            if (withFakeDevice)
                services.prepareDeviceManager = [this, numDeviceInputs, bufferSize] (juce::AudioDeviceManager& manager)
                {
                    manager.addAudioDeviceType (std::make_unique<FakeDeviceType> (numDeviceInputs, 2, bufferSize, device));
                };

            // Assigning over an existing holder builds the new one before the old one is
            // destroyed, so for a moment two holders share `settings`.
            holder = std::make_unique<KelvaraStandalonePluginHolder> (&settings, std::move (services));
        }

        RecordingProcessor& recorder() { return *dynamic_cast<RecordingProcessor*> (holder->processor.get()); }

        /** The modal alert box now shown, if any. */
        static juce::AlertWindow* findAlertWindow()
        {
            // Returns the first AlertWindow on the modal stack, or null when no box is shown.
            auto& modal = *juce::ModalComponentManager::getInstance();

            for (int i = 0; i < modal.getNumModalComponents(); ++i)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
                    return alert;

            return nullptr;
        }

        /** Value listeners hear of changes on the message loop. */
        void setMuteInput (bool shouldMute)
        {
            // The Value listener runs on the message loop, so the atomic flag that the audio
            // callback reads changes only after the loop is pumped.
            holder->getMuteInputValue() = shouldMute;
            EXPECT_TRUE (frametest::pumpUntil ([&] { return holder->muteInput.load() == shouldMute; }));
        }

        static void closeModalWindows()
        {
            auto& modal = *juce::ModalComponentManager::getInstance();
            // The boxes are cancelled first. The loop then waits until none is left and runs the
            // posted callbacks, so a box from one case cannot show up in the next.
            modal.cancelAllModalComponents();
            EXPECT_TRUE (frametest::pumpUntil ([&] { return modal.getNumModalComponents() == 0; }));
            EXPECT_TRUE (frametest::runPostedMessages()) << "the boxes' callbacks have run";
        }

        ScopedWrapperTypeRestorer wrapperTypeRestorer;
        // The home folder is replaced by a temporary one, so the Documents folder and state files
        // below it start out missing.
        ScopedTemporaryHome home;
        juce::PropertySet settings;
        juce::Array<juce::MidiDeviceInfo> initialMidiDevices;
        FakeMidiInputs* midi = nullptr;
        FakeAudioDevice* device = nullptr;
        std::unique_ptr<KelvaraStandalonePluginHolder> holder;
    };
}

//==============================================================================
TEST_F (KelvaraStandalonePluginHolderTest, StartsAndQuitsWithoutAnyDevice)
{
    makeHolder();

    EXPECT_EQ (holder->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_NE (holder->processor, nullptr);
    EXPECT_EQ (juce::PluginHostType::getPluginLoadedAs(), juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (holder->processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    // With no MIDI devices listed, a poll opens and closes nothing.
    holder->pollMidiInputs();
    EXPECT_TRUE (midi->calls.empty());

    holder = nullptr;

    // What the holder keeps across runs is written even when nothing could be opened.
    EXPECT_TRUE (settings.containsKey (StandaloneSettings::audioSetupKey));
    EXPECT_TRUE (settings.containsKey (StandaloneSettings::shouldMuteInputKey));
    EXPECT_TRUE (settings.getBoolValue (StandaloneSettings::shouldMuteInputKey, false));
}

TEST_F (KelvaraStandalonePluginHolderTest, FirstStartMutesInputAndRestoresNoState)
{
    makeHolder();

    // With no saved choice, input starts muted.
    EXPECT_TRUE ((bool) holder->getMuteInputValue().getValue());
    EXPECT_TRUE (holder->muteInput.load());
    EXPECT_EQ (recorder().stateRestores, 0);
    EXPECT_EQ (recorder().marker, "initial");
}

TEST_F (KelvaraStandalonePluginHolderTest, RestoresSavedStateAndMuteChoice)
{
    settings.setValue (StandaloneSettings::filterStateKey,
                       StandaloneSettings::encodeState (RecordingProcessor::makeState ("saved")));
    settings.setValue (StandaloneSettings::shouldMuteInputKey, false);

    makeHolder();
    // The saved false reaches the atomic flag through the Value listener, which runs on the
    // message loop.
    EXPECT_TRUE (frametest::pumpUntil ([&] { return ! holder->muteInput.load(); }));

    EXPECT_EQ (recorder().marker, "saved");
    EXPECT_FALSE ((bool) holder->getMuteInputValue().getValue());
    EXPECT_FALSE (holder->muteInput.load());
}

TEST_F (KelvaraStandalonePluginHolderTest, IgnoresAFilterStateThatDoesNotDecodeAndSaysSo)
{
    // JUCE's own reader asks for the size before the dot: 2^64 - 1 bytes, or far more than the
    // digits hold, and the program ended with std::bad_alloc at every start.
    struct Case { const char* text; bool unreadable; };
    // An empty stored text counts as no saved state, not as an unreadable one. Every other entry
    // is reported as unreadable, and none of them restores state.
    const Case cases[] = {
        { "", false },
        { "not an encoded block", true },
        { "12.", true },
        { "-1.AAAA", true },
        { "4444444444444444444444.AAAA", true },
        { "2147483648.AAAA", true },
        { "4294967295.AAAA", true },
        { "100000.AAAA", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        settings.setValue (StandaloneSettings::filterStateKey, juce::String (c.text));
        makeHolder();
        EXPECT_EQ (recorder().stateRestores, 0);
        EXPECT_EQ (recorder().marker, "initial");
        EXPECT_EQ (holder->wasSavedStateUnreadable(), c.unreadable);
    }

    // A valid encoding on a fresh holder leaves the unreadable flag false.
    settings.setValue (StandaloneSettings::filterStateKey, StandaloneSettings::encodeState (RecordingProcessor::makeState ("saved")));
    makeHolder();
    EXPECT_FALSE (holder->wasSavedStateUnreadable());
}

TEST_F (KelvaraStandalonePluginHolderTest, IgnoresASavedStateThatCannotBeReadSafely)
{
    // Read at every start: JUCE's reader would run past the end of the first two blobs and
    // never finish the third.
    for (auto* name : { "cut-utf8.preset", "invalid-utf8-data.preset", "endless.preset" })
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock blob;
        ASSERT_TRUE (juce::File (KELVARA_TESTDATA_DIR).getChildFile ("outside-text").getChildFile (name).loadFileAsData (blob));
        settings.setValue (StandaloneSettings::filterStateKey, StandaloneSettings::encodeState (blob));
        makeHolder();
        EXPECT_EQ (recorder().stateRestores, 0);
        EXPECT_EQ (recorder().marker, "initial");

        // Each case rewrites the same file, so the file always holds the current blob.
        const auto file = home.get().getChildFile ("saved.state");
        ASSERT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));
        EXPECT_FALSE (holder->loadStateFromFile (file));
        EXPECT_EQ (recorder().stateRestores, 0);
        ASSERT_NE (findAlertWindow(), nullptr);
        EXPECT_EQ (findAlertWindow()->getName(), "Error whilst loading");
        closeModalWindows();
    }
}

TEST_F (KelvaraStandalonePluginHolderTest, SavePluginStateStoresTheBlobAsMemoryBlockText)
{
    makeHolder();
    recorder().marker = "changed";

    holder->savePluginState();

    const auto stored = settings.getValue (StandaloneSettings::filterStateKey);
    // The stored text is the Base64 encoding of the state blob, the form the next constructor
    // decodes.
    EXPECT_EQ (stored, RecordingProcessor::makeState ("changed").toBase64Encoding());

    // A second holder over the same settings starts where the first one stopped.
    holder = nullptr;
    // The first holder is gone, so the new holder reads only what savePluginState stored.
    makeHolder();
    EXPECT_EQ (recorder().marker, "changed");
}

TEST_F (KelvaraStandalonePluginHolderTest, FeedbackFlagFollowsTheProcessorsBuses)
{
    makeHolder (RecordingProcessor::Input::none);
    // With no input bus, input can never feed back into the output.
    EXPECT_FALSE (holder->getProcessorHasPotentialFeedbackLoop());

    makeHolder (RecordingProcessor::Input::stereo);
    EXPECT_TRUE (holder->getProcessorHasPotentialFeedbackLoop());
}

//==============================================================================
TEST_F (KelvaraStandalonePluginHolderTest, MidiPollOpensNewAndClosesVanishedInputs)
{
    // midiDevice gives each device the identifier "id-" plus its name, which is what the logged
    // calls show.
    initialMidiDevices = { midiDevice ("Keys"), midiDevice ("Pads") };
    makeHolder();

    holder->pollMidiInputs();
    // A first poll opens every listed input, in list order.
    EXPECT_EQ (midi->calls, (std::vector<juce::String> { "open id-Keys", "open id-Pads" }));

    midi->calls.clear();
    holder->pollMidiInputs();
    EXPECT_TRUE (midi->calls.empty()) << "an unchanged list switches nothing";

    midi->available = { midiDevice ("Pads"), midiDevice ("Wind") };
    holder->pollMidiInputs();
    // Only the difference is switched: Keys vanished and Wind appeared, while Pads stays open. The
    // vanished input is closed before the new one is opened.
    EXPECT_EQ (midi->calls, (std::vector<juce::String> { "close id-Keys", "open id-Wind" }));
    EXPECT_EQ (holder->lastMidiDevices, midi->available);

    midi->calls.clear();
    midi->available.clear();
    holder->pollMidiInputs();
    // An empty list closes every input still open.
    EXPECT_EQ (midi->calls, (std::vector<juce::String> { "close id-Pads", "close id-Wind" }));
}

TEST_F (KelvaraStandalonePluginHolderTest, TimerOpensInputsPresentAtStart)
{
    initialMidiDevices = { midiDevice ("Keys") };
    makeHolder();
    EXPECT_TRUE (midi->calls.empty()) << "inputs are opened by the poll, not by the constructor";

    // The holder's timer runs the poll, so pumping the message loop opens the input without a
    // direct call.
    EXPECT_TRUE (frametest::pumpUntil ([&] { return midi->enabledState["id-Keys"]; }));
}

//==============================================================================
TEST_F (KelvaraStandalonePluginHolderTest, PlaysTheProcessorOnTheOpenedDevice)
{
    makeHolder (RecordingProcessor::Input::none, true);
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (holder->deviceManager.getCurrentAudioDevice(), device);

    // The default device is opened with a 256-sample buffer, so one render makes exactly one
    // processor block of 256.
    device->render (256, 0.0f);

    EXPECT_EQ (recorder().blockSizes, (std::vector<int> { 256 }));
}

TEST_F (KelvaraStandalonePluginHolderTest, SavedDeviceSetUpThatCannotBeUsedFallsBackToTheDefaultDevice)
{
    // The last one would keep JUCE's XML reader busy for ever.
    const char* savedSetups[] = { "<DEVICESETUP deviceType=\"Gone\" audioOutputDeviceName=\"Unplugged\"/>",
                                  "<OTHER/>",
                                  "not xml at all",
                                  "<DEVICESETUP><?p?>t" };

    for (const auto* saved : savedSetups)
    {
        SCOPED_TRACE (saved);
        settings.setValue (StandaloneSettings::audioSetupKey, juce::String (saved));
        // `device` is cleared so the assertion below checks the device created in this pass.
        device = nullptr;

        makeHolder (RecordingProcessor::Input::none, true);

        ASSERT_NE (device, nullptr);
        EXPECT_EQ (holder->deviceManager.getCurrentAudioDevice(), device);
        // Dropping the holder closes this pass's device before the next saved setup is tried.
        holder = nullptr;
    }
}

TEST_F (KelvaraStandalonePluginHolderTest, SplitsOversizedDeviceBlocks)
{
    makeHolder (RecordingProcessor::Input::none, true, 2, 256);

    device->render (512, 0.0f);
    device->render (300, 0.0f);

    // The processor is prepared for at most 256 samples. 512 becomes 256 + 256, and 300 becomes
    // 256 + 44.
    EXPECT_EQ (recorder().blockSizes, (std::vector<int> { 256, 256, 256, 44 }));
}

TEST_F (KelvaraStandalonePluginHolderTest, SilencesTheInputWhileMuted)
{
    makeHolder (RecordingProcessor::Input::stereo, true);
    ASSERT_TRUE (holder->muteInput.load());

    device->render (256, 0.5f);
    setMuteInput (false);
    device->render (256, 0.5f);
    setMuteInput (true);
    device->render (256, 0.5f);

    // The device feeds 0.5 on every pass. The processor sees 0 while muted, 0.5 after unmuting and
    // 0 after muting again.
    EXPECT_EQ (recorder().loudestInput, (std::vector<float> { 0.0f, 0.5f, 0.0f }));
}

TEST_F (KelvaraStandalonePluginHolderTest, DeviceWithoutBufferSizePlaysSilenceInsteadOfHanging)
{
    // Driven directly: the device manager would not pick such a device.
    makeHolder (RecordingProcessor::Input::stereo);
    FakeAudioDevice zeroSized (2, 2, 0);
    zeroSized.open (3, 3, 48000.0, 0);
    // The device is started with the holder's callback directly, so the holder gets a start with a
    // buffer size of zero.
    zeroSized.start (&holder->getDeviceCallback());

    const auto output = zeroSized.render (128, 0.5f);

    // The processor was never prepared, so it gets no blocks, and the device output stays silent.
    EXPECT_TRUE (recorder().blockSizes.empty()) << "the processor was never prepared for this device";
    EXPECT_EQ (output, 0.0f);
    zeroSized.stop();
}

TEST_F (KelvaraStandalonePluginHolderTest, DeviceDeliveringMoreChannelsThanAnnouncedIsHandledSafely)
{
    makeHolder (RecordingProcessor::Input::stereo);
    // Input is unmuted so that the 0.25 on the input channels can reach the processor.
    setMuteInput (false);

    FakeAudioDevice announcedOne (1, 2, 64);
    announcedOne.open (1, 3, 48000.0, 64);
    announcedOne.start (&holder->getDeviceCallback());

    // Deliver four input channels although one was announced at start.
    juce::AudioBuffer<float> input (4, 64), output (2, 64);

    for (int c = 0; c < 4; ++c)
        juce::FloatVectorOperations::fill (input.getWritePointer (c), 0.25f, 64);

    // The callback is called with 4 input channels after a start that announced one. The processor
    // still gets one 64-sample block with the 0.25 level.
    holder->getDeviceCallback().audioDeviceIOCallbackWithContext (input.getArrayOfReadPointers(), 4,
                                                                  output.getArrayOfWritePointers(), 2, 64, {});

    EXPECT_EQ (recorder().blockSizes, (std::vector<int> { 64 }));
    EXPECT_EQ (recorder().loudestInput, (std::vector<float> { 0.25f }));
    announcedOne.stop();
}

//==============================================================================
TEST_F (KelvaraStandalonePluginHolderTest, LastFileDefaultsToDocumentsAndFollowsTheChoice)
{
    makeHolder();
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    // With no stored choice, the last file is the user's Documents folder.
    EXPECT_EQ (holder->getLastFile(), documents);

    const auto chosen = home.get().getChildFile ("states/one.state");
    holder->setLastFile (chosen);
    EXPECT_EQ (settings.getValue (StandaloneSettings::lastStateFileKey), chosen.getFullPathName());
    EXPECT_EQ (holder->getLastFile(), chosen);

    settings.setValue (StandaloneSettings::lastStateFileKey, "relative/path");
    // Text that is not an absolute path is ignored, and the default comes back.
    EXPECT_EQ (holder->getLastFile(), documents) << "a stored text that is no absolute path is not used";
}

TEST_F (KelvaraStandalonePluginHolderTest, StateChoosersOpenInAFolderThatExists)
{
    makeHolder();

    // No choice yet and no Documents folder: the home folder, not a file named "Documents".
    EXPECT_EQ (holder->getStateChooserStart(), home.get());

    const auto documents = home.get().getChildFile ("Documents");
    ASSERT_TRUE (documents.createDirectory());
    EXPECT_EQ (holder->getStateChooserStart(), documents);

    // The last state file is offered again while its folder exists.
    const auto chosen = home.get().getChildFile ("states/one.state");
    holder->setLastFile (chosen);
    // The stored file's folder does not exist yet, so the chooser falls back on Documents. Once
    // the folder is created, the file itself is offered.
    EXPECT_EQ (holder->getStateChooserStart(), documents) << "its folder is gone";

    ASSERT_TRUE (chosen.getParentDirectory().createDirectory());
    EXPECT_EQ (holder->getStateChooserStart(), chosen);
}

TEST_F (KelvaraStandalonePluginHolderTest, StateFileRoundTrip)
{
    makeHolder();
    const auto file = home.get().getChildFile ("saved.state");

    recorder().marker = "to file";
    ASSERT_TRUE (holder->saveStateToFile (file));

    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    // Unlike the settings copy, the file holds the raw blob without Base64.
    EXPECT_EQ (written, RecordingProcessor::makeState ("to file")) << "the file is the raw state blob";

    recorder().marker = "changed since";
    EXPECT_TRUE (holder->loadStateFromFile (file));
    EXPECT_EQ (recorder().marker, "to file");
    EXPECT_EQ (findAlertWindow(), nullptr);
}

TEST_F (KelvaraStandalonePluginHolderTest, RefusesFilesThatAreNoCompleteSavedState)
{
    makeHolder();

    const auto good = RecordingProcessor::makeState ("good");
    // The first half of a valid blob: it starts right but ends early.
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);

    juce::MemoryBlock foreign;
    // Binary XML in the right wrapper, but with a root element this processor does not take.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OtherProgramState"), foreign);

    const juce::String plainText ("<?xml version=\"1.0\"?><Data marker=\"text\"/>");
    // The same kind of XML as plain text, without the binary wrapper that copyXmlToBinary adds.
    juce::MemoryBlock text (plainText.toRawUTF8(), plainText.getNumBytesAsUTF8());

    struct Case { const char* name; juce::MemoryBlock bytes; };
    const Case cases[] = { { "truncated", truncated }, { "foreign", foreign }, { "plain XML", text }, { "empty", {} } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = home.get().getChildFile (juce::String (c.name) + ".state");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        EXPECT_FALSE (holder->loadStateFromFile (file));

        auto* alert = findAlertWindow();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), "Error whilst loading");
        EXPECT_TRUE (alert->getDescription().endsWith ("Couldn't read from the specified file!")) << alert->getDescription();
        EXPECT_EQ (recorder().stateRestores, 0) << "the processor is left as it was";
        EXPECT_EQ (recorder().marker, "initial");
        closeModalWindows();
    }

    // A file that does not exist is refused with the same loading-error box.
    EXPECT_FALSE (holder->loadStateFromFile (home.get().getChildFile ("missing.state")));
    ASSERT_NE (findAlertWindow(), nullptr);
    EXPECT_EQ (findAlertWindow()->getName(), "Error whilst loading");
}

TEST_F (KelvaraStandalonePluginHolderTest, RefusesAStateFileWhoseInstrumentStateTextIsDamagedWithThatReason)
{
    makeHolder();
    const auto good = damagedstate::sampleInstrumentState().toBase64Encoding();
    // Builds a binary XML state that carries a marker and the instrument state text as the
    // loadedPluginState attribute, then writes it to the same file each time.
    const auto stateFileWith = [&] (const juce::String& instrumentState)
    {
        juce::XmlElement xml ("Data");
        xml.setAttribute ("marker", "from the file");
        xml.setAttribute ("loadedPluginState", instrumentState);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (xml, blob);

        const auto file = home.get().getChildFile ("amsynth.state");
        EXPECT_TRUE (file.replaceWithData (blob.getData(), blob.getSize()));
        return file;
    };

    // Every damaged copy of the good text is refused, and the box's message names the damaged
    // instrument state as the reason.
    for (const auto& damage : damagedstate::damagedCopiesOf (good))
    {
        SCOPED_TRACE (damage.name);
        EXPECT_FALSE (holder->loadStateFromFile (stateFileWith (damage.text)));

        auto* alert = findAlertWindow();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), "Error whilst loading");
        EXPECT_TRUE (alert->getDescription().endsWith (KelvaraStandalonePluginHolder::unreadableInstrumentStateMessage))
            << alert->getDescription();
        EXPECT_EQ (recorder().stateRestores, 0) << "the processor is left as it was";
        closeModalWindows();
    }

    EXPECT_TRUE (holder->loadStateFromFile (stateFileWith (good)));
    EXPECT_EQ (findAlertWindow(), nullptr);
    EXPECT_EQ (recorder().marker, "from the file");

    // The MIDI effect reads nothing of the instrument's state: it takes the file as it is.
    const ScopedEdition midiEffect (Edition::midiEffect());
    // In the MIDI-effect edition the damaged copy is accepted, which makes 2 restores: one from
    // the good file above and one here.
    EXPECT_TRUE (holder->loadStateFromFile (stateFileWith (damagedstate::damagedCopiesOf (good)[0].text)));
    EXPECT_EQ (findAlertWindow(), nullptr);
    EXPECT_EQ (recorder().stateRestores, 2);
}

TEST_F (KelvaraStandalonePluginHolderTest, ReportsAStateFileThatCannotBeWritten)
{
    makeHolder();
    const auto blocker = home.get().getChildFile ("plain-file");
    ASSERT_TRUE (blocker.replaceWithText ("in the way"));

    // A plain file stands where the folder should be, so the state cannot be written below it.
    EXPECT_FALSE (holder->saveStateToFile (blocker.getChildFile ("state")));

    auto* alert = findAlertWindow();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Error whilst saving");
    EXPECT_TRUE (alert->getDescription().endsWith ("Couldn't write to the specified file!")) << alert->getDescription();
    // The failed save leaves the existing file's contents as they were.
    EXPECT_EQ (blocker.loadFileAsString(), "in the way");
}

//==============================================================================
namespace
{
    // Searches the desktop's top-level components for the dialog window named "Audio/MIDI
    // Settings"; returns null when it is not open.
    juce::DialogWindow* findSettingsWindow()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
                if (window->getName() == "Audio/MIDI Settings")
                    return window;

        return nullptr;
    }

    // Searches depth first, checking each child before that child's own children, and returns the
    // first match.
    juce::Component* findChild (juce::Component& parent, const std::function<bool (juce::Component&)>& matches)
    {
        for (auto* child : parent.getChildren())
        {
            if (matches (*child))
                return child;

            if (auto* found = findChild (*child, matches))
                return found;
        }

        return nullptr;
    }
}

TEST_F (KelvaraStandalonePluginHolderTest, SettingsDialogShowsTheMuteToggleOnlyWhenFeedbackIsPossible)
{
    for (auto input : { RecordingProcessor::Input::none, RecordingProcessor::Input::stereo })
    {
        const bool feedbackPossible = input == RecordingProcessor::Input::stereo;
        SCOPED_TRACE (feedbackPossible ? "with input" : "without input");
        // Each pass replaces the holder, so the dialog is built for this pass's processor.
        makeHolder (input);

        holder->showAudioSettingsDialog();
        auto* window = findSettingsWindow();
        ASSERT_NE (window, nullptr);
        auto* content = window->getContentComponent();
        ASSERT_NE (content, nullptr);

        auto* toggle = findChild (*content, [] (juce::Component& c) { return dynamic_cast<juce::ToggleButton*> (&c) != nullptr
                                                                             && c.getName() == "Mute audio input"; });
        auto* selector = findChild (*content, [] (juce::Component& c) { return dynamic_cast<juce::AudioDeviceSelectorComponent*> (&c) != nullptr; });
        ASSERT_NE (selector, nullptr);

        EXPECT_EQ (toggle != nullptr && toggle->isVisible(), feedbackPossible);

        const auto itemHeight = dynamic_cast<juce::AudioDeviceSelectorComponent*> (selector)->getItemHeight();
        // The toggle takes one and a half item heights below the selector; for example, an item
        // height of 24 gives 24 + 12 = 36 extra pixels.
        const auto expectedExtra = feedbackPossible ? itemHeight + itemHeight / 2 : 0;
        EXPECT_EQ (content->getHeight(), selector->getHeight() + expectedExtra);

        // The settings dialog and any other modal box are closed before the next pass opens a new
        // one.
        closeModalWindows();
    }
}

TEST_F (KelvaraStandalonePluginHolderTest, SettingsWindowCloseWithTheHolder)
{
    makeHolder();
    holder->showAudioSettingsDialog();
    ASSERT_NE (findSettingsWindow(), nullptr);

    // Destroying the holder must also close the settings window.
    holder = nullptr;

    EXPECT_EQ (findSettingsWindow(), nullptr) << "the window would otherwise use a deleted device manager";
}
