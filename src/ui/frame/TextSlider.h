#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    An editable number shown as text. Dragging it up or down changes the number,
    a single click opens it for typing, and while it is open a small pop-up with
    a real horizontal slider appears under it.

    The number lives in `slider`, which is never shown itself: the owner sets its
    range, step, text conversion and, when values must snap, its snapFunction, and
    follows changes through the slider's own callbacks. After setting the value
    without notification the owner calls updateText().

    Typed text that holds no digit at all keeps the old value (and the old text
    comes back), so a stray word never resets the number to zero; any text with
    a digit is read by the slider's getValueFromText and limited to its range.

    The text slider must lie inside a juce::AudioProcessorEditor, which receives
    the pop-up (outside the scaled views); elsewhere it works without a pop-up.
    Message thread only.
*/
class TextSlider : public juce::Label,
                   private juce::Slider::Listener
{
public:
    /** The hidden slider; snapFunction, when set, decides the value that every
        drag, typed text and pop-up drag finally sets. */
    class CustomSlider : public juce::Slider
    {
    public:
        double snapValue (double attemptedValue, juce::Slider::DragMode dragMode) override;

        std::function<double (double value, juce::Slider::DragMode dragMode)> snapFunction;
    };

    TextSlider();
    ~TextSlider() override;

    /** Shows the slider's current value as text (in the open editor while editing). */
    void updateText();

    /** Whether typed text can stand for a number at all: it holds a decimal digit. */
    static bool textCanHoldAValue (const juce::String& text);

    void resized() override;
    void moved() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;
    void editorShown (juce::TextEditor*) override;
    void editorAboutToBeHidden (juce::TextEditor*) override;

    CustomSlider slider;
    std::unique_ptr<juce::Component> popup;
    double dragStartValue = 0.0;

private:
    void sliderValueChanged (juce::Slider*) override;
    void placePopup();
    double snapped (double value) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextSlider)
};
