/*
 * Draws the current tuning's root octave on a MIDI keyboard and lays a Key component over each
 * root-octave note, showing the expression of the pitch that key plays. The Keyboard takes one
 * Snapshot when built, holding the scale's pitches (sorted and in stored order) and the mapping's
 * keys, and every Key shares it. A change of the current tuning only refreshes the texts, so a
 * different set of pitches or keys needs a new Keyboard. In Custom mode a Key holds its KeyData
 * and can be mapped by dropping a PitchRow on it or through its popup menu; without KeyData those
 * gestures show a warning instead.
 */
#include "ui/views/MappingTabKeyboard.h"

#include "ui/frame/PluginEditor.h"
#include "ui/frame/UIColours.h"
#include "ui/views/PitchRow.h"

MappingTab::Keyboard::Key::Key (RootData& rootDataToUse, std::shared_ptr<const Snapshot> snapshotToUse, int index)
    : rootData (rootDataToUse),
      snapshot (std::move (snapshotToUse)),
      noteIndex (index)
{
}

void MappingTab::Keyboard::Key::updateText()
{
    juce::String newText;
    std::optional<size_t> index;

    // A Key with KeyData shows the pitch its uuid names, found by its position in the stored-order
    // list; a Key without KeyData uses its place in the root octave.
    if (keyData != nullptr)
    {
        const auto uuid = keyData->pitchUuid.get();
        const auto& pitches = snapshot->pitches;

        for (size_t p = 0; p < pitches.size(); ++p)
        {
            if (pitches[p]->uuid.get() == uuid)
            {
                index = p;
                break;
            }
        }
    }
    else
    {
        index = (size_t) noteIndex;
    }

    if (index.has_value())
    {
        // Custom mode indexes the stored order and Auto the sorted order. An index past the list,
        // or a uuid that matched no pitch, leaves the text empty.
        const auto& list = rootData.currentTuning->mapping.modeEnabled.get() ? snapshot->pitches : snapshot->sortedPitches;

        if (*index < list.size())
            newText = list[*index]->expression.get();
    }

    text = newText;
    repaint();
}

void MappingTab::Keyboard::Key::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    if (highlighted)
    {
        g.setColour (juce::Colours::white);
        g.drawRect (getLocalBounds(), 4);
    }

    if (text.isNotEmpty())
    {
        g.setColour (UIColours::midiKeyboardText);
        g.setFont (fonts->light13);
        // A 5-pixel inset on every side; jmax keeps the width and height from going negative on
        // tiny keys.
        g.drawFittedText (text, 5, 5, juce::jmax (w, 10) - 10, juce::jmax (h, 12) - 12,
                          juce::Justification::centredBottom, 1);
    }
}

//==============================================================================
bool MappingTab::Keyboard::Key::isInterestedInDragSource (const SourceDetails& details)
{
    // Only drags started from a PitchRow are accepted.
    return dynamic_cast<PitchRow*> (details.sourceComponent.get()) != nullptr;
}

void MappingTab::Keyboard::Key::itemDragEnter (const SourceDetails&)
{
    // Only a key with KeyData, and so only in Custom mode, lights up under a drag.
    highlighted = keyData != nullptr;
    repaint();
}

void MappingTab::Keyboard::Key::itemDragExit (const SourceDetails&)
{
    highlighted = false;
    repaint();
}

void MappingTab::Keyboard::Key::itemDropped (const SourceDetails& details)
{
    highlighted = false;
    repaint();

    if (keyData == nullptr)
    {
        showMappingNotEnabledMessage();
        return;
    }

    // The dropped row's pitch uuid is written straight into the key's data.
    if (auto* row = dynamic_cast<PitchRow*> (details.sourceComponent.get()))
        keyData->pitchUuid = row->pitch->uuid.get();
}

void MappingTab::Keyboard::Key::showMappingNotEnabledMessage()
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Custom mapping not enabled",
                                            "Switch to Custom mapping to map keys");
}

void MappingTab::Keyboard::Key::mouseDown (const juce::MouseEvent& e)
{
    // Only a popup-menu click, such as a right click, does anything.
    if (! e.mods.isPopupMenu())
        return;

    if (keyData == nullptr)
    {
        showMappingNotEnabledMessage();
        return;
    }

    showMenu();
}

void MappingTab::Keyboard::Key::showMenu()
{
    // The keyboard may be rebuilt while the menu is open; the choice then acts on the key and
    // pitches held here, which share their nodes, and never on this component.
    const auto key = keyData;
    const auto pitches = rootData.currentTuning->scale.getPitches (false);

    juce::PopupMenu mapMenu;

    // Item 1 is Unmap and pitch i has id i + 2, because 0 is the result of a dismissed menu.
    for (size_t i = 0; i < pitches.size(); ++i)
        mapMenu.addItem ((int) i + 2, pitches[i]->expression.get());

    juce::PopupMenu menu;
    menu.addItem (1, "Unmap");
    menu.addSubMenu ("Map", mapMenu);

    // The menu is shown inside the plugin editor found among the key's parents.
    auto options = juce::PopupMenu::Options().withParentComponent (findParentComponentOfClass<PluginEditor>());

    menu.showMenuAsync (options, [key, pitches, &data = rootData] (int result)
    {
        applyMenuChoice (data, *key, pitches, result);
    });
}

void MappingTab::Keyboard::Key::applyMenuChoice (RootData& rootData, KeyData& key,
                                                 const std::vector<std::shared_ptr<PitchData>>& pitches, int result)
{
    // Another tuning may have become current while the menu was open (a load, a group switch),
    // or the key may have left the mapping: it is then no key of the current tuning's mapping,
    // and writing it would change a tuning the user no longer sees.
    if (rootData.currentTuning == nullptr || key.state.getParent() != rootData.currentTuning->mapping.state)
        return;

    // A dismissed menu (0) or an id past the captured pitches changes nothing; Unmap writes the
    // null uuid.
    if (result == 1)
        key.pitchUuid = juce::Uuid::null();
    else if (result >= 2 && result - 2 < (int) pitches.size())
        key.pitchUuid = pitches[(size_t) result - 2]->uuid.get();
}

//==============================================================================
MappingTab::Keyboard::Keyboard (RootData& rootDataToUse)
    : MidiKeyboard (getDummyState(), rootDataToUse, 0.55f, 50.0f),
      rootData (rootDataToUse)
{
    keyCornerSize = 7.0f;
    whiteKeyInset = 1.0f;
    setBlackNoteWidthProportion (1.0f);
    setColour (juce::MidiKeyboardComponent::textLabelColourId, juce::Colours::transparentBlack);
    dimOutsideRootOctave = true;

    auto& tuning = *rootData.currentTuning;
    // The keyboard starts at the root octave's first note, clamped into the MIDI range.
    setAvailableRange (juce::jlimit (0, 127, tuning.getRootOctaveRange().getStart()), 127);

    auto snapshot = std::make_shared<Snapshot>();
    snapshot->sortedPitches = tuning.scale.getPitches (true);
    snapshot->pitches = tuning.scale.getPitches (false);
    snapshot->mappedKeys = tuning.mapping.getKeys();
    const std::shared_ptr<const Snapshot> shared = snapshot;

    const auto rootOctaveNotes = tuning.getRootOctaveNotes();
    const bool custom = tuning.mapping.modeEnabled.get();
    // With no root-octave notes the last note is 0, and the loop below then creates no Key.
    lastRootOctaveNote = rootOctaveNotes.isEmpty() ? 0 : rootOctaveNotes.getLast();

    // The root-octave notes ascend, so one pass finds each note's position among them.
    int nextIndex = 0;
    std::vector<Key*> whiteKeys, blackKeys;

    // keys gets one slot per note from the range start, with nullptr where a note is not in the
    // root octave, so resized finds a note's Key at note - getRangeStart(). For example,
    // root-octave notes 60, 62 and 64 with the range starting at 60 give Key 0, nullptr, Key 1,
    // nullptr, Key 2.
    for (int note = getRangeStart(); note <= lastRootOctaveNote; ++note)
    {
        while (nextIndex < rootOctaveNotes.size() && rootOctaveNotes.getUnchecked (nextIndex) < note)
            ++nextIndex;

        if (nextIndex >= rootOctaveNotes.size() || rootOctaveNotes.getUnchecked (nextIndex) != note)
        {
            keys.push_back (nullptr);
            continue;
        }

        const int index = nextIndex;
        auto key = std::make_unique<Key> (rootData, shared, index);

        // KeyData is given only in Custom mode, and only for positions the mapping has keys for;
        // the other keys get none.
        if (custom && index < (int) snapshot->mappedKeys.size())
            key->keyData = snapshot->mappedKeys[(size_t) index];

        key->updateText();
        (juce::MidiMessage::isMidiNoteBlack (note) ? blackKeys : whiteKeys).push_back (key.get());
        keys.push_back (std::move (key));
    }

    // Keys over black notes lie in front of those over white notes, as the notes do: each white
    // one at the back, behind the white ones below it (they overlap above note 127); the black
    // ones in front, in note order.
    for (size_t i = 0; i < whiteKeys.size(); ++i)
        addAndMakeVisible (*whiteKeys[whiteKeys.size() - 1 - i], (int) i);

    for (auto* key : blackKeys)
        addAndMakeVisible (*key);

    rootData.addCurrentTuningListener (this);
}

MappingTab::Keyboard::~Keyboard()
{
    // The listener is removed before the keys, so no refresh reaches a half-cleared list.
    rootData.removeCurrentTuningListener (this);
    keys.clear();
}

void MappingTab::Keyboard::currentTuningChanged()
{
    // Only the texts are refreshed, from the same Snapshot; the keys and their KeyData stay as
    // they were built.
    for (auto& key : keys)
        if (key != nullptr)
            key->updateText();
}

juce::MidiKeyboardState& MappingTab::Keyboard::getDummyState()
{
    // The base class takes a MidiKeyboardState reference; one static state serves every Keyboard.
    static juce::MidiKeyboardState state;
    return state;
}

void MappingTab::Keyboard::resized()
{
    // The base class lays out its own keys first, so getRectangleForKey is up to date.
    juce::KeyboardComponentBase::resized();

    if (keys.empty())
        return;

    for (int note = getRangeStart(); note <= lastRootOctaveNote; ++note)
    {
        const auto slot = (size_t) (note - getRangeStart());

        if (slot < keys.size() && keys[slot] != nullptr)
        {
            // A note above 127 takes the rectangle of note 127.
            const auto area = getRectangleForKey (juce::jmin (note, 127));
            keys[slot]->setBounds (juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
                                   juce::roundToInt (area.getRight()) - juce::roundToInt (area.getX()),
                                   juce::roundToInt (area.getBottom()) - juce::roundToInt (area.getY()));
        }
    }
}
