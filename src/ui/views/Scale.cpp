/*
 * The scale editor panel has a header with its title, a minimise button and a drag handle that
 * exports the scale, then a scrolling list of PitchRows, an add button and the period row.
 * currentTuningChanged keeps the panel in step with the current tuning: it sets the period text,
 * drops the rows while the panel is hidden, updates the rows in place for the same tuning, and
 * builds new rows for another one. resized gives the list the height its rows need, minus the room
 * kept for the two bottom controls. Dragging the handle writes one Scala file per gesture and
 * hands it to the platform.
 */
#include "ui/views/Scale.h"

#include "BinaryData.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "engine/MidiKeyboardInputState.h"
#include "ui/frame/Icons.h"
#include "ui/frame/UIColours.h"
#include "ui/views/AllowedUserInputsDialog.h"

Scale::Scale (KelvaraStudioAudioProcessor& processorToUse)
    : processor (processorToUse),
      rootData (processorToUse.rootData),
      titleLabel ({}, "Scale Editor"),
      minimiseButton (true),
      exportHandle ({}, juce::DrawableButton::ImageOnButtonBackground),
      addButton ("+")
{
    addAndMakeVisible (titleLabel);
    titleLabel.setColour (juce::Label::textColourId, UIColours::textBlue);
    titleLabel.setFont (fonts->light18);

    addAndMakeVisible (minimiseButton);
    // Passing nullptr as the undo manager keeps collapsing the panel out of the undo history.
    minimiseButton.onClick = [this] { rootData.scaleExpanded.setValue (false, nullptr); };

    addAndMakeVisible (viewport);

    addButton.setName ("appendPitch");
    addAndMakeVisible (addButton);
    addButton.setColour (juce::TextButton::buttonColourId, UIColours::buttonBackgroundDarkBlue);
    addButton.onClick = [this] { rootData.currentTuning->scale.addEmptyPitch(); };

    addAndMakeVisible (periodRow);
    periodRow.label.onTextChange = [this] { periodTextChanged(); };

    addAndMakeVisible (exportHandle);
    // The ids come from different enums, so they are cast to int to share one list.
    for (int id : { (int) juce::TextButton::buttonColourId, (int) juce::TextButton::buttonOnColourId, (int) juce::ComboBox::outlineColourId })
        exportHandle.setColour (id, juce::Colours::transparentBlack);

    if (auto icon = Icons::fromSVG (BinaryData::export_svg, BinaryData::export_svgSize))
        exportHandle.setImages (icon.get());

    // With true, presses on the handle and on its children also reach this component's mouseDown
    // and mouseDrag.
    exportHandle.addMouseListener (this, true);
    exportHandle.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    exportHandle.setTooltip ("Drag out as a Scala file");

    // The drag is held as a function so it can be replaced. With false, the drop target may not
    // move the file.
    startExternalDrag = [] (const juce::File& file)
    {
        juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false);
    };

    rootData.addCurrentTuningListener (this);
    // Builds the first rows, or none if the panel starts hidden.
    currentTuningChanged();
    juce::Desktop::getInstance().addFocusChangeListener (this);
    viewport.setScrollBarThickness (6);
}

Scale::~Scale()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    rootData.removeCurrentTuningListener (this);
    exportHandle.removeMouseListener (this);

    // The viewport owns the rows, so only the listener is removed here.
    if (auto* rows = getRows())
        rows->removeComponentListener (this);
}

PitchRows* Scale::getRows() const
{
    return dynamic_cast<PitchRows*> (viewport.getViewedComponent());
}

juce::MidiKeyboardState& Scale::getKeyboardState()
{
    // A function-local state is used when there is no MIDI input, so the rows always have a
    // keyboard state to read; that fallback state never receives notes.
    if (processor.midiKeyboardInputState != nullptr)
        return processor.midiKeyboardInputState->keyboardState;

    static juce::MidiKeyboardState unplayed;
    return unplayed;
}

//==============================================================================
void Scale::currentTuningChanged()
{
    auto& tuning = *rootData.currentTuning;
    const auto period = tuning.scale.period.get();

    // Setting a label's text closes its editor even when the text stays the same.
    if (periodRow.label.getText() != period)
        periodRow.label.setText (period, juce::dontSendNotification);

    // A collapsed editor keeps no rows: they would follow every change of a scale nobody sees.
    if (! isVisible())
    {
        setRows (nullptr);
        return;
    }

    // The tuning is compared by address: the same tuning object keeps its rows and updates them.
    if (auto* rows = getRows(); rows != nullptr && &rows->tuning == &tuning)
    {
        // The rows follow single changes as they come; a batch's changes arrive here at once.
        rows->update();
        return;
    }

    // Another tuning object gets fresh rows.
    setRows (std::make_unique<PitchRows> (tuning, getKeyboardState()));
}

void Scale::setRows (std::unique_ptr<PitchRows> rows)
{
    // With no old rows and none to set, nothing changes, and the layout is not redone.
    if (auto* old = getRows())
        old->removeComponentListener (this);
    else if (rows == nullptr)
        return;

    auto* shown = rows.release();
    // The viewport takes ownership and deletes the rows it showed before.
    viewport.setViewedComponent (shown, true);

    // The listener passes a change in the rows' size, such as after adding a pitch, on to resized.
    if (shown != nullptr)
        shown->addComponentListener (this);

    resized();
}

void Scale::visibilityChanged()
{
    // Showing the panel builds its rows again, and hiding it drops them.
    currentTuningChanged();
}

void Scale::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Only size changes matter here; a move caused by scrolling is ignored.
    if (wasResized)
        resized();
}

void Scale::globalFocusChanged (juce::Component* focused)
{
    auto* rows = getRows();

    // Only a TextEditor counts: its parent is a Label, and that Label's parent must be a PitchRow
    // inside these rows.
    if (rows == nullptr || dynamic_cast<juce::TextEditor*> (focused) == nullptr)
        return;

    auto* label = dynamic_cast<juce::Label*> (focused->getParentComponent());
    auto* row = label != nullptr ? dynamic_cast<PitchRow*> (label->getParentComponent()) : nullptr;

    if (row == nullptr || row->getParentComponent() != rows)
        return;

    const int y = row->getY();
    const int top = viewport.getViewPositionY();

    // For example, with the view at 200, a view height of 150 and a row at 400, the view scrolls
    // to 400.
    if (y < top || y > top + viewport.getViewHeight())
        viewport.setViewPosition (0, y);   // as far as the scroll range allows
}

//==============================================================================
void Scale::periodTextChanged()
{
    auto& scale = rootData.currentTuning->scale;
    const auto text = periodRow.label.getText();

    // The text must pass both the label's own parse check and acceptsPeriodText.
    if (periodRow.label.isTextValid && acceptsPeriodText (text))
    {
        scale.period = text;
        return;
    }

    // The stored period stays, and the row shows it again rather than a text that was not taken.
    periodRow.label.setText (scale.period.get(), juce::dontSendNotification);
    // After restoring the stored text, opens a PeriodInputDialog over this panel.
    showDialogFor (*this, std::make_unique<PeriodInputDialog>());
}

//==============================================================================
void Scale::mouseDown (const juce::MouseEvent& e)
{
    // Each new press on the handle allows one more drag-out.
    if (e.eventComponent == &exportHandle)
        dragOutDoneThisGesture = false;
}

void Scale::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent != &exportHandle || dragOutDoneThisGesture)
        return;

    // One file per gesture: the drag events that follow until the platform takes the mouse over
    // must not rewrite the file the platform is already handing to its target.
    dragOutDoneThisGesture = true;
    dragScaleOut();
}

void Scale::dragScaleOut()
{
    const auto file = dragOutFile.write (rootData.currentTuning->scale);

    // A default File means the write failed, and no drag starts.
    if (file != juce::File() && startExternalDrag != nullptr)
        startExternalDrag (file);
}

//==============================================================================
void Scale::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (UIColours::sectionHeaderBackground, 0.0f, 0.0f,
                                             UIColours::scaleBackground, 0.0f, h, false));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    g.setColour (UIColours::scaleBackground);
    // listArea is set by resized.
    g.fillRoundedRectangle (listArea.toFloat(), 5.0f);
}

void Scale::resized()
{
    // Keeps a 3-pixel margin on each side; jmax prevents negative sizes in a tiny panel.
    const int aw = juce::jmax (getWidth(), 6) - 6;
    const int ah = juce::jmax (getHeight(), 6) - 6;
    const int hh = juce::jmin (27, ah);

    juce::Rectangle<int> header (3, 3, aw, hh);
    minimiseButton.setBounds (header.removeFromRight (juce::jmin (20, header.getWidth())));

    // The title is as wide as its text plus 10 pixels, but never wider than what is left of the
    // header.
    const int titleWidth = juce::roundToInt (titleLabel.getFont().getStringWidthFloat (titleLabel.getText())) + 10;
    titleLabel.setBounds (header.removeFromLeft (juce::jmin (titleWidth, header.getWidth())));

    const auto slot = header.removeFromRight (juce::jmin (25, header.getWidth()));
    // The handle reaches one pixel past its slot on each side and starts at y 1.
    exportHandle.setBounds (slot.getX() - 1, 1, slot.getWidth() + 2, hh + 2);

    juce::Rectangle<int> rest (3, 3 + hh, aw, ah - hh);
    rest.removeFromTop (juce::jmin (5, rest.getHeight()));
    listArea = rest;

    rest.removeFromTop (juce::jmin (4, rest.getHeight()));
    const int inset = juce::jmin (aw, titleLabel.getBorderSize().getLeft());
    const int x = 3 + inset;
    const int cw = aw - inset;

    auto* rows = getRows();
    const int remaining = rest.getHeight();
    const int rowsHeight = rows != nullptr ? rows->getHeight() : 0;
    // The list takes the rows' height but leaves at least 67 pixels below it. For example, with
    // 400 remaining, rows 500 tall give a list 333 tall, and rows 100 tall give 100.
    const int vh = juce::jmax (0, juce::jmin (rowsHeight, remaining - 67, remaining));
    int y = rest.getY();
    viewport.setBounds (x, y, cw - juce::jmin (cw, 4), vh);
    y += vh;

    if (rows != nullptr)
        rows->setSize (juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness()), rows->getHeight());

    int left = rest.getBottom() - y;
    // The bottom controls are 13 pixels narrower than the content width.
    const int bottomWidth = cw - juce::jmin (cw, 13);

    auto place = [&] (juce::Component& c)
    {
        // Each control gets a 2-pixel gap and then up to 32 pixels of height, shrinking to
        // whatever is left, down to zero.
        const int gap = juce::jmin (2, juce::jmax (left, 0));
        y += gap;
        left -= gap;
        const int h = juce::jmin (32, juce::jmax (left, 0));
        c.setBounds (x, y, bottomWidth, h);
        y += h;
        left -= h;
    };

    place (addButton);
    place (periodRow);
}
