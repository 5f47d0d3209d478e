/*
 * Each control writes one property of the root node through rootData, and valueTreePropertyChanged
 * copies the stored value back into its control without notification, so a click, an undo and a
 * loaded state all reach the controls the same way. The constructor seeds every control by calling
 * that handler directly, and only then adds the listeners. The sorted list of allowed ratios is
 * rebuilt from the shared prime-limit tables when the period or the prime limit changes, whether
 * the change arrives through the tree or through the current-tuning listener. Drags and Force Snap
 * only read that list.
 */
#include "ui/views/RadialGraphTools.h"

#include "engine/KelvaraStudioAudioProcessor.h"
#include "model/IDs.h"
#include "model/StringParser.h"
#include "ui/frame/UIColours.h"
#include "ui/frame/UIFonts.h"

namespace
{
    // buildTables (8) must return at least nine tables, because index e + 1 reaches 8.
    RadialGraphSnapping::Tables makePrimeLimitTables()
    {
        // The table at index 0 is dropped. Tables 1 to 8 become result 0 to 7, so a result index
        // equals an item index of primeLimitBox ("3" is 0, "23" is 7).
        auto tables = PrimeLimitRatioTable::buildTables (8);
        RadialGraphSnapping::Tables result;

        for (size_t e = 0; e < result.size(); ++e)
            result[e] = std::move (tables[e + 1]);

        return result;
    }
}

// Built once during static initialisation and shared by every panel.
const RadialGraphSnapping::Tables RadialGraphTools::primeLimitTables = makePrimeLimitTables();

//==============================================================================
void RadialGraphTools::Divider::paint (juce::Graphics& g)
{
    // Placed as a 2-pixel strip across the panel, so it reads as a line on the panel's own
    // background.
    g.fillAll (UIColours::mainBackground);
}

//==============================================================================
RadialGraphTools::RadialGraphTools (KelvaraStudioAudioProcessor& processorToUse)
    : processor (processorToUse),
      rootData (processorToUse.rootData),
      viewLabel ({}, "VIEW"),
      relativeIntervalsToggle ("Relative intervals"),
      harmonicsToggle ("Harmonics"),
      snappingLabel ({}, "SNAPPING"),
      offToggle ("Off"),
      edoToggle ("EDO"),
      primeLimitToggle ("Prime Limit"),
      forceSnapButton ("Force Snap")
{
    // SharedResourcePointer shares one UIFonts instance among all of its holders.
    const juce::SharedResourcePointer<UIFonts> fonts;
    auto& root = rootData.state;

    addAndMakeVisible (collapseButton);
    collapseButton.onClick = [this] { rootData.radialGraphToolsExpanded = false; };

    for (auto* label : { &viewLabel, &snappingLabel })
    {
        label->setColour (juce::Label::textColourId, UIColours::textAlmostWhite);
        label->setFont (fonts->light13);
    }

    addAndMakeVisible (viewLabel);

    addAndMakeVisible (relativeIntervalsToggle);
    relativeIntervalsToggle.getProperties().set ("Font", "light");
    relativeIntervalsToggle.onClick = [this] { rootData.showIntervalArc = relativeIntervalsToggle.getToggleState(); };
    // The handler is called directly to seed the toggle from the stored value; the tree listener
    // is not yet registered at this point.
    valueTreePropertyChanged (root, rootData.showIntervalArc.getPropertyID());

    addAndMakeVisible (harmonicsToggle);
    harmonicsToggle.getProperties().set ("Font", "light");
    harmonicsToggle.onClick = [this] { rootData.showHarmonics = harmonicsToggle.getToggleState(); };
    valueTreePropertyChanged (root, rootData.showHarmonics.getPropertyID());

    addAndMakeVisible (harmonicsSlider);
    // An interval of 0 lets the slider move continuously; the stored count is the rounded value,
    // for example 12.6 stores 13.
    harmonicsSlider.slider.setRange (5.0, 64.0, 0.0);
    harmonicsSlider.slider.setNumDecimalPlacesToDisplay (0);
    harmonicsSlider.setJustificationType (juce::Justification::centredRight);
    harmonicsSlider.setFont (fonts->light13);
    harmonicsSlider.slider.onValueChange = [this]
    {
        rootData.numberOfHarmonics = juce::roundToInt (harmonicsSlider.slider.getValue());
    };
    valueTreePropertyChanged (root, rootData.numberOfHarmonics.getPropertyID());

    addAndMakeVisible (divider);
    addAndMakeVisible (snappingLabel);

    setUpSnapToggle (offToggle, SnapMode::Off);
    setUpSnapToggle (edoToggle, SnapMode::EDO);

    addAndMakeVisible (edoCountLabel);
    edoCountLabel.setJustificationType (juce::Justification::centredRight);
    edoCountLabel.setFont (fonts->light13);
    // The label opens on a single click, and losing the focus keeps the typed text instead of
    // discarding it.
    edoCountLabel.setEditable (true, false, false);
    edoCountLabel.onEditorShow = [this]
    {
        // At most three digits, so only 0 to 999 can be typed.
        if (auto* editor = edoCountLabel.getCurrentTextEditor())
            editor->setInputRestrictions (3, "0123456789");
    };
    edoCountLabel.onTextChange = [this]
    {
        // Empty text reads as 0, and any value below 3 is stored as 3.
        rootData.edoCount = juce::jmax (3, edoCountLabel.getText().getIntValue());
        // The field shows what is stored even when the value did not change ("2" shows 3).
        valueTreePropertyChanged (rootData.state, rootData.edoCount.getPropertyID());
    };
    valueTreePropertyChanged (root, rootData.edoCount.getPropertyID());

    setUpSnapToggle (primeLimitToggle, SnapMode::PrimeLimit);

    addAndMakeVisible (primeLimitBox);
    primeLimitBox.setLookAndFeel (&comboLookAndFeel);
    primeLimitBox.addItemList (primeNames, 1);
    primeLimitBox.onChange = [this]
    {
        // The index is -1 when no item is selected; the stored limit then stays, and the box shows
        // it again below.
        const int index = primeLimitBox.getSelectedItemIndex();

        if (index >= 0)
            rootData.primeLimit = index;

        // This call also rebuilds the ratio list, through the period and prime-limit check at the
        // start of valueTreePropertyChanged.
        valueTreePropertyChanged (rootData.state, rootData.primeLimit.getPropertyID());
    };

    addAndMakeVisible (forceSnapButton);
    forceSnapButton.getProperties().set ("Font", "light");
    forceSnapButton.onClick = [this] { forceSnap(); };

    // Sets the three toggles and the enabled states from the stored mode.
    valueTreePropertyChanged (root, rootData.snapMode.getPropertyID());
    // Shows the stored limit and builds the ratio list for the first time. This also records
    // snapRatiosPeriod, which currentTuningChanged compares against later.
    valueTreePropertyChanged (root, rootData.primeLimit.getPropertyID());

    // Listeners are added after all seeding, and the destructor removes them in the reverse order.
    rootData.state.addListener (this);
    rootData.addCurrentTuningListener (this);

    placeControls();
    setSize (panelWidth, panelHeight);
}

RadialGraphTools::~RadialGraphTools()
{
    rootData.removeCurrentTuningListener (this);
    rootData.state.removeListener (this);
    // The box stops pointing at comboLookAndFeel before the members are destroyed.
    primeLimitBox.setLookAndFeel (nullptr);
}

void RadialGraphTools::setUpSnapToggle (juce::ToggleButton& toggle, SnapMode mode)
{
    addAndMakeVisible (toggle);
    // The three act as one radio group driven by snapMode alone.
    toggle.setClickingTogglesState (false);
    toggle.setColour (juce::ToggleButton::textColourId, UIColours::textLightishGrey);
    toggle.getProperties().set ("Font", "light");
    // This write reaches valueTreePropertyChanged, which then updates all three toggles together.
    toggle.onClick = [this, mode] { rootData.snapMode = mode; };
}

void RadialGraphTools::placeControls()
{
    // The layout is fixed to the 125 by 198 panel. The harmonic count, the EDO count and the
    // prime-limit box sit over the right end of their toggles' rows.
    collapseButton.setBounds (98, 5, 20, 25);
    viewLabel.setBounds (7, 5, 85, 25);
    relativeIntervalsToggle.setBounds (10, 30, 105, 17);
    harmonicsToggle.setBounds (10, 49, 105, 17);
    harmonicsSlider.setBounds (85, 49, 30, 17);
    divider.setBounds (0, 71, 125, 2);
    snappingLabel.setBounds (7, 78, 105, 25);
    offToggle.setBounds (10, 103, 105, 17);
    edoToggle.setBounds (10, 122, 105, 17);
    edoCountLabel.setBounds (85, 122, 30, 17);
    primeLimitToggle.setBounds (10, 141, 105, 17);
    primeLimitBox.setBounds (95, 141, 20, 17);
    forceSnapButton.setBounds (10, 163, 105, 25);
}

void RadialGraphTools::paint (juce::Graphics& g)
{
    g.setColour (UIColours::toolPanelBackground);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 7.0f);
}

//==============================================================================
void RadialGraphTools::rebuildSnapRatios()
{
    // The period text is kept so that currentTuningChanged can skip a rebuild. buildSnapRatios
    // returns an empty list for a period below 1 or not finite.
    snapRatiosPeriod = rootData.currentTuning->scale.period.get();
    snapRatios = RadialGraphSnapping::buildSnapRatios (primeLimitTables, getPeriodFromMathString (snapRatiosPeriod),
                                                       rootData.primeLimit.get());
}

void RadialGraphTools::currentTuningChanged()
{
    // Texts are compared, not values, so "2/1" replaced by "2" still rebuilds the list. Tuning
    // changes that leave the period text alone do not re-sort the list.
    if (rootData.currentTuning->scale.period.get() != snapRatiosPeriod)
        rebuildSnapRatios();
}

void RadialGraphTools::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // This check comes before the root-only check because a period change arrives from a child
    // tree of the root.
    if (property == IDs::period || property == rootData.primeLimit.getPropertyID())
        rebuildSnapRatios();

    // Every other property is one of the root's own; a property with the same name in a child tree
    // is ignored.
    if (tree != rootData.state)
        return;

    if (property == rootData.snapMode.getPropertyID())
    {
        const auto mode = rootData.snapMode.get();
        // The EDO count and the prime-limit box can be edited only in their own mode, and Force
        // Snap is disabled while snapping is off.
        offToggle.setToggleState (mode == SnapMode::Off, juce::dontSendNotification);
        edoToggle.setToggleState (mode == SnapMode::EDO, juce::dontSendNotification);
        edoCountLabel.setEnabled (mode == SnapMode::EDO);
        primeLimitToggle.setToggleState (mode == SnapMode::PrimeLimit, juce::dontSendNotification);
        primeLimitBox.setEnabled (mode == SnapMode::PrimeLimit);
        forceSnapButton.setEnabled (mode != SnapMode::Off);
    }
    else if (property == rootData.showIntervalArc.getPropertyID())
    {
        relativeIntervalsToggle.setToggleState (rootData.showIntervalArc.get(), juce::dontSendNotification);
    }
    else if (property == rootData.showHarmonics.getPropertyID())
    {
        harmonicsToggle.setToggleState (rootData.showHarmonics.get(), juce::dontSendNotification);
    }
    else if (property == rootData.numberOfHarmonics.getPropertyID())
    {
        // An out-of-range stored count is shown limited to what the slider offers; the stored
        // value itself is not rewritten.
        harmonicsSlider.slider.setValue (RadialGraphSnapping::limitNumberOfHarmonics (rootData.numberOfHarmonics.get()),
                                         juce::dontSendNotification);
        harmonicsSlider.updateText();
    }
    else if (property == rootData.edoCount.getPropertyID())
    {
        // A stored 2 is shown as "3".
        edoCountLabel.setText (juce::String (RadialGraphSnapping::limitEdoCount (rootData.edoCount.get())),
                               juce::dontSendNotification);
    }
    else if (property == rootData.primeLimit.getPropertyID())
    {
        // A stored index outside the tables is used as the nearest table, and shown so.
        primeLimitBox.setText (primeNames[RadialGraphSnapping::limitPrimeLimit (rootData.primeLimit.get())],
                               juce::dontSendNotification);
    }
}

//==============================================================================
juce::String RadialGraphTools::getDragText (double clockwiseAngle, double period) const
{
    // Reads the cached ratio list, so a drag does no sorting while it moves.
    return RadialGraphSnapping::dragText (clockwiseAngle, period, rootData.snapMode.get(), rootData.dragAsCents.get(),
                                          rootData.edoCount.get(), snapRatios);
}

void RadialGraphTools::forceSnap()
{
    auto& scale = rootData.currentTuning->scale;
    const auto mode = rootData.snapMode.get();
    const int edoCount = rootData.edoCount.get();

    // A pitch for which forceSnapText returns none keeps its expression unchanged; every other
    // pitch gets the snapped text by assignment.
    for (const auto& pitch : scale.getPitches (false))
    {
        // The ratio list was built for the period that was stored at the last rebuild.
        const double period = getPeriodFromMathString (scale.period.get());

        if (const auto text = RadialGraphSnapping::forceSnapText (pitch->expression.get(), period, mode, edoCount, snapRatios))
            pitch->expression = *text;
    }
}
