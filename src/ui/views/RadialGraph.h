#pragma once

#include <memory>
#include <vector>

#include "model/RootData.h"
#include "ui/frame/MPENotesView.h"
#include "ui/frame/MinimisedPanel.h"
#include "ui/views/RadialGraphMaths.h"
#include "ui/views/RadialGraphTools.h"
#include "ui/views/RebuildWhenShown.h"

class KelvaraStudioAudioProcessor;

/**
    One period of the current tuning as one turn of a circle: every pitch is a
    coloured dot on a ring, 1/1 at 12 o'clock and higher pitches further clockwise,
    with its text outside the ring and a spoke from the centre. Sounding notes show
    as the markers of the MPE note view at the angle of the pitch they sound,
    gliding with pitch bend; on request, arcs join angularly neighbouring sounding
    notes and carry the interval between them. Dragging a dot around the circle
    retunes its pitch by writing a new text into it, snapped by the tools' settings.

    The Graph tab's graph shows its tools panel (collapsible into a "Tools" strip)
    and the harmonic rings; the Info tab's shows neither. A tuning change schedules
    one rebuild; dots are reused across rebuilds, so a dot being dragged stays the
    same component. Message thread only; the note callbacks of the base run on the
    thread that drives the instrument.
*/
class RadialGraph : public MPENotesView,
                    private juce::ValueTree::Listener,
                    private RootData::CurrentTuningListener,
                    private juce::AsyncUpdater
{
public:
    RadialGraph (KelvaraStudioAudioProcessor& processor, bool showTools);
    ~RadialGraph() override;

    /** One pitch's dot: 40 x 40 pixels around its centre, dragged to retune. The graph
        draws the dot (with the rest of what changes only with the tuning); the dot's own
        paint adds the ring that shows it under the mouse. */
    class PitchCircle : public juce::Component
    {
    public:
        PitchCircle (int index, RadialGraph& graph);

        void mouseDrag (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        // The mouse is over the dot, or dragging it (a drag keeps the dot under the mouse
        // until the button is let go).
        bool underMouse = false;

        static constexpr int size = 40;

        juce::Colour colour;
        float angle = 0.0f;
        std::shared_ptr<PitchData> pitch;
        int index;
        RadialGraph* graph;

        // The text drawn beside the dot and its width in the label font, taken at each
        // rebuild so that painting a large scale measures nothing.
        juce::String labelText;
        float labelWidth = 0.0f;

        // Where the label stands, and whether it is drawn: a label that would run into a
        // neighbour's (in a scale of hundreds of pitches) is left out. Set by each layout.
        juce::Point<int> labelOrigin;
        bool labelShown = true;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchCircle)
    };

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Point<float> getNotePosition (const juce::MPENote& note) override;
    juce::Colour getNoteColour (const juce::MPENote& note) override;

    /** Rebuilds dots, angles, colours and the pitch of every key from the current tuning. */
    void rebuildPitches();

    /** Drops the dots past the first count (the others are reused for the next pitches). */
    void keepCircles (size_t count);

    /** Retunes the dot's pitch to the clockwise angle of this point (graph coordinates). */
    void dragPitchTo (PitchCircle& circle, juce::Point<float> position);

    /** One interval label, placed at the middle of the arc whose two clockwise angles add up to angleSum. */
    void drawIntervalAsString (juce::Graphics& g, const juce::String& text, double angleSum) const;

    /** The interval arcs between angularly neighbouring sounding notes. */
    void drawIntervalArc (juce::Graphics& g);

    /** One arc between two sounding notes that are neighbours on the circle: their
        clockwise angles (theta1 <= theta2) and the interval's label, if it has one. */
    struct IntervalArc
    {
        float theta1, theta2;
        std::optional<juce::String> label;
    };

    /** The arcs between the sounding notes that have a place on the graph, in
        clockwise order; no arc closes the circle from the last note to the first. */
    std::vector<IntervalArc> getIntervalArcs();

    /** Whether a tuning change is waiting for its rebuild. */
    bool isRebuildPending() const noexcept { return isUpdatePending(); }

    /** The circle's centre. */
    juce::Point<float> getCentre() const noexcept { return circleBounds.getCentre(); }

    RootData& rootData;
    juce::Rectangle<float> circleBounds;
    const bool showTools;
    RadialGraphMaths::ScaleIndexPerNote scaleIndexPerNote;
    std::vector<std::unique_ptr<PitchCircle>> pitchCircles;
    RadialGraphTools tools;
    MinimisedPanel toolsPanel;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void currentTuningChanged() override;
    void handleAsyncUpdate() override;

    /** Where a sounding note stands, as a dot angle; none for a note with no place on the graph. */
    std::optional<float> getNoteAngle (const juce::MPENote& note) const;

    void placeLabels();
    void drawHarmonicRings (juce::Graphics& g);
    void drawPitchLabels (juce::Graphics& g);
    void drawSpokes (juce::Image& image, float pixelScale);

    /** Draws the dots themselves (their components only take the mouse). */
    void drawDots (juce::Image& image, float pixelScale);

    /** Renders the rings, labels, spokes and dots, which change only with the tuning, the
        size and the ring settings, into staticLayer at this pixel scale. */
    void renderStaticLayer (float pixelScale);
    void invalidateStaticLayer();

    juce::Font labelFont;
    std::vector<float> dotAngles;   // the dots' angles in scale order, for placing notes

    // Sounding notes repaint the graph whenever they move; the layer under them is drawn
    // once and then only copied.
    juce::Image staticLayer;
    float staticLayerScale = 0.0f;
    juce::Rectangle<int> staticLayerContent;   // what the layer covers, in the graph's coordinates

    RebuildWhenShown pitchesRebuild { *this, [this] { rebuildPitches(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadialGraph)
};
