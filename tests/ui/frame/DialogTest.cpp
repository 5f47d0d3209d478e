#include <gtest/gtest.h>

#include "FrameTestHelpers.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/UIColours.h"

using frametest::near;

namespace
{
    /** Shows overlays the way the main component does: one at a time, owned by
        nobody, the newest replacing the one before. */
    class OverlayHost : public juce::Component
    {
    public:
        OverlayHost() { setSize (800, 600); }
        ~OverlayHost() override { delete overlay.get(); }

        juce::Component* showOverlay (std::unique_ptr<juce::Component> newOverlay)
        {
            delete overlay.get();
            overlay = newOverlay.get();
            addAndMakeVisible (newOverlay.get());
            newOverlay->setBounds (getLocalBounds());
            return newOverlay.release();
        }

        juce::WeakReference<juce::Component> overlay;
    };

    struct Shown
    {
        Dialog* dialog;
        juce::Component::SafePointer<Dialog::Overlay> overlay;
    };

    Shown show (OverlayHost& host, const juce::String& cancelText = "Cancel", int width = 400, int height = 200)
    {
        auto dialog = std::make_unique<Dialog> ("Save as", "Save", cancelText);
        dialog->setSize (width, height);
        auto* dialogPointer = dialog.get();
        auto* overlay = host.showOverlay (std::make_unique<Dialog::Overlay> (std::move (dialog)));
        return { dialogPointer, dynamic_cast<Dialog::Overlay*> (overlay) };
    }

    /** Whether the window holds the keyboard focus; asks the window system for it when it does not. */
    bool windowHoldsTheFocus (juce::Component& window)
    {
        auto* peer = window.getPeer();

        if (peer == nullptr)
            return false;

        if (! peer->isFocused())
            peer->grabFocus();

        return peer->isFocused();
    }

    /** Shows a dialog in a window on screen and waits until its focus request has placed the
        focus, which holds when focused() does. A focus request lands only while the window
        holds the focus. On a display shared with other test programs their windows can take
        it at any moment, also before the request runs: then the dialog is shown once more.
        False when focused() never held while the window kept the focus. */
    template <typename ShowDialog, typename Focused>
    bool showUntilFocused (juce::Component& window, ShowDialog showDialog, Focused focused)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            if (! frametest::pumpUntil ([&] { return windowHoldsTheFocus (window); }))
                return false;

            showDialog();

            if (! frametest::pumpUntil ([&] { return focused() || ! window.getPeer()->isFocused(); }))
                return false;

            if (focused())
                return true;
        }

        return false;
    }
}

TEST (Dialog, LaysOutTitleContentAndButtons)
{
    struct Case
    {
        int w, h;
        const char* cancelText;
        juce::Rectangle<int> content, cancel, confirm;
    };
    const Case cases[] = {
        { 400, 200, "Cancel", { 0, 35, 400, 125 }, { 72, 160, 125, 30 }, { 202, 160, 125, 30 } },
        { 250, 200, "",       { 0, 35, 250, 125 }, {},                    { 66, 160, 117, 30 } },
        { 100, 200, "Cancel", { 0, 35, 100, 125 }, { 5, 160, 42, 30 },    { 52, 160, 42, 30 } },
        { 300, 40,  "Cancel", { 0, 35, 300, 0 },   { 22, 20, 125, 30 },   { 152, 20, 125, 30 } },
        { 600, 75,  "Cancel", { 0, 35, 600, 0 },   { 172, 35, 125, 30 },  { 302, 35, 125, 30 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + " cancel '" + c.cancelText + "'");
        Dialog dialog ("Title", "OK", c.cancelText);
        dialog.setSize (c.w, c.h);

        EXPECT_EQ (dialog.titleLabel.getBounds(), juce::Rectangle<int> (0, 0, c.w, juce::jmin (c.h, 30)));
        EXPECT_EQ (dialog.contentArea, c.content);
        EXPECT_EQ (dialog.confirmButton.getBounds(), c.confirm);
        EXPECT_EQ (dialog.cancelButton.isVisible(), juce::String (c.cancelText).isNotEmpty());

        if (dialog.cancelButton.isVisible())
            EXPECT_EQ (dialog.cancelButton.getBounds(), c.cancel);
    }
}

TEST (Dialog, TinySizesDoNotBreakTheLayout)
{
    Dialog dialog ("Title", "OK", "Cancel");
    dialog.setSize (0, 0);
    EXPECT_EQ (dialog.contentArea, juce::Rectangle<int> ());
    EXPECT_EQ (dialog.confirmButton.getWidth(), 0);
    EXPECT_EQ (dialog.cancelButton.getWidth(), 0);
}

TEST (Dialog, ButtonsTakeNoFocusAndTheDialogIsAFocusContainer)
{
    Dialog dialog ("Title", "OK", "Cancel");
    EXPECT_FALSE (dialog.confirmButton.getWantsKeyboardFocus());
    EXPECT_FALSE (dialog.cancelButton.getWantsKeyboardFocus());
    EXPECT_TRUE (dialog.isKeyboardFocusContainer());
    EXPECT_EQ (dialog.titleLabel.getText(), "Title");
    EXPECT_EQ (dialog.titleLabel.getJustificationType(), juce::Justification::centred);
}

TEST (Dialog, PaintsBodyAndTitleStrip)
{
    Dialog dialog ("", "OK", "Cancel");
    dialog.setSize (300, 200);
    const auto image = frametest::snapshot (dialog);

    EXPECT_TRUE (near (image.getPixelAt (150, 15), UIColours::sectionHeaderBackground));
    EXPECT_TRUE (near (image.getPixelAt (150, 100), UIColours::popupBackground));
    EXPECT_GT (image.getPixelAt (2, 100).getBrightness(), UIColours::popupBackground.getBrightness() + 0.1f);
    EXPECT_EQ (image.getPixelAt (0, 100).getAlpha(), 0);
}

TEST (Dialog, EachButtonRunsItsCallbackAndThenCloses)
{
    for (bool confirm : { true, false })
    {
        SCOPED_TRACE (confirm ? "confirm" : "cancel");
        OverlayHost host;
        auto shown = show (host);

        int confirms = 0, cancels = 0;
        bool overlayAliveDuringCallback = false;
        shown.dialog->onConfirm = [&] { ++confirms; overlayAliveDuringCallback = shown.overlay != nullptr; };
        shown.dialog->onCancel = [&] { ++cancels; overlayAliveDuringCallback = shown.overlay != nullptr; };

        (confirm ? shown.dialog->confirmButton : shown.dialog->cancelButton).triggerClick();
        ASSERT_TRUE (frametest::pumpUntil ([&] { return shown.overlay == nullptr; }));

        EXPECT_EQ (confirms, confirm ? 1 : 0);
        EXPECT_EQ (cancels, confirm ? 0 : 1);
        EXPECT_TRUE (overlayAliveDuringCallback);
        EXPECT_EQ (host.overlay.get(), nullptr);
    }
}

TEST (Dialog, ButtonsWithoutCallbacksOnlyClose)
{
    OverlayHost host;
    auto shown = show (host);
    shown.dialog->confirmButton.triggerClick();
    EXPECT_TRUE (frametest::pumpUntil ([&] { return shown.overlay == nullptr; }));
}

TEST (Dialog, CallbackThatShowsAnotherOverlayDeletesNothingTwice)
{
    OverlayHost host;
    auto first = show (host);

    Shown second { nullptr, nullptr };
    first.dialog->onConfirm = [&] { second = show (host, "", 250, 120); };

    first.dialog->confirmButton.triggerClick();
    ASSERT_TRUE (frametest::pumpUntil ([&] { return first.overlay == nullptr; }));

    ASSERT_NE (second.overlay, nullptr);
    EXPECT_EQ (host.overlay.get(), second.overlay.getComponent());
    EXPECT_EQ (second.overlay->getParentComponent(), &host);
    EXPECT_EQ (host.getNumChildComponents(), 1);

    // The replacement still works as a dialog of its own.
    int confirms = 0;
    second.dialog->onConfirm = [&] { ++confirms; };
    second.dialog->confirmButton.triggerClick();
    ASSERT_TRUE (frametest::pumpUntil ([&] { return second.overlay == nullptr; }));
    EXPECT_EQ (confirms, 1);
}

TEST (Dialog, CallbackThatClosesTheOverlayAndShowsANewOneKeepsTheNewOne)
{
    OverlayHost host;
    auto first = show (host);

    // The new dialog may well be built in the memory the old one just gave back;
    // the closing button must not mistake it for its own dialog.
    Shown second { nullptr, nullptr };
    first.dialog->onCancel = [&]
    {
        delete host.overlay.get();
        second = show (host);
    };

    first.dialog->cancelButton.triggerClick();
    ASSERT_TRUE (frametest::pumpUntil ([&] { return first.overlay == nullptr && second.dialog != nullptr; }));
    ASSERT_TRUE (frametest::runPostedMessages());

    ASSERT_NE (second.overlay, nullptr);
    EXPECT_EQ (host.overlay.get(), second.overlay.getComponent());
}

TEST (Dialog, DialogOutsideAnOverlayRunsCallbacksButStays)
{
    juce::Component parent;
    auto dialog = std::make_unique<Dialog> ("About", "OK", juce::String());
    juce::Component::SafePointer<Dialog> watch (dialog.get());
    parent.addAndMakeVisible (*dialog);

    int confirms = 0;
    dialog->onConfirm = [&] { ++confirms; };
    dialog->confirmButton.triggerClick();
    ASSERT_TRUE (frametest::pumpUntil ([&] { return confirms == 1; }));
    EXPECT_NE (watch, nullptr);
}

TEST (DialogOverlay, CentresTheDialogAndDimsTheWindow)
{
    OverlayHost host;
    auto shown = show (host, "Cancel", 400, 200);
    EXPECT_EQ (shown.dialog->getBounds(), juce::Rectangle<int> (200, 200, 400, 200));

    const auto image = frametest::snapshot (*shown.overlay);
    EXPECT_TRUE (near (image.getPixelAt (10, 10), juce::Colours::black.withAlpha ((juce::uint8) 0x80)));

    // A dialog larger than the overlay still sits centred, partly outside.
    shown.overlay->setBounds (0, 0, 300, 100);
    EXPECT_EQ (shown.dialog->getBounds(), juce::Rectangle<int> (-50, -50, 400, 200));
}

TEST (DialogOverlay, PressBesideTheDialogClosesWithoutCallbacks)
{
    OverlayHost host;
    auto shown = show (host);

    int calls = 0;
    shown.dialog->onConfirm = [&] { ++calls; };
    shown.dialog->onCancel = [&] { ++calls; };

    // A press on the dialog's own surface reaches the dialog, not the overlay.
    EXPECT_EQ (shown.overlay->getComponentAt (300, 250), shown.dialog);

    shown.overlay->mouseDown (frametest::mouseEvent (*shown.overlay, { 10, 10 }));
    EXPECT_EQ (shown.overlay, nullptr);
    EXPECT_EQ (calls, 0);
}

TEST (DialogOverlay, ReturnAndEscapeClickTheButtons)
{
    struct Case { int key; bool expectConfirm; };
    const Case cases[] = { { juce::KeyPress::returnKey, true }, { juce::KeyPress::escapeKey, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        OverlayHost host;
        auto shown = show (host);

        int confirms = 0, cancels = 0;
        shown.dialog->onConfirm = [&] { ++confirms; };
        shown.dialog->onCancel = [&] { ++cancels; };

        EXPECT_TRUE (shown.overlay->keyPressed (juce::KeyPress (c.key)));
        ASSERT_TRUE (frametest::pumpUntil ([&] { return shown.overlay == nullptr; }));
        EXPECT_EQ (confirms, c.expectConfirm ? 1 : 0);
        EXPECT_EQ (cancels, c.expectConfirm ? 0 : 1);
    }
}

TEST (DialogOverlay, EscapeOnAOneButtonDialogIsConsumedAndChangesNothing)
{
    OverlayHost host;
    auto shown = show (host, "");

    int cancels = 0;
    shown.dialog->onCancel = [&] { ++cancels; };

    EXPECT_TRUE (shown.overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_NE (shown.overlay, nullptr);
    EXPECT_EQ (cancels, 0);

    EXPECT_FALSE (shown.overlay->keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (shown.overlay->keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
}

TEST (DialogOverlay, DisabledConfirmButtonIgnoresReturn)
{
    OverlayHost host;
    auto shown = show (host);
    int confirms = 0;
    shown.dialog->onConfirm = [&] { ++confirms; };
    shown.dialog->confirmButton.setEnabled (false);

    EXPECT_TRUE (shown.overlay->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (frametest::runPostedMessages());
    EXPECT_EQ (confirms, 0);
    EXPECT_NE (shown.overlay, nullptr);
}

TEST (DialogOverlay, FocusGoesToTheDialogsFirstFieldOnceShown)
{
    class NameDialog : public Dialog
    {
    public:
        NameDialog() : Dialog ("Name", "OK", "Cancel") { addAndMakeVisible (field); setSize (300, 150); }
        void resized() override { Dialog::resized(); field.setBounds (contentArea.reduced (10)); }
        juce::TextEditor field;
    };

    OverlayHost host;
    host.addToDesktop (0);
    host.setVisible (true);

    juce::TextEditor* field = nullptr;
    EXPECT_TRUE (showUntilFocused (host, [&]
    {
        auto dialog = std::make_unique<NameDialog>();
        field = &dialog->field;
        host.showOverlay (std::make_unique<Dialog::Overlay> (std::move (dialog)));
    }, [&] { return field->hasKeyboardFocus (false); }));

    host.removeFromDesktop();
}

TEST (DialogOverlay, FocusRequestForAClosedDialogDoesNothing)
{
    // On screen and holding the focus, so that a request that reached the dialog would move it.
    OverlayHost host;
    host.addToDesktop (0);
    host.setVisible (true);
    ASSERT_TRUE (frametest::pumpUntil ([&] { return windowHoldsTheFocus (host); }));
    ASSERT_TRUE (frametest::runPostedMessages());
    auto* focusedBefore = juce::Component::getCurrentlyFocusedComponent();

    // Closed before its request runs: the request must notice (a use after free otherwise,
    // which AddressSanitizer reports) and leave the focus where it was.
    juce::Component::SafePointer<juce::Component> overlay (host.showOverlay (std::make_unique<Dialog::Overlay> (std::make_unique<Dialog> ("T", "OK", ""))));
    ASSERT_NE (overlay, nullptr);
    delete overlay.getComponent();
    ASSERT_TRUE (frametest::runPostedMessages()) << "the request has run";

    EXPECT_EQ (host.getNumChildComponents(), 0);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focusedBefore);
    host.removeFromDesktop();
}

namespace
{
    /** An overlay host in a window of its own, so keys and presses travel the way the
        window system delivers them: keys to the focused component and up through its
        parents, presses to the front-most component under the mouse. */
    struct OnScreenHost
    {
        OnScreenHost()
        {
            host.addToDesktop (0);
            host.setVisible (true);
        }

        ~OnScreenHost() { host.removeFromDesktop(); }

        /** Shows a dialog and waits until its overlay holds the focus (the dialog has
            nothing focusable, so its focus request lands on the overlay). */
        Shown showFocused (const juce::String& cancelText = "Cancel")
        {
            Shown shown { nullptr, nullptr };
            EXPECT_TRUE (showUntilFocused (host, [&] { shown = show (host, cancelText); },
                                           [&] { return shown.overlay != nullptr && shown.overlay->hasKeyboardFocus (true); }));
            return shown;
        }

        /** Keys reach a window only while it holds the focus, and a window that gets it back
            returns it to the component that had it. On a display shared with other test
            programs their windows can take the focus at any moment, so the window is given it
            back first, as the window system does before it delivers a key. */
        void pressKey (int keyCode)
        {
            auto* peer = host.getPeer();

            if (! host.hasKeyboardFocus (true))
                peer->handleFocusGain();

            peer->handleKeyPress (juce::KeyPress (keyCode));
        }

        void click (juce::Point<float> at)
        {
            frametest::clickThroughPeer (*host.getPeer(), at);
            EXPECT_TRUE (frametest::runPostedMessages());
        }

        OverlayHost host;
    };
}

TEST (DialogOverlay, KeysAndPressesDeliveredByTheWindowReachTheOverlay)
{
    // Return confirms, Escape cancels, each closing the overlay afterwards.
    struct Case { int key; int confirms, cancels; };
    const Case cases[] = { { juce::KeyPress::returnKey, 1, 0 }, { juce::KeyPress::escapeKey, 0, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        OnScreenHost screen;
        auto shown = screen.showFocused();
        int confirms = 0, cancels = 0;
        shown.dialog->onConfirm = [&] { ++confirms; };
        shown.dialog->onCancel = [&] { ++cancels; };

        screen.pressKey ('x');   // other keys travel on and change nothing
        ASSERT_TRUE (frametest::runPostedMessages());
        EXPECT_NE (shown.overlay, nullptr);

        screen.pressKey (c.key);
        ASSERT_TRUE (frametest::pumpUntil ([&] { return shown.overlay == nullptr; }));
        EXPECT_EQ (confirms, c.confirms);
        EXPECT_EQ (cancels, c.cancels);
        EXPECT_EQ (screen.host.getNumChildComponents(), 0);
    }

    // Presses: on the dialog's own surface nothing happens; on its buttons their action
    // runs; beside the dialog the overlay closes without a callback.
    {
        OnScreenHost screen;
        auto shown = screen.showFocused();
        int calls = 0;
        shown.dialog->onConfirm = [&] { ++calls; };
        shown.dialog->onCancel = [&] { ++calls; };

        screen.click ({ 400.0f, 260.0f });   // the dialog (200, 200, 400, 200), between title and buttons
        EXPECT_NE (shown.overlay, nullptr);

        screen.click ({ 20.0f, 20.0f });     // the dimmed area
        EXPECT_EQ (shown.overlay, nullptr);
        EXPECT_EQ (calls, 0);
    }

    {
        OnScreenHost screen;
        auto shown = screen.showFocused();
        int confirms = 0;
        shown.dialog->onConfirm = [&] { ++confirms; };
        const auto confirmCentre = shown.dialog->confirmButton.getScreenBounds().getCentre()
                                 - screen.host.getScreenPosition();
        screen.click (confirmCentre.toFloat());
        EXPECT_EQ (shown.overlay, nullptr);
        EXPECT_EQ (confirms, 1);
    }
}
