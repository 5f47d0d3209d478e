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

    Typed text that does not read as a number keeps the old value (and the old
    text comes back), so a stray word never resets the number to zero. With the
    slider's own conversion the text must begin with a number ("5 Hz" reads 5,
    "abc1" reads nothing); with an owner's valueFromTextFunction (note names and
    the like) any text holding a digit goes to that function. What reads is
    limited to the slider's range.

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

    /** Whether typed text reads as a value of the slider at all (see above). */
    bool textReadsAsValue (const juce::String& text) const;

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
