/*
 * Builds the dialog's three labelled fields, keeps OK and the short-title placeholder in step with
 * the title, and lays the rows out inside the Dialog base's content area. getValues fills an empty
 * short title from the title, which matches what the placeholder showed.
 */
#include "ui/views/MetaDataDialog.h"

#include "ui/views/TextFieldLayout.h"

namespace
{
    void prepareField (juce::TextEditor& field)
    {
        field.setSelectAllWhenFocused (true);
        // Return and Escape go on to the overlay, which confirms or cancels.
        field.setEscapeAndReturnKeysConsumed (false);
    }
}

MetaDataDialog::MetaDataDialog (const Values& values, const juce::String& title)
    : Dialog (title, "OK", "Cancel")
{
    for (auto* label : { &titleLabel, &shortTitleLabel, &descriptionLabel })
    {
        addAndMakeVisible (*label);
        label->setJustificationType (juce::Justification::centredRight);
    }

    for (auto* field : { &titleEditor, &shortTitleEditor, &descriptionEditor })
    {
        addAndMakeVisible (*field);
        prepareField (*field);
    }

    titleEditor.setText (values.title, false);
    titleEditor.onTextChange = [this] { titleChanged(); };
    // setText above ran with no notification, so OK and the placeholder are set up here by calling
    // the handler directly.
    titleChanged();

    shortTitleEditor.setInputRestrictions (shortTitleLength);
    shortTitleEditor.setText (values.shortTitle, false);

    descriptionEditor.setMultiLine (true, true);
    descriptionEditor.setText (values.description, false);

    setSize (400, 215);
}

juce::String MetaDataDialog::makeShortTitle (const juce::String& title)
{
    // juce::String counts characters, so a multi-byte character is kept whole or left out.
    return title.substring (0, shortTitleLength);
}

MetaDataDialog::Values MetaDataDialog::getValues() const
{
    const auto shortTitle = shortTitleEditor.getText();
    return { titleEditor.getText(),
             shortTitle.isNotEmpty() ? shortTitle : makeShortTitle (titleEditor.getText()),
             descriptionEditor.getText() };
}

void MetaDataDialog::titleChanged()
{
    const auto title = titleEditor.getText();
    confirmButton.setEnabled (title.isNotEmpty());
    shortTitleEditor.setTextToShowWhenEmpty (makeShortTitle (title), juce::Colours::grey);

    // Only an empty field is showing the placeholder, so only then is it repainted to show the new
    // one.
    if (shortTitleEditor.isEmpty())
        shortTitleEditor.repaint();
}

void MetaDataDialog::resized()
{
    Dialog::resized();

    const int x = contentArea.getX(), y = contentArea.getY(), w = contentArea.getWidth(), h = contentArea.getHeight();
    // f is the width inside a 5-pixel margin on each side; labels take half of it, fields the
    // rest. For w = 301, f = 291, c = 145, field 146.
    const int f = juce::jmax (0, w - 10);
    const int c = f / 2;

    int top = y, remaining = h;

    auto placeRow = [&] (juce::Label& label, juce::Component& field, int height)
    {
        label.setBounds (x + 5, top, c, height);
        field.setBounds (x + 5 + c, top, f - c, height);
    };

    // Each row's height is clipped to what is left, so a short content area shrinks the rows
    // rather than overflowing.
    const int titleHeight = juce::jmin (remaining, 30);
    placeRow (titleLabel, titleEditor, titleHeight);
    top += titleHeight;
    remaining -= titleHeight;

    const int shortHeight = juce::jmin (remaining, 30);
    placeRow (shortTitleLabel, shortTitleEditor, shortHeight);
    top += shortHeight + 5;
    remaining = juce::jmax (0, remaining - shortHeight - 5);

    // The description takes up to 90 pixels less a 10-pixel gap: with 150 left it gets 80, and
    // never less than zero.
    placeRow (descriptionLabel, descriptionEditor, juce::jmax (0, juce::jmin (remaining, 90) - 10));

    for (auto* field : { &titleEditor, &shortTitleEditor })
        TextFieldLayout::centreTextVertically (*field);
}
