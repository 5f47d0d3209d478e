#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The base of the program's modal dialogs: a title strip, a confirm button, an
    optional cancel button and a free content area for subclasses.

    To show one: build it (usually a subclass), set its size, onConfirm and
    onCancel, and pass a new Dialog::Overlay owning it to the main component's
    showOverlay. A button runs its callback and then closes the overlay (and with
    it the dialog). A callback may itself show another overlay, which closes this
    one at once; the button then has nothing left to close.

    Subclasses place their controls inside contentArea and call Dialog::resized()
    first in their own resized(). Message thread only.
*/
class Dialog : public juce::Component
{
public:
    /**
        Shows one dialog modally over the window: dims what lies behind, keeps the
        dialog centred, closes on a press beside the dialog (without running a
        callback) and turns Return and Escape into clicks of the dialog's confirm
        and cancel buttons.

        An overlay deletes itself when it closes, so it must be created with new
        and handed over (to PluginEditor::showOverlay); nobody else owns it.
    */
    class Overlay : public juce::Component
    {
    public:
        explicit Overlay (std::unique_ptr<Dialog> dialogToShow);

        void paint (juce::Graphics&) override;
        void resized() override;
        void mouseDown (const juce::MouseEvent&) override;
        bool keyPressed (const juce::KeyPress&) override;

        std::unique_ptr<Dialog> dialog;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Overlay)
    };

    /** An empty cancelText gives a dialog with only the confirm button. */
    Dialog (const juce::String& title, const juce::String& confirmText, const juce::String& cancelText);

    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void()> onConfirm;
    std::function<void()> onCancel;
    juce::Label titleLabel;
    juce::Rectangle<int> contentArea;
    juce::TextButton confirmButton;
    juce::TextButton cancelButton;

private:
    void runActionAndClose (std::function<void()> callback);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dialog)
};
