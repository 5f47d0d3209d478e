#pragma once

#include "ui/frame/EditorTestFixture.h"
#include "ui/frame/FrameTestHelpers.h"

#include "model/IDs.h"
#include "ui/frame/PluginEditor.h"
#include "ui/views/AllowedUserInputsDialog.h"
#include "ui/views/MappingTab.h"
#include "ui/views/MappingTabKeyboard.h"
#include "ui/views/Scale.h"

namespace scaletest
{
    /** The program's editor on screen with the scale editor open, over a tuning whose pitches
        the test chooses. */
    class ScaleEditorTest : public editortest::EditorTest
    {
    protected:
        void SetUp() override
        {
            EditorTest::SetUp();
            root().scaleExpanded = true;
        }

        void TearDown() override
        {
            if (editor != nullptr)
                editor->removeFromDesktop();

            EditorTest::TearDown();
        }

        /** Replaces the current scale's pitches (without undo) and clears the undo history. */
        void setPitches (const juce::StringArray& texts, const juce::String& period = "2/1")
        {
            auto& scale = tuning().scale;
            scale.state.removeAllChildren (nullptr);
            scale.period.setValue (period, nullptr);
            tuning().mapping.state.removeAllChildren (nullptr);
            tuning().mapping.modeEnabled.setValue (false, nullptr);
            tuning().ignoreBlackKeys.setValue (false, nullptr);

            for (const auto& text : texts)
            {
                juce::ValueTree pitch (IDs::Pitch);
                pitch.setProperty (IDs::expression, text, nullptr);
                pitch.setProperty (IDs::uuid, juce::Uuid().toString(), nullptr);
                scale.state.appendChild (pitch, nullptr);
            }

            processor->undoManager.clearUndoHistory();
        }

        /** Builds the editor and shows it, so that labels can take the keyboard focus. */
        void showEditor()
        {
            createEditor();
            editor->addToDesktop (0);
            editor->setVisible (true);
            ASSERT_TRUE (frametest::pumpUntil ([this] { return editor->isShowing(); }));
        }

        TuningData& tuning() { return *root().currentTuning; }
        Scale& scale() { return main().centre.scale; }
        PitchRows& rows() { return *scale().getRows(); }
        PitchRow& row (int index) { return *rows().rows[(size_t) index]; }

        MappingTab& mappingTab()
        {
            auto* tab = dynamic_cast<MappingTab*> (main().centre.tabbedView.mappingTab->content.get());
            EXPECT_NE (tab, nullptr);
            return *tab;
        }

        std::vector<std::string> rowTexts()
        {
            std::vector<std::string> texts;

            for (auto& r : rows().rows)
                texts.push_back (r->label.getText().toStdString());

            return texts;
        }

        std::vector<int> rowNumbers()
        {
            std::vector<int> numbers;

            for (auto& r : rows().rows)
                numbers.push_back (r->number);

            return numbers;
        }

        /** The dialog shown over the window, or null. */
        Dialog* shownDialog()
        {
            auto* overlay = dynamic_cast<Dialog::Overlay*> (main().getOverlay());
            return overlay != nullptr ? overlay->dialog.get() : nullptr;
        }

        void closeDialog()
        {
            if (auto* dialog = shownDialog())
                dialog->confirmButton.triggerClick();

            ASSERT_TRUE (frametest::pumpUntil ([this] { return main().getOverlay() == nullptr; }));
        }

        /** Types into a label's open (or newly opened) editor and commits with Return. */
        void typeAndPressReturn (juce::Label& label, const juce::String& text, juce::KeyListener* keyListener = nullptr)
        {
            if (label.getCurrentTextEditor() == nullptr)
                label.showEditor();

            auto* textEditor = label.getCurrentTextEditor();
            ASSERT_NE (textEditor, nullptr);
            textEditor->setText (text, true);
            pressKey (*textEditor, juce::KeyPress (juce::KeyPress::returnKey), keyListener);
        }

        void typeIntoRow (PitchRow& r, const juce::String& text)
        {
            typeAndPressReturn (r.label, text, &r.labelKeyListener);
        }

        /** A key press as the window delivers it: the editor's key listener first, then the editor. */
        static void pressKey (juce::TextEditor& target, const juce::KeyPress& key, juce::KeyListener* keyListener)
        {
            juce::Component::SafePointer<juce::Component> safe (&target);

            if (keyListener != nullptr && keyListener->keyPressed (key, &target))
                return;

            if (safe != nullptr)
                target.keyPressed (key);

            // The editor hands Return and Escape on asynchronously.
            ASSERT_TRUE (frametest::runPostedMessages());
        }

        //==============================================================================
        // The user's own hands: keys and clicks handed to the editor's window as the window
        // system hands them over, and the display's real pointer.

        /** Keys reach a window only while it holds the focus, and a window that gets it back
            returns it to the component that had it; the window is given it back first, as the
            window system does before it delivers a key. */
        void pressKeyThroughWindow (const juce::KeyPress& key)
        {
            auto* peer = editor->getPeer();
            ASSERT_NE (peer, nullptr);

            if (! peer->isFocused())
                peer->handleFocusGain();

            peer->handleKeyPress (key);
            ASSERT_TRUE (frametest::runPostedMessages());
        }

        void typeThroughWindow (const juce::String& text)
        {
            for (auto character : text)
                pressKeyThroughWindow (juce::KeyPress ((int) character, {}, character));
        }

        void pressReturnThroughWindow() { pressKeyThroughWindow (juce::KeyPress (juce::KeyPress::returnKey)); }

        /** Moves the display's pointer over the middle of the component and waits until the
            window has reported it there. */
        void movePointerOver (juce::Component& target)
        {
            const auto centre = target.getScreenBounds().getCentre();
            juce::Desktop::setMousePosition (centre);
            ASSERT_TRUE (frametest::pumpUntil ([&target, centre]
            {
                auto source = juce::Desktop::getInstance().getMainMouseSource();
                auto* under = source.getComponentUnderMouse();
                return source.getScreenPosition().roundToInt() == centre
                    && under != nullptr && (under == &target || target.isParentOf (under));
            })) << "the pointer never reached " << target.getName();
        }

        /** A left click on the middle of the component: the pointer goes there, then the button
            goes down and up through the window. */
        void clickThroughWindow (juce::Component& target)
        {
            movePointerOver (target);
            auto* peer = editor->getPeer();
            ASSERT_NE (peer, nullptr);
            const auto centre = target.getScreenBounds().getCentre();
            frametest::clickThroughPeer (*peer, peer->globalToLocal (centre.toFloat()));
            ASSERT_TRUE (frametest::runPostedMessages());
        }

        /** The rows' texts as the scale holds them, in the order of their values. */
        std::vector<std::string> scaleTexts()
        {
            std::vector<std::string> texts;

            for (const auto& pitch : tuning().scale.getPitches (true))
                texts.push_back (pitch->expression.get().toStdString());

            return texts;
        }

        /** The row whose label is being edited, or null. */
        PitchRow* editedRow()
        {
            for (auto& r : rows().rows)
                if (r->label.isBeingEdited())
                    return r.get();

            return nullptr;
        }

        static bool showsItsCross (PitchRow& r) { return r.getDeleteButton().isVisible(); }
    };
}
