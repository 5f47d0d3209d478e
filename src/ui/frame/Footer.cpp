#include "ui/frame/Footer.h"

#include "BinaryData.h"
#include "engine/KelvaraStudioAudioProcessor.h"
#include "engine/MidiKeyboardInputState.h"
#include "ui/frame/Icons.h"
#include "ui/frame/MPEKeyboard.h"
#include "ui/frame/MidiKeyboard.h"

namespace
{
    /** The MPE keyboard is wider than the footer: it sits in a view that scrolls sideways. */
    class MPEKeyboardInViewport : public juce::Component
    {
    public:
        MPEKeyboardInViewport (juce::MPEInstrument& instrument, RootData& rootData)
            : mpeKeyboard (instrument, rootData)
        {
            viewport.setScrollBarsShown (false, true, false, false);
            viewport.setViewedComponent (&mpeKeyboard, false);
            addAndMakeVisible (viewport);
        }

        void resized() override
        {
            viewport.setBounds (getLocalBounds());

            // Only the size: placing the keyboard at the origin again would scroll the view
            // back to its start at every layout (the window lays out its content more than
            // once at start, after the root octave was centred).
            mpeKeyboard.setSize (keyboardWidth, juce::jmax (0, viewport.getHeight() - viewport.getScrollBarThickness()));
        }

        static constexpr int keyboardWidth = 1500;

        juce::Viewport viewport;
        MPEKeyboard mpeKeyboard;
    };
}

Footer::Footer (KelvaraStudioAudioProcessor& processorToUse)
    : processor (processorToUse),
      rootData (processorToUse.rootData),
      lastIgnoreBlackKeys (rootData.currentTuning->ignoreBlackKeys.get())
{
    createKeyboard();

    for (auto* button : { &normalKeysButton, &whiteKeysButton })
    {
        addAndMakeVisible (*button);
        button->setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
        button->setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    }

    auto normalOff = Icons::fromSVG (BinaryData::keysnormaloff_svg, BinaryData::keysnormaloff_svgSize), normalOn = Icons::fromSVG (BinaryData::keysnormalon_svg, BinaryData::keysnormalon_svgSize);
    normalKeysButton.setImages (normalOff.get(), nullptr, nullptr, nullptr, normalOn.get());
    auto whiteOff = Icons::fromSVG (BinaryData::keyswhiteoff_svg, BinaryData::keyswhiteoff_svgSize), whiteOn = Icons::fromSVG (BinaryData::keyswhiteon_svg, BinaryData::keyswhiteon_svgSize);
    whiteKeysButton.setImages (whiteOff.get(), nullptr, nullptr, nullptr, whiteOn.get());

    // The buttons do not toggle themselves: their state follows the property.
    normalKeysButton.onClick = [this] { rootData.whiteKeysOnly = false; };
    whiteKeysButton.onClick = [this] { rootData.whiteKeysOnly = true; };

    valueTreePropertyChanged (rootData.state, rootData.whiteKeysOnly.getPropertyID());

    rootData.state.addListener (this);
    rootData.addCurrentTuningListener (this);
}

Footer::~Footer()
{
    rootData.state.removeListener (this);
    rootData.removeCurrentTuningListener (this);
}

void Footer::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != rootData.state)
        return;

    if (property == rootData.whiteKeysOnly.getPropertyID())
    {
        const bool whiteKeysOnly = rootData.whiteKeysOnly.get();
        normalKeysButton.setToggleState (! whiteKeysOnly, juce::dontSendNotification);
        whiteKeysButton.setToggleState (whiteKeysOnly, juce::dontSendNotification);
        createKeyboard();
    }
    else if (property == rootData.inputMidiMode.getPropertyID()
             || property == rootData.midiKeyboardSize.getPropertyID())
    {
        // A new key width moves every key: a keyboard built for the new size centres the
        // root octave again, whichever listener of the tree hears of the change first.
        createKeyboard();
    }
}

void Footer::currentTuningChanged()
{
    const bool ignoreBlackKeys = rootData.currentTuning->ignoreBlackKeys.get();

    if (ignoreBlackKeys != lastIgnoreBlackKeys)
    {
        lastIgnoreBlackKeys = ignoreBlackKeys;
        createKeyboard();
    }
}

void Footer::currentTuningLoaded()
{
    createKeyboard();
}

void Footer::resized()
{
    const int w = getWidth(), h = getHeight();
    const int column = juce::jmin (w, 100);

    if (keyboard != nullptr)
        keyboard->setBounds (column, 0, w - column, h);

    const int columnWidth = juce::jmax (column - 20, 0);
    const int columnHeight = juce::jmax (h - 20, 0);
    const int buttonWidth = columnWidth - juce::jmin (columnWidth, 20);
    const int half = columnHeight / 2;

    normalKeysButton.setBounds (10, 10, buttonWidth, juce::jmax (half - 2, 0));
    whiteKeysButton.setBounds (10, half + 12, buttonWidth, juce::jmax (columnHeight - half - 2, 0));

    if (centringPending && keyboard != nullptr && keyboard->getWidth() > 0)
        centreRootOctave();
}

void Footer::createKeyboard()
{
    if (rootData.inputMidiMode.get() == MidiMode::MPE)
        createMpeKeyboard();
    else
        createPianoKeyboard();
}

void Footer::createPianoKeyboard()
{
    keyboard = std::make_unique<MidiKeyboard> (processor.midiKeyboardInputState->keyboardState, rootData, 0.7f, 0.0f);
    addAndMakeVisible (*keyboard);
    resized();
    centreRootOctave();
}

void Footer::centreRootOctave()
{
    // A keyboard built before the footer has its size (as at start) cannot be placed yet:
    // it is centred once the footer is first laid out with room for it.
    centringPending = keyboard == nullptr || keyboard->getWidth() <= 0;

    if (centringPending)
        return;

    if (auto* piano = dynamic_cast<MidiKeyboard*> (keyboard.get()))
        centrePianoOnRootOctave (*piano);
    else if (auto* inViewport = dynamic_cast<MPEKeyboardInViewport*> (keyboard.get()))
        centreMpeKeyboardOnRootOctave (inViewport->mpeKeyboard);
}

void Footer::centrePianoOnRootOctave (MidiKeyboard& piano)
{
    auto& tuning = *rootData.currentTuning;
    const float keyWidth = piano.getKeyWidth();

    if (keyWidth <= 0.0f)
        return;

    // Only white-keys-only mode with black keys in use gives every note a key of its own width.
    float visible = (float) piano.getWidth() / keyWidth;

    if (! (rootData.whiteKeysOnly.get() && ! tuning.ignoreBlackKeys.get()))
        visible *= 1.7142857f;

    const auto range = tuning.getRootOctaveRange();
    const float lowest = (float) range.getStart() - (visible - (float) range.getLength()) / 2.0f;
    piano.setLowestVisibleKey ((int) lowest);
}

void Footer::createMpeKeyboard()
{
    keyboard = std::make_unique<MPEKeyboardInViewport> (processor.midiKeyboardInputState->mpeInstrument, rootData);
    addAndMakeVisible (*keyboard);
    resized();
    centreRootOctave();
}

void Footer::centreMpeKeyboardOnRootOctave (juce::Component& mpeKeyboard)
{
    // The viewport lies between the footer's keyboard component and the MPE keyboard; look for
    // it from the MPE keyboard up, and leave the view unscrolled should it ever be missing.
    auto* viewport = mpeKeyboard.findParentComponentOfClass<juce::Viewport>();

    if (viewport == nullptr)
        return;

    const auto range = rootData.currentTuning->getRootOctaveRange();
    const double pixelsPerNote = (double) mpeKeyboard.getWidth() / 128.0;
    const double middle = ((double) range.getStart() * pixelsPerNote + (double) range.getEnd() * pixelsPerNote) * 0.5;

    // The view must follow at once: a layout before an asynchronous notification arrived (the
    // window lays its content out again at start) would set the bar back to the view's old
    // position, and the keyboard would open unscrolled.
    viewport->getHorizontalScrollBar().setCurrentRangeStart (middle - (double) viewport->getWidth() * 0.5,
                                                             juce::sendNotificationSync);
}
