#include "ui/views/ScaleEditorTestFixture.h"

#include "ui/views/Browser.h"

// Return, Up and Down walk the editor from row to row, and the X follows the pointer, with the
// keys, clicks and pointer moves delivered by the editor's window as a user makes them.
using scaletest::ScaleEditorTest;

namespace
{
    using Texts = std::vector<std::string>;
}

//==============================================================================
TEST_F (ScaleEditorTest, TypingAfterReturnOnTheLastRowNeverReplacesAnotherRow)
{
    // New > Empty, then "+", a pitch and Return, twice; then more typing. Text typed after a
    // Return on the last row has no row to go to: it goes nowhere unless "+" gives it a new one.
    struct Case { const char* name; bool plusBeforeTheThirdPitch; Texts expected; };
    const Case cases[] = { { "typed straight on", false, { "1/1", "9/8" } },
                           { "after another +", true, { "1/1", "9/8", "5/4" } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        showEditor();
        auto& browser = main().centre.browser;

        clickThroughWindow (browser.newButton);
        ASSERT_TRUE (frametest::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
        pressKeyThroughWindow (juce::KeyPress (juce::KeyPress::downKey));
        pressReturnThroughWindow();
        ASSERT_TRUE (frametest::pumpUntil ([this] { return tuning().scale.state.getNumChildren() == 0; }));

        const auto addPitch = [this] (const juce::String& text)
        {
            clickThroughWindow (scale().addButton);
            ASSERT_TRUE (frametest::pumpUntil ([this] { return editedRow() == &row ((int) rows().rows.size() - 1); }));
            typeThroughWindow (text);
            pressReturnThroughWindow();
        };

        addPitch ("1/1");
        addPitch ("9/8");
        EXPECT_EQ (editedRow(), nullptr) << "Return on the last row opens no other row";
        EXPECT_TRUE (rows().hasKeyboardFocus (true)) << "the focus stays in the list";

        if (c.plusBeforeTheThirdPitch)
        {
            addPitch ("5/4");
        }
        else
        {
            typeThroughWindow ("5/4");
            pressReturnThroughWindow();
        }

        EXPECT_EQ (scaleTexts(), c.expected);
        EXPECT_EQ (rowTexts(), c.expected);
        EXPECT_EQ (editedRow(), nullptr);

        editor->removeFromDesktop();
        editor = nullptr;
    }
}

TEST_F (ScaleEditorTest, ReturnMovesTheEditorToTheRowThatStoodBelowEvenWhenTheCommitResorts)
{
    // The next row is the one below the edited row when the key is pressed; the commit may then
    // sort the edited row elsewhere. The last row has none below it, wherever it sorts to.
    struct Case { int editedRow; const char* text; Texts rowsAfter; const char* nowEdited; };
    const Case cases[] = { { 1, "15/8", { "1/1", "3/2", "7/4", "15/8" }, "3/2" },
                           { 2, "9/8", { "1/1", "9/8", "5/4", "7/4" }, "7/4" },
                           { 3, "9/8", { "1/1", "9/8", "5/4", "3/2" }, nullptr } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text + juce::String (" in row ") + juce::String (c.editedRow + 1));
        setPitches ({ "1/1", "5/4", "3/2", "7/4" });
        showEditor();

        clickThroughWindow (row (c.editedRow).label);
        ASSERT_EQ (editedRow(), &row (c.editedRow));
        typeThroughWindow (c.text);
        pressReturnThroughWindow();

        EXPECT_EQ (rowTexts(), c.rowsAfter);

        if (c.nowEdited == nullptr)
            EXPECT_EQ (editedRow(), nullptr);
        else if (auto* edited = editedRow(); edited != nullptr)
            EXPECT_EQ (edited->pitch->expression.get(), c.nowEdited);
        else
            ADD_FAILURE() << "no row is edited";

        editor->removeFromDesktop();
        editor = nullptr;
    }
}

TEST_F (ScaleEditorTest, UpOnTheFirstRowAndDownOnTheLastKeepEditingThere)
{
    // Nowhere to go: the editor stays open with what was typed, uncommitted, and no other row
    // opens; Return then commits as usual.
    struct Case { int editedRow; int key; Texts afterReturn; };
    const Case cases[] = { { 0, juce::KeyPress::upKey, { "17/16", "5/4", "3/2" } },
                           { 2, juce::KeyPress::downKey, { "9/8", "5/4", "15/8" } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key == juce::KeyPress::upKey ? "Up on the first row" : "Down on the last row");
        setPitches ({ "9/8", "5/4", "3/2" });
        showEditor();
        auto& edited = row (c.editedRow);
        const auto typed = juce::String (c.afterReturn[(size_t) c.editedRow]);

        clickThroughWindow (edited.label);
        typeThroughWindow (typed);
        pressKeyThroughWindow (juce::KeyPress (c.key));

        EXPECT_EQ (editedRow(), &edited);
        ASSERT_NE (edited.label.getCurrentTextEditor(), nullptr);
        EXPECT_EQ (edited.label.getCurrentTextEditor()->getText(), typed);
        EXPECT_EQ (scaleTexts(), Texts ({ "9/8", "5/4", "3/2" }));

        pressReturnThroughWindow();
        EXPECT_EQ (scaleTexts(), c.afterReturn);

        editor->removeFromDesktop();
        editor = nullptr;
    }
}
//==============================================================================
TEST_F (ScaleEditorTest, OnlyTheRowUnderThePointerShowsItsCrossAfterAnEditResorts)
{
    // The pointer stays where the user clicked; the edited row sorts away from under it and
    // another row takes its place.
    struct Case { int editedRow; const char* text; const char* rowNowUnderThePointer; };
    const Case cases[] = { { 2, "9/8", "5/4" },    // Return opens the row below, which stays put
                           { 3, "9/8", "3/2" } };  // Return on the last row opens none

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text + juce::String (" in row ") + juce::String (c.editedRow + 1));
        setPitches ({ "1/1", "5/4", "3/2", "7/4" });
        showEditor();
        auto& edited = row (c.editedRow);

        clickThroughWindow (edited.label);
        EXPECT_FALSE (showsItsCross (edited)) << "no cross while the label is edited";
        typeThroughWindow (c.text);
        pressReturnThroughWindow();

        auto& underThePointer = row (c.editedRow);
        ASSERT_NE (&underThePointer, &edited);
        ASSERT_EQ (underThePointer.pitch->expression.get(), c.rowNowUnderThePointer);
        EXPECT_TRUE (frametest::pumpUntil ([&] { return showsItsCross (underThePointer); }));

        // Whatever the window still reports about the pointer is in by now.
        ASSERT_TRUE (frametest::runPostedMessages());

        for (auto& r : rows().rows)
        {
            SCOPED_TRACE (r->pitch->expression.get());
            EXPECT_EQ (showsItsCross (*r), r.get() == &underThePointer);
        }

        editor->removeFromDesktop();
        editor = nullptr;
    }
}

TEST_F (ScaleEditorTest, TheCrossShowsOnlyWhileThePointerIsOverItsRow)
{
    setPitches ({ "1/1", "5/4", "3/2" });
    showEditor();

    for (int i : { 0, 2, 1 })
    {
        SCOPED_TRACE (i);
        movePointerOver (row (i));
        EXPECT_TRUE (frametest::pumpUntil ([&] { return showsItsCross (row (i)); }));

        for (int other = 0; other < 3; ++other)
            if (other != i)
                EXPECT_FALSE (showsItsCross (row (other))) << other;
    }

    movePointerOver (scale().titleLabel);
    EXPECT_TRUE (frametest::pumpUntil ([&] { return ! showsItsCross (row (1)); }));
}

TEST_F (ScaleEditorTest, WhileARowIsEditedTheOtherRowsCrossesStillFollowThePointer)
{
    // The edited label holds the pointer's events back from every other component.
    setPitches ({ "1/1", "5/4", "3/2" });
    showEditor();
    clickThroughWindow (row (2).label);
    ASSERT_EQ (editedRow(), &row (2));

    movePointerOver (row (0));
    EXPECT_TRUE (frametest::pumpUntil ([this] { return showsItsCross (row (0)); }));

    movePointerOver (scale().titleLabel);
    EXPECT_TRUE (frametest::pumpUntil ([this] { return ! showsItsCross (row (0)); }));

    movePointerOver (row (2));
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_FALSE (showsItsCross (row (2))) << "no cross on the row being edited";
    EXPECT_EQ (editedRow(), &row (2));
}
