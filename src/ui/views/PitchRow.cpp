#include "ui/views/PitchRow.h"

#include <utility>

#include "ui/frame/UIColours.h"
#include "ui/views/AllowedUserInputsDialog.h"

namespace
{
    /** The label of the row above or below in the list's focus order (which follows the rows
        from top to bottom), or null at either end. */
    juce::Component* neighbourOf (juce::Label& label, bool below)
    {
        juce::KeyboardFocusTraverser traverser;
        return below ? traverser.getNextComponent (&label) : traverser.getPreviousComponent (&label);
    }
}

bool PitchRow::LabelKeyListener::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    auto* label = originatingComponent != nullptr
                      ? dynamic_cast<juce::Label*> (originatingComponent->getParentComponent())
                      : nullptr;

    if (label == nullptr)
        return false;

    const bool isReturn = key == juce::KeyPress::returnKey;
    const bool isArrow = key == juce::KeyPress::upKey || key == juce::KeyPress::downKey;

    if (! isReturn && ! isArrow)
        return false;

    // The next row is the one below when the key is pressed, before the commit re-sorts the
    // edited row. JUCE's own traversal would go round from the last row to the first (and from
    // the first to the last), where the text typed next would silently replace a pitch the user
    // never chose; at either end the editor stays where it is instead.
    const bool below = key != juce::KeyPress::upKey;

    if (neighbourOf (*label, below) != nullptr)
        label->moveKeyboardFocusToSibling (below);

    // Return goes on to the editor, which commits and closes (leaving the focus on the label);
    // an arrow with no row to go to changes nothing.
    return isArrow;
}

//==============================================================================
PitchRow::PitchRow (ScaleData& scale, std::shared_ptr<PitchData> pitchToShow)
    : Row (ColoursFromLook {}),
      scaleData (scale),
      pitch (std::move (pitchToShow))
{
    label.onTextChange = [this] { textChanged(); };
    label.onEditorShow = [this]
    {
        if (auto* editor = label.getCurrentTextEditor())
            editor->addKeyListener (&labelKeyListener);

        updateDeleteButton();

        if (onEditingChanged != nullptr)
            onEditingChanged();
    };
    label.onEditorHide = [this] { editorHidden(); };

    label.addMouseListener (this, true);
    label.setFont (fonts->light16c);

    updateLabel();
    updateColour();
}

PitchRow::~PitchRow()
{
    label.removeMouseListener (this);
}

void PitchRow::showPitch (std::shared_ptr<PitchData> pitchToShow)
{
    pitch = std::move (pitchToShow);
    isBeingRemoved = false;

    if (std::exchange (isPlaying, false))
        repaint();

    updateLabel();
}

void PitchRow::updateLabel()
{
    // Setting a label's text closes its editor even when the text stays the same, which would
    // close the editor the user just moved to whenever another row commits.
    const auto text = pitch->expression.get();

    if (label.getText() != text)
        label.setText (text, juce::dontSendNotification);
}

void PitchRow::updateColour()
{
    updateColour (getPeriodFromMathString (scaleData.period.get()));
}

void PitchRow::updateColour (double periodRatio)
{
    if (label.getText().trim().isEmpty())
    {
        tabColour.reset();
    }
    else
    {
        auto hue = periodRatio > 1.0 ? std::log (pitch->getValue()) / std::log (periodRatio) : 0.0;

        if (! std::isfinite (hue))
            hue = 0.0;

        tabColour = juce::Colour ((float) hue, 0.25f, 0.9f, (juce::uint8) 255);
    }

    repaint();
}

//==============================================================================
void PitchRow::textChanged()
{
    if (isBeingRemoved)
        return;

    const auto text = label.getText();

    if (label.isTextValid && acceptsPitchText (text))
    {
        pitch->expression = text;
        updateColour();
        return;
    }

    // The label has already put back the text it had before the edit.
    showDialogFor (*this, std::make_unique<PitchInputDialog>());
}

void PitchRow::editorHidden()
{
    updateDeleteButton();

    if (onEditingChanged != nullptr)
        onEditingChanged();

    if (label.getText().trim().isNotEmpty())
    {
        // JUCE's text editor gives the focus away as it is deleted, which after a Return on the
        // last row would leave it nowhere: the label keeps it instead, so the focus stays in the
        // list and what is typed next opens no row. An editor closing because the focus went
        // elsewhere (or the window lost it) no longer holds it and leaves it where it went.
        if (label.hasKeyboardFocus (true))
            label.grabKeyboardFocus();

        return;
    }

    if (scaleData.state.getNumChildren() >= 2)
        label.moveKeyboardFocusToSibling (true);

    isBeingRemoved = true;
    auto keptPitch = pitch;   // the list deletes this row while the pitch is removed
    keptPitch->removeFromScale();
}

void PitchRow::deleteClicked()
{
    // Set first, so an editor that closes on losing the focus writes nothing and shows no dialog.
    isBeingRemoved = true;
    moveKeyboardFocusToSibling (false);

    auto keptPitch = pitch;
    keptPitch->removeFromScale();
}

DeleteButton& PitchRow::getDeleteButton()
{
    // Made when first needed: a scale of thousands of pitches is shown with as many rows, and
    // the pointer only ever visits a few of them.
    if (deleteButton == nullptr)
    {
        deleteButton = std::make_unique<DeleteButton>();
        addChildComponent (*deleteButton);
        deleteButton->onClick = [this] { deleteClicked(); };
        deleteButton->onStateChange = [this] { updateDeleteButton(); };
        placeDeleteButton();
    }

    return *deleteButton;
}

void PitchRow::updateDeleteButton()
{
    const bool shown = isMouseOver (true) && ! label.isBeingEdited();

    if (shown || deleteButton != nullptr)
        getDeleteButton().setVisible (shown);
}

//==============================================================================
void PitchRow::mouseEnter (const juce::MouseEvent&) { updateDeleteButton(); }
void PitchRow::mouseExit (const juce::MouseEvent&)  { updateDeleteButton(); }

void PitchRow::moved()
{
    // A row sorted away from under the pointer gets no exit when what lay under the pointer was
    // its label's editor, deleted by the commit that moved it: the row looks again itself.
    updateDeleteButton();
}

void PitchRow::mouseDrag (const juce::MouseEvent&)
{
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        container->startDragging (juce::var (juce::String()), this, juce::ScaledImage(), false);
}

void PitchRow::paint (juce::Graphics& g)
{
    Row::paint (g);

    const int w = getWidth(), h = getHeight();

    if (isPlaying)
    {
        g.setColour (tabColour.value_or (UIColours::rowTabGrey));
        g.drawRoundedRectangle (1.5f, 1.5f, (float) juce::jmax (w - 3, 0), (float) juce::jmax (h - 3, 0), 5.0f, 1.0f);
    }

    g.setColour (juce::Colours::black);
    g.setFont (fonts->light13);
    g.drawText (juce::String (number), 3, 2, juce::jmax (juce::jmin (w, 25), 4) - 4, juce::jmax (h, 4) - 4,
                juce::Justification::centred, true);
}

void PitchRow::resized()
{
    Row::resized();

    placeDeleteButton();
}

void PitchRow::placeDeleteButton()
{
    if (deleteButton == nullptr)
        return;

    const int w = getWidth(), h = getHeight();
    const int s = juce::jmin (w, 25);
    deleteButton->setBounds (w - s + (s - 19) / 2, (h - 19) / 2, 19, 19);
}
