/*
 * Tests TextSlider, a text field that shows and edits the value of a juce::Slider it owns. A
 * vertical drag changes the value, and a single click opens a text editor. While that editor is
 * open, the slider sits in a pop-up under the text, inside the host editor when there is one. The
 * fixture puts a host editor on the desktop with the text slider at (100, 50, 60, 20), set to
 * 0..127 in steps of 1 at 60. Helpers fake a press and a drag, open the editor, and end an edit
 * with a key press, then wait until the editor is gone and posted messages have run, so each check
 * sees the finished edit.
 */
#include <gtest/gtest.h>

#include "FrameTestHelpers.h"
#include "ui/frame/TextSlider.h"

namespace
{
    /** A root-note style text slider (0..127, step 1, at 60) inside a top-level editor. */
    class TextSliderTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // On screen, so the open text editor really holds the keyboard focus:
            // a label whose editor has no focus takes every edit as finished.
            editor.addToDesktop (0);
            editor.setVisible (true);
            editor.addAndMakeVisible (textSlider);
            textSlider.setBounds (100, 50, 60, 20);
            textSlider.slider.setRange (0.0, 127.0, 1.0);
            textSlider.slider.setValue (60.0, juce::dontSendNotification);
            // The value was set without a notification, so the shown text is refreshed here; the
            // tests compare against "60" from the start.
            textSlider.updateText();
        }

        void TearDown() override
        {
            // Closes any editor a test left open, discarding its text, and delivers what that
            // posts before the component leaves the desktop.
            textSlider.hideEditor (true);
            EXPECT_TRUE (frametest::runPostedMessages());
            editor.removeFromDesktop();
        }

        // The event's current position is toY and its press position is fromY, both at x 30, so
        // drag (10, -40) is a move of 50 pixels upward from where press() put the mouse down.
        void drag (int fromY, int toY)
        {
            textSlider.mouseDrag (frametest::mouseEvent (textSlider, { 30, toY }, { 30, fromY }, true));
        }

        // Presses at y 10 by default, the fromY that every drag here uses.
        void press (int y = 10)
        {
            textSlider.mouseDown (frametest::mouseEvent (textSlider, { 30, y }));
        }

        juce::TextEditor& openEditor()
        {
            textSlider.showEditor();
            auto* textEditor = textSlider.getCurrentTextEditor();
            // EXPECT rather than ASSERT, because gtest's fatal assertions return from the
            // function, which only a void function allows.
            EXPECT_NE (textEditor, nullptr);
            return *textEditor;
        }

        /** Ends editing with a key, as the user would, and waits until the editor is gone. */
        void finishWith (juce::TextEditor& textEditor, int keyCode)
        {
            textEditor.keyPressed (juce::KeyPress (keyCode));
            // Ending the edit need not be complete when keyPressed returns, so this waits for the
            // editor to go; the posted messages then bring value and text to their final state.
            ASSERT_TRUE (frametest::pumpUntil ([this] { return textSlider.getCurrentTextEditor() == nullptr; }));
            ASSERT_TRUE (frametest::runPostedMessages()) << "what the finished edit posted has been delivered";
        }

        void type (const juce::String& text, int keyCode = juce::KeyPress::returnKey)
        {
            auto& textEditor = openEditor();
            // true sends the change message, as typing would, before Return or the given key ends
            // the edit.
            textEditor.setText (text, true);
            finishWith (textEditor, keyCode);
        }

        // Declared in this order so the processor outlives the host editor built over it, and the
        // text slider, destroyed first, leaves its parent before the parent goes.
        frametest::SilentProcessor processor;
        frametest::HostEditor editor { processor };
        TextSlider textSlider;
    };
}

TEST (TextSliderAlone, ShowsTheSliderValueFromTheStart)
{
    TextSlider textSlider;
    // With no setValue or updateText yet, the text already matches the slider's own text for its
    // value.
    EXPECT_EQ (textSlider.getText(), textSlider.slider.getTextFromValue (textSlider.slider.getValue()));
    EXPECT_TRUE (textSlider.isEditableOnSingleClick());
    EXPECT_FALSE (textSlider.isEditableOnDoubleClick());
    EXPECT_FALSE (textSlider.doesLossOfFocusDiscardChanges());
    // The slider is hidden or has no parent until an editor opens; it is never shown on its own.
    EXPECT_FALSE (textSlider.slider.isVisible() && textSlider.slider.getParentComponent() != nullptr);
}

TEST_F (TextSliderTest, DraggingUpRaisesTheValueByTheSensitivity)
{
    press();
    // 50 pixels up raise 60 to 85, which is 0.5 per pixel. The text may follow only once messages
    // have run, hence the wait below.
    drag (10, -40);
    EXPECT_DOUBLE_EQ (textSlider.slider.getValue(), 85.0);
    ASSERT_TRUE (frametest::pumpUntil ([this] { return textSlider.getText() == "85"; }));
}

TEST_F (TextSliderTest, DragBeyondTheEndStopsThereAndComesBackFromTheStartValue)
{
    press();
    // 1000 pixels up would reach 60 + 500 = 560 and stop at 127. The next drag, again from y 10,
    // is measured from 60, the value at the press, so it gives 85, not 127 + 25. A move of 990
    // pixels down stops at 0.
    drag (10, -990);
    EXPECT_DOUBLE_EQ (textSlider.slider.getValue(), 127.0);
    drag (10, -40);
    EXPECT_DOUBLE_EQ (textSlider.slider.getValue(), 85.0);
    drag (10, 1000);
    EXPECT_DOUBLE_EQ (textSlider.slider.getValue(), 0.0);
}

TEST_F (TextSliderTest, SnapFunctionDecidesDraggedAndTypedValues)
{
    std::vector<juce::Slider::DragMode> modes;
    // Records each drag mode it is called with and rounds to an even number, 2 * round (value /
    // 2).
    textSlider.slider.snapFunction = [&] (double value, juce::Slider::DragMode mode)
    {
        modes.push_back (mode);
        return 2.0 * std::round (value / 2.0);   // even notes only
    };

    press();
    drag (10, -40);   // 85.4 before snapping
    EXPECT_DOUBLE_EQ (textSlider.slider.getValue(), 86.0);
    ASSERT_TRUE (frametest::pumpUntil ([this] { return textSlider.getText() == "86"; }));

    // Typed 61 snaps to 2 * round (30.5) = 62, since std::round takes halves away from zero.
    type ("61");
    EXPECT_DOUBLE_EQ (textSlider.slider.getValue(), 62.0);

    // The text slider calls the function with notDragging both for its own drag and for the typed
    // text.
    ASSERT_FALSE (modes.empty());
    for (auto mode : modes)
        EXPECT_EQ (mode, juce::Slider::notDragging);

    // The hidden slider applies it to its own drags too.
    EXPECT_DOUBLE_EQ (textSlider.slider.snapValue (33.0, juce::Slider::absoluteDrag), 34.0);
}

TEST_F (TextSliderTest, TypingANumberSetsIt)
{
    type ("100");
    EXPECT_DOUBLE_EQ (textSlider.slider.getValue(), 100.0);
    EXPECT_EQ (textSlider.getText(), "100");
}

TEST_F (TextSliderTest, TypedValuesLandOnTheRangeAndTheTextShowsThem)
{
    struct Case { const char* typed; double value; const char* shown; };
    const Case cases[] = { { "500", 127.0, "127" }, { "-3", 0.0, "0" }, { "  42.4", 42.0, "42" }, { "+7", 7.0, "7" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Each case starts from the same value, whatever the case before it left.
        textSlider.slider.setValue (127.0, juce::dontSendNotification);
        type (c.typed);
        // Out-of-range numbers are clamped, 500 to 127 and -3 to 0. Leading blanks and a plus sign
        // are read, and 42.4 lands on the step of 1 as 42.
        EXPECT_DOUBLE_EQ (textSlider.slider.getValue(), c.value);
        EXPECT_EQ (textSlider.getText(), c.shown);
    }
}

TEST_F (TextSliderTest, TextWithoutANumberKeepsTheOldValue)
{
    // None of these begins with a number: letters before a digit, a sign alone, or a sign followed
    // by a blank. The value stays 60 and the text is put back to "60".
    for (const char* typed : { "abc", "", "   ", "-", "C sharp", "abc1", "x 5", "- 7" })
    {
        SCOPED_TRACE (typed);
        type (typed);
        EXPECT_DOUBLE_EQ (textSlider.slider.getValue(), 60.0);
        EXPECT_EQ (textSlider.getText(), "60");
    }
}

TEST_F (TextSliderTest, TextBeginningWithANumberReadsThatNumber)
{
    // With a suffix set, text that starts with a number reads that number and ignores whatever
    // follows, suffix or not.
    textSlider.slider.setTextValueSuffix (" Hz");
    struct Case { const char* typed; double value; };
    const Case cases[] = { { "5 Hz", 5.0 }, { "12abc", 12.0 }, { "  +9", 9.0 }, { "33 Hz", 33.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Each case starts again from 60.
        textSlider.slider.setValue (60.0, juce::dontSendNotification);
        type (c.typed);
        EXPECT_DOUBLE_EQ (textSlider.slider.getValue(), c.value);
    }
}

TEST_F (TextSliderTest, OwnerTextConversionStillReadsNames)
{
    // Note names carry their octave number, so they are read by the owner's conversion.
    textSlider.slider.textFromValueFunction = [] (double v) { return v == 60.0 ? juce::String ("C3") : juce::String ((int) v); };
    // Reads "c3" in any case as 60, and any other text as the number it starts with.
    textSlider.slider.valueFromTextFunction = [] (const juce::String& t) { return t.equalsIgnoreCase ("c3") ? 60.0 : t.getDoubleValue(); };
    textSlider.slider.setValue (10.0, juce::dontSendNotification);

    // Typing the lower-case name gives 60, and the shown text comes from textFromValueFunction as
    // "C3".
    type ("c3");
    EXPECT_DOUBLE_EQ (textSlider.slider.getValue(), 60.0);
    EXPECT_EQ (textSlider.getText(), "C3");
}

TEST_F (TextSliderTest, EscapeRestoresTheValueShownWhenEditingBegan)
{
    auto& textEditor = openEditor();

    // Moving the pop-up's slider writes its value into the editor at once.
    textSlider.slider.setValue (100.0, juce::sendNotificationSync);
    EXPECT_EQ (textEditor.getText(), "100");

    finishWith (textEditor, juce::KeyPress::escapeKey);
    // Escape brings back 60, the value when the editor opened, not the 100 the slider wrote
    // meanwhile.
    EXPECT_DOUBLE_EQ (textSlider.slider.getValue(), 60.0);
    EXPECT_EQ (textSlider.getText(), "60");
}

TEST_F (TextSliderTest, ReturnTakesWhatThePopupSliderWrote)
{
    auto& textEditor = openEditor();
    textSlider.slider.setValue (100.0, juce::sendNotificationSync);
    // Return, unlike Escape, keeps the 100 that the slider wrote into the editor.
    finishWith (textEditor, juce::KeyPress::returnKey);
    EXPECT_DOUBLE_EQ (textSlider.slider.getValue(), 100.0);
}

TEST_F (TextSliderTest, ClickingElsewhereEndsEditingAndKeepsTheText)
{
    auto& textEditor = openEditor();
    textEditor.setText ("12", true);
    // A click outside a modal component reaches it as inputAttemptWhenModal, called here through
    // the juce::Component base. Losing focus keeps changes, so the typed 12 is taken.
    static_cast<juce::Component&> (textSlider).inputAttemptWhenModal();
    ASSERT_TRUE (frametest::pumpUntil ([this] { return textSlider.getCurrentTextEditor() == nullptr; }));
    EXPECT_DOUBLE_EQ (textSlider.slider.getValue(), 12.0);
}

TEST_F (TextSliderTest, PopupLivesInTheEditorUnderTheTextWhileEditing)
{
    // The pop-up exists only while editing.
    EXPECT_EQ (textSlider.popup, nullptr);
    openEditor();

    ASSERT_NE (textSlider.popup, nullptr);
    EXPECT_EQ (textSlider.popup->getParentComponent(), &editor);
    // Centred under the text with a 5 pixel gap and 200 by 30 in size: x = 100 + 60 / 2 - 200 / 2
    // = 30, y = 50 + 20 + 5 = 75.
    EXPECT_EQ (textSlider.popup->getBounds(), juce::Rectangle<int> (30, 75, 200, 30));
    EXPECT_EQ (textSlider.slider.getParentComponent(), textSlider.popup.get());
    EXPECT_EQ (textSlider.slider.getBounds(), juce::Rectangle<int> (0, 0, 200, 30));
    EXPECT_EQ (textSlider.getCurrentTextEditor()->getBounds(), textSlider.getLocalBounds());

    textSlider.setTopLeftPosition (200, 100);
    // Moving the text moves the pop-up with it: x = 200 + 30 - 100 = 130, y = 100 + 20 + 5 = 125.
    EXPECT_EQ (textSlider.popup->getBounds(), juce::Rectangle<int> (130, 125, 200, 30));

    textSlider.setSize (100, 30);
    // A new size centres it again: x = 200 + 50 - 100 = 150, y = 100 + 30 + 5 = 135.
    EXPECT_EQ (textSlider.popup->getBounds(), juce::Rectangle<int> (150, 135, 200, 30));

    finishWith (*textSlider.getCurrentTextEditor(), juce::KeyPress::escapeKey);
    EXPECT_EQ (textSlider.popup, nullptr);
    // Once editing ends the pop-up is gone, and the slider is no longer a child of the host
    // editor.
    EXPECT_EQ (editor.getIndexOfChildComponent (&textSlider.slider), -1);
}

TEST_F (TextSliderTest, OnlyThePopupReceivesEventsWhileEditing)
{
    // Before editing, the slider may not take modal events. While editing, the pop-up and the
    // slider inside it may, and the host editor and a null component may not.
    EXPECT_FALSE (textSlider.canModalEventBeSentToComponent (&textSlider.slider));
    openEditor();
    EXPECT_TRUE (textSlider.canModalEventBeSentToComponent (textSlider.popup.get()));
    EXPECT_TRUE (textSlider.canModalEventBeSentToComponent (&textSlider.slider));
    EXPECT_FALSE (textSlider.canModalEventBeSentToComponent (&editor));
    EXPECT_FALSE (textSlider.canModalEventBeSentToComponent (nullptr));
}

TEST (TextSliderAlone, WorksWithoutAnEditorToHostThePopup)
{
    // A plain component as parent, with no host editor: the pop-up is made without a parent, and
    // editing still works.
    juce::Component parent;
    parent.setSize (200, 100);
    parent.addToDesktop (0);
    parent.setVisible (true);
    TextSlider textSlider;
    parent.addAndMakeVisible (textSlider);
    textSlider.setBounds (0, 0, 60, 20);
    textSlider.slider.setRange (0.0, 10.0, 1.0);

    textSlider.showEditor();
    auto* textEditor = textSlider.getCurrentTextEditor();
    ASSERT_NE (textEditor, nullptr);
    EXPECT_EQ (textSlider.popup->getParentComponent(), nullptr);

    textEditor->setText ("7", true);
    textEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Captures by reference because textSlider is a local here, not a fixture member.
    ASSERT_TRUE (frametest::pumpUntil ([&] { return textSlider.getCurrentTextEditor() == nullptr; }));
    EXPECT_DOUBLE_EQ (textSlider.slider.getValue(), 7.0);
    parent.removeFromDesktop();
}
