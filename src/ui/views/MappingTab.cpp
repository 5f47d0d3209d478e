/*
 * Builds the Mapping tab: a bar of five setting tiles laid out by a flex box above a keyboard of
 * the root octave, with a notice in the keyboard's place when the tuning has nothing to map. Each
 * control's callback writes straight into rootData.currentTuning. The tab listens to the root
 * state and to changes of the current tuning, and both only trigger the async update. That update
 * pushes the tuning back into the controls without notifications and asks keyboardRebuild for a
 * new keyboard. The constructor sets up the sliders before the first direct update, so their
 * ranges are in place when values are set.
 */
#include "ui/views/MappingTab.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "engine/KelvaraStudioAudioProcessor.h"
#include "model/IDs.h"
#include "ui/frame/UIColours.h"
#include "ui/views/MappingTabKeyboard.h"

namespace
{
    struct NoteName
    {
        int number;
        juce::String flatName, sharpName;
    };

    // Built once on the first call and then shared: one entry per MIDI note from 0 to 127, indexed
    // by note number. The names number the octaves so that middle C (note 60) is in octave 3, so
    // note 61 is C#3 as a sharp and Db3 as a flat.
    const std::vector<NoteName>& noteNames()
    {
        static const std::vector<NoteName> names = []
        {
            std::vector<NoteName> table;

            for (int note = 0; note < 128; ++note)
                table.push_back ({ note, juce::MidiMessage::getMidiNoteName (note, false, true, 3),
                                   juce::MidiMessage::getMidiNoteName (note, true, true, 3) });

            return table;
        }();

        return names;
    }

    void styleLearnHint (juce::Label& hint, UIFonts& fonts)
    {
        hint.setText ("Press a note on your controller", juce::dontSendNotification);
        hint.setColour (juce::Label::textColourId, UIColours::textGrey);
        hint.setFont (fonts.light13);
        // A scale of 1.0 forbids squeezing the text horizontally, so a hint too wide for its label
        // is shortened rather than compressed. RootNoteSetting and RootFrequencySetting count the
        // hint's full text width in their minimum widths.
        hint.setMinimumHorizontalScale (1.0f);
    }

    void styleValueLabel (juce::Label& label, UIFonts& fonts)
    {
        label.setFont (fonts.light16);
        label.setColour (juce::Label::textColourId, UIColours::textWhite);
        label.setJustificationType (juce::Justification::centredLeft);
        label.setBorderSize ({});
    }
}

//==============================================================================
MappingTab::Setting::Setting (const juce::String& title)
    : titleLabel ({}, title)
{
    addAndMakeVisible (titleLabel);
    // The title lets clicks through, so it never takes the mouse from the Learn button that lies
    // over the title row.
    titleLabel.setInterceptsMouseClicks (false, false);
    titleLabel.setBorderSize ({});
    titleLabel.setColour (juce::Label::textColourId, UIColours::textLightGrey);
    titleLabel.setFont (fonts->light16);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
}

void MappingTab::Setting::resized()
{
    using Edge = juce::Button::ConnectedEdgeFlags;
    // A side that touches a neighbour gives up one pixel there, leaving a seam between tiles. For
    // a 200 by 70 tile joined on left and right: backgroundArea is (1, 0, 198, 70) and inner is
    // (9, 7, 182, 56). The title takes min(56, 35 - 5) = 30 rows, 3 are dropped at the bottom, and
    // the control row gets min(23, 35 - 13) = 22 rows.
    const int w = getWidth(), h = getHeight(), e = connectedEdges;

    const int x = (e & Edge::ConnectedOnLeft) ? 1 : 0;
    const int y = (e & Edge::ConnectedOnTop) ? 1 : 0;
    backgroundArea = { x, y, juce::jmax (0, w - x - ((e & Edge::ConnectedOnRight) ? 1 : 0)),
                             juce::jmax (0, h - y - ((e & Edge::ConnectedOnBottom) ? 1 : 0)) };

    auto inner = backgroundArea.reduced (8, 7);
    titleArea = inner.removeFromTop (juce::jmin (inner.getHeight(), h / 2 - 5));
    titleLabel.setBounds (titleArea);

    // The jmin and jmax guards keep each removal within what is left, so a tile too short for its
    // padding ends with empty areas rather than negative sizes.
    inner.removeFromBottom (juce::jmin (3, inner.getHeight()));
    controlArea = inner.removeFromBottom (juce::jmax (0, juce::jmin (inner.getHeight(), h / 2 - 13)));
}

int MappingTab::Setting::textWidthOf (const juce::Label& label)
{
    // Rounded up so a text measured at a fractional width never gets a pixel too few (47.2 becomes
    // 48), then the label's left and right border is added.
    return (int) std::ceil (label.getFont().getStringWidthFloat (label.getText())) + label.getBorderSize().getLeftAndRight();
}

// For example, a 100-pixel content row needs a 118-pixel tile.
int MappingTab::Setting::widthForContent (int contentWidth)
{
    return contentWidth + 2 * 8 + 2;   // the inner padding on both sides, a seam on each side
}

int MappingTab::Setting::titleAndButtonWidth (int buttonWidth) const
{
    constexpr int gap = 6;
    // The title and a button side by side in the title row, with a 6-pixel gap. The subclasses
    // pass the same width their resized gives the Learn button.
    return textWidthOf (titleLabel) + gap + buttonWidth;
}

int MappingTab::Setting::getMinimumWidth() const
{
    // The base tile needs only its title. The tiles with a Learn button override this to include
    // the button, the hint and their controls.
    return widthForContent (textWidthOf (titleLabel));
}

void MappingTab::Setting::paint (juce::Graphics& g)
{
    using Edge = juce::Button::ConnectedEdgeFlags;
    const int e = connectedEdges;
    const bool left = e & Edge::ConnectedOnLeft, right = e & Edge::ConnectedOnRight;
    const bool top = e & Edge::ConnectedOnTop, bottom = e & Edge::ConnectedOnBottom;

    juce::Path background;
    const auto area = backgroundArea.toFloat();
    // A corner is rounded only where neither of the two edges meeting there joins a neighbour. For
    // example, rootNoteSetting, joined only on the right, keeps its two left corners round.
    background.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), 5.0f, 5.0f,
                                    ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
    g.setColour (UIColours::buttonBackgroundLightGrey.withAlpha ((juce::uint8) 0x33));
    g.fillPath (background);
}

//==============================================================================
MappingTab::RootNoteSetting::RootNoteSetting() : Setting ("Root Note")
{
    addAndMakeVisible (rootNoteSlider);
    addAndMakeVisible (learnHint);
    addAndMakeVisible (learnButton);
}

void MappingTab::RootNoteSetting::resized()
{
    Setting::resized();
    // The 45-by-20 Learn button sits at the right end of the title row, centred vertically in it.
    learnButton.setBounds (titleArea.withLeft (titleArea.getRight() - 45).withSizeKeepingCentre (45, 20));
    // The hint and the slider share the control row; updateLearning shows only one of them at a
    // time.
    learnHint.setBounds (controlArea);
    rootNoteSlider.setBounds (controlArea.withWidth (juce::jmin (50, controlArea.getWidth())));
}

int MappingTab::RootNoteSetting::getMinimumWidth() const
{
    // Wide enough for the widest of three things: the title beside the button, the whole hint, and
    // the 50-pixel slider.
    return widthForContent (juce::jmax (titleAndButtonWidth (45), textWidthOf (learnHint), 50));
}

MappingTab::RootFrequencySetting::RootFrequencySetting() : Setting ("Root Frequency")
{
    addAndMakeVisible (rootFrequencySlider);
    addAndMakeVisible (learnHint);
    addAndMakeVisible (learnButton);
    addAndMakeVisible (multiplyDivideSlider);
}

void MappingTab::RootFrequencySetting::resized()
{
    Setting::resized();
    learnButton.setBounds (titleArea.withLeft (titleArea.getRight() - 50).withSizeKeepingCentre (50, 20));
    learnHint.setBounds (controlArea);

    auto row = controlArea;
    // The 50-pixel multiply/divide control is taken from the right of the control row first; the
    // frequency slider then starts at the left of what remains.
    multiplyDivideSlider.setBounds (row.removeFromRight (juce::jmin (50, row.getWidth())));
    rootFrequencySlider.setBounds (row.withWidth (juce::jmin (50, row.getWidth())));
}

int MappingTab::RootFrequencySetting::getMinimumWidth() const
{
    // Both 50-pixel controls share one row, so the row needs their sum.
    return widthForContent (juce::jmax (titleAndButtonWidth (50), textWidthOf (learnHint), 50 + 50));
}

MappingTab::NotesInScaleSetting::NotesInScaleSetting() : Setting ("Notes in Scale")
{
    addAndMakeVisible (notesInScaleSlider);
}

void MappingTab::NotesInScaleSetting::resized()
{
    Setting::resized();
    notesInScaleSlider.setBounds (controlArea);
}

MappingTab::BlackKeysSetting::BlackKeysSetting() : Setting ("Black Keys")
{
    addAndMakeVisible (blackKeysToggle);
}

void MappingTab::BlackKeysSetting::resized()
{
    Setting::resized();
    blackKeysToggle.setBounds (controlArea);
}

MappingTab::MappingModeSetting::MappingModeSetting() : Setting ("Mapping Mode")
{
    addAndMakeVisible (mappingModeToggle);
}

void MappingTab::MappingModeSetting::resized()
{
    Setting::resized();
    mappingModeToggle.setBounds (controlArea);
}

juce::Button* MappingTab::MultiplyDivideLookAndFeel::createSliderButton (juce::Slider&, bool isIncrement)
{
    // isIncrement picks the label for the button that raises the slider's value. The tooltip is
    // cleared so these buttons show none.
    auto* button = new juce::TextButton (isIncrement ? juce::CharPointer_UTF8 ("\xc3\x97" "2")
                                                     : juce::CharPointer_UTF8 ("\xc3\xb7" "2"));
    button->setTooltip ({});
    return button;
}

//==============================================================================
MappingTab::MappingTab (KelvaraStudioAudioProcessor& processor)
    : MappingTab (processor.rootData)
{
}

MappingTab::MappingTab (RootData& rootDataToUse)
    : rootData (rootDataToUse)
{
    setName ("Mapping");
    rootNoteSetting.learnButton.getProperties().set ("Font", "light");
    rootFrequencySetting.learnButton.getProperties().set ("Font", "light");

    addAndMakeVisible (rootNoteSetting);
    addAndMakeVisible (rootFrequencySetting);
    addAndMakeVisible (notesInScaleSetting);
    addAndMakeVisible (blackKeysSetting);
    addAndMakeVisible (mappingModeSetting);

    // The sliders get their ranges and callbacks before handleAsyncUpdate below sets their values,
    // so the first values land in the right ranges.
    initRootNoteSlider();
    initRootFrequencySlider();
    initRootMultiplyDivideSlider();

    auto& notesInScale = notesInScaleSetting.notesInScaleSlider;
    // Up to 192 keys. A change calls setNumberOfKeys, which grows or shrinks the custom mapping to
    // the rounded value.
    notesInScale.setRange (0.0, 192.0, 1.0);
    notesInScale.onValueChange = [this] { setNumberOfKeys (juce::roundToInt (notesInScaleSetting.notesInScaleSlider.getValue())); };

    blackKeysSetting.blackKeysToggle.onClick = [this]
    {
        auto& tuning = *rootData.currentTuning;
        // Flips the tuning's flag rather than reading the toggle; handleAsyncUpdate then sets the
        // toggle to the negation of the flag.
        tuning.ignoreBlackKeys = ! tuning.ignoreBlackKeys.get();
    };

    mappingModeSetting.mappingModeToggle.onChange = [this] (bool leftSelected)
    {
        // The left side is Auto, so selecting it turns the custom mapping off.
        rootData.currentTuning->mapping.modeEnabled = ! leftSelected;
    };

    // Run once directly so the controls show the tuning before the first change arrives; the
    // listeners are added only afterwards.
    handleAsyncUpdate();
    rootData.state.addListener (this);
    rootData.addCurrentTuningListener (this);
}

MappingTab::~MappingTab()
{
    // The look-and-feel member is destroyed before the setting that holds this slider, so the
    // slider is detached from it first.
    rootFrequencySetting.multiplyDivideSlider.setLookAndFeel (nullptr);
    rootData.state.removeListener (this);
    rootData.removeCurrentTuningListener (this);
    // No queued update may run once the tab is gone.
    cancelPendingUpdate();
    // The keyboard listens to rootData itself, so it is destroyed here while all other members are
    // still alive.
    keyboard = nullptr;
}

juce::String MappingTab::rootNoteText (double value)
{
    // Clamped so any slider value indexes the 128-entry table; for example, 60.4 rounds to 60 and
    // gives C3.
    const auto note = juce::jlimit (0, 127, juce::roundToInt (value));
    return noteNames()[(size_t) note].sharpName;
}

double MappingTab::rootNoteFromText (const juce::String& text)
{
    const auto trimmed = text.trim();

    for (const auto& name : noteNames())
        if (trimmed.equalsIgnoreCase (name.sharpName) || trimmed.equalsIgnoreCase (name.flatName))
            return name.number;

    // Names match either spelling with case ignored, so "db3" and "C#3" both give 61. Any other
    // text is read by atoi as a leading integer, which gives 0 for text that does not start with
    // one.
    return (double) std::atoi (trimmed.toRawUTF8());
}

void MappingTab::initRootNoteSlider()
{
    auto& tile = rootNoteSetting;
    styleValueLabel (tile.rootNoteSlider, *fonts);
    styleLearnHint (tile.learnHint, *fonts);

    tile.learnButton.onClick = [this]
    {
        auto& tuning = *rootData.currentTuning;
        tuning.rootNoteLearning.setValue (! tuning.rootNoteLearning.get(), nullptr);
    };

    auto& slider = tile.rootNoteSlider.slider;
    slider.textFromValueFunction = [] (double value) { return rootNoteText (value); };
    slider.valueFromTextFunction = [] (const juce::String& text) { return rootNoteFromText (text); };
    slider.snapFunction = [this] (double value, juce::Slider::DragMode)
    {
        const bool ignoreBlackKeys = rootData.currentTuning->ignoreBlackKeys.get();
        // While black keys are ignored, a value whose rounded note TuningData::isBlackKey reports
        // as black moves up by one, onto the next note.
        return ignoreBlackKeys && TuningData::isBlackKey (juce::roundToInt (value)) ? value + 1.0 : value;
    };
    slider.setRange (0.0, 127.0, 1.0);
    slider.onValueChange = [this]
    {
        // Rounded because the slider holds doubles and the root note is a whole MIDI note.
        rootData.currentTuning->rootNote = juce::roundToInt (rootNoteSetting.rootNoteSlider.slider.getValue());
    };
}

void MappingTab::initRootFrequencySlider()
{
    auto& tile = rootFrequencySetting;
    styleValueLabel (tile.rootFrequencySlider, *fonts);
    styleLearnHint (tile.learnHint, *fonts);

    tile.learnButton.onClick = [this]
    {
        auto& tuning = *rootData.currentTuning;
        tuning.rootFreqLearning.setValue (! tuning.rootFreqLearning.get(), nullptr);
    };

    // The range is logarithmic: the slider's proportion maps linearly onto log10 of the frequency.
    // The middle (proportion 0.5) gives 10 to the power (1.301 + 4.301) / 2, about 632 Hz, the
    // geometric mean of 20 and 20000.
    const auto lowest = std::log10 (minRootFrequency), highest = std::log10 (maxRootFrequency);
    juce::NormalisableRange<double> range (minRootFrequency, maxRootFrequency,
        [lowest, highest] (double, double, double proportion) { return std::pow (10.0, lowest + proportion * (highest - lowest)); },
        [lowest, highest] (double, double, double value) { return (std::log10 (value) - lowest) / (highest - lowest); });

    auto& slider = tile.rootFrequencySlider.slider;
    slider.setNormalisableRange (range);
    // Shown with two decimals, for example 440.00.
    slider.setNumDecimalPlacesToDisplay (2);
    slider.onValueChange = [this]
    {
        rootData.currentTuning->rootFrequency = rootFrequencySetting.rootFrequencySlider.slider.getValue();
    };
}

void MappingTab::initRootMultiplyDivideSlider()
{
    auto& control = rootFrequencySetting.multiplyDivideSlider;
    control.setLookAndFeel (&multiplyDivideLookAndFeel);
    control.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The control rests at 2. Its increment button moves it to 3 and its decrement button to 1;
    // the callback then acts and silently returns it to 2, so each click moves the frequency once.
    control.setRange (1.0, 3.0, 1.0);
    control.setValue (2.0, juce::dontSendNotification);

    control.onValueChange = [this]
    {
        auto& slider = rootFrequencySetting.multiplyDivideSlider;
        auto& tuning = *rootData.currentTuning;
        const auto frequency = tuning.rootFrequency.get();
        // Above 2 doubles, otherwise halves; for example, 15000 Hz doubled is 30000, which is then
        // limited to 20000.
        const auto moved = slider.getValue() > 2.0 ? frequency * 2.0 : frequency * 0.5;

        // Kept within what the field shows, so the field never shows another frequency than the one that plays.
        tuning.rootFrequency = juce::jlimit (minRootFrequency, maxRootFrequency, moved);
        slider.setValue (2.0, juce::dontSendNotification);
    };
}

//==============================================================================
void MappingTab::setNumberOfKeys (int numberOfKeys)
{
    auto& mapping = rootData.currentTuning->mapping;
    // The count is read back from getKeys after each removal rather than decremented. The loop
    // also ends once the mapping has no children. For example, 12 keys and a target of 10 remove
    // the last two children.
    auto n = (int) mapping.getKeys().size();

    while (n > numberOfKeys && mapping.state.getNumChildren() > 0)
    {
        mapping.state.removeChild (mapping.state.getNumChildren() - 1, mapping.undoManager);
        n = (int) mapping.getKeys().size();
    }

    // New keys are appended as empty Key trees through the mapping's undo manager.
    for (; n < numberOfKeys; ++n)
        mapping.state.appendChild (juce::ValueTree (IDs::Key), mapping.undoManager);
}

void MappingTab::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Of the root state's properties only whiteKeysOnly matters to this tab; any other change in
    // the tree is ignored.
    if (tree == rootData.state && property == rootData.whiteKeysOnly.getPropertyID())
        triggerAsyncUpdate();
}

void MappingTab::currentTuningChanged()
{
    // Several changes before the message loop gets to the update are merged into one.
    triggerAsyncUpdate();
}

void MappingTab::updateLearning (juce::Component& valueControl, juce::Component* secondControl,
                                 juce::Label& hint, juce::TextButton& button, bool learning)
{
    // While learning, the value controls are hidden and the hint takes their place in the control
    // row.
    valueControl.setVisible (! learning);

    if (secondControl != nullptr)
        secondControl->setVisible (! learning);

    button.setToggleState (learning, juce::dontSendNotification);
    const juce::String text (learning ? "Waiting" : "Learn");

    // The text is set and repainted only when it changes, since every update calls this.
    if (button.getButtonText() != text)
    {
        button.setButtonText (text);
        button.repaint();
    }

    hint.setVisible (learning);
}

void MappingTab::handleAsyncUpdate()
{
    auto& tuning = *rootData.currentTuning;

    auto& rootNote = rootNoteSetting.rootNoteSlider;
    // All values go in without notifications, so the sliders' onValueChange callbacks do not write
    // the tuning back.
    rootNote.slider.setValue (tuning.getRootNoteSnapped(), juce::dontSendNotification);
    rootNote.updateText();
    updateLearning (rootNote, nullptr, rootNoteSetting.learnHint, rootNoteSetting.learnButton,
                    tuning.rootNoteLearning.get());

    auto& rootFrequency = rootFrequencySetting.rootFrequencySlider;
    rootFrequency.slider.setValue (tuning.rootFrequency.get(), juce::dontSendNotification);
    rootFrequency.updateText();
    updateLearning (rootFrequency, &rootFrequencySetting.multiplyDivideSlider, rootFrequencySetting.learnHint,
                    rootFrequencySetting.learnButton, tuning.rootFreqLearning.get());

    auto& notesInScale = notesInScaleSetting.notesInScaleSlider;
    const bool custom = tuning.mapping.modeEnabled.get();
    // Notes in Scale can be edited only in Custom mode; in Auto it shows the scale's size.
    notesInScale.setEnabled (custom);

    const auto pitches = tuning.scale.getPitches (false);

    // The switches always show the current tuning, also when it has nothing to map.
    blackKeysSetting.blackKeysToggle.setToggleState (! tuning.ignoreBlackKeys.get(), juce::dontSendNotification);
    mappingModeSetting.mappingModeToggle.leftSelected = ! custom;
    mappingModeSetting.mappingModeToggle.repaint();

    if (custom)
    {
        auto keys = tuning.mapping.getKeys();
        notesInScale.setValue ((double) keys.size(), juce::dontSendNotification);

        // A Custom mapping without keys is seeded below when the scale has pitches; with no
        // pitches there is nothing to show.
        if (keys.empty())
        {
            if (pitches.empty())
            {
                showNothingToMap();
                return;
            }

            // A custom mapping without keys starts as one key per pitch, in the scale's stored order.
            for (size_t i = 0; i < pitches.size(); ++i)
            {
                tuning.mapping.state.appendChild (juce::ValueTree (IDs::Key), tuning.mapping.undoManager);
                // keys is read again after each append so that keys[i] exists for the key just
                // added, which then takes pitch i's uuid and name.
                keys = tuning.mapping.getKeys();
                keys[i]->pitchUuid.setValue (pitches[i]->uuid.get(), nullptr);
                keys[i]->name.setValue (pitches[i]->name.get(), nullptr);
            }
        }
    }
    else
    {
        notesInScale.setValue ((double) tuning.scale.state.getNumChildren(), juce::dontSendNotification);

        if (pitches.empty())
        {
            showNothingToMap();
            return;
        }
    }

    // The rebuild is only requested here; showNothingToMap cancels one that is still pending.
    keyboardRebuild.request();
}

void MappingTab::rebuildKeyboard()
{
    // The old keyboard is destroyed first, so it stops listening before the new one is built from
    // the tuning as it is now. resized then places the new one in the keyboard area.
    keyboard = nullptr;
    keyboard = std::make_unique<Keyboard> (rootData);
    addAndMakeVisible (*keyboard);
    resized();
    repaint();
}

void MappingTab::showNothingToMap()
{
    // A rebuild still pending would otherwise bring the keyboard back after it is cleared below.
    keyboardRebuild.cancel();
    // The previous scale's keys would go on showing (and editing) a mapping that is not the
    // current tuning's.
    keyboard = nullptr;
    resized();
    repaint();
}

void MappingTab::paint (juce::Graphics& g)
{
    // While a keyboard exists it fills the area; the notice is drawn only when there is none.
    if (keyboard != nullptr)
        return;

    g.setColour (UIColours::textGrey);
    g.setFont (fonts->light16);
    g.drawText (nothingToMapText, getKeyboardArea(), juce::Justification::centred, true);
}

//==============================================================================
void MappingTab::resized()
{
    using Edge = juce::Button::ConnectedEdgeFlags;
    const int w = getWidth(), h = getHeight();

    // The edges are set on every layout, before the tiles' resized uses them. The first tile joins
    // only on its right, the last only on its left, and the middle three on both sides.
    rootNoteSetting.connectedEdges = Edge::ConnectedOnRight;
    rootFrequencySetting.connectedEdges = Edge::ConnectedOnLeft | Edge::ConnectedOnRight;
    notesInScaleSetting.connectedEdges = Edge::ConnectedOnLeft | Edge::ConnectedOnRight;
    blackKeysSetting.connectedEdges = Edge::ConnectedOnLeft | Edge::ConnectedOnRight;
    mappingModeSetting.connectedEdges = Edge::ConnectedOnLeft;

    // From the top: 20 pixels of margin, then a bar of at most 70, each clamped to the height
    // there is.
    const int top = juce::jmin (h, 20);
    const int remaining = h - top;
    const int rowHeight = juce::jmin (remaining, 70);
    // Below 900 pixels the smaller tiles get smaller shares of the width: 0.75 for root note and
    // notes in scale, and 0.5 for black keys, against 1.0 for the others.
    const bool wide = w >= 900;

    const std::pair<Setting*, float> tiles[] = {
        { &rootNoteSetting, wide ? 1.0f : 0.75f }, { &rootFrequencySetting, 1.0f },
        { &notesInScaleSetting, wide ? 1.0f : 0.75f }, { &blackKeysSetting, wide ? 1.0f : 0.5f },
        { &mappingModeSetting, 1.0f },
    };

    auto layOut = [&] (bool keepMinimumWidths)
    {
        juce::FlexBox bar;

        for (const auto& [tile, grow] : tiles)
        {
            // Flex basis 0 with shrink 1, so the widths come from the grow shares alone. For
            // example, at w = 1000 all five shares are 1.0, and each tile gets a fifth of the
            // 970-pixel bar, 194 pixels.
            auto item = juce::FlexItem (*tile).withFlex (grow, 1.0f, 0.0f);
            bar.items.add (keepMinimumWidths ? item.withMinWidth ((float) tile->getMinimumWidth()) : item);
        }

        bar.performLayout (juce::Rectangle<int> (15, top, juce::jmax (0, w - 30), rowHeight));
    };

    // The shares alone, unless they leave a tile too narrow for its texts (at the default window
    // with both side panels open they would cut the "Learn" hint and run titles into buttons):
    // then each tile keeps at least the room its texts need.
    layOut (false);

    // The second pass runs only when some tile came out narrower than its getMinimumWidth.
    if (std::any_of (std::begin (tiles), std::end (tiles), [] (const auto& t) { return t.first->getWidth() < t.first->getMinimumWidth(); }))
        layOut (true);

    // The flex layout may leave the tiles' sizes unchanged while their edges changed.
    for (const auto& tile : tiles)
        tile.first->resized();

    if (keyboard != nullptr)
        keyboard->setBounds (getKeyboardArea());
}

juce::Rectangle<int> MappingTab::getKeyboardArea() const
{
    const int w = getWidth(), h = getHeight();
    const int top = juce::jmin (h, 20);
    const int remaining = h - top;
    const int rowHeight = juce::jmin (remaining, 70);
    // Below the bar comes a gap of at most 40, then a keyboard at most 120 high. For example, a
    // 300-pixel-high tab gives a top of 20, a bar of 70, a gap of 40, and a keyboard from y = 130
    // with height 120. The top and bar heights repeat resized's, so the two must change together.
    const int gap = juce::jmin (remaining - rowHeight, 40);
    return { 15, top + rowHeight + gap, juce::jmax (0, w - 30), juce::jmax (0, juce::jmin (remaining - rowHeight - gap, 120)) };
}
