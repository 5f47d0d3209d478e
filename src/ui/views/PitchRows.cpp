#include "ui/views/PitchRows.h"

#include <algorithm>
#include <utility>
#include "model/IDs.h"
#include "ui/frame/ManyChildren.h"

PitchRows::PitchRows (TuningData& tuningToShow, juce::MidiKeyboardState& state)
    : tuning (tuningToShow),
      scaleData (tuningToShow.scale),
      mappingData (tuningToShow.mapping),
      keyboardState (state)
{
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    RowLook::styleLook (rowsLook);
    setLookAndFeel (&rowsLook);

    scaleData.state.addListener (this);
    mappingData.state.addListener (this);
    keyboardState.addListener (this);

    // All rows at once, sorted and laid out once: one by one, each would sort and place them all.
    synchronise();

    noteWaker.wake();
}

PitchRows::~PitchRows()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (&pointerFollower);
    keyboardState.removeListener (this);
    mappingData.state.removeListener (this);
    scaleData.state.removeListener (this);
    rows.clear();
    setLookAndFeel (nullptr);
}

//==============================================================================
PitchRow* PitchRows::rowOfEditor (juce::Component* focused) const
{
    if (focused == nullptr)
        return nullptr;

    if (auto* label = dynamic_cast<juce::Label*> (focused->getParentComponent()))
        return dynamic_cast<PitchRow*> (label->getParentComponent());

    return nullptr;
}

void PitchRows::createPitchRow (juce::ValueTree& pitchNode)
{
    if (! pitchNode.hasType (IDs::Pitch))
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto position = rows.size();
    bool openEditor = false;

    if (auto* editedRow = rowOfEditor (focused))
    {
        // A pitch added while a row is being edited goes right below that row.
        const auto found = std::find_if (rows.begin(), rows.end(), [editedRow] (const auto& r) { return r.get() == editedRow; });

        if (found != rows.end())
            position = (size_t) std::distance (rows.begin(), found) + 1;

        openEditor = true;
    }
    else if (focused != nullptr)
    {
        openEditor = focused->getName() == "appendPitch";
    }

    auto row = makeRow (pitchNode);
    auto* newRow = row.get();
    rows.insert (rows.begin() + (std::ptrdiff_t) position, std::move (row));
    addAndMakeVisible (newRow);

    sort();
    updateHeight();

    if (openEditor && isShowing())
    {
        newRow->label.showEditor();

        if (auto* editor = newRow->label.getCurrentTextEditor())
            editor->grabKeyboardFocus();
    }
}

std::shared_ptr<PitchData> PitchRows::makePitch (const juce::ValueTree& pitchNode)
{
    return std::make_shared<PitchData> (pitchNode, scaleData.undoManager);
}

std::unique_ptr<PitchRow> PitchRows::makeRow (const juce::ValueTree& pitchNode)
{
    auto row = std::make_unique<PitchRow> (scaleData, makePitch (pitchNode));
    row->onEditingChanged = [this] { editingChanged(); };
    return row;
}

void PitchRows::editingChanged()
{
    // An edited label is modal: JUCE then sends no enter or exit to the other rows, not even to
    // the one that a re-sort brings under the pointer. The pointer's moves still reach the
    // desktop's listeners, so the list follows them meanwhile. Every row is looked at when an
    // edit starts and when it ends (which settles what the pointer did while its leaving was held
    // back); in between each move looks at the row it left and the row it reached.
    const bool editing = std::any_of (rows.begin(), rows.end(), [] (const auto& row) { return row->label.isBeingEdited(); });

    if (editing == followingPointer)
        return;

    followingPointer = editing;
    auto& desktop = juce::Desktop::getInstance();

    if (editing)
        desktop.addGlobalMouseListener (&pointerFollower);
    else
        desktop.removeGlobalMouseListener (&pointerFollower);

    for (auto& row : rows)
        row->updateDeleteButton();

    rowUnderPointer = findRowUnderPointer();
}

void PitchRows::followPointer()
{
    auto* now = findRowUnderPointer();

    if (auto* before = rowUnderPointer.getComponent(); before != nullptr && before != now)
        before->updateDeleteButton();

    if (now != nullptr)
        now->updateDeleteButton();

    rowUnderPointer = now;
}

PitchRow* PitchRows::findRowUnderPointer() const
{
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();

    for (auto* c = under; c != nullptr && c != this; c = c->getParentComponent())
        if (auto* row = dynamic_cast<PitchRow*> (c); row != nullptr && row->getParentComponent() == this)
            return row;

    return nullptr;
}

void PitchRows::update()
{
    if (std::exchange (outOfStep, false))
        synchronise();
}

void PitchRows::synchronise()
{
    // Rows of pitches that are still there keep them (an open editor stays open). The rows of the
    // pitches that went are given the pitches without a row, in child order, and only what is
    // still missing is built: a load of one scale over another keeps its rows where they stand
    // rather than deleting, building and placing one per pitch.
    std::vector<std::unique_ptr<PitchRow>> kept, reusable, surplus;

    for (auto& row : rows)
    {
        if (row->pitch->state.getParent() == scaleData.state)
            kept.push_back (std::move (row));
        else if (row->label.isBeingEdited() || row->hasKeyboardFocus (true))
            surplus.push_back (std::move (row));
        else
            reusable.push_back (std::move (row));
    }

    std::vector<std::unique_ptr<PitchRow>> inStep;
    std::vector<PitchRow*> added;
    size_t nextKept = 0, nextReusable = 0;

    for (const auto& child : scaleData.state)
    {
        if (! child.hasType (IDs::Pitch))
            continue;

        if (auto keptRow = takeRowOf (kept, child, nextKept))
        {
            keptRow->updateLabel();
            inStep.push_back (std::move (keptRow));
        }
        else if (nextReusable < reusable.size())
        {
            auto& row = reusable[nextReusable++];
            row->showPitch (makePitch (child));
            inStep.push_back (std::move (row));
        }
        else
        {
            inStep.push_back (makeRow (child));
            added.push_back (inStep.back().get());
        }
    }

    for (auto* group : { &kept, &reusable })
        for (auto& row : *group)
            if (row != nullptr)
                surplus.push_back (std::move (row));

    removeRows (surplus);
    rows = std::move (inStep);

    const auto periodRatio = getPeriodFromMathString (scaleData.period.get());

    for (auto& row : rows)
        row->updateColour (periodRatio);

    sort();
    updateHeight();

    // New rows are placed before they join the list, where moving them costs nothing.
    for (auto* row : added)
        addAndMakeVisible (*row);

    editingChanged();   // the edited row may have gone with its pitch
}

std::unique_ptr<PitchRow> PitchRows::takeRowOf (std::vector<std::unique_ptr<PitchRow>>& candidates,
                                                const juce::ValueTree& pitchNode, size_t& next)
{
    // The search goes on from where the last one stopped: rows stand in value order and the
    // children of most scales do too, so it usually finds the row at once.
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const auto index = (next + i) % candidates.size();
        auto& candidate = candidates[index];

        if (candidate != nullptr && candidate->pitch->state == pitchNode)
        {
            next = index + 1;
            return std::move (candidate);
        }
    }

    return nullptr;
}

void PitchRows::removeRows (std::vector<std::unique_ptr<PitchRow>>& surplus)
{
    std::vector<juce::Component*> leaving;

    for (auto& row : surplus)
        leaving.push_back (row.get());

    ManyChildren::remove (*this, leaving);
    surplus.clear();
}

void PitchRows::sort()
{
    // Values are read once per sort. Pitches whose value is no usable ratio (an empty text's 0,
    // NaN, infinity) rank after every usable one and equal among themselves: a strict weak
    // order, so the stable sort keeps their previous order and a new empty row stays last.
    struct Entry { bool usable; double value; std::unique_ptr<PitchRow> row; };
    std::vector<Entry> entries;
    entries.reserve (rows.size());

    for (auto& row : rows)
    {
        const auto value = row->pitch->getValue();
        entries.push_back ({ std::isfinite (value) && value > 0.0, value, std::move (row) });
    }

    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
    {
        if (a.usable != b.usable)
            return a.usable;

        return a.usable && a.value < b.value;
    });

    for (size_t i = 0; i < entries.size(); ++i)
    {
        rows[i] = std::move (entries[i].row);

        if (rows[i]->number != (int) i + 1)
        {
            rows[i]->number = (int) i + 1;
            rows[i]->repaint();
        }
    }
}

void PitchRows::updateHeight()
{
    const auto height = heightForRows ((int) rows.size());

    // A new height lays the rows out by itself; only the same height needs it asked for.
    if (height != getHeight())
        setSize (getWidth(), height);
    else
        resized();
}

void PitchRows::resized()
{
    const int w = getWidth();
    int y = 0;
    int remaining = getHeight();
    const ManyChildren::Placer placer (*this);

    for (auto& row : rows)
    {
        const int h = juce::jmin (32, juce::jmax (remaining, 0));
        placer.place (*row, { 0, y, w - juce::jmin (w, 2), h });
        const int gap = juce::jmin (1, juce::jmax (remaining - h, 0));
        y += h + gap;
        remaining -= h + gap;
    }
}

//==============================================================================
void PitchRows::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (outOfStep || ChangeBatch::isOpen())
    {
        outOfStep = true;
        return;
    }

    refreshRowsOf (node, property);
    sort();
    resized();
}

void PitchRows::refreshRowsOf (const juce::ValueTree& node, const juce::Identifier& property)
{
    if (node == scaleData.state)
    {
        // The period colours every row (and moves the EDO steps, which the sort follows).
        if (property == IDs::period)
        {
            const auto periodRatio = getPeriodFromMathString (scaleData.period.get());

            for (auto& row : rows)
                row->updateColour (periodRatio);
        }

        return;
    }

    if (node.getParent() != scaleData.state)
        return;

    for (auto& row : rows)
    {
        if (row->pitch->state == node)
        {
            row->updateLabel();
            row->updateColour();
        }
    }
}

void PitchRows::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != scaleData.state)
        return;

    if (outOfStep || ChangeBatch::isOpen())
        outOfStep = true;
    else
        createPitchRow (child);
}

void PitchRows::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != scaleData.state)
        return;

    if (outOfStep || ChangeBatch::isOpen())
    {
        outOfStep = true;
        return;
    }

    rows.erase (std::remove_if (rows.begin(), rows.end(), [&child] (const auto& row) { return row->pitch->state == child; }),
                rows.end());
    sort();
    updateHeight();
    editingChanged();   // the edited row may have gone with its pitch
}

//==============================================================================
void PitchRows::handleNoteOn (juce::MidiKeyboardState*, int, int, float)
{
    notesChanged = true;
    noteWaker.wake();
}

void PitchRows::handleNoteOff (juce::MidiKeyboardState*, int, int, float)
{
    notesChanged = true;
    noteWaker.wake();
}

void PitchRows::updatePlayingRows()
{
    if (! notesChanged.exchange (false))
        return;

    for (auto& row : rows)
    {
        if (row->isPlaying)
        {
            row->isPlaying = false;
            row->repaint();
        }
    }

    const auto indexes = tuning.getScaleIndexesPerNote();
    std::vector<juce::ValueTree> pitchNodes;

    for (const auto& child : scaleData.state)
        if (child.hasType (IDs::Pitch))
            pitchNodes.push_back (child);

    for (int note = 0; note < 128; ++note)
    {
        const auto& index = indexes[(size_t) note];

        if (! index.has_value() || *index >= (int) pitchNodes.size() || ! keyboardState.isNoteOnForChannels (0xffff, note))
            continue;

        const auto& node = pitchNodes[(size_t) *index];

        for (auto& row : rows)
        {
            if (row->pitch->state == node)
            {
                if (! row->isPlaying)
                {
                    row->isPlaying = true;
                    row->repaint();
                }

                break;
            }
        }
    }
}
