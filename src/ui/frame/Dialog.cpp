#include "ui/frame/Dialog.h"

#include "ui/frame/UIColours.h"

Dialog::Dialog (const juce::String& title, const juce::String& confirmText, const juce::String& cancelText)
    : titleLabel ({}, title)
{
    addAndMakeVisible (titleLabel);
    titleLabel.setJustificationType (juce::Justification::centred);

    addAndMakeVisible (confirmButton);
    confirmButton.setButtonText (confirmText);
    confirmButton.setWantsKeyboardFocus (false);
    confirmButton.onClick = [this] { runActionAndClose (onConfirm); };

    // Without a cancel text the cancel button stays hidden and inert, so Escape
    // (which clicks it) leaves a one-button dialog open.
    if (cancelText.isNotEmpty())
    {
        addAndMakeVisible (cancelButton);
        cancelButton.setButtonText (cancelText);
        cancelButton.setWantsKeyboardFocus (false);
        cancelButton.onClick = [this] { runActionAndClose (onCancel); };
    }

    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
}

void Dialog::runActionAndClose (std::function<void()> callback)
{
    // The callback is a copy, so it survives if running it deletes this dialog:
    // showing another overlay from a callback closes this one before we return.
    juce::Component::SafePointer<Dialog> self (this);

    if (callback != nullptr)
        callback();

    if (self == nullptr)
        return;

    if (auto* overlay = dynamic_cast<Overlay*> (getParentComponent()))
        delete overlay;   // deletes this dialog too; nothing of it is touched afterwards
}

void Dialog::resized()
{
    const int w = getWidth(), h = getHeight();

    const int titleHeight = juce::jmin (h, 30);
    titleLabel.setBounds (0, 0, w, titleHeight);

    const int gap = juce::jmin (h - titleHeight, 5);
    const int margin = juce::jmin (h - titleHeight - gap, 10);
    const int rest = h - titleHeight - gap - margin;
    const int rowHeight = juce::jmin (rest, 30);
    const int contentHeight = rest - rowHeight;
    contentArea = { 0, titleHeight + gap, w, contentHeight };

    const int buttonWidth = juce::jmin ((int) ((double) ((float) w * 0.5f) - 7.5), 125);
    const int rowWidth = 2 * buttonWidth + 5;
    const int rowX = (w - rowWidth) / 2;
    const int y = titleHeight + gap + contentHeight - (30 - rowHeight) / 2;

    const bool confirmShown = confirmButton.isVisible(), cancelShown = cancelButton.isVisible();

    if (confirmShown && cancelShown)
    {
        cancelButton.setBounds (rowX, y, juce::jmax (buttonWidth, 0), 30);
        confirmButton.setBounds (rowX + buttonWidth + 5, y, juce::jmax (buttonWidth, 0), 30);
    }
    else if (confirmShown || cancelShown)
    {
        const int width = juce::jmax (buttonWidth, 0);
        auto& button = confirmShown ? confirmButton : cancelButton;
        button.setBounds (rowX + rowWidth / 2 - width / 2, y, width, 30);
    }
}

void Dialog::paint (juce::Graphics& g)
{
    const auto width = (float) juce::jmax (getWidth() - 4, 0);
    const juce::Rectangle<float> area (2.0f, 2.0f, width, (float) juce::jmax (getHeight() - 4, 0));

    g.setColour (UIColours::popupBackground);
    g.fillRoundedRectangle (area, 5.0f);

    juce::Path titleStrip;
    titleStrip.addRoundedRectangle (2.0f, 2.0f, width, (float) titleLabel.getBottom(), 5.0f, 5.0f,
                                    true, true, false, false);
    g.setColour (UIColours::sectionHeaderBackground);
    g.fillPath (titleStrip);

    g.setColour (UIColours::dialogBorder);
    g.drawRoundedRectangle (area, 5.0f, 1.0f);
}

//==============================================================================
Dialog::Overlay::Overlay (std::unique_ptr<Dialog> dialogToShow)
    : dialog (std::move (dialogToShow))
{
    // The overlay takes the focus when the dialog has nothing focusable, so that
    // Return and Escape still reach keyPressed.
    setWantsKeyboardFocus (true);

    if (dialog == nullptr)
        return;

    addAndMakeVisible (*dialog);

    juce::MessageManager::callAsync ([safeDialog = juce::Component::SafePointer<Dialog> (dialog.get())]
    {
        if (safeDialog != nullptr && safeDialog->isShowing())
            safeDialog->grabKeyboardFocus();
    });
}

void Dialog::Overlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
}

void Dialog::Overlay::resized()
{
    if (dialog != nullptr)
        dialog->setTopLeftPosition ((getWidth() - dialog->getWidth()) / 2, (getHeight() - dialog->getHeight()) / 2);
}

void Dialog::Overlay::mouseDown (const juce::MouseEvent&)
{
    // Only presses beside the dialog reach the overlay itself: they close it
    // without running either callback.
    delete this;
}

bool Dialog::Overlay::keyPressed (const juce::KeyPress& key)
{
    if (dialog == nullptr)
        return false;

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        dialog->confirmButton.triggerClick();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        dialog->cancelButton.triggerClick();
        return true;
    }

    return false;
}
