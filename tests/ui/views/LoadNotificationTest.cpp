// A load into the current tuning reaches the views with the editor open as one change: every
// view hears of it once (not once per copied pitch), and the scale editor's list is laid out
// once.
#include <gtest/gtest.h>

#include "ui/views/ScaleEditorTestFixture.h"

#include "ui/frame/FileActions.h"

namespace
{
    /** Counts what the views hear; registered after them, it is told what each of them is. */
    struct CountingListener : RootData::CurrentTuningListener
    {
        void currentTuningChanged() override { ++changes; }
        void currentTuningLoaded() override { ++loads; }
        // Both counts start at zero, and startCounting replaces the whole listener by assignment,
        // so each phase of a test counts from zero.
        int changes = 0, loads = 0;
    };

    // Counts only the notifications whose wasResized flag is set, so a plain move of the rows
    // component is not taken for a new layout.
    struct ResizeCounter : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override { resizes += wasResized ? 1 : 0; }
        int resizes = 0;
    };

    class LoadNotificationTest : public scaletest::ScaleEditorTest
    {
    protected:
        // Starts from a three-pitch tuning with the editor shown, then stores a bigSize-pitch
        // scale in the user database for the tests to load. Clearing the undo history last makes
        // the later load the only step that undo can take back.
        void SetUp() override
        {
            ScaleEditorTest::SetUp();
            setPitches ({ "1/1", "9/8", "5/4" });
            showEditor();

            TuningData big (juce::ValueTree (IDs::Tuning), nullptr);
            big.scale.title = "Big";

            // Pitch i is i/bigSize of an octave, written in cents with three decimals: with 300
            // pitches, i = 1 gives "4.000c" and i = 300 gives "1200.000c".
            for (int i = 1; i <= bigSize; ++i)
                big.scale.addEmptyPitch()->expression = juce::String (1200.0 * i / bigSize, 3) + "c";

            // addScale yields an optional id. A failed add becomes an empty string, which the
            // assertion below catches.
            bigId = juce::String (processor->userDatabase.addScale (big).value_or (std::string()));
            ASSERT_TRUE (bigId.isNotEmpty());
            processor->undoManager.clearUndoHistory();
        }

        void startCounting()
        {
            // Resetting before registering keeps each counted phase apart from the last one. Each
            // startCounting must be matched by stopCounting so that neither listener stays
            // registered.
            counter = CountingListener();
            root().addCurrentTuningListener (&counter);
            resizeCounter = ResizeCounter();
            rows().addComponentListener (&resizeCounter);
        }

        void stopCounting()
        {
            rows().removeComponentListener (&resizeCounter);
            root().removeCurrentTuningListener (&counter);
        }

        static constexpr int bigSize = 300;
        juce::String bigId;
        CountingListener counter;
        ResizeCounter resizeCounter;
    };
}

TEST_F (LoadNotificationTest, ABrowserLoadItsUndoAndItsRedoEachReachTheViewsOnce)
{
    auto& browser = main().centre.browser;

    startCounting();
    browser.loadScale (bigId, DatabaseType::User);
    stopCounting();

    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (counter.loads, 1);
    EXPECT_EQ (resizeCounter.resizes, 1) << "the list is laid out once";
    EXPECT_EQ (rows().rows.size(), (size_t) bigSize);
    EXPECT_EQ (rows().rows.back()->number, bigSize);

    // A new transaction here keeps the load apart from what follows, so the undo below takes back
    // exactly the load.
    processor->undoManager.beginNewTransaction();

    startCounting();
    ASSERT_TRUE (processor->undoManager.undo());
    stopCounting();
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (resizeCounter.resizes, 1);
    // Undo brings back the three pitches set up before the load, again as one change and one
    // layout.
    EXPECT_EQ (rowTexts(), (std::vector<std::string> { "1/1", "9/8", "5/4" }));

    startCounting();
    ASSERT_TRUE (processor->undoManager.redo());
    stopCounting();
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (rows().rows.size(), (size_t) bigSize);
}

TEST_F (LoadNotificationTest, AScalaImportReachesTheViewsOnce)
{
    // The Scala text is a comment line, the description, the note count, then one cents value per
    // line; the last value, 1200.000, is the period.
    juce::StringArray lines { "! big.scl", "Big", juce::String (bigSize) };

    for (int i = 1; i <= bigSize; ++i)
        lines.add (juce::String (1200.0 * i / bigSize, 3));

    const auto file = home->getFolder().getChildFile ("big.scl");
    ASSERT_TRUE (file.replaceWithText (lines.joinIntoString ("\n")));

    FileActions actions (*processor);
    startCounting();
    const auto result = actions.importScala ({ file });
    stopCounting();

    EXPECT_FALSE (result.hasReport()) << result.message;
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (resizeCounter.resizes, 1);
    EXPECT_EQ (rows().rows.size(), (size_t) bigSize);   // 1/1 and the notes but the period
}

TEST_F (LoadNotificationTest, ACollapsedScaleEditorKeepsNoRowsUntilItOpens)
{
    // With the scale section collapsed, the editor holds no row list at all. A load while
    // collapsed builds none, and expanding builds the rows from the tuning current at that moment,
    // so the first row reads "4.000c".
    root().scaleExpanded = false;
    EXPECT_EQ (scale().getRows(), nullptr);

    main().centre.browser.loadScale (bigId, DatabaseType::User);
    EXPECT_EQ (scale().getRows(), nullptr);

    root().scaleExpanded = true;
    ASSERT_NE (scale().getRows(), nullptr);
    EXPECT_EQ (rows().rows.size(), (size_t) bigSize);
    EXPECT_EQ (rows().rows.front()->label.getText(), "4.000c");
    EXPECT_EQ (rows().rows.back()->number, bigSize);
}
