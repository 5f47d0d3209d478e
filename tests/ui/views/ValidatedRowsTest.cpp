/*
 * Tests the labels that check typed pitch and period texts, and the dialogs that list the valid
 * forms. The first test checks which texts each form accepts, and that acceptsPitchText agrees
 * with the pitch label. The second shows that a refused commit puts back the text the editor
 * opened with and still notifies. The rest check how a row's label opens and commits, and the
 * dialogs' wording, order and size.
 */
#include <gtest/gtest.h>

#include "ui/views/AllowedUserInputsDialog.h"
#include "ui/views/Row.h"

namespace
{
    /** Commits a text into a label as typing and Return would: the editor opens with the
        label's text, takes the new text and closes, committing it. */
    template <typename Label>
    void typeInto (Label& label, const juce::String& text)
    {
        label.showEditor();
        ASSERT_NE (label.getCurrentTextEditor(), nullptr);
        label.getCurrentTextEditor()->setText (text, false);
        // Passing false keeps the typed text rather than discarding it, so closing the editor
        // commits it as Return would.
        label.hideEditor (false);
    }
}

TEST (ParsableLabel, PitchAndPeriodFormsAcceptAndRefuseTheRightTexts)
{
    struct Case { const char* text; bool pitch; bool period; };
    // Each case gives the expected answer for both forms: "7\\12" passes as a pitch but not as a
    // period, while spaced forms, empty text and zero denominators fail both.
    const Case cases[] = {
        { "700c", true, true },     { "7/4", true, true },       { "7\\12", true, false },
        { "=3/2", true, true },     { "1.5", true, true },       { "2", true, true },
        { "1200c", true, true },    { "=2^(19/12)", true, true },
        { "7 / 4", false, false },  { "700 c", false, false },   { "abc", false, false },
        { "", false, false },
        // values that are no usable ratio: the strict forms refuse them
        { "3/0", false, false },    { "1/0", false, false },     { "=1/0", false, false },
        { "=0/0", false, false },   { "=(1", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (PitchLabel::accepts (c.text), c.pitch);
        EXPECT_EQ (PeriodLabel::accepts (c.text), c.period);
        // The free function must give the same answer as the pitch label for every case.
        EXPECT_EQ (PitchLabel::accepts (c.text), acceptsPitchText (c.text));
    }
}

TEST (ParsableLabel, ARefusedTextGivesWayToTheTextTheEditorOpenedWith)
{
    PitchLabel label;
    label.setEditable (true, false, false);
    label.setText ("5/4", juce::dontSendNotification);

    int changes = 0;
    bool validSeen = true;
    // Each notification records whether the label judged the committed text valid, so the last
    // commit's verdict is what the checks read.
    label.onTextChange = [&] { ++changes; validSeen = label.isTextValid; };

    typeInto (label, "3/2");
    EXPECT_EQ (label.getText(), "3/2");
    EXPECT_TRUE (validSeen);

    // Set without notification, so it adds nothing to the count and only changes the text the next
    // editor opens with.
    label.setText ("6/5", juce::dontSendNotification);   // from outside: not what the editor opened with
    typeInto (label, "7 / 4");
    EXPECT_EQ (label.getText(), "6/5");
    EXPECT_FALSE (validSeen);
    // Both commits notify, the refused one included: one for "3/2" and one for "7 / 4".
    EXPECT_EQ (changes, 2);
}

TEST (ParsableLabel, RowsOpenOnASingleClickAndCommitOnFocusLoss)
{
    PeriodRow row;
    row.setSize (180, 32);
    EXPECT_TRUE (row.label.isEditableOnSingleClick());
    EXPECT_FALSE (row.label.isEditableOnDoubleClick());
    EXPECT_FALSE (row.label.doesLossOfFocusDiscardChanges());
    // In the 180-pixel row, the label leaves 30 pixels on each side: 30 + 120 + 30.
    EXPECT_EQ (row.label.getBounds(), juce::Rectangle<int> (30, 0, 120, 32));
    EXPECT_EQ (row.label.findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
}

TEST (AllowedUserInputsDialog, ListsTheFormsInItsOwnOrderAndSizesByLines)
{
    PitchInputDialog pitchDialog;
    EXPECT_EQ (pitchDialog.titleLabel.getText(), "Invalid Input");
    EXPECT_EQ (pitchDialog.confirmButton.getButtonText(), "OK");
    EXPECT_EQ (pitchDialog.cancelButton.getButtonText(), "Cancel");
    EXPECT_EQ (pitchDialog.getWidth(), 250);
    EXPECT_EQ (pitchDialog.getHeight(), 360);
    EXPECT_EQ (pitchDialog.examplesEditor.getText(),
               "Examples of valid input:\n\nCents : 1200c\nRatio : 5/4\nEDO : 5\\12\n"
               "Expression : =2^3*(5/4)\nNumber : 2 or 2.4");
    // A heading, a blank line and five forms make seven lines.
    EXPECT_EQ (juce::StringArray::fromLines (pitchDialog.examplesEditor.getText()).size(), 7);
    EXPECT_FALSE (pitchDialog.examplesEditor.isEnabled());
    EXPECT_EQ (pitchDialog.examplesEditor.getBounds(), juce::Rectangle<int> (15, 45, 220, 270));

    PeriodInputDialog periodDialog;
    // With one form fewer than the pitch dialog, this dialog is 60 pixels lower.
    EXPECT_EQ (periodDialog.getHeight(), 300);
    EXPECT_EQ (periodDialog.examplesEditor.getText(),
               "Examples of valid input:\n\nCents : 1200c\nNumber : 2 or 2.4\nRatio : 5/4\n"
               "Expression : =2^3*(5/4)");
}
