/*
 * Draws the current tuning's scale as coloured dots around a circle, one PitchCircle child per
 * pitch, with spokes, labels, optional harmonic rings and arcs between sounding MPE notes. A
 * tuning change posts an async update that requests a rebuild through pitchesRebuild.
 * rebuildPitches refreshes the circles, their angles and the note-to-scale-index table, then
 * resized() places the dots and labels. Rings, spokes, labels and dots are rendered once into a
 * cached image at the physical pixel scale; layout, harmonic settings and rebuilds invalidate that
 * image. Dragging a dot only rewrites its pitch's expression, and the dot moves when the resulting
 * tuning change rebuilds it.
 */
#include "ui/views/RadialGraph.h"

#include <algorithm>
#include <cmath>

#include "engine/KelvaraStudioAudioProcessor.h"
#include "engine/MidiKeyboardInputState.h"
#include "model/StringParser.h"
#include "ui/frame/FontHelper.h"
#include "ui/frame/ManyChildren.h"
#include "ui/frame/UIColours.h"

using namespace RadialGraphMaths;

namespace
{
    /** A dot angle as a clockwise angle in [0, 2 pi). */
    float clockwiseFromDotAngle (float angle) noexcept
    {
        // fmod keeps the sign of its input, so a negative result is wrapped; e.g. angle -pi gives
        // fmod(-pi/2, 2pi) = -pi/2, then 3pi/2.
        const float theta = std::fmod (angle + halfPiF, twoPiF);
        return theta < 0.0f ? theta + twoPiF : theta;
    }

    // In logical pixels: the hover ring is 12 pixels wider, and drawDots scales it by the physical
    // pixel scale.
    constexpr float dotDiameter = 14.0f;

    /** Blends an anti-aliased straight line of the given width into the image, in its own
        pixels. A thousand spokes drawn as stroked paths cost tens of milliseconds; this costs
        a few pixels per step along the line. */
    void blendLine (juce::Image::BitmapData& pixels, juce::Point<float> from, juce::Point<float> to,
                    float width, juce::Colour colour)
    {
        const auto delta = to - from;
        const bool steep = std::abs (delta.y) > std::abs (delta.x);
        const float length = std::max (std::abs (delta.x), std::abs (delta.y));

        // A line spanning under half a pixel on both axes, or with no width, draws nothing; this
        // also keeps the slope's divisor at least 0.5.
        if (length < 0.5f || width <= 0.0f)
            return;

        // Walk the major axis; across it the line covers `span` pixels (its width measured
        // along the minor axis), centred on the line.
        const float slope = (steep ? delta.x : delta.y) / (steep ? delta.y : delta.x);
        // Measured along the minor axis, a line of a given width spans more pixels as it tilts;
        // e.g. slope 1 and width 1.5 give about 2.12 pixels.
        const float span = width * std::sqrt (1.0f + slope * slope);
        const float startMajor = steep ? from.y : from.x;
        const float startMinor = steep ? from.x : from.y;
        const float endMajor = steep ? to.y : to.x;
        const int majorLimit = steep ? pixels.height : pixels.width;
        const int minorLimit = steep ? pixels.width : pixels.height;
        const auto source = colour.getPixelARGB();

        // The major range is clamped to the image, so parts of the line outside it are skipped
        // rather than written.
        const int first = std::max (0, (int) std::floor (std::min (startMajor, endMajor)));
        const int last = std::min (majorLimit - 1, (int) std::ceil (std::max (startMajor, endMajor)));

        for (int major = first; major <= last; ++major)
        {
            // The line's minor position at the middle of this major pixel.
            const float centre = startMinor + slope * ((float) major + 0.5f - startMajor);
            const float low = centre - span / 2.0f, high = centre + span / 2.0f;

            for (int minor = std::max (0, (int) std::floor (low)); minor <= std::min (minorLimit - 1, (int) std::floor (high)); ++minor)
            {
                // The overlap of pixel [minor, minor + 1) with [low, high]; e.g. low 3.4 and high
                // 5.5 give pixel 3 0.6, pixel 4 1 and pixel 5 0.5.
                const float coverage = std::min (high, (float) minor + 1.0f) - std::max (low, (float) minor);

                if (coverage <= 0.0f)
                    continue;

                // getPixelPointer takes (x, y); for a steep line the major axis is y, so the
                // arguments swap.
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (steep ? pixels.getPixelPointer (minor, major)
                                                                        : pixels.getPixelPointer (major, minor));
                // Coverage is capped at 1 and turned into a 0 to 255 blend alpha.
                pixel->blend (source, (juce::uint32) juce::roundToInt (std::min (coverage, 1.0f) * 255.0f));
            }
        }
    }

    // The least room, left and right, between two labels around the circle.
    constexpr float labelGap = 4.0f;
}

//==============================================================================
RadialGraph::PitchCircle::PitchCircle (int indexInScale, RadialGraph& owner)
    : index (indexInScale), graph (&owner)
{
    // Painting a non-opaque child lets the graph show through around the hover ring; mouse
    // activity repaints it so the ring follows underMouse.
    setOpaque (false);
    setRepaintsOnMouseActivity (true);

    // The ring it paints stays inside its bounds; unclipped, a scale of a thousand dots
    // costs no clip-region work per dot and per repaint.
    setPaintingIsUnclipped (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void RadialGraph::PitchCircle::mouseDrag (const juce::MouseEvent& e)
{
    // The position is converted to the graph's coordinates because the drag angle is measured
    // around the graph's centre.
    graph->dragPitchTo (*this, e.getEventRelativeTo (graph).position);
}

// underMouse is read by paint() and by placeLabels(), which starts its label walk at the hovered
// dot.
void RadialGraph::PitchCircle::mouseEnter (const juce::MouseEvent&) { underMouse = true; }
void RadialGraph::PitchCircle::mouseExit (const juce::MouseEvent&)  { underMouse = false; }

void RadialGraph::PitchCircle::paint (juce::Graphics& g)
{
    // Asked of a thousand dots at every repaint while notes move: a flag, not a mouse query.
    if (! underMouse)
        return;

    g.setColour (colour.withAlpha (0.3f));
    g.fillEllipse (juce::Rectangle<float> (dotDiameter + 12.0f, dotDiameter + 12.0f)
                       .withCentre (getLocalBounds().toFloat().getCentre()));
}

//==============================================================================
RadialGraph::RadialGraph (KelvaraStudioAudioProcessor& processor, bool showToolsPanel)
    : MPENotesView (processor.midiKeyboardInputState->mpeInstrument),
      rootData (processor.rootData),
      showTools (showToolsPanel),
      tools (processor),
      toolsPanel ("Tools", true, processor.rootData.radialGraphToolsExpanded, UIColours::toolPanelBackground),
      labelFont (FontHelper::makeFont (13.0f))
{
    // Both start hidden; the property handler below shows exactly one of them.
    if (showTools)
    {
        addChildComponent (tools);
        addChildComponent (toolsPanel);
    }

    rebuildPitches();

    rootData.state.addListener (this);
    rootData.addCurrentTuningListener (this);

    // Applies the stored expanded state once, as if the property had just changed.
    valueTreePropertyChanged (rootData.state, rootData.radialGraphToolsExpanded.getPropertyID());
}

RadialGraph::~RadialGraph()
{
    // Listeners are removed first so no tuning or property callback reaches a half-destroyed
    // graph; any posted tuning update is then cancelled.
    rootData.removeCurrentTuningListener (this);
    rootData.state.removeListener (this);
    pitchCircles.clear();
    cancelPendingUpdate();
}

//==============================================================================
void RadialGraph::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only properties set directly on the root state matter here; changes in its child trees are
    // ignored.
    if (tree != rootData.state)
        return;

    if (property == rootData.radialGraphToolsExpanded.getPropertyID())
    {
        // The tools and their collapsed strip are shown alternately.
        const bool expanded = rootData.radialGraphToolsExpanded.get();
        tools.setVisible (expanded);
        toolsPanel.setVisible (! expanded);
    }
    else if (property == rootData.showHarmonics.getPropertyID()
             || property == rootData.numberOfHarmonics.getPropertyID())
    {
        // Harmonic rings live in the cached layer, so it must be rebuilt; the interval arc is
        // drawn live in paint(), so a repaint is enough for it.
        invalidateStaticLayer();
    }
    else if (property == rootData.showIntervalArc.getPropertyID())
    {
        repaint();
    }
}

void RadialGraph::currentTuningChanged()
{
    // Several tuning changes posted before the message loop runs collapse into one async update,
    // and so into one rebuild request.
    triggerAsyncUpdate();
}

void RadialGraph::handleAsyncUpdate()
{
    pitchesRebuild.request();
}

void RadialGraph::rebuildPitches()
{
    pitchesRebuild.cancel();
    invalidateStaticLayer();

    auto& tuning = *rootData.currentTuning;
    auto values = tuning.scale.getNormalisedPitchValues (false);

    // A period that is no number (a broken expression) or infinite ("1/0" from a file) has no
    // places in it: every pitch would stand at 12 o'clock.
    if (! isUsablePeriod (getPeriodFromMathString (tuning.scale.period.get())))
        values.clear();

    // With no usable pitches, every circle goes, and every note maps to no scale index, so
    // sounding notes get no place on the circle.
    if (values.empty())
    {
        keepCircles (0);
        dotAngles.clear();
        scaleIndexPerNote.fill (std::nullopt);
        rebuildNoteComponents();
        return;
    }

    const auto colours = tuning.scale.getPitchColours (false, true);
    const auto pitches = tuning.scale.getPitches (false);
    // The count is the shortest of the three lists, so each circle reads all three at the same
    // index within range.
    const auto count = std::min ({ values.size(), colours.size(), pitches.size() });

    // Surplus circles are dropped and missing ones appended; the kept ones are refreshed in place,
    // and a circle's index is its position in the list.
    keepCircles (count);

    while (pitchCircles.size() < count)
    {
        pitchCircles.push_back (std::make_unique<PitchCircle> ((int) pitchCircles.size(), *this));
        addAndMakeVisible (*pitchCircles.back());
    }

    dotAngles.resize (count);

    for (size_t i = 0; i < count; ++i)
    {
        auto& circle = *pitchCircles[i];
        circle.colour = colours[i];
        circle.angle = dotAngle (values[i]);
        circle.pitch = pitches[i];
        circle.labelText = pitches[i]->expression.get();
        // The width is measured once here for placeLabels() to use.
        circle.labelWidth = labelFont.getStringWidthFloat (circle.labelText);
        circle.repaint();
        dotAngles[i] = circle.angle;
    }

    // resized() puts the circles at their new angles, places the labels again and invalidates the
    // cached layer.
    scaleIndexPerNote = tuning.getScaleIndexesPerNote();
    resized();

    // Sounding notes follow their pitches when those move.
    rebuildNoteComponents();
}

void RadialGraph::keepCircles (size_t count)
{
    // Surplus children are removed from the graph in one call before resize() destroys them.
    if (pitchCircles.size() <= count)
        return;

    std::vector<juce::Component*> surplus;

    for (auto i = count; i < pitchCircles.size(); ++i)
        surplus.push_back (pitchCircles[i].get());

    ManyChildren::remove (*this, surplus);
    pitchCircles.resize (count);
}

void RadialGraph::resized()
{
    const int w = getWidth(), h = getHeight();

    // The tools sit 15 pixels from the right and 10 from the bottom; the collapsed strip takes the
    // tools' right 30 pixels, or their whole width if that is narrower.
    tools.setTopLeftPosition (w - RadialGraphTools::panelWidth - 15, h - RadialGraphTools::panelHeight - 10);
    const auto toolsArea = tools.getBounds();
    toolsPanel.setBounds (toolsArea.withLeft (toolsArea.getRight() - juce::jmin (30, toolsArea.getWidth())));

    circleBounds = circleBoundsFor (w, h);
    const auto centre = getCentre();
    const auto radius = dotRadius (circleBounds);
    const ManyChildren::Placer placer (*this);

    for (auto& circle : pitchCircles)
    {
        const auto dotCentre = pointAt (centre, radius, circle->angle);
        // Each circle is a PitchCircle::size square centred on its dot, rounded to whole pixels.
        placer.place (*circle, { juce::roundToInt (dotCentre.x - PitchCircle::size / 2.0f),
                                 juce::roundToInt (dotCentre.y - PitchCircle::size / 2.0f),
                                 PitchCircle::size, PitchCircle::size });
    }

    // Labels depend on the new circle bounds, and the cached layer holds dots, spokes and labels,
    // so both follow the placement.
    placeLabels();
    invalidateStaticLayer();
}

void RadialGraph::placeLabels()
{
    const auto centre = getCentre();
    // Labels sit on a circle 50 pixels inside the dots' bounds, and its radius never goes below 0.
    const float r1 = std::max (circleBounds.getWidth() - 100.0f, 0.0f) / 2.0f;
    const auto ascent = labelFont.getAscent();
    const auto height = labelFont.getHeight();

    std::vector<size_t> order (pitchCircles.size());
    std::vector<juce::Rectangle<float>> areas (pitchCircles.size());

    for (size_t i = 0; i < pitchCircles.size(); ++i)
    {
        auto& circle = *pitchCircles[i];
        circle.labelOrigin = labelOrigin (centre, r1, circle.labelWidth, circle.angle);
        // labelOrigin is a text baseline, so the box starts one ascent above it and is one font
        // height tall.
        areas[i] = { (float) circle.labelOrigin.x, (float) circle.labelOrigin.y - ascent, circle.labelWidth, height };
        order[i] = i;
    }

    // Walk the labels clockwise and keep each one that stays clear of the last one kept
    // (and, closing the ring, of the first): neighbours on the circle are the only ones
    // that can meet.
    std::stable_sort (order.begin(), order.end(),
                      [this] (size_t a, size_t b) { return pitchCircles[a]->angle < pitchCircles[b]->angle; });

    // The walk starts at the dot under the mouse, so the label of a dot being dragged is
    // always shown and its neighbours give way.
    const auto held = std::find_if (order.begin(), order.end(),
                                    [this] (size_t i) { return pitchCircles[i]->underMouse; });

    if (held != order.end())
        std::rotate (order.begin(), held, order.end());

    std::optional<size_t> first, last;

    for (auto i : order)
    {
        // Only the label being tested is widened, so kept labels stand at least labelGap apart
        // sideways.
        const auto area = areas[i].expanded (labelGap, 1.0f);
        bool clear = ! last || ! area.intersects (areas[*last]);

        // With one label kept, first equals last and was just tested; once two or more are kept, a
        // label must also clear the first one, where the ring closes.
        if (clear && first && *first != *last)
            clear = ! area.intersects (areas[*first]);

        pitchCircles[i]->labelShown = clear;

        if (clear)
        {
            // first is set by the first label kept and never changes after that.
            first = first.value_or (i);
            last = i;
        }
    }
}

//==============================================================================
std::optional<float> RadialGraph::getNoteAngle (const juce::MPENote& note) const
{
    return markerAngle (scaleIndexPerNote, dotAngles, note.initialNote, note.totalPitchbendInSemitones);
}

juce::Point<float> RadialGraph::getNotePosition (const juce::MPENote& note)
{
    // A note with no place on the circle gets the default point.
    if (const auto angle = getNoteAngle (note))
        return pointAt (getCentre(), dotRadius (circleBounds), *angle);

    return {};
}

juce::Colour RadialGraph::getNoteColour (const juce::MPENote& note)
{
    // The index is checked against the current circles before it is used, since the table and the
    // circle list are read separately.
    if (note.initialNote < 128)
        if (const auto index = scaleIndexPerNote[(size_t) note.initialNote])
            if (*index >= 0 && *index < (int) pitchCircles.size())
                return pitchCircles[(size_t) *index]->colour;

    return juce::Colours::transparentBlack;
}

//==============================================================================
void RadialGraph::dragPitchTo (PitchCircle& circle, juce::Point<float> position)
{
    if (circle.pitch == nullptr)
        return;

    const double period = getPeriodFromMathString (rootData.currentTuning->scale.period.get());

    // Such a period takes no drag either (as Force Snap takes none): its angles stand for no ratio.
    if (! isUsablePeriod (period))
        return;

    // The angle is taken clockwise around the graph's centre, and the tools turn it and the period
    // into expression text.
    const double theta = clockwiseAngle (position, getCentre());

    // The dot does not move itself: the tuning change rebuilds it at the angle of the text written.
    circle.pitch->expression = tools.getDragText (theta, period);
}

//==============================================================================
void RadialGraph::paint (juce::Graphics& g)
{
    // A zero-sized graph draws nothing and creates no layer image.
    if (getWidth() == 0 || getHeight() == 0)
        return;

    if (rootData.showIntervalArc.get())
        drawIntervalArc (g);

    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // The layer is rendered again when it was invalidated or when the physical pixel scale
    // changed.
    if (! staticLayer.isValid() || pixelScale != staticLayerScale)
        renderStaticLayer (pixelScale);

    // Only the part of the layer that holds anything is blended: the rest is transparent.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (staticLayerContent);
    // The layer holds physical pixels; e.g. at scale 2 a 400 by 300 graph has an 800 by 600 image,
    // drawn at 0.5.
    g.drawImageTransformed (staticLayer, juce::AffineTransform::scale (1.0f / staticLayerScale));
}

void RadialGraph::invalidateStaticLayer()
{
    // An empty image is not valid, so the next paint() renders the layer again.
    staticLayer = {};
    repaint();
}

void RadialGraph::renderStaticLayer (float pixelScale)
{
    // A scale that is not positive falls back to 1.
    staticLayerScale = pixelScale > 0.0f ? pixelScale : 1.0f;
    staticLayer = juce::Image (juce::Image::ARGB,
                               juce::jmax (1, (int) std::ceil ((float) getWidth() * staticLayerScale)),
                               juce::jmax (1, (int) std::ceil ((float) getHeight() * staticLayerScale)), true);

    juce::Graphics g (staticLayer);
    g.addTransform (juce::AffineTransform::scale (staticLayerScale));

    // The content rectangle covers the circle, every dot and every shown label, with a box two
    // font heights tall above and below the baseline.
    staticLayerContent = circleBounds.getSmallestIntegerContainer();

    for (const auto& circle : pitchCircles)
    {
        staticLayerContent = staticLayerContent.getUnion (circle->getBounds());

        if (circle->labelShown)
            staticLayerContent = staticLayerContent.getUnion ({ circle->labelOrigin.x, circle->labelOrigin.y - (int) labelFont.getHeight(),
                                                                (int) circle->labelWidth + 2, 2 * (int) labelFont.getHeight() });
    }

    // Harmonic rings are drawn only when the tools are shown.
    if (showTools)
        drawHarmonicRings (g);

    // Rings, spokes, labels, then dots, so the dots lie over the spokes. Spokes and dots write raw
    // pixels, so they take the pixel scale directly, while rings and labels go through g's scale
    // transform.
    drawSpokes (staticLayer, staticLayerScale);
    drawPitchLabels (g);
    drawDots (staticLayer, staticLayerScale);
}

void RadialGraph::drawSpokes (juce::Image& image, float pixelScale)
{
    // BitmapData addresses raw pixels and ignores g's transform, so coordinates are scaled here.
    const auto centre = getCentre() * pixelScale;
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    for (const auto& circle : pitchCircles)
        blendLine (pixels, centre, circle->getBounds().getCentre().toFloat() * pixelScale, 1.5f * pixelScale, circle->colour);
}

void RadialGraph::drawDots (juce::Image& image, float pixelScale)
{
    // The dot is drawn once, as a mask, and blended in each pitch's colour: a path per dot costs
    // an edge table per dot, which for thousands of pitches is most of the layer's time.
    const auto diameter = dotDiameter * pixelScale;
    // Two extra pixels leave room for the anti-aliased edge; e.g. at scale 2 the diameter is 28
    // and the mask 30.
    const int maskSize = (int) std::ceil (diameter) + 2;
    juce::Image mask (juce::Image::SingleChannel, maskSize, maskSize, true);

    {
        juce::Graphics maskGraphics (mask);
        maskGraphics.setColour (juce::Colours::white);
        maskGraphics.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre ({ (float) maskSize / 2.0f, (float) maskSize / 2.0f }));
    }

    const juce::Image::BitmapData maskPixels (mask, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

    for (const auto& circle : pitchCircles)
    {
        const auto centre = circle->getBounds().toFloat().getCentre() * pixelScale;
        const int left = juce::roundToInt (centre.x - (float) maskSize / 2.0f);
        const int top = juce::roundToInt (centre.y - (float) maskSize / 2.0f);
        const auto source = circle->colour.getPixelARGB();

        // Mask rows and columns outside the image are skipped; e.g. top = -3 starts at mask row 3.
        for (int y = std::max (0, -top); y < std::min (maskSize, pixels.height - top); ++y)
        {
            for (int x = std::max (0, -left); x < std::min (maskSize, pixels.width - left); ++x)
            {
                // Each mask byte is the blend alpha of the dot's colour at that pixel, and empty
                // ones are skipped.
                if (const auto alpha = *maskPixels.getPixelPointer (x, y); alpha != 0)
                    reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (left + x, top + y))->blend (source, alpha);
            }
        }
    }
}

void RadialGraph::drawPitchLabels (juce::Graphics& g)
{
    g.setFont (labelFont);
    g.setColour (UIColours::textLight);

    // Labels hidden by placeLabels() are skipped; each is drawn at its baseline origin.
    for (const auto& circle : pitchCircles)
        if (circle->labelShown)
            g.drawSingleLineText (circle->labelText, circle->labelOrigin.x, circle->labelOrigin.y);
}

void RadialGraph::drawHarmonicRings (juce::Graphics& g)
{
    const int count = RadialGraphSnapping::limitNumberOfHarmonics (rootData.numberOfHarmonics.get());
    const auto period = (float) getPeriodFromMathString (rootData.currentTuning->scale.period.get());
    // The period is the logarithm's base below, so it must be finite and above 1; period 1 would
    // divide by log 1 = 0.
    const bool showArcs = rootData.showHarmonics.get() && std::isfinite (period) && period > 1.0f;

    // The rings split the inner radius evenly, starting 90 pixels inside the circle's bounds.
    const float step = innerRadius (circleBounds) / (float) count;
    auto ring = juce::Rectangle<float> (circleBounds.getX() + 90.0f, circleBounds.getY() + 90.0f,
                                        std::max (circleBounds.getWidth() - 180.0f, 0.0f),
                                        std::max (circleBounds.getHeight() - 180.0f, 0.0f));

    for (int i = 0; i < count; ++i)
    {
        // A ring too thin for an arc shows only its outline.
        if (showArcs && step - 2.5f > 0.0f)
        {
            // e.g. period 2 and i = 0: harmonic 3, log2 3 ≈ 1.585, fraction ≈ 0.585, an arc from
            // 12 o'clock through about 3.68 radians with hue 0.585.
            const float harmonic = (float) (i + 1) * period + 1.0f;
            const float logRatio = std::log (harmonic) / std::log (period);
            const float fraction = logRatio - std::floor (logRatio);

            juce::Path arc;
            // The arc runs along the middle of the band between this ring and the next, and is
            // stroked 2.5 pixels thinner than the band.
            arc.addCentredArc (ring.getCentreX(), ring.getCentreY(), (ring.getWidth() - step) / 2.0f,
                               (ring.getHeight() - step) / 2.0f, 0.0f, 0.0f, fraction * twoPiF, true);
            g.setColour (juce::Colour (fraction, 0.25f, 1.0f, (juce::uint8) 153));
            g.strokePath (arc, juce::PathStrokeType (step - 2.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
        g.drawEllipse (ring, 1.5f);

        // Each ring shrinks by step on every side, but never by more than half its size, so its
        // size never goes below zero.
        ring = ring.reduced (std::min ({ step, ring.getWidth() / 2.0f, ring.getHeight() / 2.0f }));
    }
}

std::vector<RadialGraph::IntervalArc> RadialGraph::getIntervalArcs()
{
    std::vector<juce::MPENote> sounding;

    {
        // Copy and let go at once: the note callbacks wait on this lock inside the instrument's.
        const std::lock_guard<std::mutex> lock (notesMutex);
        sounding = notes;
    }

    std::vector<IntervalArc> arcs;

    // Fewer than two notes make no interval.
    if (sounding.size() < 2)
        return arcs;

    struct PlacedNote
    {
        float theta;
        juce::String text;
    };

    std::vector<PlacedNote> placed;
    placed.reserve (sounding.size());

    for (const auto& note : sounding)
    {
        // A note with no place on the graph has no interval to show.
        const auto angle = getNoteAngle (note);

        if (! angle)
            continue;

        juce::String text;

        if (const auto index = scaleIndexPerNote[(size_t) note.initialNote])
            if (*index >= 0 && *index < (int) pitchCircles.size())
                text = pitchCircles[(size_t) *index]->labelText;

        // Clockwise angles in [0, 2pi) make the sort below follow the circle from 12 o'clock.
        placed.push_back ({ clockwiseFromDotAngle (*angle), text });
    }

    std::sort (placed.begin(), placed.end(), [] (const PlacedNote& a, const PlacedNote& b) { return a.theta < b.theta; });

    const double period = getPeriodFromMathString (rootData.currentTuning->scale.period.get());

    // Only neighbours are joined, so n placed notes give n - 1 arcs and none closes the ring; e.g.
    // notes at 0.5, 2 and 4 give the arcs 0.5 to 2 and 2 to 4.
    for (size_t i = 0; i + 1 < placed.size(); ++i)
    {
        const float theta1 = placed[i].theta, theta2 = placed[i + 1].theta;
        arcs.push_back ({ theta1, theta2, intervalLabel (placed[i].text, placed[i + 1].text, theta1, theta2, period) });
    }

    return arcs;
}

void RadialGraph::drawIntervalArc (juce::Graphics& g)
{
    const float r0 = innerRadius (circleBounds);
    const float radius = 1.3f * r0;
    // The arc's centre is the middle of the innermost harmonic ring's area, and its radius is 1.3
    // times the inner radius.
    const juce::Point<float> arcCentre (circleBounds.getX() + 90.0f + r0,
                                        circleBounds.getY() + 90.0f + std::max (circleBounds.getHeight() - 180.0f, 0.0f) / 2.0f);

    for (const auto& arc : getIntervalArcs())
    {
        juce::Path path;
        // JUCE measures arc angles clockwise from 12 o'clock, matching the clockwise angles stored
        // in the arcs.
        path.addCentredArc (arcCentre.x, arcCentre.y, radius, radius, 0.0f, arc.theta1, arc.theta2, true);
        g.setColour (juce::Colours::darkgrey);
        g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        // A tick at each end runs from 1 pixel outside the arc to 10 pixels inside it, using the
        // same angle convention (x by sin, y by -cos).
        for (const float theta : { arc.theta1, arc.theta2 })
            g.drawLine (arcCentre.x + (radius + 1.0f) * std::sin (theta), arcCentre.y - (radius + 1.0f) * std::cos (theta),
                        arcCentre.x + (radius - 10.0f) * std::sin (theta), arcCentre.y - (radius - 10.0f) * std::cos (theta),
                        2.0f);

        if (arc.label)
        {
            g.setColour (juce::Colours::lightgrey);
            // The sum is passed so that drawIntervalAsString() can take the mean angle.
            drawIntervalAsString (g, *arc.label, (double) arc.theta1 + (double) arc.theta2);
        }
    }
}

void RadialGraph::drawIntervalAsString (juce::Graphics& g, const juce::String& text, double angleSum) const
{
    const float textWidth = g.getCurrentFont().getStringWidthFloat (text);
    // Halving the sum gives the mean clockwise angle, and subtracting pi/2 turns it back into a
    // dot angle; e.g. 0 and pi give 0.
    const auto middle = (float) ((angleSum - juce::MathConstants<double>::pi) / 2.0);
    // The interval label sits 10 pixels inside the circle's bounds, outside the pitch labels.
    const float r2 = std::max (circleBounds.getWidth() - 20.0f, 0.0f) / 2.0f;
    const auto origin = labelOrigin (getCentre(), r2, textWidth, middle);
    g.drawSingleLineText (text, origin.x, origin.y);
}
