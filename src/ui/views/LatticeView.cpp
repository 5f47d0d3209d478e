#include "ui/views/LatticeView.h"

#include <cstdlib>
#include <utility>

#include "engine/KelvaraStudioAudioProcessor.h"
#include "engine/MidiKeyboardInputState.h"
#include "model/IDs.h"
#include "ui/frame/FontHelper.h"
#include "ui/frame/UIColours.h"

namespace
{
    constexpr int clickReach = 12;        // how far from a point a click still hits it, per axis
    // Each point's text is written in a box from 8 px right of its dot and from 24 px above it.
    constexpr int textGap = 8, textBoxWidth = 60, textBoxTop = 24, textBoxHeight = 30;
    constexpr int dotRoom = 8;              // room around a dot that no edge of the view may cut

    juce::Font pointFont() { return FontHelper::makeFont (14.0f); }

    /** What the points take with their dots and texts, as paint() draws them. */
    juce::Rectangle<int> areaOf (const std::vector<LatticePoint>& points)
    {
        const auto font = pointFont();
        juce::Rectangle<int> area;

        for (const auto& point : points)
        {
            const auto textWidth = juce::jmin (textBoxWidth, juce::roundToInt (font.getStringWidthFloat (point.label)) + 1);
            const auto dot = juce::Rectangle<int> (dotRoom * 2, dotRoom * 2).withCentre (point.position);
            const auto textMiddle = point.position.y - textBoxTop + textBoxHeight / 2;
            const auto textHeight = juce::roundToInt (font.getHeight());
            const auto text = juce::Rectangle<int> (point.position.x + textGap, textMiddle - textHeight / 2, textWidth, textHeight)
                                  .expanded (dotRoom / 2);
            area = area.isEmpty() ? dot.getUnion (text) : area.getUnion (dot).getUnion (text);
        }

        return area;
    }

    juce::MPEInstrument& instrumentOf (KelvaraStudioAudioProcessor& processor)
    {
        jassert (processor.midiKeyboardInputState != nullptr);
        return processor.midiKeyboardInputState->mpeInstrument;
    }
}

LatticeView::LatticeView (KelvaraStudioAudioProcessor& processor)
    : MPENotesView (instrumentOf (processor)),
      rootData (processor.rootData)
{
    rootData.state.addListener (this);
    rootData.addCurrentTuningListener (this);
}

LatticeView::~LatticeView()
{
    rootData.state.removeListener (this);
    rootData.removeCurrentTuningListener (this);
    cancelPendingUpdate();
    releaseHeldNote();
}

//==============================================================================
void LatticeView::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier&)
{
    if (node.hasType (IDs::Scale) || node.hasType (IDs::Pitch))
        triggerAsyncUpdate();
}

void LatticeView::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)        { triggerAsyncUpdate(); }
void LatticeView::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)  { triggerAsyncUpdate(); }
void LatticeView::valueTreeChildOrderChanged (juce::ValueTree&, int, int)          { triggerAsyncUpdate(); }
void LatticeView::currentTuningChanged()                                           { triggerAsyncUpdate(); }
void LatticeView::currentTuningLoaded()                                            { newScalePending = true; }
void LatticeView::handleAsyncUpdate()                                              { latticeRebuild.request(); }

//==============================================================================
void LatticeView::calculateLattice()
{
    cancelPendingUpdate();
    latticeRebuild.cancel();

    juce::StringArray texts;
    std::vector<juce::Colour> colours;
    pitchIndexPerNote.reset();   // read again when a marker next needs it

    if (auto* tuning = rootData.currentTuning)
    {
        for (const auto& pitch : tuning->scale.getPitches (false))
            texts.add (pitch->expression.get());

        colours = tuning->scale.getPitchColours (false, false);
    }

    numberOfPitches = (size_t) texts.size();
    latticePath = lattice.calculate (texts, colours, { getWidth() / 2, getHeight() / 2 }, (int) latticeScale);

    layoutLattice();
    repaint();
    rebuildNoteComponents();   // the sounding notes move to their new points

    const auto newScale = std::exchange (newScalePending, false);

    if (onLatticeCalculated)
        onLatticeCalculated (newScale);
}

void LatticeView::layoutLattice()
{
    auto& points = lattice.points;

    if (points.empty())
        return;

    const int w = getWidth(), h = getHeight();

    // The points with their dots and texts are centred as one block, so the view has as much
    // room left of the block as right of it.
    const auto block = areaOf (points);
    const auto shift = juce::Point<int> (w / 2, h / 2) - block.getCentre();

    if (! shift.isOrigin())
    {
        for (auto& point : points)
            point.position += shift;

        latticePath.applyTransform (juce::AffineTransform::translation (shift.toFloat()));
        rebuildNoteComponents();
    }

    // Grow until the whole block fits: points left of or above the view could never be
    // scrolled to.
    const int neededWidth = block.getWidth();
    const int neededHeight = block.getHeight();

    if (neededWidth > w || neededHeight > h)
    {
        const int newWidth = juce::jmax (w, neededWidth), newHeight = juce::jmax (h, neededHeight);
        // resized() centres the points again at the new size.
        setBounds (getX() + (w - newWidth) / 2, getY() + (h - newHeight) / 2, newWidth, newHeight);
    }
}

void LatticeView::resized()
{
    if (lattice.points.empty())
        calculateLattice();
    else
        layoutLattice();
}

//==============================================================================
void LatticeView::paint (juce::Graphics& g)
{
    g.setColour (UIColours::latticeGrey);
    g.strokePath (latticePath, juce::PathStrokeType (1.0f));

    for (const auto& point : lattice.points)
    {
        g.setColour (point.colour);
        g.fillEllipse ((float) point.position.x - 4.0f, (float) point.position.y - 4.0f, 8.0f, 8.0f);
    }

    g.setColour (juce::Colours::white);
    g.setFont (pointFont());

    for (const auto& point : lattice.points)
        g.drawText (point.label, point.position.x + textGap, point.position.y - textBoxTop, textBoxWidth, textBoxHeight,
                    juce::Justification::centredLeft, true);

    if (hasUnplacedPitches())
    {
        g.setColour (UIColours::textGrey);
        g.setFont (FontHelper::makeFont (16.0f));
        g.drawText (unplacedNotice, 0, 0, getWidth(), juce::jmin (getHeight(), 100),
                    juce::Justification::centred, false);
    }
}

//==============================================================================
std::optional<size_t> LatticeView::findPointAt (juce::Point<int> place) const
{
    for (size_t i = 0; i < lattice.points.size(); ++i)
    {
        const auto& position = lattice.points[i].position;

        if (std::abs (position.x - place.x) <= clickReach && std::abs (position.y - place.y) <= clickReach)
            return i;
    }

    return std::nullopt;
}

std::optional<int> LatticeView::getNoteForPoint (size_t pointIndex) const
{
    auto* tuning = rootData.currentTuning;

    if (tuning == nullptr || pointIndex >= lattice.points.size())
        return std::nullopt;

    const auto pitchIndex = lattice.points[pointIndex].pitchIndex;
    const auto indexes = tuning->getScaleIndexesPerNote();
    const auto sounds = [&] (int note) { return juce::isPositiveAndBelow (note, 128) && indexes[(size_t) note] == pitchIndex; };

    for (const auto note : tuning->getRootOctaveNotes())
        if (sounds (note))
            return note;

    // The root octave may run past the top key, or a custom mapping may play the pitch only
    // elsewhere: then the key nearest the root that sounds it.
    const auto root = tuning->getRootNoteSnapped();

    for (int distance = 1; distance < 128; ++distance)
    {
        if (sounds (root - distance))
            return root - distance;

        if (sounds (root + distance))
            return root + distance;
    }

    return std::nullopt;
}

void LatticeView::mouseDown (const juce::MouseEvent& e)
{
    const auto point = findPointAt (e.getPosition());

    if (! point)
        return;

    if (const auto note = getNoteForPoint (*point))
    {
        releaseHeldNote();
        heldNote = note;
        instrument.noteOn (clickChannel, *note, juce::MPEValue::from14BitInt (clickVelocity));
    }
}

void LatticeView::mouseUp (const juce::MouseEvent&)
{
    releaseHeldNote();
}

void LatticeView::releaseHeldNote()
{
    if (const auto note = std::exchange (heldNote, std::nullopt))
        instrument.noteOff (clickChannel, *note, juce::MPEValue::from14BitInt (releaseVelocity));
}

//==============================================================================
const LatticePoint* LatticeView::findPointForNote (int midiNote) const
{
    if (! juce::isPositiveAndBelow (midiNote, 128))
        return nullptr;

    // Markers are placed again at every change of a note's pressure or bend: the notes' pitches
    // are read from the tuning once per computation of the lattice, not for each of them.
    if (! pitchIndexPerNote.has_value())
    {
        pitchIndexPerNote.emplace();

        if (auto* tuning = rootData.currentTuning)
            *pitchIndexPerNote = tuning->getScaleIndexesPerNote();
    }

    const auto pitchIndex = (*pitchIndexPerNote)[(size_t) midiNote];

    if (! pitchIndex)
        return nullptr;

    for (const auto& point : lattice.points)
        if (point.pitchIndex == *pitchIndex)
            return &point;

    return nullptr;
}

juce::Point<float> LatticeView::getNotePosition (const juce::MPENote& note)
{
    if (const auto* point = findPointForNote (note.initialNote))
        return point->position.toFloat();

    return {};
}

juce::Colour LatticeView::getNoteColour (const juce::MPENote& note)
{
    // A note whose pitch has no point gets no visible marker, rather than one in the corner.
    if (const auto* point = findPointForNote (note.initialNote))
    {
        if (auto* tuning = rootData.currentTuning)
        {
            const auto colours = tuning->scale.getPitchColours (false, true);

            if ((size_t) point->pitchIndex < colours.size())
                return colours[(size_t) point->pitchIndex];
        }
    }

    return juce::Colours::transparentBlack;
}
