#include "ui/frame/IncDecSlider.h"

namespace
{
    /*  Shapes the text box's in-place editor each time it opens: centred text in
        the label's font, with the top indent matching the border, so that the
        number does not jump when editing starts. It deletes itself with its label. */
    class TextEditorInitialiser : public juce::Label::Listener,
                                  public juce::ComponentListener
    {
    public:
        void labelTextChanged (juce::Label*) override {}

        void editorShown (juce::Label* label, juce::TextEditor& editor) override
        {
            editor.setJustification (juce::Justification::centred);
            editor.setIndents (editor.getLeftIndent(), editor.getBorder().getTop());
            editor.setFont (label->getFont());
        }

        void componentBeingDeleted (juce::Component&) override
        {
            delete this;
        }
    };
}

IncDecSlider::LookAndFeel::LookAndFeel()
{
    setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
}

juce::Font IncDecSlider::LookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return fonts->light22;
}

juce::Label* IncDecSlider::LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = CustomLookAndFeel::createSliderTextBox (slider);

    // The label hands its own colours on to the editor it opens, so the editor
    // shows the field's background instead of a white box.
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);

    auto* initialiser = new TextEditorInitialiser();
    label->addListener (initialiser);
    label->addComponentListener (initialiser);

    return label;
}

juce::Slider::SliderLayout IncDecSlider::LookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const int w = slider.getWidth(), h = slider.getHeight();
    const int buttonsWidth = juce::jmin (w, 55);

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { w - buttonsWidth, 0, buttonsWidth, h };
    layout.textBoxBounds = { 0, 0, juce::jmax (w - buttonsWidth - 3, 0), h };
    return layout;
}

IncDecSlider::IncDecSlider()
{
    setLookAndFeel (&lookAndFeel);
    setSliderStyle (juce::Slider::IncDecButtons);
    setTextBoxStyle (juce::Slider::TextBoxLeft, false, 0, 0);
}

IncDecSlider::~IncDecSlider()
{
    // The look is a member: let go of it before it is destroyed.
    setLookAndFeel (nullptr);
}
