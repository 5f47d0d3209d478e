#include "ui/frame/TextSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include "ui/frame/UIColours.h"

namespace
{
    /** The pop-up under an open text slider: a rounded panel filled by the slider. */
    class TextSliderPopup : public juce::Component
    {
    public:
        explicit TextSliderPopup (juce::Slider& sliderToShow) : slider (sliderToShow)
        {
            slider.setVisible (true);
            addAndMakeVisible (slider);
        }

        void paint (juce::Graphics& g) override
        {
            g.setColour (UIColours::popupBackground);
            g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0),
                                    (float) juce::jmax (getHeight() - 2, 0), 5.0f);
        }

        void resized() override { slider.setBounds (getLocalBounds()); }

    private:
        juce::Slider& slider;
    };
}

double TextSlider::CustomSlider::snapValue (double attemptedValue, juce::Slider::DragMode dragMode)
{
    return snapFunction != nullptr ? snapFunction (attemptedValue, dragMode) : attemptedValue;
}

//==============================================================================
TextSlider::TextSlider()
    : juce::Label ({}, {})
{
    setEditable (true, false, false);

    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.addListener (this);
    sliderValueChanged (&slider);
}

TextSlider::~TextSlider()
{
    popup = nullptr;
    slider.removeListener (this);
}

bool TextSlider::textReadsAsValue (const juce::String& text) const
{
    const juce::String digits ("0123456789");

    // An owner's conversion reads forms of its own (note names carry an octave
    // number); a text without any digit cannot name a value there either.
    if (slider.valueFromTextFunction != nullptr)
        return text.containsAnyOf (digits);

    // The slider's own conversion reads only the number the text begins with
    // (after the suffix is taken off and leading plus signs are skipped) and
    // makes 0 of anything else: that 0 must not replace the old value.
    auto t = text.trimStart();
    const auto suffix = slider.getTextValueSuffix();

    if (suffix.isNotEmpty() && t.endsWith (suffix))
        t = t.dropLastCharacters (suffix.length());

    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();

    return t.initialSectionContainingOnly ("0123456789.,-").containsAnyOf (digits);
}

double TextSlider::snapped (double value) const
{
    return slider.snapFunction != nullptr ? slider.snapFunction (value, juce::Slider::notDragging) : value;
}

void TextSlider::updateText()
{
    const auto text = slider.getTextFromValue (slider.getValue());

    if (auto* openEditor = getCurrentTextEditor())
        openEditor->setText (text, true);
    else
        setText (text, juce::dontSendNotification);
}

void TextSlider::sliderValueChanged (juce::Slider*)
{
    updateText();
}

//==============================================================================
void TextSlider::mouseDown (const juce::MouseEvent& e)
{
    dragStartValue = slider.getValue();
    juce::Label::mouseDown (e);
}

void TextSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Each drag position is measured from the press, so dragging back after
    // overshooting an end starts moving again at once.
    const auto startProportion = slider.valueToProportionOfLength (dragStartValue);
    const auto dy = juce::roundToInt ((float) e.getDistanceFromDragStartY());
    const auto sensitivity = (double) slider.getMouseDragSensitivity();
    const auto proportion = juce::jlimit (0.0, 1.0, startProportion - (double) dy / sensitivity);

    slider.setValue (snapped (slider.proportionOfLengthToValue (proportion)), juce::sendNotificationAsync);
}

//==============================================================================
void TextSlider::editorShown (juce::TextEditor* textEditor)
{
    juce::Label::editorShown (textEditor);

    popup = nullptr;
    popup = std::make_unique<TextSliderPopup> (slider);

    if (auto* host = findParentComponentOfClass<juce::AudioProcessorEditor>())
    {
        host->addAndMakeVisible (*popup);
        placePopup();
    }
}

void TextSlider::editorAboutToBeHidden (juce::TextEditor* textEditor)
{
    juce::Label::editorAboutToBeHidden (textEditor);

    slider.setVisible (false);
    popup = nullptr;

    // The label has already taken the typed text (Return, focus loss) or kept the
    // old one (Escape); the editor is detached, so updateText() writes the label.
    const auto text = getText();

    if (textReadsAsValue (text))
        slider.setValue (snapped (slider.getValueFromText (text)), juce::sendNotificationAsync);

    // Show the value the slider really holds: the typed text may have been out of
    // range, between steps, or not a number at all.
    updateText();
}

bool TextSlider::canModalEventBeSentToComponent (const juce::Component* target)
{
    return popup != nullptr && target != nullptr && (target == popup.get() || popup->isParentOf (target));
}

//==============================================================================
void TextSlider::resized()
{
    juce::Label::resized();
    placePopup();
}

void TextSlider::moved()
{
    juce::Label::moved();
    placePopup();
}

void TextSlider::placePopup()
{
    if (popup == nullptr)
        return;

    auto* host = popup->getParentComponent();

    if (host == nullptr)
        return;

    const auto area = host->getLocalArea (this, getLocalBounds());
    const int ownHeight = getHeight();

    popup->setBounds (area.getX() + (area.getWidth() - 200) / 2,
                      area.getY() + (area.getHeight() - ownHeight) / 2 + ownHeight + 5,
                      200, 30);
}
