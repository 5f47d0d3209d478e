/*
 * Builds the synth panel and keeps it in step with rootData's "SimpleSynth" node. getControls
 * pairs the nine sliders with their stored values. Each slider callback and the shape box write
 * with writing set, so valueTreePropertyChanged skips that echo. Any other change of the node goes
 * to showStoredValues, which moves the controls without notifications. resized places everything
 * at fixed pixel offsets and has the look-and-feel render the track image that paint draws under
 * both linear sliders, beside their numeric readouts.
 */
#include "instrument/SimpleSynthEditor.h"

#include "model/RootData.h"
#include "ui/frame/UIColours.h"
#include "ui/frame/UIFonts.h"

using namespace SimpleSynthUIColours;

SimpleSynthEditor::SimpleSynthEditor (RootData& data)
    : rootData (data)
{
    for (auto* label : { &header, &shapeLabel, &toneLabel, &volumeLabel, &attackLabel, &decayLabel, &sustainLabel,
                         &releaseLabel, &delayLabel, &feedbackLabel, &delayTimeLabel, &mixLabel })
    {
        label->setBorderSize ({});
        addAndMakeVisible (*label);
    }

    header.setColour (juce::Label::textColourId, headerTextColor);
    header.setFont (header.getFont().withHeight (23.0f));
    for (auto* label : { &shapeLabel, &toneLabel, &delayLabel })
        label->setFont (label->getFont().withHeight (18.0f));
    header.setJustificationType (juce::Justification::centredLeft);
    shapeLabel.setJustificationType (juce::Justification::centredLeft);
    for (auto* label : { &toneLabel, &volumeLabel, &attackLabel, &decayLabel, &sustainLabel, &releaseLabel, &mixLabel })
        label->setJustificationType (juce::Justification::centred);
    // This replaces the 18-point font given to delayLabel above: it ends as light13 at height 20.
    delayLabel.setFont (juce::SharedResourcePointer<UIFonts>()->light13.withHeight (20.0f));

    // Item IDs start at 1 because a combo box reserves ID 0 for no selection; the callback
    // subtracts 1, so Sine, Tri/Saw and Square store 0, 1 and 2.
    shapeBox.addItemList ({ "Sine", "Tri/Saw", "Square" }, 1);
    addAndMakeVisible (shapeBox);
    shapeBox.onChange = [this]
    {
        // The flag stays set only while this write runs, so the tree callback it triggers returns
        // early.
        const juce::ScopedValueSetter<bool> writingNow (writing, true);
        rootData.simpleSynth.shape = static_cast<SynthShape> (shapeBox.getSelectedId() - 1);
    };

    for (auto& control : getControls())
    {
        // Envelope times start at 0.0001 s, the processor's smallest panel time, so these sliders
        // cannot set a zero time; an interval of 0 keeps every range continuous.
        const bool envelopeTime = &control.slider == &attack || &control.slider == &decay || &control.slider == &release;
        addAndMakeVisible (control.slider);
        control.slider.setRange (envelopeTime ? 0.0001 : 0.0, 1.0, 0.0);
        auto* value = &control.value;
        auto* slider = &control.slider;
        control.slider.onValueChange = [this, value, slider]
        {
            const juce::ScopedValueSetter<bool> writingNow (writing, true);
            *value = (float) slider->getValue();
            // The readouts of the linear sliders are painted by the panel.
            repaint();
        };
    }

    // Controls take the stored values without notifications and before the listener is added, so
    // building the panel writes nothing to the node.
    showStoredValues();
    setLookAndFeel (&lookAndFeel);
    setSize (panelWidth, panelHeight);
    rootData.simpleSynth.state.addListener (this);
}

SimpleSynthEditor::~SimpleSynthEditor()
{
    rootData.simpleSynth.state.removeListener (this);
    // Cleared before the lookAndFeel member is destroyed, because JUCE expects a look-and-feel to
    // be out of use when it is deleted.
    setLookAndFeel (nullptr);
}

std::vector<SimpleSynthEditor::Control> SimpleSynthEditor::getControls()
{
    auto& synth = rootData.simpleSynth;
    return { { tone, synth.tone }, { volume, synth.volume }, { attack, synth.attack }, { decay, synth.decay },
             { sustain, synth.sustain }, { release, synth.release }, { delayTime, synth.delayTime },
             { feedback, synth.feedback }, { mix, synth.delaySend } };
}

void SimpleSynthEditor::showStoredValues()
{
    // A stored shape outside 0..2 is clamped before the +1 turns it into an item ID, so a stored 5
    // still selects ID 3, Square.
    shapeBox.setSelectedId (juce::jlimit (0, 2, (int) rootData.simpleSynth.shape.get()) + 1, juce::dontSendNotification);
    for (auto& control : getControls())
        control.slider.setValue (control.value.get(), juce::dontSendNotification);
    repaint();
}

// Tree listeners also hear property changes of child nodes; comparing tree with the node itself
// keeps only this node's own properties.
void SimpleSynthEditor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // The panel's own writes need not come back; everything else (undo, redo, a restored
    // state) moves the controls without writing again.
    if (writing || tree != rootData.simpleSynth.state)
        return;
    showStoredValues();
}

void SimpleSynthEditor::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (backgroundColor, 0.0f, 0.0f, backgroundGradientColor,
                                             (float) getWidth(), (float) getHeight() + 6.0f, false));
    g.fillAll();
    g.setColour (separatorLineColor);
    g.fillRect (32, 288, 506, 2);

    if (lookAndFeel.trackImage.isValid() && lookAndFeel.trackImageWidth > 0)
        for (auto* slider : { &delayTime, &feedback })
            g.drawImage (lookAndFeel.trackImage, slider->getBounds().withWidth (lookAndFeel.trackImageWidth).toFloat());

    g.setColour (UIColours::textLightGrey);
    // Each readout shows two decimals, e.g. 0.25, in a 30-pixel box at x 330, over the right end
    // of its slider, which spans x 104 to 361.
    for (auto* slider : { &feedback, &delayTime })
        g.drawFittedText (juce::String (slider->getValue(), 2), { 330, slider->getY(), 30, slider->getHeight() },
                          juce::Justification::centred, 1);
}

void SimpleSynthEditor::resized()
{
    auto area = getLocalBounds();

    header.setBounds (area.removeFromTop (62).withX (31).withWidth (138));

    auto labelRow = area.removeFromTop (47);
    shapeLabel.setBounds (labelRow.withX (31).withWidth (124));
    toneLabel.setBounds (labelRow.withTrimmedRight (53).removeFromRight (110));

    auto comboRow = area.removeFromTop (35);
    shapeBox.setBounds (comboRow.withX (32).withWidth (298));
    // withY sets the knob's top, not its centre: the combo row starts at y 109 and is 35 pixels
    // high, so the 119-pixel knob starts at its centre, y 126.
    tone.setBounds (juce::Rectangle<int> (119, 119).withCentre ({ toneLabel.getBounds().getCentreX(), 0 })
                        .withY (comboRow.getCentreY()));

    auto knobRow = area.removeFromTop (114);
    knobRow.removeFromTop (38);
    auto knobs = knobRow.removeFromTop (50);
    knobRow.removeFromTop (15);
    // The 11-pixel row is lower than the labels' font: they reach into the space around it so
    // that their text, centred on the row, keeps its ascenders and descenders at any scale.
    const auto knobLabels = knobRow.expanded (0, 3);
    int x = 32;
    for (auto [knob, label] : { std::pair<juce::Slider*, juce::Label*> { &attack, &attackLabel }, { &decay, &decayLabel },
                                { &sustain, &sustainLabel }, { &release, &releaseLabel } })
    {
        knob->setBounds (x, knobs.getY(), 50, 50);
        label->setBounds (knobLabels.withX (x).withWidth (50));
        x += 83;
    }

    area.removeFromTop (58);
    delayLabel.setBounds (area.removeFromTop (21).withX (32).withWidth (108));

    // The bottom 109 pixels, from y 367, hold the two linear sliders on the left; on the right,
    // mix spans x 488 to 538 and volume 405 to 455, each with its label 8 pixels below.
    auto bottom = area.removeFromBottom (109);
    auto right = bottom.withTrimmedRight (32);
    mix.setBounds (right.removeFromRight (50).withHeight (50));
    mixLabel.setBounds (mix.getX(), mix.getBottom() + 8, 50, 15);
    right.removeFromRight (33);
    volume.setBounds (right.removeFromRight (50).withHeight (50));
    volumeLabel.setBounds (volume.getX(), volume.getBottom() + 8, 50, 15);

    auto rows = bottom.withX (32);
    auto feedbackRow = rows.removeFromTop (18);
    feedbackLabel.setBounds (feedbackRow.removeFromLeft (59));
    feedbackRow.removeFromLeft (13);
    feedback.setBounds (feedbackRow.withWidth (257));
    rows.removeFromTop (18);
    auto delayRow = rows.removeFromTop (18);
    delayTimeLabel.setBounds (delayRow.removeFromLeft (59));
    delayRow.removeFromLeft (13);
    delayTime.setBounds (delayRow.withWidth (257));

    // Both linear sliders are 257 x 18, so one image rendered at delayTime's size serves both; it
    // is rebuilt on every layout.
    lookAndFeel.renderTrackImage (delayTime.getWidth(), delayTime.getHeight());
}
