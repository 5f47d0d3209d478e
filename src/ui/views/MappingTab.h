#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "model/RootData.h"
#include "ui/frame/CustomLookAndFeel.h"
#include "ui/frame/IncDecSlider.h"
#include "ui/frame/RoundedToggle.h"
#include "ui/frame/TextSlider.h"
#include "ui/frame/UIFonts.h"
#include "ui/views/RebuildWhenShown.h"

class KelvaraStudioAudioProcessor;

/**
    The Mapping tab: how the current tuning lies on the MIDI keys.

    A bar of five tiles ("Root Note", "Root Frequency", "Notes in Scale", "Black
    Keys", "Mapping Mode") above the mapping keyboard, which shows the pitch that
    each key of the root octave plays and, in Custom mode, maps pitches onto keys.
    The root note and frequency can be typed, dragged or learned from the next note
    played on a controller; "×2" and "÷2" move the root frequency by an octave
    within the range the field can show (20 to 20000 Hz).

    The tab keeps no state of its own: every control writes the current tuning
    through the undo manager (the learning flags excepted), and every change of the
    current tuning or of whiteKeysOnly brings the controls and the keyboard up to
    date in one asynchronous update. Message thread only.
*/
class MappingTab : public juce::Component,
                   private juce::ValueTree::Listener,
                   private RootData::CurrentTuningListener,
                   private juce::AsyncUpdater
{
public:
    /** One tile of the bar: a title row and a control row on a rounded background
        whose corners are square where the tile touches a neighbour. */
    class Setting : public juce::Component
    {
    public:
        explicit Setting (const juce::String& title);

        void paint (juce::Graphics&) override;
        void resized() override;

        /** The narrowest the tile can be with its texts whole and its controls apart. */
        virtual int getMinimumWidth() const;

        int connectedEdges = 0;
        juce::Rectangle<int> backgroundArea;
        juce::Label titleLabel;
        juce::Rectangle<int> titleArea, controlArea;

    protected:
        /** The width of a label's text in its font, with the label's border. */
        static int textWidthOf (const juce::Label& label);

        /** The tile's width for a row of content this wide (the padding and the seams added). */
        static int widthForContent (int contentWidth);

        /** The width of a title followed by a "Learn" button of that width. */
        int titleAndButtonWidth (int buttonWidth) const;

        juce::SharedResourcePointer<UIFonts> fonts;
    };

    class RootNoteSetting : public Setting
    {
    public:
        RootNoteSetting();
        void resized() override;
        int getMinimumWidth() const override;

        TextSlider rootNoteSlider;
        juce::Label learnHint;
        juce::TextButton learnButton;
    };

    class RootFrequencySetting : public Setting
    {
    public:
        RootFrequencySetting();
        void resized() override;
        int getMinimumWidth() const override;

        TextSlider rootFrequencySlider;
        juce::Label learnHint;
        juce::TextButton learnButton;
        IncDecSlider multiplyDivideSlider;
    };

    class NotesInScaleSetting : public Setting
    {
    public:
        NotesInScaleSetting();
        void resized() override;

        IncDecSlider notesInScaleSlider;
    };

    class BlackKeysSetting : public Setting
    {
    public:
        BlackKeysSetting();
        void resized() override;

        juce::ToggleButton blackKeysToggle;
    };

    class MappingModeSetting : public Setting
    {
    public:
        MappingModeSetting();
        void resized() override;

        RoundedToggle mappingModeToggle { "Auto", "Custom" };
    };

    class Keyboard;

    explicit MappingTab (KelvaraStudioAudioProcessor& processor);
    explicit MappingTab (RootData& rootData);
    ~MappingTab() override;

    void resized() override;
    void paint (juce::Graphics&) override;

    /** Brings every control and the keyboard up to date with the current tuning; a tuning with
        nothing to map (no pitches, and no keys in Custom mode) shows no keyboard but a notice. */
    void handleAsyncUpdate() override;

    /** Where the keyboard lies (and the notice, while there is nothing to map). */
    juce::Rectangle<int> getKeyboardArea() const;

    static constexpr const char* nothingToMapText = "This scale has no pitches to map";

    /** The root note slider's texts: sharp names, and names or numbers read back. */
    static juce::String rootNoteText (double value);
    static double rootNoteFromText (const juce::String& text);

    /** The lowest and highest root frequency the field shows and "×2" / "÷2" reach. */
    static constexpr double minRootFrequency = 20.0, maxRootFrequency = 20000.0;

    RootData& rootData;
    RootNoteSetting rootNoteSetting;
    RootFrequencySetting rootFrequencySetting;
    NotesInScaleSetting notesInScaleSetting;
    BlackKeysSetting blackKeysSetting;
    MappingModeSetting mappingModeSetting;
    std::unique_ptr<Keyboard> keyboard;

    /** The look of the ×2/÷2 control: its buttons read "×2" and "÷2". */
    class MultiplyDivideLookAndFeel : public CustomLookAndFeel
    {
    public:
        juce::Button* createSliderButton (juce::Slider&, bool isIncrement) override;
    };

    MultiplyDivideLookAndFeel multiplyDivideLookAndFeel;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void currentTuningChanged() override;

    void initRootNoteSlider();
    void initRootFrequencySlider();
    void initRootMultiplyDivideSlider();
    void setNumberOfKeys (int numberOfKeys);
    void showNothingToMap();
    void rebuildKeyboard();
    void updateLearning (juce::Component& valueControl, juce::Component* secondControl,
                         juce::Label& hint, juce::TextButton& button, bool learning);

    juce::SharedResourcePointer<UIFonts> fonts;

    // The keys' components follow the tuning only where they can be seen; the mapping itself is
    // written at once.
    RebuildWhenShown keyboardRebuild { *this, [this] { rebuildKeyboard(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingTab)
};
