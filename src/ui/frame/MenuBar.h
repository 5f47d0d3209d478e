#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "database/Database.h"
#include "model/RootData.h"
#include "ui/frame/PopupButton.h"

class KelvaraStudioAudioProcessor;
class Popup;
class SettingsMenu;

/**
    The strip along the top of the main component: the logo, Undo and Redo, the
    INPUT popup button, the previous and next tuning arrows beside the current
    tuning's name, the RETUNER popup button, the place of the instrument plug-in
    button, the GROUP popup button (only when the program is not a standalone
    application) and the settings button.

    It keeps Undo and Redo in step with the processor's undo manager, the INPUT
    and RETUNER texts with the root's MIDI and synth modes, and the name and
    group letter with the current tuning; the name's " *" also follows the rows of
    the libraries, which a Save may change without changing the tuning. Message
    thread only.
*/
class MenuBar : public juce::Component,
                private juce::ChangeListener,
                private juce::ValueTree::Listener,
                private RootData::CurrentTuningListener,
                private Database::Listener
{
public:
    /** The product logo, resampled to the size it is drawn at in physical pixels. */
    class Logo : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;

        /** The image made width x height pixels by halving it step by step and resampling
            only the last, less than halving, step: each step then averages the pixels it
            merges, where one step from 1024 pixels to 150 would skip most of them and break
            the thin letters of "STUDIO" apart. */
        static juce::Image resample (const juce::Image& source, int width, int height);

        juce::Image image;

    private:
        juce::Image resampled;   // the last resampled image, reused while the size stays
    };

    /** An icon button that draws only its icon, without a button background. */
    class TransparentDrawableButton : public juce::DrawableButton
    {
    public:
        explicit TransparentDrawableButton (const juce::String& name);

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    explicit MenuBar (KelvaraStudioAudioProcessor& processor);
    ~MenuBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Sets the INPUT and RETUNER texts from the MIDI and synth modes. */
    void updateInputAndRetunerButton();

    /** Loads the next (or previous) scale of the current scale's database into the current
        tuning; the list wraps at both ends. Does nothing when the list is empty or the row
        does not load. */
    void selectNextOrPrevious (bool next);

    /** Opens the settings menu at the settings button. */
    void showSettingsMenu();

    /** Whether the program runs as a standalone application, where the GROUP button is left out. */
    static bool isStandaloneApplication();

    KelvaraStudioAudioProcessor& processor;
    RootData& rootData;
    Logo logo;
    TransparentDrawableButton undoButton { "Undo" };
    TransparentDrawableButton redoButton { "Redo" };
    TransparentDrawableButton previousButton { "Prev" };
    TransparentDrawableButton nextButton { "Next" };
    PopupButton inputButton { {} };
    PopupButton retunerButton { {} };
    PopupButton groupButton { {} };
    juce::Label tuningNameLabel;

    /** The instrument plug-in button's place: empty until the instrument stage's chooser is
        built; the layout and the "PLUGIN" caption already make room for it when it is set. */
    std::unique_ptr<juce::Component> pluginHostEditor;

    TransparentDrawableButton settingsButton { {} };
    std::unique_ptr<SettingsMenu> settingsMenu;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void currentTuningChanged() override;
    void libraryChanged (Database&) override;

    /** Shows the current tuning's title, with " *" unless its library row holds it as shown. */
    void updateTuningName();

    /** Wires a popup button: a click that switches it on opens the popup that makePopup
        builds in a call-out box; closing the box switches the button off again. */
    void wirePopupButton (PopupButton& button, std::function<std::unique_ptr<Popup>()> makePopup);
    void openPopup (PopupButton& button, std::unique_ptr<Popup> popup);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBar)
};
