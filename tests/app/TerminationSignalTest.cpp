// SIGTERM (logout, shutdown, `kill`) saves the state as closing the window does.

#include "app/StandaloneFilterApp.h"
#include "app/StandaloneSettings.h"
#include "app/TerminationSignal.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "StandaloneTestDoubles.h"
#include "ui/frame/FrameTestHelpers.h"
#include "support/ChildTest.h"
#include "support/StudioEdition.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace standalone_test;

namespace
{
    // An app whose quit request is only counted, so the test process and its message loop keep
    // running after the signal is handled.
    class TestApp : public StandaloneFilterApp
    {
    public:
        TestApp() : StandaloneFilterApp (studioEdition()) {}

        int quitRequests = 0;

    protected:
        void quitApplication() override { ++quitRequests; }   // the test's message loop goes on
    };

    // Decodes the stored filter state and reads its presetName attribute. A missing key or a blob
    // that is not XML gives an empty string.
    juce::String savedPresetName (juce::PropertySet& settings)
    {
        const auto blob = StandaloneSettings::decodeState (settings.getValue (StandaloneSettings::filterStateKey));

        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
            return xml->getStringAttribute ("presetName");

        return {};
    }
}

TEST (TerminationSignal, SigtermSavesTheStateAndQuitsLikeASystemQuit)
{
    ScopedWrapperTypeRestorer wrapperTypeRestorer;
    ScopedTemporaryHome home;
    TestApp app;
    app.initialise ({});

    // The studio edition's main window is expected to hold this processor type. Changing
    // presetName creates state that only a save can carry into the settings.
    auto& processor = *dynamic_cast<KelvaraStudioAudioProcessor*> (app.getMainWindow()->getAudioProcessor());
    processor.rootData.presetName = "changed before the signal";

    ASSERT_EQ (::raise (SIGTERM), 0);   // without a handler this would end the whole test run
    // The handler's work reaches the app through the message loop, so the loop is pumped until the
    // quit request arrives.
    ASSERT_TRUE (frametest::pumpUntil ([&] { return app.quitRequests > 0; }));

    EXPECT_EQ (app.quitRequests, 1);
    // Checked in the settings object before shutdown, so the save must happen while the signal is
    // handled, not only at shutdown.
    EXPECT_EQ (savedPresetName (*app.getSettings()), "changed before the signal");

    app.shutdown();

    const auto options = StandaloneSettings::getStorageOptions ("Kelvara Studio");
    // Makes sure the file read back lies under the temporary home, not the user's real one.
    ASSERT_TRUE (options.getDefaultFile().isAChildOf (home.get()));
    juce::PropertiesFile written (options);
    EXPECT_EQ (savedPresetName (written), "changed before the signal") << "on disk once the program has quit";
}

TEST (TerminationSignal, SeveralSignalsGiveOneRequestAndTheOldHandlerComesBack)
{
    int requests = 0;

    // Records the handler in place before the watcher exists, to compare with once the watcher is
    // gone.
    struct sigaction before {};
    ::sigaction (SIGTERM, nullptr, &before);

    {
        TerminationSignal signal ([&] { ++requests; });
        ASSERT_TRUE (signal.isWatching());

        ::raise (SIGTERM);
        ::raise (SIGTERM);
        ASSERT_TRUE (frametest::pumpUntil ([&] { return requests > 0; }));
        // Running the messages still posted gives any second request the chance to show up before
        // the count is checked.
        ASSERT_TRUE (frametest::runPostedMessages());
        EXPECT_EQ (requests, 1);
    }

    struct sigaction after {};
    ::sigaction (SIGTERM, nullptr, &after);
    // The watcher's destructor must put the earlier SIGTERM handler back.
    EXPECT_EQ (after.sa_handler, before.sa_handler);
}

TEST (TerminationSignalChild, DISABLED_MessageThreadNeverTakesTheRequest)
{
    // DISABLED_ keeps this test out of normal runs; it does its work only when the test named in
    // the skip message starts it as a child.
    if (! childtest::isChild())
        GTEST_SKIP() << "started by TerminationSignal.EndsTheProgramWhenTheMessageThreadStaysBusy";

    // A 200 ms limit. The message thread below never takes the request, and the parent test
    // expects this child to end by SIGTERM.
    TerminationSignal signal ([] {}, std::chrono::milliseconds (200));
    ASSERT_TRUE (signal.isWatching());
    ASSERT_EQ (::raise (SIGTERM), 0);

    // Busy for good: the message loop never runs again.
    for (;;)
        ::pause();
}

TEST (TerminationSignal, EndsTheProgramWhenTheMessageThreadStaysBusy)
{
    // A message thread laying out a huge text for minutes left SIGTERM unanswered all that time.
    const auto outcome = childtest::run ("TerminationSignalChild.DISABLED_MessageThreadNeverTakesTheRequest", 60000);

    // finished but not exited means the child was ended by a signal, and that signal must be
    // SIGTERM itself.
    ASSERT_TRUE (outcome.finished) << outcome.output;
    EXPECT_FALSE (outcome.exited) << outcome.output;
    EXPECT_EQ (outcome.signal, SIGTERM) << outcome.output;
}
