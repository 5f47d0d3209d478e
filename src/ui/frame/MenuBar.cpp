/*
 * Builds the editor's top bar and keeps it in step with the processor. The constructor adds the
 * children, wires the undo/redo, previous/next and three popup buttons, and registers with the
 * undo manager, the root state, the current tuning and both scale databases. It calls each handler
 * once, so the bar starts current; the destructor removes the same listeners. resized places the
 * left-hand children at fixed x positions and packs the rest in from the right edge. paint draws
 * backgrounds, the banner and captions from the children's bounds, so it relies on resized having
 * run.
 */
#include "ui/frame/MenuBar.h"

#include "BinaryData.h"
#include "editions/Edition.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "ui/frame/GroupPopup.h"
#include "ui/frame/Icons.h"
#include "ui/frame/InputPopup.h"
#include "ui/frame/OutputPopup.h"
#include "ui/frame/PluginEditor.h"
#include "ui/frame/SettingsMenu.h"
#include "ui/frame/UIColours.h"
#include "ui/frame/UIFonts.h"

namespace
{
    void setIcon (juce::DrawableButton& button, const char* svgData, int svgSize)
    {
        auto icon = Icons::fromSVG (svgData, svgSize);
        button.setImages (icon.get());
    }

    void setTextIfChanged (juce::Button& button, const juce::String& text)
    {
        if (button.getButtonText() != text)
            button.setButtonText (text);
    }
}

//==============================================================================
void MenuBar::Logo::paint (juce::Graphics& g)
{
    // The drawing area is the logo's bounds less 30 pixels each way; the image itself is always a
    // 40-pixel-high band.
    const int width = juce::jmax (0, getWidth() - 30);
    const int height = juce::jmax (0, getHeight() - 30);

    if (! image.isValid() || width <= 0)
        return;

    // Resampled for the pixels the screen really has (an interface scale of 150 % draws the
    // logo half as large again), so that the drawing itself scales nothing.
    const auto scale = juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // At a scale of 1.5 and a width of 150, the image is resampled to 225 by 60 pixels.
    const int pixelWidth = juce::roundToInt ((float) width * scale);
    const int pixelHeight = juce::roundToInt (40.0f * scale);

    // The resampled copy is kept and redone only when the target pixel size changes, such as on a
    // resize or a move to a screen of another scale.
    if (resampled.getWidth() != pixelWidth || resampled.getHeight() != pixelHeight)
        resampled = resample (image, pixelWidth, pixelHeight);

    // The band is centred on y = 17 + (height − 40) / 2; a logo 40 high gives a height of 10 and
    // so y = 17 − 15 = 2.
    g.drawImage (resampled, juce::Rectangle<int> (7, 17 + (height - 40) / 2, width, 40).toFloat(),
                 juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);
}

juce::Image MenuBar::Logo::resample (const juce::Image& source, int width, int height)
{
    if (! source.isValid() || width <= 0 || height <= 0)
        return {};

    // Converted to ARGB first, so transparency survives the rescaling.
    auto result = source.convertedToFormat (juce::Image::ARGB);

    // Shrinks in halving steps while both sides are at least twice the target, then rescales once
    // to the exact size; a 1024-by-256 image bound for 225 by 60 goes to 512 by 128, then 256 by
    // 64, then 225 by 60.
    while (result.getWidth() >= 2 * width && result.getHeight() >= 2 * height)
        result = result.rescaled (result.getWidth() / 2, result.getHeight() / 2, juce::Graphics::highResamplingQuality);

    if (result.getWidth() != width || result.getHeight() != height)
        result = result.rescaled (width, height, juce::Graphics::highResamplingQuality);

    return result;
}

MenuBar::TransparentDrawableButton::TransparentDrawableButton (const juce::String& name)
    : juce::DrawableButton (name, juce::DrawableButton::ImageOnButtonBackgroundOriginalSize)
{
}

void MenuBar::TransparentDrawableButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    getLookAndFeel().drawDrawableButton (g, *this, highlighted, down);
}

//==============================================================================
MenuBar::MenuBar (KelvaraStudioAudioProcessor& processorToUse)
    : processor (processorToUse),
      rootData (processorToUse.rootData)
{
    logo.image = juce::ImageCache::getFromMemory (BinaryData::kelvara_studio_logo_1024_png,
                                                  BinaryData::kelvara_studio_logo_1024_pngSize);

    // The group button is left out of this list and added only when not running as a standalone
    // application.
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &logo, &undoButton, &redoButton, &previousButton, &nextButton, &inputButton, &tuningNameLabel, &retunerButton })
        addAndMakeVisible (child);

    if (! isStandaloneApplication())
        addAndMakeVisible (groupButton);

    addAndMakeVisible (settingsButton);

    previousButton.onClick = [this] { selectNextOrPrevious (false); };
    nextButton.onClick = [this] { selectNextOrPrevious (true); };

    setIcon (undoButton, BinaryData::undo_svg, BinaryData::undo_svgSize);
    setIcon (redoButton, BinaryData::redo_svg, BinaryData::redo_svgSize);
    setIcon (previousButton, BinaryData::prev_svg, BinaryData::prev_svgSize);
    setIcon (nextButton, BinaryData::next_svg, BinaryData::next_svgSize);

    undoButton.onClick = [this] { processor.undoManager.undo(); };
    redoButton.onClick = [this] { processor.undoManager.redo(); };

    // These three buttons stay on while their popup is open and switch off when it closes.
    for (auto* button : { &inputButton, &retunerButton, &groupButton })
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentWhite);
        button->setClickingTogglesState (true);
    }

    wirePopupButton (inputButton, [this] { return std::make_unique<InputPopup> (rootData); });
    wirePopupButton (retunerButton, [this] { return std::make_unique<OutputPopup> (rootData); });
    wirePopupButton (groupButton, [this] { return std::make_unique<GroupPopup> (rootData); });

    tuningNameLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentWhite);
    tuningNameLabel.setColour (juce::Label::outlineColourId, juce::Colours::transparentWhite);
    tuningNameLabel.setJustificationType (juce::Justification::centredLeft);
    tuningNameLabel.setFont (juce::SharedResourcePointer<UIFonts>()->light18);

    // The instrument plug-in chooser exists only where an instrument is hosted.
    if (processor.instrumentStage != nullptr)
        pluginHostEditor = processor.instrumentStage->createPluginArea();

    if (pluginHostEditor != nullptr)
        addAndMakeVisible (*pluginHostEditor);

    setIcon (settingsButton, BinaryData::burger_settings_svg, BinaryData::burger_settings_svgSize);
    settingsMenu = std::make_unique<SettingsMenu> (processor, settingsButton);
    settingsButton.onClick = [this] { showSettingsMenu(); };

    processor.undoManager.addChangeListener (this);
    // Called by hand once so undo and redo start correctly enabled, not only after the first
    // change.
    changeListenerCallback (nullptr);

    rootData.state.addListener (this);
    updateInputAndRetunerButton();

    rootData.addCurrentTuningListener (this);
    // Fills in the tuning name and group letter at once, as the other two calls do for their
    // parts.
    currentTuningChanged();

    processor.userDatabase.addListener (this);
    processor.publicDatabase.addListener (this);
}

MenuBar::~MenuBar()
{
    processor.publicDatabase.removeListener (this);
    processor.userDatabase.removeListener (this);
    processor.undoManager.removeChangeListener (this);
    rootData.state.removeListener (this);
    rootData.removeCurrentTuningListener (this);
}

bool MenuBar::isStandaloneApplication()
{
    // JUCE sets createInstance only in a process started as a JUCE application, so it is null
    // inside a plug-in host.
    return juce::JUCEApplicationBase::createInstance != nullptr;
}

void MenuBar::showSettingsMenu()
{
    if (settingsMenu != nullptr)
        settingsMenu->show();
}

//==============================================================================
void MenuBar::wirePopupButton (PopupButton& button, std::function<std::unique_ptr<Popup>()> makePopup)
{
    // The lambda holds a reference to the button, a member of the bar, and its own copy of
    // makePopup.
    button.onClick = [this, &button, makePopup]
    {
        // A click while the popup is open only closes it (the box dismisses itself on a click
        // outside it) and switches the button off; only a click that switches it on opens one.
        if (! button.getToggleState())
            return;

        openPopup (button, makePopup());
    };
}

void MenuBar::openPopup (PopupButton& button, std::unique_ptr<Popup> popup)
{
    juce::Component::SafePointer<PopupButton> safeButton (&button);
    // The SafePointer lets the popup close after the button is gone; the synchronous notification
    // lets the button's toggle state take effect before onClose returns.
    popup->onClose = [safeButton]
    {
        if (safeButton != nullptr)
            safeButton->setToggleState (false, juce::sendNotificationSync);
    };

    auto* editor = findParentComponentOfClass<PluginEditor>();

    // With no editor to host the box, the button is switched back off without notification and the
    // popup is dropped unshown.
    if (editor == nullptr)
    {
        button.setToggleState (false, juce::dontSendNotification);
        return;
    }

    // The button's bounds in the editor's coordinates, widened to the popup's width, are the area
    // the box points at.
    auto area = editor->getLocalArea (&button, button.getLocalBounds());
    area.setWidth (popup->getWidth());

    // The box takes ownership of the popup; updatePosition keeps it within the editor's bounds.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (popup), area, editor);
    box.setArrowSize (10.0f);
    box.updatePosition (area, editor->getLocalBounds());
}

//==============================================================================
void MenuBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    undoButton.setEnabled (processor.undoManager.canUndo());
    redoButton.setEnabled (processor.undoManager.canRedo());
}

void MenuBar::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only properties set on the root state itself matter, not those of its child trees.
    if (tree != rootData.state)
        return;

    if (property == rootData.inputMidiMode.getPropertyID()
        || property == rootData.outputMidiMode.getPropertyID()
        || property == rootData.synthMode.getPropertyID())
        updateInputAndRetunerButton();
}

void MenuBar::updateInputAndRetunerButton()
{
    // Any input mode other than MIDI reads "MPE".
    setTextIfChanged (inputButton, rootData.inputMidiMode.get() == MidiMode::MIDI ? "MIDI" : "MPE");

    switch (rootData.getEffectiveSynthMode())
    {
        case SynthMode::None:
            setTextIfChanged (retunerButton, "None");
            break;

        case SynthMode::RetunedMidi:
            // Retuned MIDI shows the output mode; an unknown output mode empties the text.
            switch (rootData.getOutputMidiMode())
            {
                case MidiMode::MIDI:         setTextIfChanged (retunerButton, "MIDI"); break;
                case MidiMode::MPE:          setTextIfChanged (retunerButton, "MPE"); break;
                case MidiMode::MultiChannel: setTextIfChanged (retunerButton, "Multi"); break;
                default:                     setTextIfChanged (retunerButton, {}); break;
            }
            break;

        case SynthMode::MtsEspMaster:
            setTextIfChanged (retunerButton, "MTS-ESP");
            break;

        default:
            break;   // an unknown mode from a damaged state leaves the text as it was
    }
}

void MenuBar::currentTuningChanged()
{
    updateTuningName();

    const int groupIndex = rootData.tuningGroupIndex.get();
    // Group index 0 reads "A" and 2 reads "C"; a negative index empties the text.
    setTextIfChanged (groupButton, groupIndex < 0 ? juce::String()
                                                  : juce::String::charToString ((juce::juce_wchar) ('A' + groupIndex)));
}

void MenuBar::libraryChanged (Database&)
{
    // A library change can make the current tuning stored, or not, as shown, which moves the
    // asterisk.
    updateTuningName();
}

void MenuBar::updateTuningName()
{
    // Dereferenced without a check: the bar expects a current tuning to exist.
    auto& tuning = *rootData.currentTuning;
    const auto title = tuning.scale.title.get();

    if (title.isNotEmpty())
    {
        const bool stored = processor.storedTuningCheck.isStoredAsShown (tuning);
        // The asterisk marks a tuning that differs from what is stored under it.
        tuningNameLabel.setText (stored ? title : title + " *", juce::dontSendNotification);
        tuningNameLabel.setEnabled (true);
    }
    else
    {
        // A tuning without a title is shown as "Untitled", greyed out by disabling the label.
        tuningNameLabel.setText ("Untitled", juce::dontSendNotification);
        tuningNameLabel.setEnabled (false);
    }
}

void MenuBar::selectNextOrPrevious (bool next)
{
    auto& tuning = *rootData.currentTuning;
    // Steps through the database the current scale came from.
    const auto& database = tuning.scale.database.get() == DatabaseType::User ? processor.userDatabase
                                                                             : processor.publicDatabase;

    const auto scales = database.getScales ({});

    if (scales.empty())
        return;

    const auto n = (int) scales.size();
    const auto currentId = tuning.scale.id.get().toStdString();

    // n marks a scale not in the list.
    int position = n;

    for (int i = 0; i < n; ++i)
    {
        if (scales[(size_t) i].id == currentId)
        {
            position = i;
            break;
        }
    }

    // Adding n keeps the sum non-negative. With n = 5, next from 4 wraps to 0 and previous from 0
    // wraps to 4; a scale not found (position 5) gives 1 for next and 4 for previous.
    const int target = (position + n + (next ? 1 : -1)) % n;

    // If the scale fails to load, the current tuning stays as it was.
    if (auto loaded = database.loadScale (juce::String (scales[(size_t) target].id)))
        tuning.setState (*loaded);
}

//==============================================================================
void MenuBar::resized()
{
    const int W = getWidth(), H = getHeight();

    logo.setBounds (12, 10, 180, juce::jmax (0, H - 30));
    undoButton.setBounds (221, 28, 16, 14);
    redoButton.setBounds (252, 28, 16, 14);
    inputButton.setBounds (292, 24, 59, 22);
    previousButton.setBounds (379, 29, 7, 13);
    nextButton.setBounds (399, 29, 7, 13);

    const int top = juce::jmin (H, 15);
    // Below the 15-pixel top, a 19-pixel margin is left at the bottom; a height of 70 gives a band
    // 36 high.
    const int band = H - top - juce::jmin (H - top, 19);
    // The right edge sits 7 pixels in, and every step below clamps with jmin, so right never goes
    // negative on a narrow bar.
    int right = W - juce::jmin (W, 7);

    // The label spans from x = 417 to the right edge before the right-hand controls are taken off,
    // so those controls sit over its end.
    tuningNameLabel.setBounds (juce::jmin (right, 417), top, juce::jmax (0, right - 417), band);

    const int settingsWidth = juce::jmin (right, 45);
    right -= settingsWidth;
    settingsButton.setBounds (right, top, settingsWidth, band);
    // With W = 1200, right starts at 1193; settings take 1148 to 1193 and right becomes 1136.
    right -= juce::jmin (right, 12);

    if (! isStandaloneApplication())
    {
        const int width = juce::jmin (right, 48);
        right -= width;
        // Continuing from 1136: the group button covers 1088 to 1136, and right becomes 1060.
        groupButton.setBounds (right, 24, width, 22);
        right -= juce::jmin (right, 28);
    }

    if (pluginHostEditor != nullptr)
    {
        const int width = juce::jmin (right, 135);
        right -= width;
        pluginHostEditor->setBounds (right, 24, width, 22);
        right -= juce::jmin (right, 22);
    }

    const int retunerWidth = juce::jmin (right, 102);
    // With the plugin area at 925 to 1060, right is 903, and the retuner button covers 801 to 903.
    retunerButton.setBounds (right - retunerWidth, 24, retunerWidth, 22);
}

void MenuBar::paint (juce::Graphics& g)
{
    const int parentRight = getRight();
    const int y = tuningNameLabel.getY(), h = tuningNameLabel.getHeight();

    g.setColour (UIColours::menuBarBackground);
    // A rounded panel from x = 283 to the bar's right edge, on the tuning label's band.
    g.fillRoundedRectangle (juce::Rectangle<int> (juce::jmin (parentRight, 295) - 12, y,
                                                  juce::jmax (0, parentRight - 295), h).toFloat(), 7.0f);

    // The banner behind the tuning's name points from the INPUT button to the RETUNER button.
    const auto xi = (float) inputButton.getRight(), xr = (float) retunerButton.getX();
    const auto fy = (float) y, fh = (float) h;
    juce::Path banner;
    // Runs from 7 pixels right of INPUT to 13 pixels left of RETUNER, with a point at the right
    // end and a notch at the left, inset 4 pixels from the band's top and bottom.
    banner.startNewSubPath (xi + 7.0f, fy + 4.0f);
    banner.lineTo (xr - 23.0f, fy + 4.0f);
    banner.lineTo (xr - 13.0f, fy + fh / 2.0f);
    banner.lineTo (xr - 23.0f, fy + fh - 4.0f);
    banner.lineTo (xi + 7.0f, fy + fh - 4.0f);
    banner.lineTo (xi + 17.0f, fy + fh / 2.0f);
    banner.closeSubPath();
    g.setColour (UIColours::topBarCurrentScaleBackground);
    g.fillPath (banner);

    g.setColour (UIColours::textGrey);
    g.setFont (11.0f);

    auto caption = [&g] (const char* text, const juce::Component& below)
    {
        // Each caption is a 40-by-11 line at y = 2, left-aligned with its control.
        g.drawFittedText (text, below.getX(), 2, 40, 11, juce::Justification::centred, 1);
    };

    // The logo is the family's; the MIDI-effect edition names itself above it.
    if (Edition::current().isMidiEffect())
        g.drawFittedText ("MIDI EFFECT", logo.getX() + 4, 2, 120, 11, juce::Justification::centredLeft, 1);

    caption ("INPUT", inputButton);
    caption ("TUNING", tuningNameLabel);
    caption ("RETUNER", retunerButton);

    if (pluginHostEditor != nullptr)
        caption ("PLUGIN", *pluginHostEditor);

    if (! isStandaloneApplication())
        caption ("GROUP", groupButton);

    g.setColour (UIColours::topBarCurrentScaleBackground);
    // One-pixel dividers on the band: one just left of the settings button and one 14 pixels left
    // of the group button.
    g.fillRect (settingsButton.getX() - 1, y, 1, h);
    g.fillRect (groupButton.getX() - 14, y, 1, h);
}
