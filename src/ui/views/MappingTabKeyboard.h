#pragma once

#include "ui/frame/MidiKeyboard.h"
#include "ui/views/MappingTab.h"

/**
    The mapping keyboard of the Mapping tab: the tuning-coloured piano from the
    root note up, with one transparent Key laid over each note of the root octave.
    Each Key writes the text of the pitch its note plays.

    In Custom mode a Key edits one key of the custom mapping: dropping a pitch row
    of the scale editor on it maps that pitch, and its right-click menu unmaps the
    key or maps any pitch. In Auto mode these gestures only show a warning. The
    keyboard plays nothing: its presses go to a private state nobody listens to.
    The tab builds a new keyboard on every update. Message thread only.
*/
class MappingTab::Keyboard : public MidiKeyboard,
                              private RootData::CurrentTuningListener
{
public:
    /** What the keyboard was built from; its Keys share it. */
    struct Snapshot
    {
        std::vector<std::shared_ptr<PitchData>> sortedPitches;
        std::vector<std::shared_ptr<PitchData>> pitches;
        std::vector<std::shared_ptr<KeyData>> mappedKeys;
    };

    class Key : public juce::Component,
                public juce::DragAndDropTarget
    {
    public:
        Key (RootData& rootData, std::shared_ptr<const Snapshot> snapshot, int noteIndex);

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        bool isInterestedInDragSource (const SourceDetails&) override;
        void itemDragEnter (const SourceDetails&) override;
        void itemDropped (const SourceDetails&) override;
        void itemDragExit (const SourceDetails&) override;

        /** Recomputes the text from the tuning's current mode and the pitch texts. */
        void updateText();

        /** The asynchronous warning that custom mapping is off. */
        static void showMappingNotEnabledMessage();

        /** What the key's menu does with its choice (1 "Unmap", 2 and up a pitch of the list):
            only while the key belongs to the current tuning's mapping. */
        static void applyMenuChoice (RootData& rootData, KeyData& key,
                                     const std::vector<std::shared_ptr<PitchData>>& pitches, int result);

        RootData& rootData;
        std::shared_ptr<const Snapshot> snapshot;
        std::shared_ptr<KeyData> keyData;
        int noteIndex = 0;
        bool highlighted = false;
        juce::String text;

    private:
        void showMenu();

        juce::SharedResourcePointer<UIFonts> fonts;
    };

    explicit Keyboard (RootData& rootData);
    ~Keyboard() override;

    void resized() override;

    /** The state the mapping keyboards play into, which nothing listens to. */
    static juce::MidiKeyboardState& getDummyState();

    RootData& rootData;
    std::vector<std::unique_ptr<Key>> keys;

private:
    /** Every Key writes its pitch's text again (an edit of a pitch text shows at once, before
        the tab's update builds the next keyboard). One listener for all the Keys: a scale of
        thousands of pitches has as many. */
    void currentTuningChanged() override;

    int lastRootOctaveNote = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Keyboard)
};
