#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "model/RootData.h"
#include "ui/frame/MinimisedPanel.h"
#include "ui/frame/UIFonts.h"
#include "ui/views/PitchRows.h"
#include "ui/views/Row.h"
#include "ui/views/ScalaDragOutFile.h"

class KelvaraStudioAudioProcessor;

/**
    The scale editor: the right-hand column of the centre. It shows the current
    tuning's pitches as a scrolling list of editable rows, a "+" that appends a
    pitch, and the period row; a handle in the header drags the scale out as a
    Scala file.

    It follows the current tuning: changes inside it re-sort the list, a switch to
    another tuning (the own tuning or a group) builds a new list for that tuning.
    While the panel is collapsed (not visible) it has no list at all; it builds one
    when it is shown again.
    A period is written only when it is one of the accepted forms with a finite
    ratio above 1; otherwise the row shows the stored period again and the
    "Invalid Input" dialog lists the forms. Message thread only.
*/
class Scale : public juce::Component,
              private RootData::CurrentTuningListener,
              private juce::FocusChangeListener,
              private juce::ComponentListener
{
public:
    explicit Scale (KelvaraStudioAudioProcessor& processor);
    ~Scale() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

    /** The list of rows the viewport shows, or null (always null while the panel is hidden). */
    PitchRows* getRows() const;

    KelvaraStudioAudioProcessor& processor;
    RootData& rootData;
    juce::Rectangle<int> listArea;
    juce::Label titleLabel;
    MinimisedPanel::Button minimiseButton;
    juce::DrawableButton exportHandle;
    juce::Viewport viewport;
    juce::TextButton addButton;
    PeriodRow periodRow;

    /** Starts the platform's drag of a written file; tests replace it. */
    std::function<void (const juce::File&)> startExternalDrag;

    ScalaDragOutFile dragOutFile;

private:
    void currentTuningChanged() override;
    void globalFocusChanged (juce::Component* focusedComponent) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    void setRows (std::unique_ptr<PitchRows> rows);
    void periodTextChanged();
    void dragScaleOut();
    juce::MidiKeyboardState& getKeyboardState();

    bool dragOutDoneThisGesture = false;
    juce::SharedResourcePointer<UIFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Scale)
};
